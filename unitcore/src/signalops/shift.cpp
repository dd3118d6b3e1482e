// Shifts, leading-zero counts and the clamping of shift amounts.
#include <algorithm>

#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/signalops.h"

namespace {

// Builds shifters, leading-zero counters and clamps for shift amounts. The shift operations
// prepare a value net and a result type and leave the cell to shifted, which makes a right shift
// arithmetic when x is signed. lzcShifter feeds the count from lzc into a left shift of the same
// signal. Both saturateShiftValue functions use clamp and differ in whether they also return the
// out-of-range flag.
CNet* shifted(OpBuilder& op, CellKind kind, Signal* x, CNet* xNet, const Type* type, Signal* amount, int maxShift,
              const std::string& part) {
    CellParams params;
    params.arithmetic = kind == CellKind::ShiftRight && fixedView(x)->sign();
    params.maxShift = maxShift;
    return op.cell(kind, std::move(params), {xNet, need(amount, "shift")->net()}, type, part);
}

struct Clamped {
    Signal* value;
    Signal* outside;
};

// v clamped to [0, limit], and whether it lay outside.
Clamped clamp(const char* opName, Signal* v, int limit, Signal* en, const std::string& name) {
    OpBuilder op(opName, name, v, en);
    UNITCORE_CHECK(limit >= 0, (std::string(opName) + ": the limit must not be negative").c_str());
    // The result is just wide enough for the limit: 10 takes 4 bits. Limit 0 still gets one bit.
    const FixedPoint* type = Unsigned(std::max(1, static_cast<int>(simulation::bitsForValue(limit))));
    Signal* cap = constant(op.model(), type, limit, op.inner("limit"), v->basename());
    Signal* above = compareGT(v, cap, en, op.inner("above"));
    // This matters just for v within [0, limit]; outside, the muxes below replace it. With limit
    // 10, 13 becomes 10 and -3 becomes 0.
    Signal* low = rangeS(v, type, op.inner("low"));
    // An unsigned v has no negative side, so `above` is already the complete flag.
    if (!fixedView(v)->sign()) return {mux(low, cap, above, en, op.label()), above};
    Signal* negative = msbU(v, op.inner("negative"));
    Signal* capped = mux(low, cap, above, en, op.inner("capped"));
    Signal* nothing = constant(op.model(), type, 0, op.inner("zero"), v->basename());
    return {mux(capped, nothing, negative, en, op.label()), Or(negative, above, en, op.inner("outside"))};
}

}  // namespace

Signal* lzc(Signal* x, Signal* en, const std::string& name) {
    OpBuilder op("lzc", name, x, en);
    // The count may equal the width, when no bit is set, so 8 bits need a 4-bit count for 0 to 8.
    const FixedPoint* type = Unsigned(static_cast<int>(simulation::bitsForValue(x->width())));
    return op.result(type, op.cell(CellKind::Lzc, CellParams(), {x->net()}, type));
}

std::pair<Signal*, Signal*> lzcShifter(Signal* x, Signal* en, const std::string& name) {
    OpBuilder op("lzcShifter", name, x, en);
    Signal* count = lzc(x, en, op.inner("count"));
    // x = 00010110 has count 3 and becomes 10110000. The type stays that of x, so the caller needs
    // the count to recover the value.
    return {op.result(x->type(), shifted(op, CellKind::ShiftLeft, x, x->net(), x->type(), count, x->width(), "")),
            count};
}

Signal* leftShift(Signal* x, Signal* amount, int maxShift, Signal* en, const std::string& name) {
    OpBuilder op("leftShift", name, x, en);
    return op.result(x->type(), shifted(op, CellKind::ShiftLeft, x, x->net(), x->type(), amount, maxShift, ""));
}

Signal* rightShift(Signal* x, Signal* amount, int n, Signal* en, const std::string& name) {
    OpBuilder op("rightShift", name, x, en);
    UNITCORE_CHECK(n >= 0, "rightShift: the extra bits must not be negative");
    const FixedPoint* f = fixedView(x);
    // n further fraction bits hold what a shift of up to n pushes out: 1011 with n = 3 is padded
    // to 1011000, and an unsigned shift by 3 gives 0001011. The same n is the cell's maximum
    // shift.
    const FixedPoint* type = FixedPoint::get(f->width() + n, f->fraction() + n, f->sign());
    CNet* padded = op.align(x, type, "padded");
    return op.result(type, shifted(op, CellKind::ShiftRight, x, padded, type, amount, n, ""));
}

Signal* rightShiftNoSticky(Signal* x, Signal* amount, int maxShift, Signal* en, const std::string& name) {
    OpBuilder op("rightShiftNoSticky", name, x, en);
    return op.result(x->type(), shifted(op, CellKind::ShiftRight, x, x->net(), x->type(), amount, maxShift, ""));
}

Signal* saturateShiftValue(Signal* v, int limit, Signal* en, const std::string& name) {
    return clamp("saturateShiftValue", v, limit, en, name).value;
}

std::vector<Signal*> saturateShiftValueReportSat(Signal* v, int limit, Signal* en, const std::string& name) {
    const Clamped c = clamp("saturateShiftValueReportSat", v, limit, en, name);
    return {c.value, c.outside};
}
