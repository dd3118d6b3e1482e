// The expected results of the comparisons and of minimum and maximum on
// IEEE patterns: the IEEE 754 predicates (a NaN makes each false, not-equal
// too; +0 = -0; subnormals at their exact values), and the minNum and
// maxNum rules (one NaN ignored, two give the NaN word; -0 below +0 by
// value; by magnitude, of equal magnitudes the positive one is the maximum
// and the negative one the minimum).
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include "horner_check.h"
#include "support.h"

namespace optest {

// 0 x < y, 1 x <= y, 2 x = y, 3 x >= y, 4 x > y, 5 x != y.
inline bool ieeePredicate(int which, mpz_srcptr xb, mpz_srcptr yb, IeeeFormat f) {
    Mpfr x(f.wF + 1), y(f.wF + 1);
    decodeIeee(x, xb, f);
    decodeIeee(y, yb, f);
    if (mpfr_nan_p(x) || mpfr_nan_p(y)) return false;
    const int c = mpfr_cmp(x, y);
    switch (which) {
        case 0:
            return c < 0;
        case 1:
            return c <= 0;
        case 2:
            return c == 0;
        case 3:
            return c >= 0;
        case 4:
            return c > 0;
        default:
            return c != 0;
    }
}

// The NaN word: sign 0, exponent all ones, fraction 1.
inline void nanWord(mpz_ptr out, IeeeFormat f) {
    mpz_set_ui(out, (1ul << f.wE) - 1);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_add_ui(out, out, 1);
}

// The pattern minNum/maxNum choose (by value or by magnitude).
inline void minMaxPattern(mpz_ptr out, mpz_srcptr xb, mpz_srcptr yb, bool max, bool magnitude, IeeeFormat f) {
    Mpfr x(f.wF + 1), y(f.wF + 1);
    decodeIeee(x, xb, f);
    decodeIeee(y, yb, f);
    if (mpfr_nan_p(x) && mpfr_nan_p(y)) {
        nanWord(out, f);
        return;
    }
    if (mpfr_nan_p(x) || mpfr_nan_p(y)) {
        mpz_set(out, mpfr_nan_p(x) ? yb : xb);
        return;
    }
    int c = magnitude ? mpfr_cmpabs(x, y) : mpfr_cmp(x, y);
    // Equal: by value only zeros differ, by magnitude the sign decides;
    // the positive one ranks above.
    if (c == 0) c = mpfr_signbit(x) == mpfr_signbit(y) ? 0 : mpfr_signbit(x) ? -1 : 1;
    mpz_set(out, (c >= 0) == max ? xb : yb);
}

}  // namespace optest
