// The fractional part: its netlist on every half-precision pattern and on
// the special values and random operands at single and double precision,
// bit for bit against mpfr_frac (exact), with subnormal inputs giving zeros
// of their sign as the unit defines; FPLib outputs; the edge cases, the
// refused input format and the reference model, which keeps subnormals.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "fparith/ordering_reference.h"
#include "opmath/fparith/hw_fp_frac.h"

namespace {

using optest::GeneratorUnit;
using optest::hexText;
using optest::IeeeFormat;
using optest::kDouble;
using optest::kHalf;
using optest::kSingle;
using optest::Mpfr;
using optest::Mpz;
using optest::singlePattern;

// The expected IEEE pattern: a NaN word for a NaN, a zero of x's sign for
// infinities and subnormals, else the exact fractional part.
void expectedFrac(mpz_ptr out, mpz_srcptr xb, IeeeFormat f) {
    Mpfr x(f.wF + 1), r(f.wF + 1);
    optest::decodeFlushed(x, xb, f);
    if (mpfr_nan_p(x)) {
        optest::nanWord(out, f);
        return;
    }
    if (mpfr_inf_p(x))
        mpfr_set_zero(r, mpfr_signbit(x) ? -1 : 1);
    else
        EXPECT_EQ(mpfr_frac(r, x, MPFR_RNDN), 0) << "inexact";
    optest::packIeee(out, r, f);
}

TEST(FracNetlist, EveryHalfPatternAndRandomSingleAndDouble) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        GeneratorUnit u(new DMFloatFrac(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        u.elaborate();
        Mpz got, expected;
        const std::string why = optest::forEachOperand(
            f, optest::randomOperands("OPMATH_FRAC_FULL"), 501, [&](const Mpz& x) -> std::string {
                u.run(got, {&x});
                expectedFrac(expected, x, f);
                if (mpz_cmp(got, expected) == 0) return "";
                return "frac(" + hexText(x) + ") gives " + hexText(got) + ", expected " + hexText(expected);
            });
        EXPECT_EQ(why, "") << f.wE << ", " << f.wF;
    }
}

// An FPLib output: the class code (0 zero, 1 number, 3 NaN) over the
// fields, which for a number are the IEEE result's.
TEST(FracNetlist, FPLibOutputCarriesTheClassCode) {
    const IeeeFormat f = kHalf;
    GeneratorUnit u(new DMFloatFrac(), f, 1, GeneratorUnit::Port::IEEE, GeneratorUnit::Port::FPLib);
    u.elaborate();
    Mpz got, expected, code, low;
    const std::string why = optest::forEachOperand(f, 0, 0, [&](const Mpz& x) -> std::string {
        u.run(got, {&x});
        expectedFrac(expected, x, f);
        mpz_fdiv_q_2exp(code, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        const optest::IeeeFields e = optest::ieeeFields(expected, f);
        const unsigned long want = e.exponent == 0 ? 0 : e.exponent == (1ul << f.wE) - 1 ? 3 : 1;
        mpz_fdiv_r_2exp(low, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        const bool fields = want != 1 || mpz_cmp(low, expected) == 0;
        const bool sign = want == 3 || mpz_tstbit(got, static_cast<mp_bitcnt_t>(f.wE + f.wF)) ==
                                           mpz_tstbit(expected, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        if (mpz_get_ui(code) == want && fields && sign) return "";
        return "frac(" + hexText(x) + ") gives " + hexText(got) + " for " + hexText(expected);
    });
    EXPECT_EQ(why, "");
}

TEST(FracNetlist, EdgeCases) {
    struct Case {
        const char *x, *expected;
    } cases[] = {
        {"2.25", "0.25"},
        {"-2.25", "-0.25"},
        {"1", "0"},
        {"-3", "-0"},
        {"0.75", "0.75"},
        {"-0.75", "-0.75"},
        {"0", "0"},
        {"-0", "-0"},
        {"@Inf@", "0"},
        {"-@Inf@", "-0"},
        {"8388607.5", "0.5"},                              // exponent bias + wF - 1, odd fraction
        {"1.00000011920928955", "1.1920928955078125e-7"},  // 1 + 2^-wF
        {"3.4028234663852886e38", "0"},
        {"-16777216", "-0"},
        {"-1.401298464324817e-45", "-0"},  // a subnormal counts as zero
    };
    GeneratorUnit u(new DMFloatFrac(), kSingle, 1);
    u.elaborate();
    for (const Case& c : cases) {
        const Mpz x = singlePattern(c.x);
        Mpz got;
        u.run(got, {&x});
        EXPECT_EQ(hexText(got), hexText(singlePattern(c.expected))) << c.x;
    }
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "fracR"));
}

TEST(FracGenerator, RefusesFPLibInputAndKeepsSubnormalsInItsReference) {
    GeneratorUnit u(new DMFloatFrac(), kSingle, 1, GeneratorUnit::Port::FPLib);
    try {
        u.elaborate();
        ADD_FAILURE() << "accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), "DMFloatFrac : unsupported data type");
        EXPECT_EQ(failure.getParams().at("cond"), "");
        EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_frac");
        EXPECT_EQ(failure.getParams().at("line"), "80");
    }
    EXPECT_NE(u.unit->getInPort(0).getNet(), nullptr);

    DMFloatFrac g;
    EXPECT_EQ(g.countInputs(), 2);
    EXPECT_EQ(g.getTypeId(), DMFloatFrac::getClassId());
    struct Case {
        const char *x, *expected;
    } cases[] = {{"-2.25", "-0.25"}, {"1.401298464324817e-45", "1.401298464324817e-45"}, {"-7", "-0"}};
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        g.Function(out, optest::numValues({c.x}, 24), {24}, {MPFR_RNDU});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "") << c.x;
    }
}

}  // namespace
