#include "signalops/fixedconvert.h"

#include <algorithm>

#include "unitcore/signalops.h"

namespace unitcore {

Signal* integerView(Signal* x) {
    const FixedPoint* f = x->fxp();
    return f ? reinterpret(x, FixedPoint::get(f->width(), 0, f->sign())) : reinterpret(x, Unsigned(x->width()));
}

// x rounded to `fraction` fraction bits, exact otherwise: half a unit added
// and the bits below floored; to even, an exact tie that lands on an odd
// value steps back one unit.
Signal* roundTo(Signal* x, int fraction, Rounding mode) {
    const FixedPoint* in = x->fxp();
    const int dropped = in->fraction() - fraction;
    if (dropped <= 0) return x;
    const auto kept = [&](Signal* v) {
        const FixedPoint* f = v->fxp();
        return rangeS(v, FixedPoint::get(std::max(f->width() - (f->fraction() - fraction), 1), fraction, f->sign()));
    };
    if (mode == Rounding::Truncate) return kept(x);
    CModel* model = x->model();
    Signal* rounded = kept(add(x, constant(model, FixedPoint::get(1, fraction + 1, false), 1)));
    if (mode == Rounding::TiesToEven) {
        // A tie: the dropped bits are exactly one half; inputs with fewer
        // bits than that never tie.
        if (dropped > in->width()) return rounded;
        Signal* below = range(integerView(x), dropped - 1, 0);
        Signal* tie = compareEQ(below, constant(model, Unsigned(dropped), SINT(1) << (dropped - 1)));
        Signal* down = kept(sub(rounded, constant(model, FixedPoint::get(1, fraction, false), 1)));
        rounded = mux(rounded, down, And(tie, lsbU(rounded)));
    }
    return rounded;
}

Converted convert(Signal* x, const FixedPoint* to, Rounding rounding, Saturation saturation) {
    Signal* r = roundTo(x, to->fraction(), rounding);
    CModel* model = x->model();
    const int w = to->width();
    simulation::MPZ hi, lo;
    mpz_setbit(hi.value, static_cast<mp_bitcnt_t>(to->sign() ? w - 1 : w));
    mpz_sub_ui(hi.value, hi.value, 1);
    if (to->sign()) {
        mpz_neg(lo.value, hi.value);
        if (saturation != Saturation::Symmetric) mpz_sub_ui(lo.value, lo.value, 1);
    }
    // The limits in a format one bit wider, so that they keep their value.
    const FixedPoint* limits = FixedPoint::get(w + 1, to->fraction(), true);
    Signal* high = constant(model, limits, hi);
    Signal* low = constant(model, limits, lo);
    Signal* outside = Or(compareGT(r, high), compareLT(r, low));
    if (saturation != Saturation::None) r = Max(Min(r, high), low);
    return {r, outside};
}

Converted scaleWord(Signal* x, Signal* select, const std::vector<int>& shifts, const FixedPoint* to, Rounding rounding,
                    Saturation saturation) {
    std::vector<Signal*> scaled;
    for (int shift : shifts) scaled.push_back(mul2si(x, shift));
    const Converted c = convert(mux(scaled, select), to, rounding, saturation);
    return {rangeS(c.value, to), c.outOfRange};
}

}  // namespace unitcore
