// Best fixed-point types of constants and the rounding of dialog values into
// fixed-point words, both on exact binary numbers.
#include <gmp.h>

#include <algorithm>
#include <cmath>

#include "base/check.h"
#include "unitcore/numeric.h"

namespace {

// Clamps an integer to the range of a word of `width` bits.
void saturate(mpz_ptr value, int width, bool isSigned) {
    simulation::MPZ limit;
    if (isSigned) {
        mpz_setbit(limit, static_cast<mp_bitcnt_t>(width - 1));  // 2^(w-1)
        mpz_neg(limit, limit);
        if (mpz_cmp(value, limit) < 0) mpz_set(value, limit);
        mpz_neg(limit, limit);
    } else {
        if (mpz_sgn(value) < 0) mpz_set_ui(value, 0);
        mpz_setbit(limit, static_cast<mp_bitcnt_t>(width));  // 2^w
    }
    mpz_sub_ui(limit, limit, 1);
    if (mpz_cmp(value, limit) > 0) mpz_set(value, limit);
}

// What a set of constants asks of a type.
struct Span {
    bool any = false;
    bool negative = false;
    int intBits = 0;   // bits of the largest integer part
    int fraction = 0;  // position of the lowest set bit below the point
    int leading = 0;   // position of the highest set bit of any value
};

void addToSpan(Span& span, double x) {
    if (!std::isfinite(x) || x == 0) return;
    int exponent;
    const double mantissa = std::frexp(std::fabs(x), &exponent);  // |x| = mantissa * 2^exponent
    const auto bits = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
    const int lowest = exponent - 53 + __builtin_ctzll(bits);
    span.negative = span.negative || x < 0;
    span.intBits = std::max(span.intBits, std::max(0, exponent));
    span.fraction = std::max(span.fraction, std::max(0, -lowest));
    span.leading = span.any ? std::max(span.leading, exponent - 1) : exponent - 1;
    span.any = true;
}

BestDataType bestType(const Span& span) {
    if (!span.any) return {false, 1, 0};
    const int sign = span.negative ? 1 : 0;
    int intBits = span.intBits;
    int fraction = span.fraction;
    if (intBits + sign + fraction <= 64) return {span.negative, intBits + sign + fraction, fraction};

    // Too wide: values below one give up their leading zero fraction bits
    // first (the integer part goes negative), then low bits are rounded off.
    // A double has 53 significant bits, so the largest value still fits
    // exactly and no rounded value outgrows the integer bits.
    if (intBits == 0) intBits = span.leading + 1;
    if (intBits + sign + fraction > 64) fraction = 64 - sign - intBits;
    return {span.negative, intBits + sign + fraction, fraction};
}

}  // namespace

BestDataType determineBestDataType(double value) { return determineBestDataTypeForArray(&value, 1); }

BestDataType determineBestDataTypeForArray(const double* values, std::size_t count) {
    return determineBestDataTypeForVectorComplex(values, nullptr, count);
}

BestDataType determineBestDataTypeForVectorComplex(const double* real, const double* imag, std::size_t count) {
    Span span;
    for (std::size_t i = 0; i < count; ++i) {
        addToSpan(span, real[i]);
        if (imag) addToSpan(span, imag[i]);
    }
    return bestType(span);
}

void roundSatDoubleToWideTypedFormat(double value, int width, int fraction, bool isSigned,
                                     simulation::WideTypedFormat& out) {
    UNITCORE_CHECK(width >= 1, "a word needs a bit");
    out.setSPType(simulation::SPT_FIXED);
    if (std::isnan(value)) {
        mpz_set_ui(out.value, 0);
        return;
    }
    if (std::isinf(value)) {
        // Beyond every limit: the saturation below picks the right end.
        mpz_set_si(out.value, value < 0 ? -1 : 1);
        mpz_mul_2exp(out.value, out.value, static_cast<mp_bitcnt_t>(width + 1));
        saturate(out.value, width, isSigned);
        return;
    }
    // value = mantissa * 2^exponent with a whole 53-bit mantissa, exactly.
    int exponent;
    const double mantissa = std::frexp(value, &exponent);
    simulation::MPZ whole;
    mpz_set_d(whole, std::ldexp(mantissa, 53));
    roundSatScaledToWord(out.value, whole, static_cast<long>(exponent) - 53 + fraction, width, isSigned);
}

void roundSatWideTypedFormat(simulation::WideTypedFormat& word, int width, bool isSigned) {
    UNITCORE_CHECK(width >= 1, "a word needs a bit");
    saturate(word.value, width, isSigned);
}

void roundSatScaledToWord(mpz_ptr out, mpz_srcptr m, long scale, int width, bool isSigned) {
    UNITCORE_CHECK(width >= 1, "a word needs a bit");
    if (scale >= 0) {
        mpz_mul_2exp(out, m, static_cast<mp_bitcnt_t>(scale));
    } else {
        // round(|m| / 2^k) halves away from zero = floor((floor(|m| / 2^(k-1)) + 1) / 2).
        const int sign = mpz_sgn(m);
        mpz_abs(out, m);
        mpz_fdiv_q_2exp(out, out, static_cast<mp_bitcnt_t>(-(scale + 1)));
        mpz_add_ui(out, out, 1);
        mpz_fdiv_q_2exp(out, out, 1);
        if (sign < 0) mpz_neg(out, out);
    }
    saturate(out, width, isSigned);
}
