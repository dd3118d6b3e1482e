// IEEE patterns as the FPC casts and the FPC/IEEE arithmetic treat them:
// subnormals read as zeros, results beyond the format infinities and below
// its normal range zeros, NaN as exponent all ones and fraction 1; drawn
// operands with the fraction edges where carries and ties happen, and the
// special values of both signs.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <random>
#include <string>
#include <vector>

#include "horner_check.h"
#include "support.h"

namespace optest {

inline std::string hexPattern(mpz_srcptr v) { return "0x" + optest::hex(v); }

// The value of an IEEE pattern as the FPC casts read it: subnormals are
// zeros of their sign.
inline void readIeee(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) {
    const optest::IeeeFields fields = optest::ieeeFields(bits, f);
    optest::decodeIeee(out, bits, f);
    if (fields.exponent == 0) mpfr_set_zero(out, fields.negative ? -1 : 1);
}

// The biased exponent of a nonzero finite value, unbounded.
inline long biasedExponent(mpfr_srcptr v, IeeeFormat f) { return mpfr_get_exp(v) - 1 + f.bias(); }

// The pattern the system returns for r, a value already rounded to wF + 1
// bits: exponents of 0 or below give zeros, those beyond the format
// infinities, each of r's sign. Returns false for NaN.
inline bool resultPattern(mpz_ptr out, mpfr_srcptr r, IeeeFormat f) {
    if (mpfr_nan_p(r)) return false;
    const bool negative = mpfr_signbit(r) != 0;
    const unsigned long ones = (1ul << f.wE) - 1;
    Mpz fraction;
    unsigned long e = 0;
    if (mpfr_inf_p(r)) {
        e = ones;
    } else if (!mpfr_zero_p(r)) {
        const long be = biasedExponent(r, f);
        if (be >= static_cast<long>(ones)) {
            e = ones;
        } else if (be > 0) {
            e = static_cast<unsigned long>(be);
            Mpfr scaled(f.wF + 1);
            mpfr_abs(scaled, r, MPFR_RNDN);
            mpfr_mul_2si(scaled, scaled, f.wF - (be - f.bias()), MPFR_RNDN);
            mpfr_get_z(fraction, scaled, MPFR_RNDN);
            mpz_clrbit(fraction, static_cast<mp_bitcnt_t>(f.wF));
        }
    }
    optest::encodeIeee(out, negative, e, fraction, f);
    return true;
}

// The NaN the casts back to IEEE give, of sign 0: exponent all ones,
// fraction 1.
inline void nanPattern(mpz_ptr out, IeeeFormat f) {
    mpz_set_ui(out, (1ul << f.wE) - 1);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_add_ui(out, out, 1);
}

// Empty when the result pattern `got` is what the exactly rounded `r`
// gives; NaN is any NaN with fraction 1.
inline std::string verdict(mpz_srcptr got, mpfr_srcptr r, IeeeFormat f) {
    Mpz expected;
    if (!resultPattern(expected, r, f)) {
        Mpz nan, low;
        nanPattern(nan, f);
        mpz_fdiv_r_2exp(low, got, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        return mpz_cmp(low, nan) == 0 ? "" : "NaN expected, got " + hexPattern(got);
    }
    return mpz_cmp(got, expected) == 0 ? "" : "expected " + hexPattern(expected) + ", got " + hexPattern(got);
}

// Random IEEE operands: a sign, a biased exponent in [eLo, eHi] and a
// fraction that is often all ones, zero or a lone low bit (where carries
// and ties happen), else uniform.
class Draw {
public:
    explicit Draw(unsigned long seed) : mEngine(seed) {}
    std::mt19937_64& engine() { return mEngine; }
    long uniform(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(mEngine); }

    void fraction(mpz_ptr out, int wF) {
        mpz_set_ui(out, 0);
        switch (uniform(0, 7)) {
            case 0:
                mpz_setbit(out, static_cast<mp_bitcnt_t>(wF));
                mpz_sub_ui(out, out, 1);
                return;
            case 1:
                return;
            case 2:
                mpz_set_ui(out, 1ul << uniform(0, 3));
                return;
            default:
                for (int i = 0; i < wF; i += 32) {
                    mpz_mul_2exp(out, out, 32);
                    mpz_add_ui(out, out, static_cast<unsigned long>(mEngine() & 0xffffffffu));
                }
                mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
        }
    }
    void ieee(mpz_ptr out, IeeeFormat f, long eLo, long eHi) {
        Mpz frac;
        fraction(frac, f.wF);
        optest::encodeIeee(out, uniform(0, 1) == 1, static_cast<unsigned long>(uniform(eLo, eHi)), frac, f);
    }

private:
    std::mt19937_64 mEngine;
};

// Zeros, a subnormal, the extreme normals, 1, 1.5, the largest fraction
// below 2, the infinities and a NaN, of both signs.
inline std::vector<Mpz> specials(IeeeFormat f) {
    const unsigned long ones = (1ul << f.wE) - 1, one = static_cast<unsigned long>(f.bias());
    std::vector<Mpz> out;
    for (bool negative : {false, true}) {
        const auto add = [&](unsigned long e, int fractionKind) {
            Mpz frac, bits;
            if (fractionKind == 1) mpz_set_ui(frac, 1);
            if (fractionKind == 2) mpz_setbit(frac, static_cast<mp_bitcnt_t>(f.wF - 1));
            if (fractionKind == 3) {
                mpz_setbit(frac, static_cast<mp_bitcnt_t>(f.wF));
                mpz_sub_ui(frac, frac, 1);
            }
            optest::encodeIeee(bits, negative, e, frac, f);
            out.push_back(bits);
        };
        add(0, 0);
        add(0, 1);
        add(1, 0);
        add(ones - 1, 3);
        add(one, 0);
        add(one, 2);
        add(one, 3);
        add(ones, 0);
        add(ones, 1);
    }
    return out;
}

}  // namespace optest
