// The divide and square-root unit: its netlist as a square root on every
// half-precision pattern and as a divider on every pair of special values
// and random pairs at half precision, both on the special values and random
// operands at single and double precision (double precision reads banks of
// two degrees), faithful against MPFR; a divisor of fraction 0 exact; the
// special values and signs; the refused formats, the table parameters and
// the reference model.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "fparith/ordering_reference.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_div_sqrt.h"
#include "opmath/fparith/hw_fp_sqrt.h"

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

// The unit with its select typed one bit.
struct Unit {
    // The third constructor argument is the number of data inputs that run() drives: x, y and the
    // select.
    explicit Unit(IeeeFormat f)
        : u(new DMFloatDivSqrt(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 3) {
        // The select is no operand of the format f, so its port gets an unsigned one-bit type.
        // This has to come before elaborate(), which builds the netlist for the port types it
        // finds.
        u.unit->getInPort(2).setFixedPoint(false, 1, 0);
        u.elaborate();
    }
    // A select of 1 asks for the square root of x, 0 for x / y. All three inputs are driven in
    // both cases, so a caller wanting a root still has to supply some y.
    void run(mpz_ptr out, const Mpz& x, const Mpz& y, bool root) {
        Mpz s;
        mpz_set_ui(s, root ? 1 : 0);
        u.run(out, {&x, &y, &s});
    }
    GeneratorUnit u;
};

// Empty when got is the exact result rounded down or up (special classes
// exactly, as the header states them), on flushed operands.
std::string verdict(mpz_srcptr got, mpz_srcptr xb, mpz_srcptr yb, bool root, IeeeFormat f) {
    // With wF + 1 bits, the fraction and the leading one, down and up are neighbouring values of
    // the format, or the same value when the result is exact. The square root of 2 at half
    // precision lies between 1.4140625 and 1.4150390625, and either one passes.
    Mpfr x(f.wF + 1), y(f.wF + 1), down(f.wF + 1), up(f.wF + 1);
    optest::decodeFlushed(x, xb, f);
    optest::decodeFlushed(y, yb, f);
    Mpz a, b;
    if (root) {
        mpfr_sqrt(down, x, MPFR_RNDD);
        mpfr_sqrt(up, x, MPFR_RNDU);
    } else {
        mpfr_div(down, x, y, MPFR_RNDD);
        mpfr_div(up, x, y, MPFR_RNDU);
    }
    // Comparing patterns instead of numbers makes the sign of a zero count and lets a NaN be
    // compared at all.
    optest::packIeee(a, down, f);
    optest::packIeee(b, up, f);
    // A quotient's NaN carries the sign sx xor sy.
    const auto negative = [&](mpz_srcptr v) { return mpz_tstbit(v, static_cast<mp_bitcnt_t>(f.wE + f.wF)) != 0; };
    // If down is a NaN, so is up, which is why one test is enough and b simply takes a's pattern.
    // The sign is bit wE + wF: 15 at half, 31 at single and 63 at double precision. A root's NaN
    // keeps the pattern packIeee gave it.
    if (!root && mpfr_nan_p(down) && negative(xb) != negative(yb)) {
        mpz_setbit(a, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        mpz_set(b, a);
    }
    if (mpz_cmp(got, a) == 0 || mpz_cmp(got, b) == 0) return "";
    return std::string(root ? "sqrt(" + hexText(xb) : hexText(xb) + " / " + hexText(yb)) + ") gives " + hexText(got) +
           ", expected " + hexText(a) + (mpz_cmp(a, b) ? " or " + hexText(b) : "");
}

TEST(DivSqrtNetlist, SquareRootsFaithful) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        Unit u(f);
        Mpz got, one;
        // Biased exponent equal to the bias and fraction 0 make 1.0, for instance 0x3c00 at half
        // precision. It only fills the y input, as verdict() decodes y but does not use it for a
        // root.
        optest::encodeIeee(one, false, static_cast<unsigned long>(f.bias()), Mpz(), f);
        const std::string why = optest::forEachOperand(f, optest::randomOperands("OPMATH_DIVSQRT_FULL"), 801,
                                                       [&](const Mpz& x) -> std::string {
                                                           u.run(got, x, one, true);
                                                           return verdict(got, x, one, true, f);
                                                       });
        EXPECT_EQ(why, "") << f.wE << ", " << f.wF;
    }
}

TEST(DivSqrtNetlist, QuotientsFaithful) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        Unit u(f);
        Mpz got;
        const std::string why = optest::forEachPair(f, optest::randomPairs(f, "OPMATH_DIVSQRT_FULL"), 811,
                                                    [&](const Mpz& x, const Mpz& y) -> std::string {
                                                        // The select is 0 here, so the same netlist that
                                                        // gave the roots above has to work as a divider.
                                                        u.run(got, x, y, false);
                                                        return verdict(got, x, y, false, f);
                                                    });
        EXPECT_EQ(why, "") << f.wE << ", " << f.wF;
    }
}

// A divisor of fraction 0: the quotient is x's mantissa, exact.
TEST(DivSqrtNetlist, PowersOfTwoDivideExactly) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        Unit u(f);
        const std::vector<Mpz> xs = optest::ieeeOperands(f, 400, 821);
        Mpz y, got, expected;
        for (long e : {-3L, 0L, 1L, 5L})
            for (bool negative : {false, true}) {
                // The divisors are 1/8, 1, 2 and 32 in both signs. Their biased exponents, 12 to
                // 20 at half precision, are normal in all three formats, so y can be decoded below
                // without flushing.
                optest::encodeIeee(y, negative, static_cast<unsigned long>(f.bias() + e), Mpz(), f);
                for (const Mpz& x : xs) {
                    Mpfr xv(f.wF + 1), yv(f.wF + 1), q(f.wF + 1);
                    optest::decodeFlushed(xv, x, f);
                    optest::decodeIeee(yv, y, f);
                    // Zeros, infinities and NaNs are passed over, and so are the subnormal x that
                    // decodeFlushed turned into zeros, because this test is about the mantissa of
                    // x.
                    if (!mpfr_regular_p(xv)) continue;
                    // Dividing by a power of two moves only the exponent, so q holds the quotient
                    // exactly and the rounding mode has no effect. That leaves one acceptable
                    // pattern, where verdict() would allow two neighbours.
                    mpfr_div(q, xv, yv, MPFR_RNDN);
                    optest::packIeee(expected, q, f);
                    u.run(got, x, y, false);
                    ASSERT_EQ(hexText(got), hexText(expected)) << hexText(x) << " / " << hexText(y);
                }
            }
    }
}

TEST(DivSqrtNetlist, SpecialValuesAndSigns) {
    struct Case {
        bool root;
        // In the root cases y must not matter: the root of 16 is 4 even beside a NaN. Among the
        // quotients, 3e38 / 1e-3 exceeds the largest single, about 3.4e38, and becomes infinity,
        // while 1e-37 / 1e3 = 1e-40 lies below the smallest normal, about 1.2e-38, and becomes 0.
        const char *x, *y, *expected;
    } cases[] = {
        {false, "3", "0", "@Inf@"},
        {false, "-3", "0", "-@Inf@"},
        {false, "0", "0", "@NaN@"},
        {false, "@Inf@", "@Inf@", "@NaN@"},
        {false, "3", "@Inf@", "0"},
        {false, "-3", "@Inf@", "-0"},
        {false, "3e38", "1e-3", "@Inf@"},
        {false, "1e-37", "1e3", "0"},
        {false, "6", "-1.5", "-4"},
        {true, "-0", "1", "-0"},
        {true, "0", "1", "0"},
        {true, "@Inf@", "1", "@Inf@"},
        {true, "-@Inf@", "1", "@NaN@"},
        {true, "-4", "1", "@NaN@"},
        {true, "@NaN@", "1", "@NaN@"},
        {true, "16", "@NaN@", "4"},
        {true, "2.25", "0", "1.5"},
    };
    Unit u(kSingle);
    for (const Case& c : cases) {
        Mpz got;
        u.run(got, singlePattern(c.x), singlePattern(c.y), c.root);
        EXPECT_EQ(hexText(got), hexText(singlePattern(c.expected))) << (c.root ? "sqrt " : "div ") << c.x << " " << c.y;
    }
    // A quotient's NaN carries the sign sx xor sy.
    Mpz got, nan;
    u.run(got, singlePattern("-0"), singlePattern("0"), false);
    optest::nanWord(nan, kSingle);
    mpz_setbit(nan, 31);
    EXPECT_EQ(hexText(got), hexText(nan));
    EXPECT_TRUE(optest::hasOutputUnit(u.u.fx.model, "u", "sqrtR"));
}

TEST(DivSqrtGenerator, RefusesFormatsTableParametersAndReferenceModel) {
    // Builds a fresh model with one default-constructed unit, overrides the port types by hand and
    // returns the failure that Reset() raises as "condition | message | source". An empty
    // condition leaves the text starting with " | ".
    const auto failure = [](const Type* x, const Type* y) {
        optest::ModelFixture fx;
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatDivSqrt(), true);
        const Type* bit = FixedPoint::get(1, 0, false);
        unit->Connect({new CNet(&fx.model)},
                      {fx.input(x, "x")->net(), fx.input(y, "y")->net(), fx.input(bit, "s")->net()}, nullptr);
        unit->getInPort(0).setType(x);
        unit->getInPort(1).setType(y);
        unit->getInPort(2).setType(bit);
        return optest::failureOf([&] { fx.model.Reset(); });
    };
    const Type* single = FloatingPoint::get(8, 23);
    EXPECT_EQ(failure(single, FixedPoint::get(32, 0, false)),
              " | DMFloatDivSqrt: input format unsupported | opmath/hw_fp_div_sqrt");
    EXPECT_EQ(failure(single, FloatingPoint::get(8, 24)),
              "portX.getWE()==portY.getWE() && portX.getWF() == portY.getWF() | ports must have the same type | "
              "opmath/hw_fp_div_sqrt");

    // The combined unit has to use tables of the same shape as the separate divider and
    // square-root units. The widths 45 and 52 lie above the limit where the two degrees part, 10
    // and 23 below it.
    for (int wF : {10, 23, 45, 52}) {
        const TabGenParams inv = DMFloatDivSqrt::getTableParamsINVERSE(wF),
                           div = DMFloatDiv::getTableParamsPolyApproxFR(wF);
        const TabGenParams root = DMFloatDivSqrt::getTableParamsSQRT(wF), sqrt = DMFloatSqrt::getTableParams(wF);
        EXPECT_TRUE(inv.wIn == div.wIn && inv.wOut == div.wOut && inv.degree == div.degree) << wF;
        EXPECT_TRUE(root.wIn == sqrt.wIn && root.wOut == sqrt.wOut && root.degree == sqrt.degree) << wF;
    }
    // Above 44 fraction bits the banks' degrees differ.
    EXPECT_NE(DMFloatDivSqrt::getTableParamsINVERSE(52).degree, DMFloatDivSqrt::getTableParamsSQRT(52).degree);

    DMFloatDivSqrt g;
    // One more than the three data inputs connected above.
    EXPECT_EQ(g.countInputs(), 4);
    EXPECT_EQ(g.countOutputs(), 1);
    struct Case {
        // In the reference model only a select of 0 divides: 9 / 2 = 4.5. The values 1, 0.25 and
        // even a NaN all choose the root, sqrt(9) = 3, with y = 2 ignored.
        const char *x, *y, *s, *expected;
    } cases[] = {{"9", "2", "1", "3"}, {"9", "2", "0", "4.5"}, {"9", "2", "@NaN@", "3"}, {"9", "2", "0.25", "3"}};
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        g.Function(out, optest::numValues({c.x, c.y, c.s}, 24), {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "") << c.x << " " << c.y << " " << c.s;
    }
}

}  // namespace
