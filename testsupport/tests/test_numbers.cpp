// Integer text both ways, and random operands that stay in range and reach
// its edges.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include <testsupport/gmp.h>
#include <testsupport/random.h>

namespace {

TEST(Mpz, TextBothWays) {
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
    EXPECT_THROW(testsupport::mpzOf("12a"), std::invalid_argument);
}

TEST(RandomOperands, StayInTheSignedRangeAndReachItsEdges) {
    testsupport::RandomOperands random(5);
    testsupport::Mpz value, low, high;
    for (unsigned w : {1u, 2u, 7u, 64u, 65u, 300u}) {
        mpz_set_ui(high, 0);
        mpz_setbit(high, w - 1);  // 2^(w-1), one above the most positive
        mpz_neg(low, high);
        std::set<std::string> edges;
        for (int i = 0; i < 400; ++i) {
            random.signedOperand(value, w);
            ASSERT_GE(mpz_cmp(value, low), 0) << w;
            ASSERT_LT(mpz_cmp(value, high), 0) << w;
            if (mpz_cmp(value, low) == 0) edges.insert("min");
            mpz_add_ui(value, value, 1);
            if (mpz_cmp(value, high) == 0) edges.insert("max");
        }
        EXPECT_EQ((std::set<std::string>{"max", "min"}), edges) << w;
    }
}

}  // namespace
