// Reference values of the IP block counts and widths, from exact rational
// arithmetic (GMP) and high-precision logarithms (MPFR), for checking the
// kit's double-precision formulas. Each returns false when the exact value
// lies too close to a rounding boundary for the double formula to be held
// to it.
#pragma once

#include <gmpxx.h>
#include <mpfr.h>

#include <cstdint>

#include <testsupport/mpfr.h>

namespace fsdk {
namespace test {

inline mpq_class exact(double x) {
    mpq_class q;
    mpq_set_d(q.get_mpq_t(), x);
    return q;
}

inline mpz_class floorOf(const mpq_class& q) {
    mpz_class z;
    mpz_fdiv_q(z.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return z;
}

inline mpz_class ceilOf(const mpq_class& q) {
    mpz_class z;
    mpz_cdiv_q(z.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return z;
}

// Whether q lies within `margin` of an integer without being one.
inline bool nearInteger(const mpq_class& q, const mpq_class& margin) {
    const mpq_class below = q - mpq_class(floorOf(q)), above = mpq_class(ceilOf(q)) - q;
    return below != 0 && (below < margin || above < margin);
}

// Physical wires of channels at `rate` on a clock: cycles per sample
// floor(clock/rate + 0.01), at least 1; channels share a wire per cycle;
// a channel faster than the clock needs ceil(rate/clock) wires.
inline bool physChannels(double clock, double rate, int channels, long& result) {
    const mpq_class ratio = exact(clock) / exact(rate) + exact(0.01);
    if (nearInteger(ratio, mpq_class(1, 1000000000))) return false;
    mpz_class cycles = floorOf(ratio);
    if (cycles < 1) cycles = 1;
    const mpz_class perWire = ceilOf(mpq_class(channels) / mpq_class(cycles));
    const mpz_class perChannel = ceilOf(exact(rate) / exact(clock));
    result = mpz_class(perWire * perChannel).get_si();
    return true;
}

inline long cicPhysIn(double clock, double inputRate, int channels) {
    return ceilOf(mpq_class(channels) * exact(inputRate) / (exact(clock) + exact(1e-11))).get_si();
}

inline bool cicPhysOut(double clock, double inputRate, double rateFactor, int channels, int finalDecim, long& result) {
    const mpq_class perSample = exact(clock) * exact(1.000000000000001) / (exact(inputRate) * exact(rateFactor));
    // The double steps err by a few parts in 1e16, well inside the factor.
    if (nearInteger(perSample, perSample * mpq_class(mpz_class(4), mpz_class("10000000000000000")))) return false;
    const mpz_class cycles = floorOf(perSample);
    result = ceilOf(mpq_class(channels) / mpq_class(cycles) / mpq_class(finalDecim)).get_si();
    return true;
}

// (R*M)^N modulo 2^32 read as a signed 32-bit number.
inline std::int32_t decimGain(int N, int R, int M) {
    const mpz_class modulus = mpz_class(1) << 32;
    mpz_class base = mpz_class(R) * mpz_class(M), gain;
    mpz_mod(base.get_mpz_t(), base.get_mpz_t(), modulus.get_mpz_t());
    mpz_powm_ui(gain.get_mpz_t(), base.get_mpz_t(), N > 0 ? N : 0, modulus.get_mpz_t());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(gain.get_ui()));
}

using testsupport::Mpfr;

// Precision of the logarithms: far beyond the double formulas' own.
constexpr mpfr_prec_t kLogPrecision = 256;

// inputWidth + N*log2(R*M) rounded up, a sum less than 1e-12 above an
// integer counting as that integer.
inline bool decimWidth(int inputWidth, int N, int R, int M, long& result) {
    Mpfr x(kLogPrecision), t(kLogPrecision);
    mpfr_set_si(x.value, static_cast<long>(R) * M, MPFR_RNDN);
    mpfr_log2(x.value, x.value, MPFR_RNDN);
    mpfr_mul_si(x.value, x.value, N, MPFR_RNDN);
    mpfr_add_si(x.value, x.value, inputWidth, MPFR_RNDN);
    // Exact powers of two: N*log2(R*M) is an integer.
    if (mpfr_integer_p(x.value)) {
        result = mpfr_get_si(x.value, MPFR_RNDN);
        return true;
    }
    mpfr_set_d(t.value, 0.999999999999, MPFR_RNDN);
    mpfr_add(t.value, x.value, t.value, MPFR_RNDN);
    Mpfr frac(kLogPrecision);
    mpfr_frac(frac.value, t.value, MPFR_RNDN);
    if (mpfr_cmp_d(frac.value, 1e-9) < 0 || mpfr_cmp_d(frac.value, 1 - 1e-9) > 0) return false;
    result = mpfr_get_si(t.value, MPFR_RNDD);
    return true;
}

// Stage gain of an interpolator, exactly.
inline mpq_class interpStageGain(int N, int R, int M, int stage) {
    const auto pow2 = [](long e) {
        return e >= 0 ? mpq_class(mpz_class(1) << e) : mpq_class(mpz_class(1), mpz_class(1) << -e);
    };
    if (stage <= N) return pow2(stage);
    mpz_class rm;
    mpz_pow_ui(rm.get_mpz_t(), mpz_class(static_cast<long>(R) * M).get_mpz_t(), stage - N);
    return pow2(2L * N - stage) * mpq_class(rm) / mpq_class(R);
}

// The double nearest to q.
inline double nearest(const mpq_class& q) {
    Mpfr x(53);
    mpfr_set_q(x, q.get_mpq_t(), MPFR_RNDN);
    return mpfr_get_d(x, MPFR_RNDN);
}

// inputWidth + ceil(log2(stage gain)); inputWidth + N - 1 at stage N with
// M of 1. For a gain that is a power of two the double quotient
// ln(G)/ln(2) decides, emulated here with correctly rounded steps.
inline bool interpStageWidth(int inputWidth, int N, int R, int M, int stage, long& result) {
    if (stage == N && M == 1) {
        result = inputWidth + N - 1;
        return true;
    }
    const mpq_class gain = interpStageGain(N, R, M, stage);
    const mpz_class num = gain.get_num(), den = gain.get_den();
    const bool powerOfTwo = mpz_popcount(num.get_mpz_t()) == 1 && mpz_popcount(den.get_mpz_t()) == 1;
    if (powerOfTwo) {
        Mpfr lnG(53), ln2(53);
        mpfr_set_q(lnG, gain.get_mpq_t(), MPFR_RNDN);
        mpfr_log(lnG, lnG, MPFR_RNDN);
        mpfr_set_ui(ln2, 2, MPFR_RNDN);
        mpfr_log(ln2, ln2, MPFR_RNDN);
        mpfr_div(lnG, lnG, ln2, MPFR_RNDN);
        mpfr_ceil(lnG, lnG);
        result = inputWidth + mpfr_get_si(lnG, MPFR_RNDN);
        return true;
    }
    // The smallest e with 2^e >= G, unless G lies within a relative 1e-9 of 2^e.
    long e = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
             static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2)) - 2;
    const auto pow2 = [](long k) {
        return k >= 0 ? mpq_class(mpz_class(1) << k) : mpq_class(mpz_class(1), mpz_class(1) << -k);
    };
    while (pow2(e) < gain) ++e;
    const mpq_class below = gain / pow2(e - 1) - 1, above = pow2(e) / gain - 1;
    const mpq_class margin(1, 1000000000);
    if (below < margin || above < margin) return false;
    result = inputWidth + e;
    return true;
}

// Address bits for n entries: bits of n - 1, at least 1; 0 entries give 32.
inline int addrWidth(long n) {
    if (n == 0) return 32;
    int bits = 1;
    while ((1L << bits) < n) ++bits;
    return bits;
}

}  // namespace test
}  // namespace fsdk
