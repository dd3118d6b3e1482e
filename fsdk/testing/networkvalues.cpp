/*
 * Evaluates the wires of a block network in exact rational arithmetic, starting from values set
 * for its "typed" source blocks. valueOf looks a wire up in a cache and otherwise calls compute,
 * which picks a formula by block kind and reads its operands through input, and so through valueOf
 * again. Bit selection and rounding go through integers counted in units of the last fraction bit.
 * An unknown kind or a missing input is reported as a test failure and evaluates to 0, so the walk
 * can continue.
 */
#include "networkvalues.h"

#include <gtest/gtest.h>

#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace test {

namespace {

// Multiplies by 2^exponent without rounding. The GMP calls take an unsigned count, so a negative
// exponent becomes a division.
mpq_class scaled(const mpq_class& value, long exponent) {
    mpq_class result = value;
    if (exponent >= 0)
        mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
    else
        mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
    return result;
}

// Rounds towards minus infinity, so -3/2 gives -2, where plain integer division would give -1.
mpz_class floorOf(const mpq_class& value) {
    mpz_class result;
    mpz_fdiv_q(result.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
    return result;
}

mpq_class numberOf(const ValueRefBase<const Value>& value) {
    const NumberValue* number = dynamic_cast<const NumberValue*>(value.get_ptr());
    if (!number) {
        ADD_FAILURE() << "not a number: " << (value.valid() ? value->toString() : "-");
        return 0;
    }
    mpz_class units;
    // The number arrives as an integer and its count of fraction bits: units 5 with fraction 2 is
    // 1.25.
    const int fraction = number->toUpscaledMPZ(units.get_mpz_t());
    return scaled(mpq_class(units), -fraction);
}

std::string kindOf(const Block& block) {
    const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
    return kind.valid() ? kind->toString() : "-";
}

// The width of a type's bits: total bits of fixed point, sign, exponent and
// significand of a float.
int widthOf(const NumTypeSpec& type) {
    return type.isFloat() ? 1 + type.exponentWidth() + type.significandWidth() : type.fixedBits();
}

}  // namespace

mpz_class roundedUnits(const mpq_class& value, long fraction, Rounding mode) {
    // Works in units of 2^-fraction: 5/8 with 2 fraction bits is 2.5 units. Truncate gives 2,
    // TiesUp 3, and TiesToEven steps back from the odd 3 to 2.
    const mpq_class units = scaled(value, fraction);
    if (mode == Rounding::Truncate) return floorOf(units);
    const mpz_class nearest = floorOf(units + mpq_class(1, 2));
    // A tie lands on the upper neighbour; to even, an odd one steps down.
    const bool tie = units + mpq_class(1, 2) == mpq_class(nearest);
    return mode == Rounding::TiesToEven && tie && mpz_odd_p(nearest.get_mpz_t()) ? mpz_class(nearest - 1) : nearest;
}

mpq_class unitsValue(const mpz_class& units, const NumTypeSpec& type) {
    return scaled(mpq_class(units), -type.fracBits());
}

void NetworkValues::setSource(const Block& source, const mpq_class& value) {
    mSources[&source] = value;
    // Cached values may depend on the old source value, so all are dropped.
    mKnown.clear();
}

mpq_class NetworkValues::valueOf(const Wire& wire) {
    auto known = mKnown.find(&wire);
    if (known != mKnown.end()) return known->second;
    // Cached only once computed, so the network must be free of cycles or the recursion would not
    // end. compute may add entries meanwhile, hence the fresh lookup for storing.
    const mpq_class value = compute(wire);
    mKnown[&wire] = value;
    return value;
}

NumTypeSpec NetworkValues::typeOf(const Wire& wire) const {
    NumTypeSpec type(mTypes.getType(wire, {}), wire.getContext());
    EXPECT_TRUE(type.valid()) << "untyped " << wire.getBlock().getName()->toString();
    return type;
}

mpz_class NetworkValues::bitsOf(const mpq_class& value, const NumTypeSpec& type) const {
    // Two's complement without end: the bits above the type's are copies
    // of its sign, as the engine's bit extraction reads them.
    return floorOf(scaled(value, type.fracBits()));
}

mpq_class NetworkValues::fromBits(const mpz_class& bits, const NumTypeSpec& type) {
    mpz_class units = bits;
    // Keeps the low bits as a non-negative number, even for negative input. With 3 signed bits, -3
    // becomes 5, whose top bit is set, and 5 - 8 gives -3 again.
    mpz_fdiv_r_2exp(units.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(widthOf(type)));
    if (type.isFixed() && type.isSigned() && mpz_tstbit(units.get_mpz_t(), static_cast<mp_bitcnt_t>(widthOf(type) - 1)))
        units -= mpz_class(1) << widthOf(type);
    return unitsValue(units, type);
}

mpq_class NetworkValues::input(const Block& block, const PureValueRef& key) {
    const Port* port = block.getPort(key);
    if (!port) {
        ADD_FAILURE() << block.getName()->toString() << " has no input " << key->toString();
        return 0;
    }
    return valueOf(port->getWire());
}

mpq_class NetworkValues::compute(const Wire& wire) {
    const Block& block = wire.getBlock();
    Context* ctx = block.getContext();
    // Operands are evaluated on demand, so a branch that does not call this for an input never
    // visits what feeds it.
    const auto in = [&](int n) { return input(block, NumberValue::get(n, ctx)); };
    const auto param = [&](const StaticString& key) { return block.getParam(key.get(ctx)); };
    const std::string kind = kindOf(block);
    if (kind == "typed") {
        auto source = mSources.find(&block);
        if (source != mSources.end()) return source->second;
        ADD_FAILURE() << "no value for " << block.getName()->toString();
        return 0;
    }
    if (kind == "constBlock") return numberOf(param(A_CONST_VALUE));
    if (kind == "addBlock") return in(0) + in(1);
    if (kind == "subBlock") return in(0) - in(1);
    if (kind == "negateBlock") return -in(0);
    if (kind == "multBlock") return in(0) * in(1);
    if (kind == "constMultBlock") return numberOf(param(A_CONST_VALUE)) * in(0);
    if (kind == "floatMultAddBlock") return in(0) * in(1) + in(2);
    if (kind == "floatMultSubBlock") return in(0) * in(1) - in(2);
    if (kind == "absBlock") return abs(in(0));
    // std::min returns a reference to one of two temporaries; the return value is copied from it
    // before they are destroyed.
    if (kind == "minBlock") return std::min(in(0), in(1));
    if (kind == "maxBlock") return std::max(in(0), in(1));
    if (kind == "cmpEqBlock") return in(0) == in(1) ? 1 : 0;
    if (kind == "cmpNEBlock") return in(0) != in(1) ? 1 : 0;
    if (kind == "cmpLTBlock") return in(0) < in(1) ? 1 : 0;
    if (kind == "cmpGEBlock") return in(0) >= in(1) ? 1 : 0;
    if (kind == "andBlock" || kind == "orBlock" || kind == "notBlock") {
        // Booleans only, which is all the networks combine.
        const mpq_class a = in(0), b = kind == "notBlock" ? mpq_class(0) : in(1);
        EXPECT_TRUE((a == 0 || a == 1) && (b == 0 || b == 1)) << kind << " of a non-boolean";
        if (kind == "notBlock") return a == 0 ? 1 : 0;
        return kind == "andBlock" ? (a == 1 && b == 1 ? 1 : 0) : (a == 1 || b == 1 ? 1 : 0);
    }
    if (kind == "muxBlock") {
        const mpq_class select = input(block, A_MUX_PORT_SELECT.get(ctx));
        // Only the chosen input is evaluated, and any nonzero select takes input 1.
        return in(select == 0 ? 0 : 1);
    }
    if (kind == "selectBlock") {
        // The first control that is set picks its data; the valid output
        // tells whether one was.
        for (int i = 0;; ++i) {
            const PureValueRef n = NumberValue::get(i, ctx);
            const PureValueRef control = PureTupleValue::get(A_SELECT_PORTKEY_CTRL.get(ctx), n, ctx);
            // Controls are counted from 0 up to the first missing one, so their numbers must have
            // no gap.
            if (!block.getPort(control)) break;
            if (input(block, control) == 1) {
                if (wire.getName() == A_SELECT_WIRE_VALID) return 1;
                return input(block, PureTupleValue::get(A_SELECT_PORTKEY_DATA.get(ctx), n, ctx));
            }
        }
        if (wire.getName() == A_SELECT_WIRE_VALID) return 0;
        return input(block, A_SELECT_PORT_DEFAULT_DATA.get(ctx));
    }
    if (kind == "bitSelectBlock") {
        const Wire& source = block.getPort(NumberValue::get(0, ctx))->getWire();
        const mpz_class bits =
            bitsOf(valueOf(source), typeOf(source)) >> numberOf(param(A_BIT_SELECT_BIT_OFFSET)).get_num().get_si();
        return fromBits(bits, NumTypeSpec(param(A_BIT_SELECT_OUTPUT_TYPE), ctx));
    }
    if (kind == "truncateBlock" || kind == "biasedRoundBlock" || kind == "unbiasedRoundBlock") {
        const Wire& source = block.getPort(NumberValue::get(0, ctx))->getWire();
        // The fraction bits that remain: 4 with 3 rounded away keeps 1, so 13/16 truncates to 1/2
        // and rounds to 1 in the other modes. A negative count rounds to multiples of a power of
        // two, which scaled handles as well.
        const long kept = typeOf(source).fracBits() - numberOf(param(A_ROUND_BITS)).get_num().get_si();
        const Rounding mode = kind == "truncateBlock"      ? Rounding::Truncate
                              : kind == "biasedRoundBlock" ? Rounding::TiesUp
                                                           : Rounding::TiesToEven;
        return scaled(mpq_class(roundedUnits(valueOf(source), kept, mode)), -kept);
    }
    ADD_FAILURE() << "no value for a " << kind;
    return 0;
}

}  // namespace test
}  // namespace fsdk
