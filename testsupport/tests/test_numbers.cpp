// Integer text both ways, random operands that stay in range and reach its
// edges, IEEE patterns of MPFR values as the host's floats hold them, MPFR's
// exponent range put back however its scope is left, and the fixed-point
// multi-function unit's operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include <testsupport/fixed_multifunction.h>
#include <testsupport/gmp.h>
#include <testsupport/ieee.h>
#include <testsupport/random.h>

namespace {

TEST(Mpz, TextBothWays) {
    // Base 0 leaves the base to the text's prefix, so "0x1F" is read as 31. Negative values come
    // back as a minus sign and the magnitude, not in two's complement.
    const struct {
        const char* text;
        int base;
        const char* hex;
    } cases[] = {
        {"0", 10, "0"},
        {"-1", 10, "-1"},
        {"255", 10, "ff"},
        {"0x1F", 0, "1f"},
        {"-123456789012345678901234567890", 10, "-18ee90ff6c373e0ee4e3f0ad2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.hex, testsupport::hexOf(testsupport::mpzOf(c.text, c.base))) << c.text;
    // Digits followed by a character outside the base are refused whole, not read as 12.
    EXPECT_THROW(testsupport::mpzOf("12a"), std::invalid_argument);
}

TEST(RandomOperands, StayInTheSignedRangeAndReachItsEdges) {
    testsupport::RandomOperands random(5);
    testsupport::Mpz value, low, high;
    // Width 1 holds only -1 and 0, so low is -1 and high is 1. Widths 64 and 65 lie on either side
    // of a 64-bit word boundary.
    for (unsigned w : {1u, 2u, 7u, 64u, 65u, 300u}) {
        mpz_set_ui(high, 0);
        mpz_setbit(high, w - 1);  // 2^(w-1), one above the most positive
        mpz_neg(low, high);
        std::set<std::string> edges;
        // Uniform draws would practically never hit an edge of a 300-bit range in 400 tries, so
        // the operands must favour the edges for this to pass.
        for (int i = 0; i < 400; ++i) {
            random.signedOperand(value, w);
            ASSERT_GE(mpz_cmp(value, low), 0) << w;
            ASSERT_LT(mpz_cmp(value, high), 0) << w;
            if (mpz_cmp(value, low) == 0) edges.insert("min");
            // The value is changed in place, so this has to follow the range checks and the
            // comparison with low; the next draw overwrites it.
            mpz_add_ui(value, value, 1);
            if (mpz_cmp(value, high) == 0) edges.insert("max");
        }
        EXPECT_EQ((std::set<std::string>{"max", "min"}), edges) << w;
    }
}

TEST(IeeePattern, IsTheHostsSinglePrecisionPattern) {
    // The product with 77 is exact: 77 steps of 2^-149, a subnormal whose pattern is the sign bit
    // and fraction 77, 0x8000004D. For -1.5f the pattern is 0xBFC00000.
    const float cases[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.5f,
                           3.0e38f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min() * 77,
                           std::numeric_limits<float>::max()};
    // A float has at most 24 significant bits, so the conversion below is exact and the rounding
    // mode has no effect.
    testsupport::Mpfr v(24);
    testsupport::Mpz pattern;
    for (float x : cases) {
        mpfr_set_flt(v.value, x, MPFR_RNDN);
        std::uint32_t bits;
        // Copying the bytes keeps the sign of -0.0f, which a numeric conversion would lose.
        std::memcpy(&bits, &x, sizeof bits);
        ASSERT_TRUE(testsupport::ieeePattern(pattern.value, v.value, {8, 23})) << x;
        EXPECT_EQ(0, mpz_cmp_ui(pattern.value, bits)) << x;
    }
}

TEST(IeeePattern, RefusesWhatTheFormatDoesNotHold) {
    // With 60 bits 2^24 + 1 is held exactly. At 24 bits it would round to 2^24, which the format
    // does hold, and the refusal would not be tested.
    testsupport::Mpfr v(60);
    testsupport::Mpz pattern;
    // A marker value: the last check finds it still there, so a refusal must leave the pattern
    // unwritten.
    mpz_set_ui(pattern.value, 7);
    const auto refused = [&] { return !testsupport::ieeePattern(pattern.value, v.value, {8, 23}); };
    mpfr_set_ui_2exp(v.value, 1, 128, MPFR_RNDN);  // beyond the largest finite value
    EXPECT_TRUE(refused());
    mpfr_set_ui_2exp(v.value, 1, -150, MPFR_RNDN);  // below the smallest subnormal
    EXPECT_TRUE(refused());
    mpfr_set_ui_2exp(v.value, (1UL << 24) + 1, 0, MPFR_RNDN);  // 25 significant bits
    EXPECT_TRUE(refused());
    // Infinity is refused too, although IEEE formats have a pattern for it.
    mpfr_set_inf(v.value, 1);
    EXPECT_TRUE(refused());
    EXPECT_EQ(0, mpz_cmp_ui(pattern.value, 7));
}

TEST(MpfrExponentRange, SetsTheFormatsRangeAndPutsItBackOnEveryExit) {
    // MPFR keeps this range as state outside its values, so a range left changed would reach later
    // tests.
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    {
        const testsupport::MpfrExponentRange range(testsupport::IeeeFormat{8, 23});
        // MPFR's exponents are one above the IEEE ones: 2^-149 is 0.5 * 2^-148.
        EXPECT_EQ(-148, mpfr_get_emin());
        // The largest finite single lies just below 2^128, which MPFR writes as a fraction below 1
        // times 2^128.
        EXPECT_EQ(128, mpfr_get_emax());
    }
    EXPECT_EQ(emin, mpfr_get_emin());
    EXPECT_EQ(emax, mpfr_get_emax());
    // The throw leaves the scope by unwinding, so only the destructor can put the range back.
    try {
        const testsupport::MpfrExponentRange range(-10, 10);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(emin, mpfr_get_emin());
    EXPECT_EQ(emax, mpfr_get_emax());
}

// The operations worked by hand on 8-bit words, the edges of the width
// included.
TEST(FixedMultiFunction, OperationsOnTwosComplementWords) {
    // Operands and results are the signed readings of 8-bit words, so 10000000 is listed as -128.
    // Comparisons and bit tests answer in the flag with a result of 0: -2 < 3 under code 11 gives
    // 0 and true. Under code 18, select 2 gives z and select 3 gives 0.
    const struct {
        std::int64_t x, y, z;
        int select, code;
        std::int64_t result;
        bool flag;
    } cases[] = {
        {6, 3, 7, 0, 0, 2, false},                                    // 110 & 011 & 111
        {-1, -1, -1, 0, 3, 0, false},                                 // ~(all ones)
        {5, 3, 0, 0, 2, 6, false},                                    // 101 ^ 011
        {1, 0, 0, 0, 7, -128, false},                                 // bit 0 reversed onto bit 7
        {-2, 3, 0, 0, 10, 0, false},                                  // -2 >= 3
        {-2, 3, 0, 0, 11, 0, true},                                   // -2 < 3
        {-2, 3, 0, 0, 12, -2, false},                                 // min
        {-128, 0, 0, 0, 14, 127, false},                              // -(-128) saturates
        {-5, 0, 0, 0, 15, 5, false},                                  // |-5|
        {-128, 0, 0, 0, 15, 127, false},                              // |-128| saturates
        {-1, 0, 0, 0, 16, 0, true},                                   // all bits set
        {127, 0, 0, 0, 16, 0, false},    {0, 0, 0, 0, 17, 0, false},  // no bit set
        {1, 2, 3, 2, 18, 3, false},                                   // z by the select
        {1, 2, 3, 3, 18, 0, false},      {4, 2, 0, 0, 19, 0, true},   // bit 2 of 100
        {4, 8, 0, 0, 19, 0, false},                                   // outside the word
        {4, -1, 0, 0, 19, 0, false},     {7, 7, 7, 1, 25, 0, false},  // no operation
    };
    for (const auto& c : cases) {
        const testsupport::MultiFunctionResult r = testsupport::fixedMultiFunction(8, c.x, c.y, c.z, c.select, c.code);
        EXPECT_EQ(c.result, r.result) << "code " << c.code << " of " << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(c.flag, r.flag) << "code " << c.code << " of " << c.x << ", " << c.y << ", " << c.z;
    }
}

}  // namespace
