// Bit patterns and ranges of floating-point values in IEEE-style formats of
// any width.
#include "base/check.h"
#include "unitcore/numeric.h"

namespace unitcore {

simulation::MPZ packFloatingPointToMPZ(mpfr_srcptr value, int wE, int wF, bool withCode, bool quietNaN) {
    // The exponent arithmetic below is done in long.
    UNITCORE_CHECK(wE >= 1 && wE <= 31 && wF >= 1, "packFloatingPointToMPZ: unsupported format");
    const long bias = (1L << (wE - 1)) - 1;
    const long emin = 1 - bias;
    const long allOnes = (1L << wE) - 1;

    unsigned long code = 0;
    bool sign = mpfr_signbit(value) != 0;
    long exponentField = 0;
    simulation::MPZ fraction;
    if (mpfr_nan_p(value)) {
        code = 3;
        sign = false;
        exponentField = allOnes;
        mpz_setbit(fraction, quietNaN ? static_cast<mp_bitcnt_t>(wF - 1) : 0);
    } else if (mpfr_inf_p(value)) {
        code = 2;
        exponentField = allOnes;
    } else if (!mpfr_zero_p(value)) {
        const long e = static_cast<long>(mpfr_get_exp(value)) - 1;  // value = 1.f * 2^e
        UNITCORE_CHECK(emin - wF <= e && e <= bias, "packFloatingPointToMPZ input is out of FP range");
        code = 1;
        // The stored fraction bits: |value| scaled so that the last one has
        // weight 1, truncated; a normal number drops its hidden bit.
        // Taken as an integer times a power of two, so that no scaled value
        // has to fit MPFR's exponent range (callers may narrow it to the
        // format's).
        const bool normal = e >= emin;
        const long shift = static_cast<long>(mpfr_get_z_2exp(fraction, value)) - ((normal ? e : emin) - wF);
        mpz_abs(fraction, fraction);
        if (shift >= 0)
            mpz_mul_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(shift));
        else
            mpz_fdiv_q_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(-shift));
        if (normal) {
            exponentField = e + bias;
            mpz_clrbit(fraction, static_cast<mp_bitcnt_t>(wF));
        }
    }

    simulation::MPZ bits;
    mpz_set_ui(bits, withCode ? code : 0);
    mpz_mul_2exp(bits, bits, 1);
    mpz_add_ui(bits, bits, sign ? 1 : 0);
    mpz_mul_2exp(bits, bits, static_cast<mp_bitcnt_t>(wE));
    mpz_add_ui(bits, bits, static_cast<unsigned long>(exponentField));
    mpz_mul_2exp(bits, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_add(bits, bits, fraction);
    return bits;
}

void fitIntoFormat(mpfr_ptr v, int inexact, int wE, int wF, bool subnormals) {
    const long bias = (1L << (wE - 1)) - 1;
    const long emin = 1 - bias;
    if (subnormals) {
        const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
        mpfr_set_emin(emin - wF + 1);
        mpfr_set_emax(bias + 1);
        mpfr_subnormalize(v, mpfr_check_range(v, inexact, MPFR_RNDN), MPFR_RNDN);
        mpfr_set_emin(savedMin);
        mpfr_set_emax(savedMax);
        return;
    }
    if (!mpfr_regular_p(v)) return;
    const int sign = mpfr_signbit(v) ? -1 : 1;
    if (mpfr_get_exp(v) <= emin)
        mpfr_set_zero(v, sign);
    else if (mpfr_get_exp(v) > bias + 1)
        mpfr_set_inf(v, sign);
}

}  // namespace unitcore
