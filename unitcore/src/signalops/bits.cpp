// Views, slices and packing: operations that only move bits.
#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace {

// Builds signals by regrouping bits of existing nets. The views wrap the operand's own net in a
// new Signal with another format and add no cell. The slices go through slice, which picks bits by
// position, or OpBuilder::align, which picks them by binary weight. The packings join nets with a
// Concat cell whose inputs run from least to most significant, and fracPadSignExtend2C adds an Xor
// and an Add behind it. Fixed-point formats are read through fixedView, so a signal without one
// counts as an unsigned integer.
Signal* view(const Signal* x, const Type* type, const char* opName, const std::string& name) {
    need(x, opName);
    return unitcore::makeOwned<Signal>(type, x->net(), name.empty() ? opName : name, x->basename());
}

// The given format, which must have `width` bits, or Unsigned(width).
const Type* formatOf(const Type* type, int width, const char* opName) {
    if (!type) return Unsigned(width);
    UNITCORE_CHECK(type->width() == width,
                   (std::string(opName) + ": the format must have " + std::to_string(width) + " bits").c_str());
    return type;
}

}  // namespace

// --- Views

Signal* reinterpret(Signal* x, const Type* type, const std::string& name) {
    // The null check has to come first, because the width check below reads x.
    need(x, "reinterpret");
    UNITCORE_CHECK(type && type->width() == x->width(), ("reinterpret: signal '" + x->name() + "' has " +
                                                         std::to_string(x->width()) + " bits, the format another width")
                                                            .c_str());
    return view(x, type, "reinterpret", name);
}

// The pattern stays and its value may change: four bits 1111 with no fraction read 15 before and
// -1 after.
Signal* CastSigned(Signal* x, const std::string& name) {
    const FixedPoint* f = fixedView(need(x, "CastSigned"));
    return view(x, FixedPoint::get(f->width(), f->fraction(), true), "CastSigned", name);
}

Signal* CastUnsigned(Signal* x, const std::string& name) {
    const FixedPoint* f = fixedView(need(x, "CastUnsigned"));
    return view(x, FixedPoint::get(f->width(), f->fraction(), false), "CastUnsigned", name);
}

Signal* mul2si(Signal* x, int k, const std::string& name) {
    const FixedPoint* f = fixedView(need(x, "mul2si"));
    // Scales by 2^k by moving the binary point, so no bit is lost. With fraction 2 and k = 3 the
    // fraction becomes -1, and pattern 5 goes from 1.25 to 10.
    return view(x, FixedPoint::get(f->width(), f->fraction() - k, f->sign()), "mul2si", name);
}

// The exponent of the top bit's weight, not its position: 8 bits with 3 fraction bits give 4 here
// and -3 from lsbIdx.
int msbIdx(const Signal* x) { return fixedView(need(x, "msbIdx"))->intBits() - 1; }

int lsbIdx(const Signal* x) { return -fixedView(need(x, "lsbIdx"))->fraction(); }

// --- Slices

Signal* range(Signal* x, int hi, int lo, const Type* type, const std::string& name) {
    // Both ends are inclusive, so hi = 7 and lo = 4 give four bits.
    UNITCORE_CHECK(hi >= lo, "range: the bits must satisfy hi >= lo");
    return slice(need(x, "range"), lo, hi - lo + 1, formatOf(type, hi - lo + 1, "range"), "range", name);
}

// Selects by weight, unlike range. From 8 bits with fraction 4 to 5 bits with fraction 2, align
// starts at bit 2 and keeps bits 6 to 2. Bits outside the target are dropped without rounding or
// clamping.
Signal* rangeS(Signal* x, const FixedPoint* type, const std::string& name, bool) {
    OpBuilder op("rangeS", name, x, nullptr);
    UNITCORE_CHECK(type != nullptr, "rangeS: a format is needed");
    return op.result(type, op.align(x, type, ""));
}

Signal* rangeSE(Signal* x, const FixedPoint* type, Signal* en, const std::string& name, bool, bool) {
    OpBuilder op("rangeSE", name, x, en);
    UNITCORE_CHECK(type != nullptr, "rangeSE: a format is needed");
    return op.result(type, op.align(x, type, ""));
}

namespace {

Signal* top(Signal* x, int n, const char* opName, const std::string& name) {
    const FixedPoint* f = fixedView(need(x, opName));
    UNITCORE_CHECK(n >= 1, (std::string(opName) + ": at least one bit").c_str());
    // The dropped low bits also leave the fraction, so the kept bits hold their weight. For width
    // 8, fraction 4 and n = 3, low is 5 and the new fraction -1, which gives the lowest kept bit
    // weight 2.
    const int low = f->width() - n;
    return slice(x, low, n, FixedPoint::get(n, f->fraction() - low, f->sign()), opName, name);
}

}  // namespace

Signal* topRange(Signal* x, int n, const std::string& name) { return top(x, n, "topRange", name); }

Signal* topRangeS(Signal* x, int n, const std::string& name) { return top(x, n, "topRangeS", name); }

// The fraction is unchanged because the low bits stay in place. The sign is kept too, so for
// signed x bit n - 1 becomes the sign bit: 00001100 cut to four bits reads -4 instead of 12.
Signal* bottomRangeS(Signal* x, int n, const std::string& name) {
    const FixedPoint* f = fixedView(need(x, "bottomRangeS"));
    UNITCORE_CHECK(n >= 1, "bottomRangeS: at least one bit");
    return slice(x, 0, n, FixedPoint::get(n, f->fraction(), f->sign()), "bottomRangeS", name);
}

Signal* truncateToLSB(Signal* x, int p, const std::string& name) {
    OpBuilder op("truncateToLSB", name, x, nullptr);
    // The builder's constructor has already rejected a null x, so fixedView can read it here.
    const FixedPoint* type = FixedPoint::trunc(*fixedView(x), 1, p);
    return op.result(type, op.align(x, type, ""));
}

Signal* of(Signal* x, int i, const std::string& name) { return slice(need(x, "of"), i, 1, Unsigned(1), "of", name); }

Signal* msbU(Signal* x, const std::string& name) {
    return slice(need(x, "msbU"), x->width() - 1, 1, Unsigned(1), "msbU", name);
}

// Same bit as msbU, but in a signed one-bit format, where a set bit reads -1 instead of 1.
Signal* msb(Signal* x, const std::string& name) {
    return slice(need(x, "msb"), x->width() - 1, 1, Signed(1), "msb", name);
}

Signal* lsb(Signal* x, const std::string& name) { return slice(need(x, "lsb"), 0, 1, Unsigned(1), "lsb", name); }

Signal* lsbU(Signal* x, const std::string& name) { return slice(need(x, "lsbU"), 0, 1, Unsigned(1), "lsbU", name); }

// --- Packing

Signal* conc(const std::vector<Signal*>& lsbFirst, const std::string& name, const Type* type) {
    // Must precede the builder, which takes front() of the list for its model and base name.
    UNITCORE_CHECK(!lsbFirst.empty(), "conc: nothing to concatenate");
    OpBuilder op("conc", name, lsbFirst.front(), nullptr);
    std::vector<CNet*> nets;
    int width = 0;
    for (const Signal* part : lsbFirst) {
        nets.push_back(need(part, "conc")->net());
        width += part->width();
    }
    const Type* result = formatOf(type, width, "conc");
    return op.result(result, op.cell(CellKind::Concat, CellParams(), nets, result));
}

// The arguments run from most to least significant, hence the reversed list: a = 10 and b = 011
// give 10011.
Signal* conc(Signal* a, Signal* b, const std::string& name, const Type* type) { return conc({b, a}, name, type); }

Signal* conc(Signal* a, Signal* b, Signal* c, const std::string& name, const Type* type) {
    return conc({c, b, a}, name, type);
}

Signal* conc(Signal* a, Signal* b, Signal* c, Signal* d, const std::string& name, const Type* type) {
    return conc({d, c, b, a}, name, type);
}

Signal* addLeadingOne(Signal* x, const std::string& name) {
    OpBuilder op("addLeadingOne", name, x, nullptr);
    const FixedPoint* f = fixedView(x);
    simulation::MPZ oneBit;
    mpz_set_ui(oneBit, 1);
    // Always unsigned, whatever the sign of x. The fraction is unchanged, so the one lands just
    // above x's top bit: 101 with fraction 3 becomes 1.101, or 1.625.
    const FixedPoint* type = FixedPoint::get(f->width() + 1, f->fraction(), false);
    CNet* lead = op.constant(Unsigned(1), oneBit, "one");
    return op.result(type, op.cell(CellKind::Concat, CellParams(), {x->net(), lead}, type));
}

Signal* fracPadSignExtend2C(Signal* fraction, Signal* sign, Signal* en, const std::string& name) {
    OpBuilder op("fracPadSignExtend2C", name, fraction, en);
    // The sign is added in at the end as a single unit, which only works for one bit.
    UNITCORE_CHECK(need(sign, "fracPadSignExtend2C")->width() == 1, "fracPadSignExtend2C: the sign is one bit");
    const FixedPoint* f = fixedView(fraction);
    // Two extra bits hold the leading one and a zero above it as the sign position. The magnitude
    // stays below 2, so its negation fits as well.
    const int w = f->width() + 2;
    const FixedPoint* type = FixedPoint::get(w, f->fraction(), true);
    // 01.fraction, then its two's complement negation where the sign is
    // set: every bit inverted and the sign added in.
    simulation::MPZ pattern;
    mpz_set_ui(pattern, 1);
    CNet* padded = op.cell(CellKind::Concat, CellParams(), {fraction->net(), op.constant(Unsigned(2), pattern, "pad")},
                           Unsigned(w), "padded");
    CellParams spread;
    // Sign extension copies the single sign bit into all w positions, giving a mask of all zeros
    // or all ones.
    spread.signExtend = true;
    CNet* mask = op.cell(CellKind::Slice, std::move(spread), {sign->net()}, Unsigned(w), "mask");
    CNet* flipped = op.cell(CellKind::Xor, CellParams(), {padded, mask}, Unsigned(w), "flipped");
    // The pattern can be reused because OpBuilder::constant copied the earlier value into its cell
    // parameters.
    mpz_set_ui(pattern, 0);
    CNet* nothing = op.constant(Unsigned(w), pattern, "zero");
    // For fraction 10 and sign 1, 0110 (1.5) flips to 1001, and adding the sign gives 1010, which
    // reads -1.5. With sign 0 the mask and the added bit are both zero and 0110 passes unchanged.
    return op.result(type, op.cell(CellKind::Add, CellParams(), {flipped, nothing, sign->net()}, type));
}
