// The remainder: its netlist on every pair of special values and on random
// pairs at half, single and double precision, with and without subnormals,
// bit for bit against MPFR's exact remainder of the operands as the unit
// reads them (a zero remainder of x's sign, as C's fmod has it, and below
// the normal range without subnormals a zero of x's sign); quotients far
// beyond the significand's range;
// x mod infinity = x; FPLib ports; the refused formats and the reference
// model.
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

// The pattern of the true remainder of x by y as the unit reads them
// (without subnormals a subnormal operand is a zero of its sign).
void expectedMod(mpz_ptr out, mpz_srcptr xb, mpz_srcptr yb, IeeeFormat f, bool subnormals = false) {
    Mpfr x(f.wF + 1), y(f.wF + 1), r(f.wF + 1);
    const auto decode = subnormals ? optest::decodeIeee : optest::decodeFlushed;
    decode(x, xb, f);
    decode(y, yb, f);
    if (mpfr_inf_p(y) && mpfr_number_p(x)) {
        optest::packIeee(out, x, f, subnormals);
        return;
    }
    // The remainder of two numbers of a format is exact in wF + 1 bits.
    EXPECT_EQ(mpfr_fmod(r, x, y, MPFR_RNDN), 0);
    optest::packIeee(out, r, f, subnormals);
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

std::string checkPairs(IeeeFormat f, long random, unsigned long seed, bool subnormals) {
    GeneratorUnit u(new DMFloatMod(f.wE, f.wF), f, 2);
    u.fx.options.subnormals = subnormals;
    u.elaborate();
    Mpz got, expected;
    return optest::forEachPair(f, random, seed, [&](const Mpz& xb, const Mpz& yb) -> std::string {
        u.run(got, {&xb, &yb});
        expectedMod(expected, xb, yb, f, subnormals);
        if (sameResult(got, expected, f)) return "";
        return "mod(" + hexText(xb) + ", " + hexText(yb) + ") gives " + hexText(got) + ", expected " +
               hexText(expected);
    });
}

TEST(ModNetlist, HalfPrecisionPairs) {
    for (const bool subnormals : {false, true})
        EXPECT_EQ(checkPairs(kHalf, optest::randomPairs(kHalf, "OPMATH_MOD_FULL"), 601, subnormals), "")
            << (subnormals ? "subnormals" : "flushed");
}

TEST(ModNetlist, SingleAndDoublePrecisionPairs) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const bool subnormals : {false, true})
            EXPECT_EQ(checkPairs(f, optest::randomPairs(f, "OPMATH_MOD_FULL"), 611, subnormals), "")
                << f.wE << ", " << f.wF << (subnormals ? ", subnormals" : "");
}

// Quotients far beyond 2^(wF + 1), where a rounded quotient overflows,
// rounds up across an integer or loses its low bits, and remainders that
// fall below the normal range. The expected patterns are the exact
// remainders worked out by hand in rational arithmetic.
TEST(ModNetlist, QuotientsBeyondTheSignificand) {
    struct Case {
        IeeeFormat f;
        bool subnormals;
        const char *x, *y, *expected;
    } cases[] = {
        {kSingle, false, "7f7fffff", "00800000", "00000000"},  // (2^24 - 1) 2^104 / 2^-126 is an integer
        {kSingle, false, "76000000", "6a7fffff", "6a000000"},  // the rounded quotient is one too large
        {kSingle, false, "ff000000", "3fc00000", "bf000000"},  // -2^127 mod 1.5 = -0.5
        {kSingle, true, "7f7fffff", "00800001", "00000003"},   // a subnormal remainder
        {kSingle, false, "7f7fffff", "00800001", "00000000"},  // flushed, of x's sign
        {kHalf, false, "7bff", "0400", "0000"},
        {kHalf, true, "7bff", "0401", "0202"},
        {kHalf, false, "7bff", "0401", "0000"},
        {kHalf, false, "fbfe", "07ff", "877f"},
        {kDouble, false, "7fe0000000000000", "3ff8000000000000", "3fe0000000000000"},
        {kDouble, true, "7fefffffffffffff", "0010000000000001", "0000000000060000"},
    };
    for (const Case& c : cases) {
        GeneratorUnit u(new DMFloatMod(c.f.wE, c.f.wF), c.f, 2);
        u.fx.options.subnormals = c.subnormals;
        u.elaborate();
        Mpz x, y, got, expected;
        mpz_set_str(x, c.x, 16);
        mpz_set_str(y, c.y, 16);
        mpz_set_str(expected, c.expected, 16);
        u.run(got, {&x, &y});
        EXPECT_EQ(hexText(got), hexText(expected)) << c.x << " mod " << c.y << (c.subnormals ? ", subnormals" : "");
        // The reference model gives the same.
        DMFloatMod g(c.f.wE, c.f.wF);
        CModelOptions options(true);
        options.subnormals = c.subnormals;
        g.setModelOptions(&options);
        std::vector<NumValue> in(2, NumValue(c.f.wF + 1)), out;
        optest::decodeIeee(in[0].mpfr(), x, c.f);
        optest::decodeIeee(in[1].mpfr(), y, c.f);
        g.Function(out, in, {static_cast<unsigned>(c.f.wF + 1)}, {MPFR_RNDN});
        Mpz model;
        optest::packIeee(model, out.at(0).mpfr(), c.f, c.subnormals);
        EXPECT_EQ(hexText(model), hexText(expected)) << "reference model: " << c.x << " mod " << c.y;
    }
}

TEST(ModNetlist, EdgeCases) {
    struct Case {
        const char *x, *y, *expected;
    } cases[] = {
        {"7", "2", "1"},         {"-7", "2", "-1"},
        {"7", "-2", "1"},        {"6", "3", "0"},
        {"-6", "3", "-0"},       {"-0", "3", "-0"},
        {"-0", "-3", "-0"},      {"0", "-3", "0"},
        {"-6", "-3", "-0"},      {"6", "-3", "0"},
        {"-1.5", "0.5", "-0"},   {"-1", "1.1754943508222875e-38", "-0"},
        {"5.5", "0", "@NaN@"},   {"@Inf@", "2", "@NaN@"},
        {"@NaN@", "2", "@NaN@"}, {"2", "@NaN@", "@NaN@"},
        {"5.5", "@Inf@", "5.5"}, {"-5.5", "-@Inf@", "-5.5"},
        {"-0", "@Inf@", "-0"},   {"@Inf@", "@Inf@", "@NaN@"},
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
    } cases[] = {{"7", "2", "1"},         {"-7", "2", "-1"},       {"-6", "3", "-0"},  {"5.5", "0", "@NaN@"},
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
