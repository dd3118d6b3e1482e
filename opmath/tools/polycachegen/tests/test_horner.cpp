// The evaluator model against a value-level evaluation written from the
// evaluator's definition: rationals, the argument floored to the width of
// the coefficient it multiplies, each product floored to that coefficient's
// fraction plus 1 guard bit (2 in the last step), exact sums.
#include "polycache/horner.h"

#include <gtest/gtest.h>

#include <random>

namespace polycache {
namespace {

// Gives an exact power of two. GMP shifts by an unsigned count, so a negative exponent shifts the
// denominator instead: pow2(-3) is 1/8.
mpq_class pow2(int e) {
    mpq_class r(1);
    if (e >= 0)
        mpz_mul_2exp(r.get_num_mpz_t(), r.get_num_mpz_t(), unsigned(e));
    else
        mpz_mul_2exp(r.get_den_mpz_t(), r.get_den_mpz_t(), unsigned(-e));
    r.canonicalize();
    return r;
}

// Rounds down to a multiple of 2^-fraction. The division floors toward minus infinity, which
// matters for negative products: -0.3 with one fraction bit becomes -0.6, then -1, then -0.5,
// where cutting toward zero would give 0.
mpq_class floorTo(const mpq_class& x, int fraction) {
    mpq_class s = x * pow2(fraction);
    mpz_class f;
    mpz_fdiv_q(f.get_mpz_t(), s.get_num_mpz_t(), s.get_den_mpz_t());
    return mpq_class(f) * pow2(-fraction);
}

// Builds the big integer from two 64-bit halves, passed as decimal text.
mpz_class fromWord(__int128 v) {
    const bool neg = v < 0;
    // Negating in the unsigned type also works for the lowest value, whose magnitude does not fit
    // a signed __int128.
    unsigned __int128 u = neg ? -(unsigned __int128)v : (unsigned __int128)v;
    mpz_class r = mpz_class(std::to_string((unsigned long long)(u >> 64)));
    r = (r << 64) + mpz_class(std::to_string((unsigned long long)u));
    return neg ? mpz_class(-r) : r;
}

// Horner's scheme from the highest coefficient down. cf[j] and cv[j] belong to the power j, and a
// stored integer v means v * 2^-fraction.
mpq_class reference(const CoefFormat& y, const mpz_class& yv, const std::vector<CoefFormat>& cf,
                    const std::vector<mpz_class>& cv) {
    const int n = int(cf.size()) - 1;
    const mpq_class arg = mpq_class(yv) * pow2(-y.fraction);
    mpq_class s = mpq_class(cv[n]) * pow2(-cf[n].fraction);
    for (int i = 1; i <= n; ++i) {
        const int keep = std::min(y.width, cf[n - i + 1].width);  // argument bits kept, from the top
        // Dropping low bits of the argument lowers its fraction by the same number. With width 20,
        // fraction 23 and a 14-bit coefficient, keep is 14 and the argument is floored to 23 - 6 =
        // 17 fraction bits.
        const mpq_class cut = floorTo(arg, y.fraction - (y.width - keep));
        const int guard = i == n ? 2 : 1;
        // Only the product is floored; the coefficient is added exactly, so the sum keeps the
        // guard bits for the next step.
        s = mpq_class(cv[n - i]) * pow2(-cf[n - i].fraction) + floorTo(cut * s, cf[n - i].fraction + guard);
    }
    return s;
}

TEST(HornerModel, StepFormatsFollowTheCutsAndGuards) {
    // A 20-bit argument before a 14-bit coefficient loses 6 bits; narrower
    // arguments are never cut.
    HornerModel m({20, 23, false}, {{30, 29, false}, {22, 23, true}, {14, 17, false}});
    EXPECT_EQ(m.steps()[1].cut, 6);
    // This step's cut depends on the 22-bit middle coefficient, which is wider than the 20-bit
    // argument.
    EXPECT_EQ(m.steps()[2].cut, 0);
    // The product takes the fraction of the coefficient it is added to, here c1 with 23, and the
    // last step below takes c0 with 29.
    EXPECT_EQ(m.steps()[1].truncated.fraction, 23 + 1);
    EXPECT_EQ(m.steps()[2].truncated.fraction, 29 + 2);
    HornerModel narrow({8, 12, false}, {{30, 29, false}, {22, 23, true}, {14, 17, false}});
    EXPECT_EQ(narrow.steps()[1].cut, 0);
    // Degree 0: the output is c0.
    HornerModel zero({8, 12, false}, {{9, 7, true}});
    EXPECT_EQ(zero.outputFormat(), (CoefFormat{9, 7, true}));
    EXPECT_EQ(zero.evaluate(mpz_class(5), {mpz_class(-3)}), -3);
}

TEST(HornerModel, MatchesTheValueLevelDefinition) {
    // The fixed seed makes a failing trial number repeatable.
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 3000; ++trial) {
        const int n = int(rng() % 5);
        const int yw = 1 + int(rng() % 30);
        // The fraction is at least the width, so the argument's value lies in [0, 1).
        const CoefFormat y{yw, yw + int(rng() % 8), false};
        std::vector<CoefFormat> cf;
        std::vector<mpz_class> cv;
        for (int j = 0; j <= n; ++j) {
            const bool s = rng() % 2;
            const int w = 2 + int(rng() % 40);
            // Fractions run from -4 to w + 7, which covers coefficients with whole-number steps
            // above 1 and ones with leading zero bits below the point.
            cf.push_back({w, int(rng() % (w + 12)) - 4, s});
            mpz_class v = mpz_class(std::to_string(rng())) % (mpz_class(1) << (s ? w - 1 : w));
            // Maps 0..2^(w-1)-1 onto -1..-2^(w-1), so the lowest signed value can occur too: for w
            // = 4, 7 becomes -8.
            if (s && rng() % 2) v = -v - 1;
            cv.push_back(v);
        }
        const mpz_class yv = mpz_class(std::to_string(rng())) % (mpz_class(1) << yw);
        HornerModel m(y, cf);
        const mpq_class got = mpq_class(m.evaluate(yv, cv)) * pow2(-m.outputFormat().fraction);
        ASSERT_EQ(got, reference(y, yv, cf, cv)) << "trial " << trial;
        // The 128-bit path is compared only where the model reports that it applies. Coefficients
        // have at most 41 bits, so get_si below loses nothing.
        if (m.native()) {
            std::vector<__int128> nat;
            for (const mpz_class& v : cv) nat.push_back(__int128(v.get_si()));
            ASSERT_EQ(fromWord(m.evaluate(yv.get_ui(), nat.data())), m.evaluate(yv, cv)) << "trial " << trial;
        }
    }
}

}  // namespace
}  // namespace polycache
