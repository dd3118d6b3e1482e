// Operands for the floating-point operators: for unary ones every pattern
// of a format of at most 16 bits, else the special patterns and random
// ones; for binary ones every pair of the special patterns (zeros,
// subnormal extremes, the normal extremes, values around one, infinities,
// quiet and signalling NaNs, of both signs), then random pairs, half of
// them of nearby exponents where sums cancel and comparisons look at the
// fraction.
#pragma once

#include <gmp.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fp_unit_harness.h"

namespace optest {

// The random pairs of a format: 10^5 at half precision, 10^4 at single and
// double (10^6 with the environment switch `full` set).
inline long randomPairs(IeeeFormat f, const char* full) {
    if (f.wE <= 5) return 100000;
    const char* set = std::getenv(full);
    return set && *set ? 1000000 : 10000;
}

// The special patterns of ieeeOperands.
inline std::vector<Mpz> specialOperands(IeeeFormat f) { return ieeeOperands(f, 0, 0); }

// The random operands of a unary operator at single and double precision:
// 10^4 (10^6 with the environment switch `full` set).
inline long randomOperands(const char* full) {
    const char* set = std::getenv(full);
    return set && *set ? 1000000 : 10000;
}

// check(x) for every pattern of a format of at most 16 bits, else for the
// special patterns and `random` random ones; the first fault.
inline std::string forEachOperand(IeeeFormat f, long random, unsigned long seed,
                                  const std::function<std::string(const Mpz& x)>& check) {
    const int width = f.wE + f.wF + 1;
    if (width <= 16) {
        Mpz x;
        for (unsigned long v = 0; v < (1ul << width); ++v) {
            mpz_set_ui(x, v);
            const std::string why = check(x);
            if (!why.empty()) return why;
        }
        return "";
    }
    for (const Mpz& x : ieeeOperands(f, static_cast<int>(specialOperands(f).size() + random), seed)) {
        const std::string why = check(x);
        if (!why.empty()) return why;
    }
    return "";
}

// check(x, y) for every special pair and `random` random pairs; the first
// fault it reports (empty when none).
inline std::string forEachPair(IeeeFormat f, long random, unsigned long seed,
                               const std::function<std::string(const Mpz& x, const Mpz& y)>& check) {
    const std::vector<Mpz> special = specialOperands(f);
    for (const Mpz& x : special)
        for (const Mpz& y : special) {
            const std::string why = check(x, y);
            if (!why.empty()) return why;
        }
    const std::vector<Mpz> xs = ieeeOperands(f, static_cast<int>(special.size() + random), seed);
    const std::vector<Mpz> ys = ieeeOperands(f, static_cast<int>(special.size() + random), seed + 1);
    testsupport::RandomOperands draw(seed + 2);
    Mpz y;
    for (long i = 0; i < random; ++i) {
        const Mpz& x = xs[special.size() + static_cast<std::size_t>(i)];
        mpz_set(y, ys[special.size() + static_cast<std::size_t>(i)]);
        if (draw.engine()() % 2 == 0) {
            // y's exponent within a few binades of x's.
            IeeeFields fx = ieeeFields(x, f), fy = ieeeFields(y, f);
            const long ones = (1L << f.wE) - 1;
            long e = static_cast<long>(fx.exponent) + static_cast<long>(draw.engine()() % 7) - 3;
            e = std::max(0L, std::min(ones, e));
            if (draw.engine()() % 4 == 0) mpz_set(fy.fraction, fx.fraction);
            encodeIeee(y, fy.negative, static_cast<unsigned long>(e), fy.fraction, f);
        }
        const std::string why = check(x, y);
        if (!why.empty()) return why;
    }
    return "";
}

}  // namespace optest
