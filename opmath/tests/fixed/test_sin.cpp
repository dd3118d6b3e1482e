// The fixed-point sine on the committed "sin.cache" records: every input of
// a fraction of up to 16 bits against sin(x) from MPFR. The records are
// faithful at the output's width after truncation, so each result is
// floor(sin(x) 2^wOut) or one more.
#include <gtest/gtest.h>

#include <string>

#include "fixed/fixed_harness.h"
#include "fp_unit_harness.h"
#include "opmath/fixed/hw_fxp_sin.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

struct SinCase {
    int wIn, wOut;
};

class FxpSine : public testing::TestWithParam<SinCase> {};

TEST_P(FxpSine, IsFaithfulOnEveryInput) {
    const SinCase c = GetParam();
    FixedUnit u(new DMFxPSin(FixedPoint(c.wIn, c.wIn, false), FixedPoint(c.wOut, c.wOut, false)),
                {PortFormat::untyped()}, PortFormat::untyped());
    u.decompose();
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "R"));
    optest::Mpfr x(64), s(200);
    int failures = 0;
    for (unsigned long n = 0; n < (1ul << c.wIn); ++n) {
        const mpz_class got = u.run({mpz_class(n)});
        mpfr_set_ui_2exp(x, n, -c.wIn, MPFR_RNDN);
        mpfr_sin(s, x, MPFR_RNDN);
        mpfr_mul_2si(s, s, c.wOut, MPFR_RNDN);
        mpz_class low;
        mpfr_get_z(low.get_mpz_t(), s, MPFR_RNDD);
        if ((got < low || got > low + 1) && ++failures <= 5)
            ADD_FAILURE() << "x = " << n << ": " << got << ", sin(x) 2^wOut = " << mpfr_get_d(s, MPFR_RNDN);
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixed, FxpSine,
                         testing::Values(SinCase{4, 4}, SinCase{8, 8}, SinCase{10, 14}, SinCase{12, 10},
                                         SinCase{16, 16}, SinCase{16, 24}));

TEST(FxpSineReference, IsMpfrSine) {
    DMFxPSin g(FixedPoint(8, 8, false), FixedPoint(8, 8, false));
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(53);
    mpfr_set_d(in[0].mpfr(), 0.75, MPFR_RNDN);
    g.Function(out, in, {20}, {MPFR_RNDD});
    optest::Mpfr expected(20);
    mpfr_sin(expected, in[0].mpfr(), MPFR_RNDD);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected));
}

}  // namespace
