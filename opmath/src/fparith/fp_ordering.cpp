// The ordering shared by the comparators, min/max and the multifunction
// unit.
#include "fparith/fp_ordering.h"

#include <unitcore/signalops.h>

namespace opmath {

// Builds comparison and min/max logic on one property of IEEE formats: with the sign removed, the
// biased exponent above the fraction orders magnitudes as a plain unsigned integer. The operand
// builders extract these words, signs and flags once, and the selection functions combine them
// with sign rules, since a larger word means a smaller value when both signs are set. NaNs have
// ordinary words here, so they are handled apart from the ordering. The MPFR functions give the
// same decisions on values.
Signal* magnitudeOf(Signal* v, int wE, int wF, const std::string& tag) {
    Signal* word = range(v, wE + wF - 1, 0, Unsigned(wE + wF), "expFrac" + tag);
    return reinterpret(word, Unsigned(wE + wF), "expFrac" + tag + "R");
}

CompareOperands compareOperands(const IEEEPair& in, Signal* en, bool fourComparators) {
    Signal* x = in.x;
    Signal* y = in.y;
    const int wE = in.wE, wF = in.wF;
    CompareOperands c{};
    c.model = in.model;
    c.base = in.base;
    c.en = en;
    c.wE = wE;
    c.wF = wF;
    c.x = x;
    c.y = y;
    const _ExceptionSignals ex = getExceptions(x, en, false, false);
    const _ExceptionSignals ey = getExceptions(y, en, false, false);
    c.zX = ex.zero;
    c.zY = ey.zero;
    c.nX = ex.nan;
    c.nY = ey.nan;
    c.sx = x->sign();
    c.sy = y->sign();
    c.efx = magnitudeOf(x, wE, wF, "X");
    c.efy = magnitudeOf(y, wE, wF, "Y");
    c.gte = compareGTE(c.efx, c.efy, en, "efxGTEefy");
    c.lte = compareLTE(c.efx, c.efy, en, "efxLTEefy");
    // Unsigned words are totally ordered, so the inverse of <= is exactly >, and two comparators
    // can be saved at the price of an inverter behind each of the others.
    c.gt = fourComparators ? compareGT(c.efx, c.efy, en, "efxGTefy") : inv(c.lte, en, "efxGTefy");
    c.lt = fourComparators ? compareLT(c.efx, c.efy, en, "efxLTefy") : inv(c.gte, en, "efxLTefy");
    return c;
}

MinMaxOperands minMaxOperands(const IEEEPair& in, Signal* en) {
    return {getExceptions(in.x, en, true, false).nan,
            getExceptions(in.y, en, true, false).nan,
            magnitudeOf(in.x, in.wE, in.wF, "X"),
            magnitudeOf(in.y, in.wE, in.wF, "Y"),
            in.x->sign(),
            in.y->sign()};
}

std::vector<Signal*> comparisons(const CompareOperands& c, const std::vector<Comparison>& which) {
    Signal* en = c.en;
    const auto two = [&] { return constant(c.model, Unsigned(2), 2, "two", c.base); };
    // x negative and y positive; x positive and y negative; one sign.
    Signal* sxLTsy = compareEQ(conc(c.sx, c.sy), two(), en, "sxLTsy");
    Signal* sxGTsy = compareEQ(conc(c.sy, c.sx), two(), en, "sxGTsy");
    Signal* sameSign = inv(Xor(c.sx, c.sy, en, "xorSigns"), en, "sameSign");
    Signal* bothZero = And(c.zX, c.zY, en, "bothZero");
    // Guards the sign terms of the strict comparisons: for x = -0 and y = +0 the signs alone would
    // say x < y. Zeros of one sign need no guard, as their equal words already make the strict
    // relations 0.
    Signal* oneNotZero = Or(inv(c.zX, en), inv(c.zY, en), en, "oneNotZero");
    // The magnitude relation that orders two values of one sign: `positive`
    // for positive ones, `negative` (the reverse) for negative ones.
    const auto sameSignTerm = [&](Signal* positive, Signal* negative, const std::string& tag) {
        // For x = -1 and y = -2 the word of x is the smaller, so lt is 1 and gt is 0; the set sign
        // picks gt, and x < y comes out 0 as it must.
        Signal* m = mux(positive, negative, c.sx, en, "expFracCompMux" + tag);
        return And(sameSign, m, en, "sxEQsyExpFracCompMux" + tag);
    };
    // Compares the whole words, sign included, and is a lambda so that the comparator is built
    // only when equality or inequality is asked for.
    const auto words = [&] {
        return compareEQ(reinterpret(c.x, Unsigned(c.wE + c.wF + 1), "x"),
                         reinterpret(c.y, Unsigned(c.wE + c.wF + 1), "y"), en, "cmpEqXY");
    };
    std::vector<Signal*> out;
    for (Comparison k : which) {
        switch (k) {
            case kLT:
                out.push_back(Or(sameSignTerm(c.lt, c.gt, "LT"), And(sxLTsy, oneNotZero, en, "signOrderingAndNotZero"),
                                 en, "rLT"));
                break;
            case kLE:
                // bothZero is needed for x = +0 and y = -0, where the signs differ the wrong way
                // round and neither other term is 1.
                out.push_back(Or({sameSignTerm(c.lte, c.gte, "LE"), sxLTsy, bothZero}, en, "rLE"));
                break;
            case kEQ:
                out.push_back(Or(And(c.zX, c.zY, en, "bothInputsZero"), words(), en, "rEQ"));
                break;
            case kGE:
                out.push_back(Or({sameSignTerm(c.gte, c.lte, "GE"), sxGTsy, bothZero}, en, "GE"));
                break;
            case kGT:
                out.push_back(Or(sameSignTerm(c.gt, c.lt, "GT"), And(sxGTsy, oneNotZero, en, "signOrderingAndNotZero"),
                                 en, "rGT"));
                break;
            default:
                out.push_back(Nor(And(c.zX, c.zY, en, "bothInputsZero"), words(), en, "rNEQ"));
                break;
        }
    }
    return out;
}

bool compareValues(Comparison which, mpfr_srcptr x, mpfr_srcptr y) {
    switch (which) {
        case kLT:
            return mpfr_less_p(x, y) != 0;
        case kLE:
            return mpfr_lessequal_p(x, y) != 0;
        case kEQ:
            return mpfr_equal_p(x, y) != 0;
        case kGE:
            return mpfr_greaterequal_p(x, y) != 0;
        case kGT:
            return mpfr_greater_p(x, y) != 0;
        default:
            // A NaN makes mpfr_equal_p return 0, so its negation alone would call a NaN unequal;
            // the two tests keep the result false.
            return !mpfr_nan_p(x) && !mpfr_nan_p(y) && !mpfr_equal_p(x, y);
    }
}

// For equal words of one sign the result is 0 when both are positive and 1 when both are negative;
// either choice is right, because the operands are then identical.
Signal* ranksAbove(Signal* sx, Signal* sy, Signal* magnitudeGreater, Signal* en, const std::string& suffix) {
    Signal* notSx = inv(sx, en);
    Signal* notSy = inv(sy, en);
    return Or(
        {And(notSx, sy, en, "xPosYNeg" + suffix), And({notSx, notSy, magnitudeGreater}, en, "xPosyPosXGtY" + suffix),
         And({sx, sy, inv(magnitudeGreater, en)}, en, "xNegyNegYGTX" + suffix)},
        en, "selX" + suffix);
}

// For x = -3 and y = 3 the words are equal and sx is 1, so y is chosen. If the signs agree as
// well, the operands are the same word and the choice does not matter.
Signal* magnitudeMaxSelectsX(Signal* gt, Signal* eq, Signal* sx, Signal* en, const std::string& name) {
    return Or(gt, And(eq, inv(sx, en), en, "xPosXGtY"), en, name);
}

Signal* magnitudeMinSelectsX(Signal* lt, Signal* eq, Signal* sx, Signal* en, const std::string& name) {
    return Or(lt, And(eq, sx, en, "xPosXGtY"), en, name);
}

NaNRule minMaxNaNRule(CModel* model, const std::string& base, int wE, int wF, Signal* r, Signal* x, Signal* nX,
                      Signal* y, Signal* nY, Signal* en, const std::string& suffix) {
    const int w = wE + wF + 1;
    Signal* nanOut = And(nX, nY, en, "nanOut" + suffix);
    Signal* oneIsNaN = Xor(nX, nY, en, "oneIsNaN" + suffix);
    // The word of an operand that is not a NaN, else zeros.
    const auto notNaN = [&](Signal* v, Signal* n, const std::string& tag) {
        // The inverted flag is read as a signed bit so that it extends to a mask of all ones or
        // all zeros over the word. The OR of both masked words is then the other operand when
        // exactly one is a NaN, and is not selected otherwise.
        return And(reinterpret(inv(n, en), Signed(1), "eN" + suffix), reinterpret(v, Unsigned(w), tag + "R" + suffix),
                   en, tag + "NotNaN" + suffix);
    };
    const auto word = [&](Signal* v, const std::string& name) { return range(v, w - 1, 0, Unsigned(w), name); };
    Signal* other = word(Or(notNaN(x, nX, "x"), notNaN(y, nY, "y"), en, "oneNaNOutput" + suffix), "oneNaNWord");
    const auto nanWord = [&] {
        return conc(constant(model, Unsigned(1), 0, "nanSign", base),
                    constant(model, Unsigned(wE), (SINT(1) << wE) - 1, "expAllO", base),
                    constant(model, Unsigned(wF), 1, "fracNaN", base));
    };
    // The select is 2 oneIsNaN + nanOut: 0 passes r, 1 gives the NaN word, 2 the other operand.
    // Value 3 cannot occur, since the XOR and the AND of the same flags are never both 1.
    Signal* result =
        mux(word(r, "rWord"), nanWord(), other, nanWord(), conc(oneIsNaN, nanOut), en, "rPostNaNWord" + suffix);
    return {reinterpret(result, r->type(), "rPostNaN" + suffix), nanOut};
}

void minMaxReference(mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y, bool max, bool magnitude, mpfr_rnd_t rounding) {
    if (mpfr_nan_p(x) && mpfr_nan_p(y)) {
        mpfr_set_nan(out);
        return;
    }
    mpfr_srcptr chosen = nullptr;
    if (mpfr_nan_p(x) || mpfr_nan_p(y)) {
        chosen = mpfr_nan_p(x) ? y : x;
    } else if (magnitude) {
        mpfr_t ax, ay;
        // Taking absolute values at 200 bits is exact for operands of up to that precision, so the
        // comparison sees no rounding.
        mpfr_inits2(200, ax, ay, static_cast<mpfr_ptr>(nullptr));
        mpfr_abs(ax, x, MPFR_RNDN);
        mpfr_abs(ay, y, MPFR_RNDN);
        const int order = mpfr_cmp(ax, ay);
        mpfr_clears(ax, ay, static_cast<mpfr_ptr>(nullptr));
        // Equal magnitudes fall back to the order by value, so of 3 and -3 the maximum is 3 and
        // the minimum -3.
        if (order == 0) {
            if (max)
                mpfr_max(out, x, y, MPFR_RNDN);
            else
                mpfr_min(out, x, y, MPFR_RNDN);
            return;
        }
        chosen = (order < 0) == max ? y : x;
    } else if (mpfr_zero_p(x) && mpfr_zero_p(y)) {
        // The difference of two zeros cannot rank -0 below +0, so the sign is worked out here: the
        // maximum is -0 only if both are, the minimum if either is.
        const bool negative = max ? mpfr_signbit(x) && mpfr_signbit(y) : mpfr_signbit(x) || mpfr_signbit(y);
        mpfr_set_zero(out, negative ? -1 : 1);
        return;
    } else {
        mpfr_t d;
        mpfr_init2(d, mpfr_get_prec(out));
        mpfr_sub(d, x, y, rounding);
        // Infinities of one sign have a NaN difference. They count as equal, and the flag is set
        // by hand because mpfr_sgn, which would set it, is not called.
        if (mpfr_nan_p(d)) mpfr_set_erangeflag();
        const int sign = mpfr_nan_p(d) ? 0 : mpfr_sgn(d);
        mpfr_clear(d);
        chosen = sign < 0 ? (max ? y : x) : (max ? x : y);
    }
    mpfr_set(out, chosen, MPFR_RNDN);
}

}  // namespace opmath
