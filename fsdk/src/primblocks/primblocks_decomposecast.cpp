// A fixed-point conversion rebuilt from primitives: a rounding block brings
// the input to the output's fraction bits, a bit selection keeps the low
// bits of the rounded value as the output type (wrapping), and where
// saturation is asked for and the rounded value can leave the output range,
// comparisons with the limits drive a select block and the clip output.
// When rounding leaves no input bit, the result is a constant, or for a
// truncated signed input the choice between 0 and -1 units.
#include <simulation/amath.h>

#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_network.h"
#include "primblocks_rewrite.h"

namespace fsdk {

using internal::prim::current;
using internal::prim::number;
using internal::prim::resultOf;
using internal::prim::valueOf;

namespace {

// `units` output units of a type with `fraction` fraction bits.
PureValueRef unitsOf(const simulation::MPZ& units, std::int64_t fraction) {
    return NumberValue::fromMPZ(units.value, static_cast<int>(fraction), current());
}

Block& constant(internal::prim::Network& network, const std::string& name, const NumTypeSpec& type,
                const PureValueRef& value) {
    return internal::prim::constant(network.add(A_CONST_BLOCK, name), type, value);
}

// Bit `offset` of the wire as a boolean.
Block& bitAt(internal::prim::Network& network, const std::string& name, std::int64_t offset, Wire& source) {
    return internal::prim::bitSelect(network.add(A_BIT_SELECT_BLOCK, name), offset, internal::prim::boolType(), source);
}

// What the conversion asks for, and the widths it works with (64 bits, so
// that no width can wrap).
struct Conversion {
    bool rounds;        // to nearest; anything else truncates
    bool saturates;     // clamps to the output range instead of wrapping
    bool symmetric;     // ... and keeps the lowest value out
    std::int64_t drop;  // fraction bits rounded away (negative: added)
    std::int64_t inW, outW, outF;
    std::int64_t rem;        // width of the rounded value
    simulation::MPZ hi, lo;  // output limits in output units
};

Conversion conversionOf(const Block& block, const NumTypeSpec& from, const NumTypeSpec& to) {
    Conversion c;
    const ValueRefBase<const Value> rounding = block.getParam(A_CAST_ROUNDING_MODE);
    c.rounds = rounding == A_ROUNDING_BIASED || rounding == A_ROUNDING_UNBIASED;
    const ValueRefBase<const Value> saturation = block.getParam(A_CAST_SATURATE_MODE);
    c.symmetric = saturation == A_SATURATE_SYM;
    c.saturates = c.symmetric || saturation == A_SATURATE_ASYM;
    c.drop = static_cast<std::int64_t>(from.fracBits()) - to.fracBits();
    c.inW = from.fixedBits();
    c.outW = to.fixedBits();
    c.outF = to.fracBits();
    // Rounding to nearest can carry into one more bit.
    c.rem = c.inW - c.drop + (c.rounds && c.drop > 0 ? 1 : 0);
    if (to.isSigned()) {
        if (c.outW >= 1) {
            mpz_setbit(c.hi, static_cast<mp_bitcnt_t>(c.outW - 1));
            mpz_neg(c.lo, c.hi);
            mpz_sub_ui(c.hi, c.hi, 1);
        } else {
            mpz_set_si(c.lo, -1);
        }
        if (c.symmetric) mpz_neg(c.lo, c.hi);
    } else if (c.outW >= 1) {
        mpz_setbit(c.hi, static_cast<mp_bitcnt_t>(c.outW));
        mpz_sub_ui(c.hi, c.hi, 1);
    }
    return c;
}

bool fits(const Conversion& c, const NumTypeSpec& from, const NumTypeSpec& to) {
    if (from.isSigned()) return to.isSigned() && c.rem <= c.outW;
    // An unsigned value in a signed output needs one more bit, for the sign.
    return to.isSigned() ? c.rem < c.outW : c.rem <= c.outW;
}

// The clip output of a conversion that never clips.
void groundClip(internal::prim::Network& network, Wire* clip) {
    if (!clip) return;
    Block& ground = constant(network, network.named("_gndClip"), internal::prim::boolType(), number(0));
    clip->replace(resultOf(ground));
}

// Every input bit is rounded away: the rounded value is 0, or -1 for a
// negative input under truncation, and that value converted.
void replaceByConstant(internal::prim::Network& network, const Conversion& c, const NumTypeSpec& from,
                       const NumTypeSpec& to, Wire& in, Wire& out, Wire* clip) {
    const bool minusOne = !c.rounds && from.isSigned();
    // Saturation that keeps -1 out of the output clamps it to 0.
    const bool clamped = minusOne && c.saturates && mpz_sgn(c.lo.value) == 0;
    if (minusOne && !clamped) {
        Wire& zero = resultOf(constant(network, network.named("_replace_zero_const"), to, number(0)));
        // -1 unit read as the output type: all ones, whatever the sign.
        simulation::MPZ allOnes;
        if (to.isSigned()) {
            mpz_set_si(allOnes, -1);
        } else {
            mpz_setbit(allOnes, static_cast<mp_bitcnt_t>(c.outW));
            mpz_sub_ui(allOnes, allOnes, 1);
        }
        Wire& ones = resultOf(constant(network, network.named("_replace_allones_const"), to, unitsOf(allOnes, c.outF)));
        Wire& sign = resultOf(bitAt(network, network.named("_msb_select"), c.inW - 1, in));
        Block& choice = network.add(A_MUX_BLOCK, network.named("_const_select_mux"));
        out.replace(resultOf(choice));
        choice[A_MUX_PORT_SELECT] = sign;
        choice.setParam(number(0), zero);
        choice.setParam(number(1), ones);
        groundClip(network, clip);
        return;
    }
    out.replace(resultOf(constant(network, network.named("_replace_constant"), to, number(0))));
    if (clamped && clip) {
        // Clipped exactly when the input is negative.
        clip->replace(resultOf(bitAt(network, network.named("_msb_select"), c.inW - 1, in)));
        return;
    }
    groundClip(network, clip);
}

// Clamps the rounded value r to [lo, hi] (lo only for a signed input) in a
// select block, whose valid output is the clip; b is the wrapped value.
void clampToRange(internal::prim::Network& network, const Conversion& c, const NumTypeSpec& from, const NumTypeSpec& to,
                  Wire& r, Wire& b, Wire& out, Wire* clip) {
    std::vector<std::pair<Wire*, Wire*>> limits;  // (limit passed, its value)
    // The limit "_<tag>const" and whether r is past it: not ("_<tag>cmp")
    // r >= lo, or not hi >= r.
    const auto limit = [&](const std::string& tag, const simulation::MPZ& units, bool lower) {
        Wire& value = resultOf(constant(network, network.named("_" + tag + "const"), to, unitsOf(units, c.outF)));
        Block& within = network.add(A_CMP_GE_BLOCK, network.named("_" + tag + "cmp"));
        within.setParam(number(0), lower ? r : value);
        within.setParam(number(1), lower ? value : r);
        Block& past = network.add(A_NOT_BLOCK);
        past.setParam(number(0), resultOf(within));
        limits.emplace_back(&resultOf(past), &value);
    };
    if (from.isSigned()) limit("l", c.lo, true);
    limit("h", c.hi, false);

    Block& select = network.add(A_SELECT_BLOCK, network.named("_mux"));
    out.replace(resultOf(select));
    if (clip) clip->replace(*Wire::create(select, A_SELECT_WIRE_VALID));
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const PureValueRef n = number(static_cast<int>(i));
        select.setParam(PureTupleValue::get(A_SELECT_PORTKEY_CTRL, n, current()), *limits[i].first);
        select.setParam(PureTupleValue::get(A_SELECT_PORTKEY_DATA, n, current()), *limits[i].second);
    }
    select[A_SELECT_PORT_DEFAULT_DATA] = b;
}

}  // namespace

void CastDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    internal::prim::Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* in = network.input(0);
    if (!network.complete()) return;
    const NumTypeSpec from = network.typeOf(*in), to = network.typeOf(*out);
    // Floating-point and reinterpreting casts are built elsewhere.
    if (from.isFloat() || to.isFloat() || block.getParam(A_CAST_MODE) == A_CAST_MODE_REINTERP) return;
    // Widths that are not known give no network.
    if (!from.isFixed()) network.reject(number(0), from);
    if (!to.isFixed()) network.reject(A_PRIM_WIRE_OUT, to);
    if (!network.complete()) return;

    const Conversion c = conversionOf(block, from, to);
    Wire* clip = block.getWire(A_CAST_WIRE_CLIP);
    if (c.inW < c.drop || c.rem < 1) {
        replaceByConstant(network, c, from, to, *in, *out, clip);
        delete &block;
        return;
    }

    const ValueRefBase<const Value> rounding = block.getParam(A_CAST_ROUNDING_MODE);
    Block& round = network.add(!c.rounds                       ? A_TRUNCATE_BLOCK
                               : rounding == A_ROUNDING_BIASED ? A_BIASED_ROUND_BLOCK
                                                               : A_UNBIASED_ROUND_BLOCK,
                               network.named("_rnd"));
    round[A_ROUND_BITS] = internal::prim::integer(c.drop);
    round.setParam(number(0), *in);
    Wire& r = resultOf(round);
    Block& low = network.add(A_BIT_SELECT_BLOCK, network.role("sel"));
    low[A_BIT_SELECT_BIT_OFFSET] = number(0);
    low[A_BIT_SELECT_OUTPUT_TYPE] = valueOf(to);
    low.setParam(number(0), r);
    Wire& b = resultOf(low);

    const bool symmetricEdge = c.symmetric && from.isSigned() && c.outW == c.rem;
    if (c.saturates && (!fits(c, from, to) || symmetricEdge)) {
        clampToRange(network, c, from, to, r, b, *out, clip);
    } else {
        out->replace(b);
        groundClip(network, clip);
    }
    delete &block;
}

}  // namespace fsdk
