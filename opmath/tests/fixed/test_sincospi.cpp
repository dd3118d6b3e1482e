// sin(pi x) and cos(pi x) in fixed point: every input of up to 16 bits, and
// octant edges and random inputs up to 32 bits, against MPFR's sinpi and
// cospi, within one unit of the output's last place (tables only,
// truncated; with the first- or second-order correction and its higher
// terms, rounded; the tables of x mod 2 of fewer than three fraction bits),
// for signed and unsigned inputs and each selector; the
// port order of the selectors; the reference model; the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_sincospi.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

// sin(pi x) or cos(pi x) at 200 bits.
void exactPi(mpfr_ptr out, mpfr_srcptr x, bool cosine) {
#if MPFR_VERSION >= MPFR_VERSION_NUM(4, 2, 0)
    if (cosine)
        mpfr_cospi(out, x, MPFR_RNDN);
    else
        mpfr_sinpi(out, x, MPFR_RNDN);
#else
    optest::Mpfr t(400);
    mpfr_const_pi(t, MPFR_RNDN);
    mpfr_mul(t, t, x, MPFR_RNDN);
    if (cosine)
        mpfr_cos(out, t, MPFR_RNDN);
    else
        mpfr_sin(out, t, MPFR_RNDN);
#endif
}

struct SinCosCase {
    int W, f;
    bool isSigned;
    int o, wA, selector;
};

std::string describe(const SinCosCase& c) {
    return std::string(c.isSigned ? "signed" : "unsigned") + " (" + std::to_string(c.W) + "," + std::to_string(c.f) +
           ") out " + std::to_string(c.o) + " wA " + std::to_string(c.wA) + " selector " + std::to_string(c.selector);
}

int randomCount() {
    const char* full = std::getenv("OPMATH_SINCOSPI_FULL");
    return full && *full ? 100000 : 5000;
}

// Every pattern up to 16 bits; beyond, the multiples of 1/8 and their
// neighbours (the octant edges; units where a unit is coarser) and
// edge-biased random patterns.
std::vector<mpz_class> patternsOf(const SinCosCase& c) {
    std::vector<mpz_class> out;
    if (c.W <= 16) {
        for (unsigned long n = 0; n < (1ul << c.W); ++n) out.emplace_back(n);
        return out;
    }
    for (long k = -32; k <= 32; ++k)
        for (int d = -2; d <= 2; ++d) {
            const mpz_class edge = c.f >= 3 ? mpz_class(k) << (c.f - 3) : mpz_class(k);  // k/8, or k units
            out.push_back(optest::patternOf(edge + d, c.W));
        }
    testsupport::RandomOperands random(static_cast<unsigned long>(c.W * 7 + c.f * 3 + c.wA));
    optest::Mpz v;
    while (static_cast<int>(out.size()) < randomCount()) {
        random.signedOperand(v, static_cast<unsigned>(c.W));
        out.push_back(optest::patternOf(mpz_class(v.value), c.W));
    }
    return out;
}

class FxpSinCosPi : public testing::TestWithParam<SinCosCase> {};

TEST_P(FxpSinCosPi, WithinOneUlpOfMpfr) {
    const SinCosCase c = GetParam();
    SCOPED_TRACE(describe(c));
    const int outputs = c.selector == 0 ? 2 : 1;
    FixedUnit u(new DMFxPSinCosPiX(FixedPoint(c.W, c.f, c.isSigned), FixedPoint(c.o, c.o - 2, true), c.wA, c.selector),
                {PortFormat::fixed(c.W, c.f, c.isSigned)}, PortFormat::fixed(c.o, c.o - 2, true));
    CNet* second = nullptr;
    if (outputs == 2) {
        second = new CNet(&u.fx.model);
        u.unit->getOutPort(1).connect(second);
    }
    u.decompose();
    optest::Mpfr x(64), exact(200);
    int failures = 0;
    double worst = 0;
    for (const mpz_class& n : patternsOf(c)) {
        const mpz_class value = optest::patternValue(n, c.W, c.isSigned);
        mpfr_set_z_2exp(x, value.get_mpz_t(), -c.f, MPFR_RNDN);
        mpz_class results[2];
        results[0] = u.run({n});
        if (second) u.fx.get(second, results[1].get_mpz_t());
        for (int k = 0; k < outputs; ++k) {
            const bool cosine = c.selector == 2 || k == 1;
            exactPi(exact, x, cosine);
            mpfr_mul_2si(exact, exact, c.o - 2, MPFR_RNDN);
            mpfr_sub_z(exact, exact, optest::patternValue(results[k], c.o, true).get_mpz_t(), MPFR_RNDN);
            const double e = std::abs(mpfr_get_d(exact, MPFR_RNDN));
            worst = std::max(worst, e);
            if (e >= 1 && ++failures <= 5)
                ADD_FAILURE() << (cosine ? "cos" : "sin") << "(pi " << mpfr_get_d(x, MPFR_RNDN) << "): error " << e;
        }
    }
    std::printf("%s: largest error %.3f ulp\n", describe(c).c_str(), worst);
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixed, FxpSinCosPi,
    testing::Values(
        // Tables only (wA = f - 2).
        SinCosCase{12, 12, false, 12, 10, 0}, SinCosCase{10, 8, true, 12, 6, 0},
        // First-order correction.
        SinCosCase{16, 14, true, 16, 10, 0}, SinCosCase{16, 16, false, 16, 10, 0},
        // Second order, with and without the cube term.
        SinCosCase{16, 14, true, 16, 4, 0}, SinCosCase{16, 15, true, 16, 6, 0},
        // One output.
        SinCosCase{12, 10, true, 12, 6, 1}, SinCosCase{12, 10, true, 12, 6, 2},
        // Fewer output than input fraction bits: the sine
        // alone and both, first and second order.
        SinCosCase{16, 15, true, 16, 7, 1}, SinCosCase{16, 15, true, 14, 7, 0}, SinCosCase{16, 16, false, 12, 8, 0},
        SinCosCase{16, 15, true, 10, 4, 0},
        // More output than input fraction bits.
        SinCosCase{14, 14, false, 20, 7, 0}, SinCosCase{14, 13, true, 22, 6, 0}, SinCosCase{14, 14, false, 22, 4, 0},
        // Wide inputs: the higher terms of the
        // correction where the tables are small.
        SinCosCase{32, 30, true, 32, 5, 0}, SinCosCase{32, 30, true, 32, 4, 1}, SinCosCase{32, 30, true, 32, 6, 2},
        SinCosCase{32, 30, true, 32, 9, 0}, SinCosCase{32, 32, false, 32, 10, 0}, SinCosCase{24, 22, true, 24, 5, 0},
        SinCosCase{24, 24, false, 20, 7, 0}, SinCosCase{28, 26, true, 30, 8, 0},
        // Fewer than three fraction bits, no octant to
        // fold (wA as the factories compute it, below 1):
        // integers, half and quarter integers, an input
        // all fraction, wide inputs.
        SinCosCase{9, 0, false, 2, -2, 0}, SinCosCase{9, 0, true, 2, -2, 0}, SinCosCase{8, 1, true, 3, -1, 0},
        SinCosCase{6, 2, false, 4, 0, 0}, SinCosCase{6, 2, true, 6, 0, 1}, SinCosCase{1, 1, false, 3, -1, 2},
        SinCosCase{1, 1, true, 3, -1, 0}, SinCosCase{2, 2, true, 4, 0, 0}, SinCosCase{64, 0, true, 2, -2, 0},
        SinCosCase{32, 0, false, 2, -2, 0}));

TEST(FxpSinCosPiChecks, RefusesBadWidths) {
    {
        FixedUnit u(new DMFxPSinCosPiX(FixedPoint(8, 10, false), FixedPoint(8, 6, true), 4, 1),
                    {PortFormat::fixed(8, 10, false)}, PortFormat::fixed(8, 6, true));
        optest::expectRefusal(u, "FXPSinCos: Input width sould be wideer or equal to fraction width",
                              "fX->fraction()<=fX->width()");
    }
    {
        FixedUnit u(new DMFxPSinCosPiX(FixedPoint(12, 10, true), FixedPoint(12, 10, true), 9, 1),
                    {PortFormat::fixed(12, 10, true)}, PortFormat::fixed(12, 10, true));
        optest::expectRefusal(u, "width of A must be smaller or equal to width of y", "widthA<=y->fxp()->width()");
    }
    // Tables too small for the precision: the series would need z^6.
    for (const auto& [W, wA] : {std::pair{32, 3}, std::pair{16, 1}}) {
        FixedUnit u(new DMFxPSinCosPiX(FixedPoint(W, W - 2, true), FixedPoint(W, W - 2, true), wA, 0),
                    {PortFormat::fixed(W, W - 2, true)}, PortFormat::fixed(W, W - 2, true));
        optest::expectRefusal(u,
                              "FXPSinCos: the table address width is too small for the precision: the correction "
                              "would need terms of degree six",
                              "6*widthA+8>precision");
    }
}

TEST(FxpSinCosPiChecks, PortCounts) {
    const FixedPoint in(12, 10, true), out(12, 10, true);
    EXPECT_EQ(DMFxPSinCosPiX(in, out, 6, 0).countOutputs(), 2);
    EXPECT_EQ(DMFxPSinCosPiX(in, out, 6, 1).countOutputs(), 1);
    EXPECT_EQ(DMFxPSinCosPiX(in, out, 6, 2).countOutputs(), 1);
    EXPECT_EQ(DMFxPSinCosPiX(in, out, 6, 2).countInputs(), 2);
}

TEST(FxpSinCosPiReference, SineAndCosineOfPiX) {
    DMFxPSinCosPiX g(FixedPoint(12, 10, true), FixedPoint(12, 10, true), 6, 0);
    const auto run = [&](double x) {
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(53);
        mpfr_set_d(in[0].mpfr(), x, MPFR_RNDN);
        g.Function(out, in, {24}, {MPFR_RNDN});
        return out;
    };
    std::vector<NumValue> r = run(0.3);
    ASSERT_EQ(r.size(), 2u);
    optest::Mpfr x(53), e(24);
    mpfr_set_d(x, 0.3, MPFR_RNDN);
    exactPi(e, x, false);
    EXPECT_TRUE(mpfr_equal_p(r[0].mpfr(), e));
    exactPi(e, x, true);
    EXPECT_TRUE(mpfr_equal_p(r[1].mpfr(), e));
    // Large x (exponent beyond the precision) gives a zero of x's sign.
    r = run(-std::ldexp(1.0, 40));
    EXPECT_TRUE(mpfr_zero_p(r[0].mpfr()));
    EXPECT_TRUE(mpfr_signbit(r[0].mpfr()));
    r = run(INFINITY);
    EXPECT_TRUE(mpfr_nan_p(r[0].mpfr()));
}

}  // namespace
