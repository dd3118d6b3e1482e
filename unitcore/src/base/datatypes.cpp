// Best fixed-point types of constants and the rounding of dialog values into
// fixed-point words, both on exact rationals.
#include <gmp.h>

#include <algorithm>
#include <cmath>

#include "base/check.h"
#include "unitcore/numeric.h"

namespace {

struct Rational {
    Rational() { mpq_init(value); }
    ~Rational() { mpq_clear(value); }
    Rational(const Rational&) = delete;
    Rational& operator=(const Rational&) = delete;
    mpq_t value;
};

// out = round(|x| * 2^shift), halves away from zero (so the sign can be put
// back afterwards); x finite.
void roundedMagnitude(mpz_ptr out, double x, int shift) {
    Rational q;
    mpq_set_d(q.value, std::fabs(x));
    if (shift >= 0)
        mpq_mul_2exp(q.value, q.value, static_cast<mp_bitcnt_t>(shift));
    else
        mpq_div_2exp(q.value, q.value, static_cast<mp_bitcnt_t>(-static_cast<long>(shift)));
    Rational half;
    mpq_set_ui(half.value, 1, 2);
    mpq_add(q.value, q.value, half.value);
    mpz_fdiv_q(out, mpq_numref(q.value), mpq_denref(q.value));
}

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
    } else {
        roundedMagnitude(out.value, value, fraction);
        if (value < 0) mpz_neg(out.value, out.value);
    }
    saturate(out.value, width, isSigned);
}

void roundSatWideTypedFormat(simulation::WideTypedFormat& word, int width, bool isSigned) {
    UNITCORE_CHECK(width >= 1, "a word needs a bit");
    saturate(word.value, width, isSigned);
}
