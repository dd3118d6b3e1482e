// tan(pi x) and cot(pi x) with the infinities the floating-point operators
// give at their poles.
#pragma once

#include <mpfr.h>

#include <algorithm>

#include <testsupport/mpfr.h>

namespace testsupport {

// tan(pi x): exact at integers and half integers, tanpi elsewhere; at the
// half integers +inf where floor(x) is even, else -inf.
inline void tanPi(mpfr_ptr out, mpfr_srcptr x) {
    const mpfr_prec_t p = std::max(mpfr_get_prec(out), mpfr_get_prec(x)) + 64;
    Mpfr twice(p), floor(p);
    mpfr_mul_2ui(twice, x, 1, MPFR_RNDN);
    if (mpfr_number_p(x) && mpfr_integer_p(twice) && !mpfr_integer_p(x)) {
        mpfr_floor(floor, x);
        mpfr_div_2ui(floor, floor, 1, MPFR_RNDN);
        mpfr_set_inf(out, mpfr_integer_p(floor) ? 1 : -1);
        return;
    }
    mpfr_tanpi(out, x, MPFR_RNDN);
}

// cot(pi x): at the integers an infinity of x's sign for even x (zeros
// included), of the other sign for odd x; cospi / sinpi elsewhere.
inline void cotPi(mpfr_ptr out, mpfr_srcptr x) {
    const mpfr_prec_t p = std::max(mpfr_get_prec(out), mpfr_get_prec(x)) + 64;
    if (mpfr_number_p(x) && mpfr_integer_p(x)) {
        Mpfr half(p);
        mpfr_div_2ui(half, x, 1, MPFR_RNDN);
        const bool odd = !mpfr_integer_p(half);
        mpfr_set_inf(out, (mpfr_signbit(x) != 0) != odd ? -1 : 1);
        return;
    }
    Mpfr s(p), c(p);
    mpfr_sinpi(s, x, MPFR_RNDN);
    mpfr_cospi(c, x, MPFR_RNDN);
    mpfr_div(out, c, s, MPFR_RNDN);
}

}  // namespace testsupport
