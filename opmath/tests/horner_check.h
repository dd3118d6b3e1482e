// Checking fused Horner results against p(x) computed exactly with MPFR:
// the IEEE patterns read as numbers, the stated accuracy (below one unit in
// the last place of p(x)), infinities beyond the format, zeros below its
// normal range, and the special values of the reference model.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <testsupport/ieee.h>

#include "support.h"

namespace optest {

using testsupport::IeeeFormat;

// The fields of an IEEE pattern.
struct IeeeFields {
    bool negative;
    unsigned long exponent;  // biased
    Mpz fraction;
};

inline IeeeFields ieeeFields(mpz_srcptr bits, IeeeFormat f) {
    IeeeFields r;
    Mpz field;
    mpz_fdiv_q_2exp(field, bits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(f.wE));
    r.exponent = mpz_get_ui(field);
    mpz_fdiv_r_2exp(r.fraction, bits, static_cast<mp_bitcnt_t>(f.wF));
    r.negative = mpz_tstbit(bits, static_cast<mp_bitcnt_t>(f.wE + f.wF)) != 0;
    return r;
}

// The number an IEEE pattern holds (NaN and infinities included).
inline void decodeIeee(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) { testsupport::ieeeValue(out, bits, f); }

// A pattern in hexadecimal digits.
inline std::string hex(mpz_srcptr v) {
    char* text = mpz_get_str(nullptr, 16, v);
    std::string s(text);
    void (*freeFn)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFn);
    freeFn(text, s.size() + 1);
    return s;
}

// An IEEE pattern: sign, biased exponent, fraction.
inline void encodeIeee(mpz_ptr out, bool negative, unsigned long exponent, mpz_srcptr fraction, IeeeFormat f) {
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE));
    mpz_add_ui(out, out, exponent);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_add(out, out, fraction);
}

// p(x) by Horner's rule, exact for the precisions used here.
inline void exactPolynomial(mpfr_ptr out, const std::vector<mpfr_srcptr>& c, mpfr_srcptr x) {
    mpfr_set(out, c.back(), MPFR_RNDN);
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        mpfr_mul(out, out, x, MPFR_RNDN);
        mpfr_add(out, out, c[i], MPFR_RNDN);
    }
}

// A result against the exact value p(x), allowed half an ulp and an
// absolute `slack` beyond it; ulps are counted in the exact value's binade
// (the smallest normal one below it).
struct Verdict {
    bool ok;
    double ulps;  // for finite results of a finite value
    std::string why;
};

inline Verdict judge(mpfr_srcptr result, mpfr_srcptr exact, mpfr_srcptr slack, IeeeFormat f) {
    const mpfr_prec_t p = 64 + 4 * (f.wF + f.wE);
    if (mpfr_nan_p(exact)) return {mpfr_nan_p(result) != 0, 0, "NaN expected"};
    if (mpfr_nan_p(result)) return {false, 0, "NaN for a number"};
    if (mpfr_inf_p(exact))
        return {mpfr_inf_p(result) && mpfr_signbit(result) == mpfr_signbit(exact), 0, "infinity expected"};
    Mpfr largest(p), smallest(p), unit(p), diff(p), allowed(p);
    mpfr_set_ui_2exp(largest, 1, 1, MPFR_RNDN);
    mpfr_set_ui_2exp(unit, 1, -f.wF, MPFR_RNDN);
    mpfr_sub(largest, largest, unit, MPFR_RNDN);
    mpfr_mul_2si(largest, largest, f.bias(), MPFR_RNDN);
    mpfr_set_ui_2exp(smallest, 1, 1 - f.bias(), MPFR_RNDN);
    const auto binadeUnit = [&](mpfr_ptr out, mpfr_srcptr v) {
        const long e = mpfr_zero_p(v) ? 1 - f.bias() : std::max<long>(mpfr_get_exp(v) - 1, 1 - f.bias());
        mpfr_set_ui_2exp(out, 1, e - f.wF, MPFR_RNDN);
    };
    binadeUnit(unit, exact);
    mpfr_abs(diff, exact, MPFR_RNDN);
    if (mpfr_inf_p(result)) {
        mpfr_add(diff, diff, slack, MPFR_RNDN);
        mpfr_add(diff, diff, unit, MPFR_RNDN);
        return {mpfr_cmp(diff, largest) > 0 && mpfr_signbit(result) == mpfr_signbit(exact), 0, "infinity for a number"};
    }
    if (mpfr_zero_p(result)) {
        mpfr_sub(diff, diff, slack, MPFR_RNDN);
        mpfr_sub(diff, diff, unit, MPFR_RNDN);
        return {mpfr_cmp(diff, smallest) < 0, 0, "zero for a normal number"};
    }
    // Half an ulp of the larger of result and value, and the slack.
    mpfr_set(allowed, std::abs(mpfr_get_d(result, MPFR_RNDN)) > std::abs(mpfr_get_d(exact, MPFR_RNDN)) ? result : exact,
             MPFR_RNDN);
    binadeUnit(allowed, allowed);
    mpfr_div_2ui(allowed, allowed, 1, MPFR_RNDN);
    mpfr_add(allowed, allowed, slack, MPFR_RNDN);
    mpfr_sub(diff, result, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    const bool ok = mpfr_cmp(diff, allowed) < 0;
    mpfr_div(diff, diff, unit, MPFR_RNDN);
    return {ok, mpfr_get_d(diff, MPFR_RNDN), "beyond the stated accuracy"};
}

}  // namespace optest
