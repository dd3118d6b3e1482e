// The reciprocal square root: its netlist on every half-precision pattern
// and on the special values and random operands at single and double
// precision (and at a width of every table bucket), faithful against
// 1/sqrt(x) on MPFR, exact at the powers of four; the special values;
// FPLib ports; the refused format and the reference model.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unitcore/cells.h>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "fparith/ordering_reference.h"
#include "opmath/fparith/hw_fp_inverse_sqrt.h"

namespace {

using optest::GeneratorUnit;
using optest::hexText;
using optest::IeeeFormat;
using optest::kDouble;
using optest::kHalf;
using optest::kSingle;
using optest::Mpfr;
using optest::Mpz;

// Empty when got is 1/sqrt(x) rounded down or up (the special classes
// exactly): +0 and subnormals +inf, -0 and negative subnormals -inf, +inf
// +0, negative values and NaNs the NaN word.
std::string verdict(mpz_srcptr got, mpz_srcptr xb, IeeeFormat f) {
    Mpfr x(f.wF + 1), down(f.wF + 1), up(f.wF + 1);
    optest::decodeFlushed(x, xb, f);
    Mpz a, b;
    if (mpfr_nan_p(x) || (mpfr_signbit(x) && !mpfr_zero_p(x))) {
        optest::nanWord(a, f);
        mpz_set(b, a);
    } else if (mpfr_zero_p(x) || mpfr_inf_p(x)) {
        mpfr_set_inf(down, mpfr_signbit(x) ? -1 : 1);
        if (mpfr_inf_p(x)) mpfr_set_zero(down, 1);
        optest::packIeee(a, down, f);
        mpz_set(b, a);
    } else {
        mpfr_rec_sqrt(down, x, MPFR_RNDD);
        mpfr_rec_sqrt(up, x, MPFR_RNDU);
        optest::packIeee(a, down, f);
        optest::packIeee(b, up, f);
    }
    if (mpz_cmp(got, a) == 0 || mpz_cmp(got, b) == 0) return "";
    return "1/sqrt(" + hexText(xb) + ") gives " + hexText(got) + ", expected " + hexText(a) +
           (mpz_cmp(a, b) ? " or " + hexText(b) : "");
}

TEST(InverseSqrtNetlist, FaithfulOnEveryHalfPatternAndRandomOperands) {
    // Single and double precision, and a width in each other bucket.
    for (const IeeeFormat f :
         {kHalf, kSingle, kDouble, IeeeFormat{6, 16}, IeeeFormat{8, 26}, IeeeFormat{9, 33}, IeeeFormat{10, 40}}) {
        GeneratorUnit u(new DMFloatInverseSqrt(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        u.elaborate();
        Mpz got;
        const long random = f.wF == 23 || f.wF == 52 ? optest::randomOperands("OPMATH_INVSQRT_FULL") : 2000;
        const std::string why = optest::forEachOperand(f, random, 701, [&](const Mpz& x) -> std::string {
            u.run(got, {&x});
            return verdict(got, x, f);
        });
        EXPECT_EQ(why, "") << f.wE << ", " << f.wF;
    }
}

TEST(InverseSqrtNetlist, PowersOfFourAreExact) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        GeneratorUnit u(new DMFloatInverseSqrt(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        u.elaborate();
        for (long k = -(f.bias() - 1) / 2; 2 * k <= f.bias(); ++k) {
            Mpfr x(8), r(8);
            mpfr_set_ui_2exp(x, 1, 2 * k, MPFR_RNDN);
            mpfr_set_ui_2exp(r, 1, -k, MPFR_RNDN);
            Mpz xb, expected, got;
            optest::packIeee(xb, x, f);
            optest::packIeee(expected, r, f);
            u.run(got, {&xb});
            EXPECT_EQ(hexText(got), hexText(expected)) << "4^" << k << " (" << f.wE << ", " << f.wF << ")";
        }
    }
}

// FPLib in, FPLib out: the class code over the IEEE result's fields.
TEST(InverseSqrtNetlist, FPLibPortsCarryTheClassCode) {
    const IeeeFormat f = kHalf;
    GeneratorUnit u(new DMFloatInverseSqrt(), f, 1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::Untyped);
    u.elaborate();
    GeneratorUnit ieee(new DMFloatInverseSqrt(), f, 1);
    ieee.elaborate();
    Mpz in, got, expected, code, low;
    const std::string why = optest::forEachOperand(f, 0, 0, [&](const Mpz& x) -> std::string {
        if (optest::isSubnormal(x, f)) return "";
        const optest::IeeeFields e = optest::ieeeFields(x, f);
        const unsigned long ones = (1ul << f.wE) - 1;
        const unsigned long c = e.exponent == 0 ? 0 : e.exponent < ones ? 1 : mpz_sgn(e.fraction.value) ? 3 : 2;
        mpz_set_ui(in, c);
        mpz_mul_2exp(in, in, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        mpz_add(in, in, x);
        u.run(got, {&in});
        ieee.run(expected, {&x});
        const optest::IeeeFields r = optest::ieeeFields(expected, f);
        const unsigned long rc = r.exponent == 0 ? 0 : r.exponent < ones ? 1 : mpz_sgn(r.fraction.value) ? 3 : 2;
        mpz_fdiv_q_2exp(code, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        mpz_fdiv_r_2exp(low, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        if (mpz_get_ui(code) == rc && mpz_cmp(low, expected) == 0) return "";
        return "1/sqrt(" + hexText(in) + ") gives " + hexText(got) + " for " + hexText(expected);
    });
    EXPECT_EQ(why, "");
    // The output unit's port is typed FPLib.
    int outputs = 0;
    for (const auto& unit : u.fx.model.getUnits()) {
        auto* select = dynamic_cast<CBitSelect*>(unit.get());
        if (!select || select->GetName().find("/recipSqrtR_uid") == std::string::npos) continue;
        EXPECT_TRUE(select->getOutPort(CBitSelect::O_DATA0).isFPLib());
        ++outputs;
    }
    EXPECT_EQ(outputs, 1);
}

TEST(InverseSqrtGenerator, RefusesOtherFormatsAndReferenceModel) {
    GeneratorUnit fixed(new DMFloatInverseSqrt(), kSingle, 1, GeneratorUnit::Port::Untyped);
    fixed.unit->getInPort(0).setFixedPoint(false, 32, 0);
    EXPECT_EQ(optest::failureOf([&] { fixed.elaborate(); }),
              " | DMFloatInverseSqrt: input format unsupported | opmath/hw_fp_inverse_sqrt");

    DMFloatInverseSqrt g;
    EXPECT_EQ(g.countInputs(), 2);
    struct Case {
        const char *x, *expected;
    } cases[] = {{"4", "0.5"}, {"0", "@Inf@"}, {"-0", "-@Inf@"}, {"@Inf@", "0"}, {"-1", "@NaN@"}, {"0.25", "2"}};
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        g.Function(out, optest::numValues({c.x}, 24), {24}, {MPFR_RNDZ});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "") << c.x;
    }
}

}  // namespace
