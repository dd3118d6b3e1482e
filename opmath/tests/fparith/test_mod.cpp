// The remainder: its netlist on every pair of special values and on random
// pairs at half, single and double precision, bit for bit against its
// steps on MPFR (the quotient correctly rounded, truncated, its product
// with y and the difference each rounded to nearest in the format, with
// the format's range), and against the true remainder where those steps are
// exact; x mod infinity = x; FPLib ports; the refused formats and the
// reference model.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "opmath/fparith/hw_fp_mod.h"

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

// v put into the format: zeros below its normal range, infinities beyond.
void fit(mpfr_ptr v, IeeeFormat f) {
    Mpz bits;
    optest::packIeee(bits, v, f);
    optest::decodeIeee(v, bits, f);
}

// The pattern the remainder's steps give.
void expectedMod(mpz_ptr out, mpz_srcptr xb, mpz_srcptr yb, IeeeFormat f) {
    Mpfr x(f.wF + 1), y(f.wF + 1), q(f.wF + 1), p(f.wF + 1), r(f.wF + 1);
    optest::decodeFlushed(x, xb, f);
    optest::decodeFlushed(y, yb, f);
    Mpfr exactX(f.wF + 1);
    optest::decodeIeee(exactX, xb, f);
    if (mpfr_inf_p(y) && mpfr_number_p(exactX)) {
        mpz_set(out, xb);
        return;
    }
    mpfr_div(q, x, y, MPFR_RNDN);
    fit(q, f);
    mpfr_rint(q, q, MPFR_RNDZ);
    mpfr_mul(p, q, y, MPFR_RNDN);
    fit(p, f);
    mpfr_sub(r, x, p, MPFR_RNDN);
    optest::packIeee(out, r, f);
}

// got is `expected`, or both are NaNs (the layer's arithmetic makes the
// NaN).
bool sameResult(mpz_srcptr got, mpz_srcptr expected, IeeeFormat f) {
    if (mpz_cmp(got, expected) == 0) return true;
    Mpfr a(f.wF + 1), b(f.wF + 1);
    optest::decodeIeee(a, got, f);
    optest::decodeIeee(b, expected, f);
    return mpfr_nan_p(a) && mpfr_nan_p(b);
}

std::string checkPairs(IeeeFormat f, long random, unsigned long seed) {
    GeneratorUnit u(new DMFloatMod(f.wE, f.wF), f, 2);
    u.elaborate();
    Mpz got, expected;
    Mpfr x(f.wF + 1), y(f.wF + 1), q(4 * f.wF + 64), truth(f.wF + 1);
    return optest::forEachPair(f, random, seed, [&](const Mpz& xb, const Mpz& yb) -> std::string {
        u.run(got, {&xb, &yb});
        expectedMod(expected, xb, yb, f);
        const std::string what = "mod(" + hexText(xb) + ", " + hexText(yb) + ") gives " + hexText(got);
        if (!sameResult(got, expected, f)) return what + ", expected " + hexText(expected);
        // Where the rounded quotient truncates to trunc(x / y), below
        // 2^(wF + 1), and its product with y is exact, the true remainder (up to the sign of a
        // zero and a flush below the normal range).
        optest::decodeIeee(x, xb, f);
        optest::decodeIeee(y, yb, f);
        if (!mpfr_regular_p(x) || !mpfr_regular_p(y) || optest::isSubnormal(xb, f) || optest::isSubnormal(yb, f))
            return "";
        Mpfr rounded(f.wF + 1), product(f.wF + 1);
        mpfr_div(rounded, x, y, MPFR_RNDN);
        mpfr_rint(rounded, rounded, MPFR_RNDZ);
        mpfr_div(q, x, y, MPFR_RNDZ);
        mpfr_rint(q, q, MPFR_RNDZ);
        if (!mpfr_equal_p(q, rounded) || (!mpfr_zero_p(q) && mpfr_get_exp(q) > f.wF + 1) ||
            mpfr_mul(product, q, y, MPFR_RNDN) != 0)
            return "";
        mpfr_fmod(truth, x, y, MPFR_RNDN);
        Mpz truthBits, magnitude;
        optest::packIeee(truthBits, truth, f);
        if (mpz_cmp(got, truthBits) == 0) return "";
        mpz_xor(magnitude, got, truthBits);
        if (mpz_sizeinbase(magnitude, 2) == static_cast<std::size_t>(f.wE + f.wF + 1) &&
            optest::ieeeFields(got, f).exponent == 0 && mpz_sgn(optest::ieeeFields(got, f).fraction.value) == 0)
            return "";  // zeros of either sign
        return what + ", the remainder is " + hexText(truthBits);
    });
}

TEST(ModNetlist, HalfPrecisionPairs) {
    EXPECT_EQ(checkPairs(kHalf, optest::randomPairs(kHalf, "OPMATH_MOD_FULL"), 601), "");
}

TEST(ModNetlist, SingleAndDoublePrecisionPairs) {
    for (const IeeeFormat f : {kSingle, kDouble})
        EXPECT_EQ(checkPairs(f, optest::randomPairs(f, "OPMATH_MOD_FULL"), 611), "") << f.wE << ", " << f.wF;
}

TEST(ModNetlist, EdgeCases) {
    struct Case {
        const char *x, *y, *expected;
    } cases[] = {
        {"7", "2", "1"},
        {"-7", "2", "-1"},
        {"7", "-2", "1"},
        {"6", "3", "0"},
        {"-6", "3", "0"},
        {"5.5", "0", "@NaN@"},
        {"@Inf@", "2", "@NaN@"},
        {"@NaN@", "2", "@NaN@"},
        {"2", "@NaN@", "@NaN@"},
        {"5.5", "@Inf@", "5.5"},
        {"-5.5", "-@Inf@", "-5.5"},
        {"-0", "@Inf@", "-0"},
        {"@Inf@", "@Inf@", "@NaN@"},
    };
    GeneratorUnit u(new DMFloatMod(), kSingle, 2);
    u.elaborate();
    for (const Case& c : cases) {
        const Mpz x = singlePattern(c.x), y = singlePattern(c.y);
        Mpz got;
        u.run(got, {&x, &y});
        EXPECT_TRUE(sameResult(got, singlePattern(c.expected), kSingle))
            << c.x << " mod " << c.y << " gives " << hexText(got);
    }
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "modR"));
}

// FPLib ports: the result of the IEEE values the codes stand for, packed
// with its class code.
TEST(ModNetlist, FPLibPorts) {
    const IeeeFormat f = kHalf;
    GeneratorUnit u(new DMFloatMod(), f, 2, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib);
    u.elaborate();
    const auto fplib = [&](mpz_ptr out, mpz_srcptr ieee) {
        const optest::IeeeFields e = optest::ieeeFields(ieee, f);
        const unsigned long ones = (1ul << f.wE) - 1;
        const unsigned long code = e.exponent == 0 ? 0 : e.exponent < ones ? 1 : mpz_sgn(e.fraction.value) ? 3 : 2;
        mpz_set_ui(out, code);
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        mpz_add(out, out, ieee);
    };
    Mpz xl, yl, got, expected, expectedL;
    const std::string why = optest::forEachPair(f, 3000, 621, [&](const Mpz& x, const Mpz& y) -> std::string {
        // A subnormal is an FPLib zero with zero fields.
        Mpz xs(x), ys(y);
        for (Mpz* v : {&xs, &ys}) {
            if (!optest::isSubnormal(*v, f)) continue;
            mpz_fdiv_q_2exp(*v, *v, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            mpz_mul_2exp(*v, *v, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        }
        fplib(xl, xs);
        fplib(yl, ys);
        u.run(got, {&xl, &yl});
        expectedMod(expected, xs, ys, f);
        fplib(expectedL, expected);
        // A NaN is the NaN code over any fields.
        Mpz code;
        mpz_fdiv_q_2exp(code, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        Mpfr e(f.wF + 1);
        optest::decodeIeee(e, expected, f);
        if (mpz_cmp(got, expectedL) == 0 || (mpfr_nan_p(e) && mpz_get_ui(code) == 3)) return "";
        return "mod(" + hexText(xl) + ", " + hexText(yl) + ") gives " + hexText(got) + ", expected " +
               hexText(expectedL);
    });
    EXPECT_EQ(why, "");
}

TEST(ModGenerator, RefusesFormatsAndReferenceModel) {
    const Type* single = FloatingPoint::get(8, 23);
    const auto failure = [&](const Type* x, const Type* y) {
        optest::ModelFixture fx;
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatMod(), true);
        unit->Connect({new CNet(&fx.model)}, {fx.input(x, "x")->net(), fx.input(y, "y")->net()}, nullptr);
        unit->getInPort(0).setType(x);
        unit->getInPort(1).setType(y);
        return optest::failureOf([&] { fx.model.Reset(); });
    };
    EXPECT_EQ(failure(FixedPoint::get(32, 0, false), single),
              " | DMFloatMod: input format unsupported | opmath/hw_fp_mod");
    EXPECT_EQ(failure(single, FloatingPoint::get(8, 24)),
              "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF | DMFloatMod: inputs of other widths | "
              "opmath/hw_fp_mod");

    DMFloatMod g;
    EXPECT_EQ(g.countInputs(), 3);
    struct Case {
        const char *x, *y, *expected;
    } cases[] = {{"7", "2", "1"},         {"-7", "2", "-1"},       {"-6", "3", "0"},   {"5.5", "0", "@NaN@"},
                 {"5.5", "@Inf@", "5.5"}, {"@Inf@", "2", "@NaN@"}, {"1e-40", "1", "0"}};
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        g.Function(out, optest::numValues({c.x, c.y}), {53}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 24);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "") << c.x << " " << c.y;
    }
}

}  // namespace
