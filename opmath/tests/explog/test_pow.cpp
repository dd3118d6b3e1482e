// pow(x, y) and powr(x, y): each netlist against mpfr_pow and mpfr_powr on
// every half-precision x with a set of y and every y with a set of x, on
// random pairs at single and double precision, and on the cross product
// of special and edge operands that covers every rule of their special
// values; the integer and parity test of y at its edges; ports of both
// formats and the refusals.
//
// OPMATH_POW_FULL=1 raises the random pairs to 10^6 per format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_pow.h"
#include "opmath/explog/hw_fp_powr.h"

namespace {

using namespace optest::explog;
using optest::hex;
using optest::IeeeFields;
using optest::ieeeFields;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;
using Port = BinaryOperator::Port;

int randomCount() { return std::getenv("OPMATH_POW_FULL") ? 1000000 : 10000; }

// The accuracy both headers state: the logarithm's error grows with
// |y ln x|, which reaches some 700 at double precision.
double powUlps(IeeeFormat f) { return f.wF <= 23 ? 1.5 : 3; }

struct Power {
    const char* name;
    DecomposeMathFunc* (*make)(IeeeFormat);
    bool powr;
};

const Power kPowers[] = {
    {"pow",
     [](IeeeFormat f) -> DecomposeMathFunc* {
         return new DMFloatPow(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF));
     },
     false},
    {"powr",
     [](IeeeFormat f) -> DecomposeMathFunc* {
         return new DMFloatPowr(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF));
     },
     true},
};

// The reference: MPFR's function on the operands as the operators read
// them, subnormals as zeros (so powr of a subnormal x to a zero power is
// 0^0, NaN), and powr(x, NaN) is NaN.
void reference(const Power& p, mpfr_ptr exact, mpz_srcptr x, mpz_srcptr y, IeeeFormat f) {
    Mpfr xv(f.wF + 1), yv(f.wF + 1);
    optest::decodeFlushed(yv, y, f);
    optest::decodeFlushed(xv, x, f);
    if (!p.powr)
        mpfr_pow(exact, xv, yv, MPFR_RNDN);
    else if (mpfr_nan_p(yv))
        mpfr_set_nan(exact);  // MPFR makes powr(1, NaN) 1; the header's table, IEEE 754's, NaN
    else
        mpfr_powr(exact, xv, yv, MPFR_RNDN);
}

::testing::AssertionResult allPairsWithin(const Power& p, BinaryOperator& op, const std::vector<Mpz>& xs,
                                          const std::vector<Mpz>& ys, bool cross, IeeeFormat f, Accuracy& acc) {
    Mpfr exact(2 * f.wF + 64);
    Mpz result;
    const auto one = [&](const Mpz& x, const Mpz& y) {
        op.run(x, y, result);
        reference(p, exact, x, y, f);
        std::ostringstream operands;
        operands << p.name << " x " << hex(x) << " y " << hex(y);
        return judgeResult(exact, result, f, powUlps(f), acc, operands.str());
    };
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (cross) {
            for (const Mpz& y : ys)
                if (auto r = one(xs[i], y); !r) return r;
        } else if (auto r = one(xs[i], ys[i % ys.size()]); !r) {
            return r;
        }
    return ::testing::AssertionSuccess();
}

// Special and edge values: zeros, subnormals, +-1 and their neighbours,
// halves, odd and even integers up to and beyond 2^wF, the largest finite
// values, infinities and NaN, of both signs.
std::vector<Mpz> specialOperands(IeeeFormat f) {
    std::vector<double> values = {0.0, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 10.0};
    const double two = 2.0;
    values.push_back(std::ldexp(two, f.wF - 1) + 1);  // 2^wF + 1, odd
    values.push_back(std::ldexp(two, f.wF - 1) + 2);  // 2^wF + 2, even
    values.push_back(std::ldexp(two, f.wF));          // 2^(wF + 1), even
    std::vector<Mpz> out;
    Mpz v;
    Mpfr m(64);
    for (bool negative : {false, true}) {
        for (double d : values) {
            mpfr_set_d(m, negative ? -d : d, MPFR_RNDN);
            optest::packIeee(v, m, f);
            out.push_back(v);
        }
        const unsigned long ones = (1ul << f.wE) - 1;
        for (auto [e, frac] : {std::pair<unsigned long, unsigned long>{0, 1},
                               {ones - 1, (1ul << f.wF) - 1},
                               {ones, 0},
                               {static_cast<unsigned long>(f.bias()), 1},
                               {static_cast<unsigned long>(f.bias()) - 1, (1ul << f.wF) - 1}}) {
            pattern(v, negative, e, frac, f);
            out.push_back(v);
        }
    }
    nanPattern(v, f);
    out.push_back(v);
    return out;
}

TEST(PowSpecialValues, EveryRuleOnTheCrossProductOfSpecialOperands) {
    for (const Power& p : kPowers)
        for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
            BinaryOperator op(p.make(f), f);
            const std::vector<Mpz> values = specialOperands(f);
            Accuracy acc;
            EXPECT_TRUE(allPairsWithin(p, op, values, values, true, f, acc)) << p.name << " " << f.wF;
        }
}

TEST(PowHalf, EveryXWithSomeYAndEveryYWithSomeX) {
    const std::vector<Mpz> every = everyPattern(kHalf);
    const bool full = std::getenv("OPMATH_POW_FULL") != nullptr;
    const auto patterns = [](const std::vector<double>& values) { return patternsOf(kHalf, values); };
    const std::vector<Mpz> ys =
        patterns(full ? std::vector<double>{0.0, -0.0, 0.5, -1.0, 2.0, -3.0, 0.3, -2.5, 7.0, 1e4, -1e4}
                      : std::vector<double>{-2.5, 7.0});
    const std::vector<Mpz> xs = patterns(full ? std::vector<double>{0.0, -0.0, 0.5, -1.0, 2.0, -3.0, 0.3, 1.001, 7.0}
                                              : std::vector<double>{0.3, -2.0});
    for (const Power& p : kPowers) {
        BinaryOperator op(p.make(kHalf), kHalf);
        Accuracy acc;
        EXPECT_TRUE(allPairsWithin(p, op, every, ys, true, kHalf, acc)) << p.name;
        EXPECT_TRUE(allPairsWithin(p, op, xs, every, true, kHalf, acc)) << p.name;
        RecordProperty(std::string(p.name) + "HalfWorstUlps", std::to_string(acc.worstUlps));
    }
}

TEST(PowSingleDouble, RandomPairsAreWithinTheAccuracy) {
    for (const Power& p : kPowers)
        for (IeeeFormat f : {kSingle, kDouble}) {
            BinaryOperator op(p.make(f), f);
            // x about 1 to the largest exponents, y such that many results
            // stay in range, and the harness's edge-biased ones.
            std::vector<Mpz> xs = operands(f, randomCount(), 60, -8, f.wE + 1);
            std::vector<Mpz> ys = operands(f, randomCount(), 61, -f.wF, f.wE - 1);
            Accuracy acc;
            EXPECT_TRUE(allPairsWithin(p, op, xs, ys, false, f, acc)) << p.name << " " << f.wF;
            RecordProperty(std::string(p.name) + std::to_string(f.wF) + "WorstUlps", std::to_string(acc.worstUlps));
        }
}

// Exact results: x^1 = x and x^0 = 1 bit for bit for every x of half
// precision and for random x at single and double precision; and the
// powers of two whose value is the smallest normal number, 2^k to the power
// emin / k, which are within the bound and no zeros.
TEST(PowExactResults, FirstAndZerothPowersAndTheSmallestNormal) {
    for (const Power& p : kPowers)
        for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
            BinaryOperator op(p.make(f), f);
            const std::vector<Mpz> xs = f.wE == 5 ? everyPattern(f) : operands(f, 3000, 62, 1 - f.bias(), f.bias());
            Mpfr exact(2 * f.wF + 64);
            Mpz result, expected;
            for (double e : {1.0, 0.0, -0.0}) {
                const Mpz y = patternsOf(f, {e}).front();
                for (const Mpz& x : xs) {
                    op.run(x, y, result);
                    reference(p, exact, x, y, f);
                    if (mpfr_nan_p(exact))
                        nanPattern(expected, f);
                    else
                        optest::packIeee(expected, exact, f);
                    ASSERT_EQ(hex(result), hex(expected)) << p.name << " " << f.wF << ": x " << hex(x) << " y " << e;
                }
            }
            const long emin = 1 - f.bias();
            Accuracy acc;
            for (long k = emin; k <= f.bias(); ++k) {
                if (k == 0 || emin % k != 0) continue;
                Mpz x;
                pattern(x, false, static_cast<unsigned long>(k + f.bias()), 0, f);
                EXPECT_TRUE(allPairsWithin(p, op, {x}, patternsOf(f, {static_cast<double>(emin / k)}), true, f, acc))
                    << f.wF;
            }
        }
}

// Results about the smallest normal number from either side: every
// positive x of half precision below 1 (random ones at single and double
// precision) with the y nearest to emin ln 2 / ln x and its neighbours.
// A zero stands only for a value below the normal range.
TEST(PowExactResults, ResultsAboutTheSmallestNormal) {
    for (const Power& p : kPowers)
        for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
            BinaryOperator op(p.make(f), f);
            std::vector<Mpz> xs;
            for (const Mpz& x : f.wE == 5 ? everyPattern(f) : operands(f, 3000, 63, -12, -1)) {
                const IeeeFields fields = ieeeFields(x, f);
                if (!fields.negative && fields.exponent > 0 && fields.exponent < static_cast<unsigned long>(f.bias()))
                    xs.push_back(x);
            }
            Mpfr xv(f.wF + 1), y(f.wF + 1), lnx(2 * f.wF + 64);
            Mpz yb;
            Accuracy acc;
            for (const Mpz& x : xs) {
                optest::decodeIeee(xv, x, f);
                mpfr_log(lnx, xv, MPFR_RNDN);
                mpfr_const_log2(y, MPFR_RNDN);
                mpfr_mul_si(y, y, 1 - f.bias(), MPFR_RNDN);
                mpfr_div(y, y, lnx, MPFR_RNDN);
                for (int i = 0; i < 2; ++i) mpfr_nextbelow(y);
                for (int i = 0; i < 5; ++i, mpfr_nextabove(y)) {
                    optest::packIeee(yb, y, f);
                    ASSERT_TRUE(allPairsWithin(p, op, {x}, {yb}, true, f, acc)) << f.wF;
                }
            }
            RecordProperty(std::string(p.name) + std::to_string(f.wF) + "NearNormalWorstUlps",
                           std::to_string(acc.worstUlps));
        }
}

// y = 2^wF + 1 is odd and 2^(wF + 1) even; a fraction width that is a power
// of two reaches the parity entry of index wF. The sign and class come out
// exactly, the magnitudes within the accuracy.
TEST(PowIntegerTest, OddAndEvenPowersAtTheEdgesOfTheFraction) {
    struct Case {
        IeeeFormat f;
        double x, y;
    } cases[] = {
        {kSingle, -1.0, 8388609.0}, {kSingle, -1.0, 16777216.0}, {kSingle, -2.0, 3.0},     {kSingle, -2.0, 2.0},
        {kSingle, -2.0, -3.0},      {{8, 16}, -1.0, 65537.0},    {{8, 16}, -1.0, 65538.0}, {{8, 16}, -1.0, 32768.5},
        {kSingle, -0.0, 3.0},       {kSingle, -0.0, -3.0},       {kSingle, -0.0, -2.0},    {kSingle, -HUGE_VAL, 3.0},
        {kSingle, -HUGE_VAL, -3.0}, {kSingle, -2.0, 0.5},        {kSingle, -3.0, 9.0},     {kSingle, -0.5, -5.0},
    };
    const Power& pow = kPowers[0];
    for (const Case& c : cases) {
        BinaryOperator op(pow.make(c.f), c.f);
        Mpfr v(64);
        Mpz x, y;
        mpfr_set_d(v, c.x, MPFR_RNDN);
        optest::packIeee(x, v, c.f);
        mpfr_set_d(v, c.y, MPFR_RNDN);
        optest::packIeee(y, v, c.f);
        ASSERT_EQ(mpfr_get_d(v, MPFR_RNDN), c.y) << "y must be exact in the format";
        Accuracy acc;
        EXPECT_TRUE(allPairsWithin(pow, op, {x}, {y}, true, c.f, acc))
            << c.f.wF << " pow(" << c.x << ", " << c.y << ")";
    }
}

// |x| = 1 gives its power of 1 for every y, however large: its logarithm
// is no number the range flags could read.
TEST(PowSpecialValues, PowersOfOneForHugeY) {
    for (const Power& p : kPowers)
        for (IeeeFormat f : {kSingle, kDouble}) {
            BinaryOperator op(p.make(f), f);
            Mpz one, minusOne, y, result, expected;
            pattern(one, false, static_cast<unsigned long>(f.bias()), 0, f);
            pattern(minusOne, true, static_cast<unsigned long>(f.bias()), 0, f);
            for (unsigned long e : {static_cast<unsigned long>(f.bias() + f.wE), (1ul << f.wE) - 2})
                for (bool negative : {false, true}) {
                    pattern(y, negative, e, 0, f);  // an even integer
                    op.run(one, y, result);
                    EXPECT_EQ(mpz_cmp(result, one), 0) << p.name << " 1^" << hex(y) << " gave " << hex(result);
                    if (p.powr) continue;
                    op.run(minusOne, y, result);
                    EXPECT_EQ(mpz_cmp(result, one), 0) << "(-1)^" << hex(y) << " gave " << hex(result);
                }
        }
}

TEST(PowPorts, EachPortKeepsItsFormat) {
    const Port formats[] = {Port::IEEE, Port::FPLib};
    for (const Power& p : kPowers)
        for (Port x : formats)
            for (Port y : formats)
                for (Port out : formats) {
                    const std::string what = std::string(p.name) + " " + std::to_string(static_cast<int>(x)) +
                                             std::to_string(static_cast<int>(y)) +
                                             std::to_string(static_cast<int>(out));
                    BinaryOperator op(p.make(kSingle), kSingle, x, y, out);
                    const std::vector<Mpz> values = specialOperands(kSingle);
                    Accuracy acc;
                    EXPECT_TRUE(allPairsWithin(p, op, values, values, true, kSingle, acc)) << what;
                }
}

TEST(PowDecompose, RefusesOperandsOfNeitherFormatAndOfOtherWidths) {
    for (const Power& p : kPowers) {
        const std::string file = std::string("opmath/hw_fp_") + p.name;
        optest::GeneratorUnit untyped(p.make(kSingle), kSingle, 2, optest::GeneratorUnit::Port::Untyped);
        untyped.unit->getInPort(0).setIEEE(8, 23);
        try {
            untyped.elaborate();
            ADD_FAILURE() << p.name << " built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), std::string(p.powr ? "DMFloatPowr" : "DMFloatPow") +
                                                         ": supported input formats are IEEE and FPLib");
            EXPECT_EQ(failure.getParams().at("file"), file);
        }
        optest::GeneratorUnit mixed(p.make(kSingle), kSingle, 2);
        mixed.unit->getInPort(1).setIEEE(11, 52);
        try {
            mixed.elaborate();
            ADD_FAILURE() << p.name << " built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), "m_wEX==m_wEY && m_wFX==m_wFY");
            EXPECT_EQ(failure.getParams().at("msg"), "The same wE/wF format is expected on both inputs in FPPowr");
        }
    }
}

TEST(PowModel, PowrsSpecialValuesAndMpfrsPow) {
    struct Case {
        double x, y, powr;
    } cases[] = {
        {2.0, 0.0, 1.0},           {0.0, -1.0, HUGE_VAL},      {-0.0, 3.0, 0.0},      {0.0, -HUGE_VAL, HUGE_VAL},
        {0.0, HUGE_VAL, 0.0},      {-1.0, HUGE_VAL, NAN},      {1.0, -HUGE_VAL, NAN}, {1.0, 5.0, 1.0},
        {0.0, 0.0, NAN},           {HUGE_VAL, 0.0, NAN},       {-2.0, 2.0, NAN},      {0.5, HUGE_VAL, 0.0},
        {2.0, HUGE_VAL, HUGE_VAL}, {0.5, -HUGE_VAL, HUGE_VAL}, {2.0, -HUGE_VAL, 0.0}, {HUGE_VAL, 1.0, HUGE_VAL},
        {-HUGE_VAL, 2.0, NAN},     {HUGE_VAL, -1.0, 0.0},      {NAN, 0.0, NAN},       {2.0, 3.0, 8.0},
        {1.0, NAN, NAN},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> in(2), out;
        in[0] = NumValue(64);
        in[1] = NumValue(64);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        mpfr_set_d(in[1].mpfr(), c.y, MPFR_RNDN);
        DMFloatPowr powr;
        powr.Function(out, in, {53}, {MPFR_RNDN});
        DMFloatPow pow;
        pow.Function(out, in, {53}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 2u);
        const double r = mpfr_get_d(out[0].mpfr(), MPFR_RNDN);
        EXPECT_TRUE(std::isnan(c.powr) ? std::isnan(r) : r == c.powr && std::signbit(r) == std::signbit(c.powr))
            << "powr(" << c.x << ", " << c.y << ") = " << r;
        Mpfr expected(53), xv(53), yv(53);
        mpfr_set_d(xv, c.x, MPFR_RNDN);
        mpfr_set_d(yv, c.y, MPFR_RNDN);
        mpfr_pow(expected, xv, yv, MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(out[1].mpfr(), expected) || (mpfr_nan_p(expected) && mpfr_nan_p(out[1].mpfr())))
            << "pow(" << c.x << ", " << c.y << ")";
    }
}

}  // namespace
