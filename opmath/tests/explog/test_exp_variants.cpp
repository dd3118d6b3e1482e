// 10^x, 2^x and e^x - 1: each netlist against its MPFR function
// exhaustively at half precision and on random and edge operands at single
// and double precision, the exact results of zeros, tiny and special
// operands, ports of both formats, and the refusal of other operands.
//
// OPMATH_EXP_FULL=1 raises the random operands to 10^6 per format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_exp10.h"
#include "opmath/explog/hw_fp_exp2.h"
#include "opmath/explog/hw_fp_expm1.h"

namespace {

using namespace optest::explog;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;
using Port = UnaryOperator::Port;

int randomCount() { return std::getenv("OPMATH_EXP_FULL") ? 1000000 : 10000; }

// An operator with what its header states.
struct Variant {
    // Also the tail of the file name that a refusal reports, "opmath/hw_fp_" + name, so it can't
    // be changed freely.
    const char* name;
    // Makes a new decomposition on each call, as every unit under test is given its own.
    DecomposeMathFunc* (*make)();
    void (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double ulps;
    const char* prefix;  // of the output bit select
    // The whole text of the refusal, compared literally.
    const char* formatMessage;
    // Edge operands of a format: where a branch or the exponent changes.
    std::vector<Mpz> (*edges)(IeeeFormat);
    std::vector<Exact> exact;
};

// Around k c for every k whose power is in range, and around the
// thresholds of the largest and the smallest normal result.
std::vector<Mpz> aroundMultiples(IeeeFormat f, mpfr_srcptr c, std::vector<double> more) {
    // The double is used for the two thresholds only; the multiples are taken from c itself with
    // its 256 bits.
    const double step = mpfr_get_d(c, MPFR_RNDN);
    // For 10^x in single precision c is log10 2, and the thresholds are 128 c, about 38.53, and
    // -126 c, about -37.93.
    more.push_back(step * static_cast<double>(f.bias() + 1));
    more.push_back(-step * static_cast<double>(f.bias() - 1));
    return around(f, c, -f.bias() - 1, f.bias() + 1, more, 3);
}

std::vector<Mpz> exp10Edges(IeeeFormat f) {
    Mpfr c(256), two(256);
    mpfr_set_ui(two, 2, MPFR_RNDN);
    // 10^x equals 2^k at x = k log10 2, which is where the exponent of the result changes.
    mpfr_log10(c, two, MPFR_RNDN);
    return aroundMultiples(f, c, {});
}

std::vector<Mpz> exp2Edges(IeeeFormat f) {
    Mpfr c(256);
    mpfr_set_ui(c, 1, MPFR_RNDN);
    // 2^x changes its exponent at the integers, hence c = 1. The halves are the ties when x is
    // rounded to an integer.
    return aroundMultiples(f, c, {0.5, -0.5});
}

std::vector<Mpz> expm1Edges(IeeeFormat f) {
    Mpfr c(256);
    mpfr_const_log2(c, MPFR_RNDN);
    // In single precision -(wF + 2) ln 2 is -25 ln 2, about -17.33, and the last two operands are
    // 2^-126 and -2^-126, the smallest normal ones.
    const double ln2 = mpfr_get_d(c, MPFR_RNDN);
    // The close range's ends, x = 1, and where a negative x's e^x leaves
    // the significand: -(wF + 2) ln 2.
    return aroundMultiples(f, c,
                           {1.0, -1.0, ln2, -ln2, -ln2 * (f.wF + 2), std::ldexp(1.0, 1 - static_cast<int>(f.bias())),
                            -std::ldexp(1.0, 1 - static_cast<int>(f.bias()))});
}

// The exact results of e^x - 1: zeros and subnormals keep their sign,
// -infinity and negative x far enough give -1.
std::vector<Exact> expm1Cases() {
    const auto minusOne = fields(true, biasOf, none);
    // The exponent field of 2^(wE + 1), far past overflow in each format: 64 at half precision,
    // where e^x overflows from about 11.1, and 512 at single, where it does from about 88.7.
    const auto beyond = [](IeeeFormat f) { return biasOf(f) + f.wE + 1; };
    const auto plusInf = fields(false, onesOf, none);
    // The fields are functions of the format, so one table serves all three precisions. A
    // subnormal operand, fraction 7, is expected to give a zero of its sign, not itself. -2^(wF +
    // 3) remains finite even at half precision, where its field is 15 + 13 = 28 and the largest
    // finite one is 30.
    return {
        {"+0", fields(false, none, none), fields(false, none, none)},
        {"-0", fields(true, none, none), fields(true, none, none)},
        {"subnormal", fields(false, none, [](IeeeFormat) { return 7ul; }), fields(false, none, none)},
        {"negative subnormal", fields(true, none, [](IeeeFormat) { return 7ul; }), fields(true, none, none)},
        {"+infinity", plusInf, plusInf},
        {"-infinity", fields(true, onesOf, none), minusOne},
        {"NaN", fields(false, onesOf, [](IeeeFormat) { return 1ul; }), nanPattern},
        {"2^(wE + 1)", fields(false, beyond, none), plusInf},
        {"-2^(wE + 1)", fields(true, beyond, none), minusOne},
        {"-largest finite",
         fields(
             true, [](IeeeFormat f) { return onesOf(f) - 1; }, none),
         minusOne},
        {"largest finite",
         fields(
             false, [](IeeeFormat f) { return onesOf(f) - 1; }, none),
         plusInf},
        {"-2^(wF + 3)",
         fields(
             true, [](IeeeFormat f) { return biasOf(f) + f.wF + 3; }, none),
         minusOne},
    };
}

// The integers of 2^x give their powers exactly, down to the smallest
// normal one.
std::vector<Exact> exp2Cases() {
    std::vector<Exact> cases = exponentialCases(0);
    // A power of two has a zero fraction and the field bias + k: 2^3 in single precision has 130.
    // This holds for normal results only, so k must lie between 1 - bias and bias.
    const auto power = [](long k) {
        return fields(
            false, [k](IeeeFormat f) { return biasOf(f) + k; }, none);
    };
    const auto integer = [](bool negative, long magnitude) {
        return [negative, magnitude](mpz_ptr out, IeeeFormat f) {
            // 64 bits hold these integers exactly; the largest magnitude is bias + 1, 1024 at
            // double precision.
            Mpfr v(64);
            mpfr_set_si(v, negative ? -magnitude : magnitude, MPFR_RNDN);
            optest::packIeee(out, v, f);
        };
    };
    // 10 is still within half precision, whose normal powers run from 2^-14 to 2^15.
    for (long k : {1L, 3L, 10L}) {
        cases.push_back({"2^" + std::to_string(k), integer(false, k), power(k)});
        cases.push_back({"2^-" + std::to_string(k), integer(true, k), power(-k)});
    }
    // The bias is known only once a format is given, so the operand is formed inside the call,
    // unlike the fixed k above.
    cases.push_back({"2^bias", [=](mpz_ptr o, IeeeFormat f) { integer(false, f.bias())(o, f); },
                     fields(
                         false, [](IeeeFormat f) { return onesOf(f) - 1; }, none)});
    cases.push_back({"2^(1 - bias)", [=](mpz_ptr o, IeeeFormat f) { integer(true, f.bias() - 1)(o, f); },
                     fields(
                         false, [](IeeeFormat) { return 1ul; }, none)});
    // One below the smallest normal power. The value would be a subnormal, and +0 is expected in
    // its place.
    cases.push_back(
        {"2^-bias", [=](mpz_ptr o, IeeeFormat f) { integer(true, f.bias())(o, f); }, fields(false, none, none)});
    // One above the largest power, 2^16 at half precision, so +infinity is expected.
    cases.push_back({"2^(bias + 1)", [=](mpz_ptr o, IeeeFormat f) { integer(false, f.bias() + 1)(o, f); },
                     fields(false, onesOf, none)});
    return cases;
}

const std::vector<Variant>& variants() {
    // Built on the first call and shared by the tests. The casts in the make lambdas are needed: a
    // lambda that returned the derived pointer would not convert to the function pointer type of
    // the field. 10^x is allowed 3.5 ulps, the other two 2.5.
    static const std::vector<Variant> all = {
        {"exp10", [] { return static_cast<DecomposeMathFunc*>(new DMFloatExp10()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_exp10(o, x, r); }, 3.5, "exp10R",
         "DMFloatExp10: supported input formats are IEEE and FPLib", exp10Edges, exponentialCases(2)},
        {"exp2", [] { return static_cast<DecomposeMathFunc*>(new DMFloatExp2()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_exp2(o, x, r); }, 2.5, "exp2R",
         "DMFloatExp2: supported input formats are IEEE and FPLib", exp2Edges, exp2Cases()},
        {"expm1", [] { return static_cast<DecomposeMathFunc*>(new DMFloatExpEM1()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_expm1(o, x, r); }, 2.5, "expEM1R",
         "DMFloatExpEM1: supported input formats are IEEE and FPLib", expm1Edges, expm1Cases()},
    };
    return all;
}

TEST(ExpVariantsHalf, EveryPatternIsWithinTheAccuracy) {
    for (const Variant& v : variants()) {
        UnaryOperator op(v.make(), kHalf);
        Accuracy acc;
        EXPECT_TRUE(allWithin(op, everyPattern(kHalf), v.fn, kHalf, true, v.ulps, acc)) << v.name;
        RecordProperty(std::string(v.name) + "WorstUlps", std::to_string(acc.worstUlps));
    }
}

TEST(ExpVariantsSingleDouble, RandomAndEdgeOperandsAreWithinTheAccuracy) {
    for (const Variant& v : variants())
        for (IeeeFormat f : {kSingle, kDouble}) {
            UnaryOperator op(v.make(), f);
            // The seed is fixed, so the three functions are compared on the same random operands;
            // only the edges added next differ between them.
            std::vector<Mpz> xs = operands(f, randomCount(), 48, -f.wF - 3, f.wE);
            const std::vector<Mpz> edges = v.edges(f);
            xs.insert(xs.end(), edges.begin(), edges.end());
            Accuracy acc;
            EXPECT_TRUE(allWithin(op, xs, v.fn, f, true, v.ulps, acc)) << v.name << " " << f.wF;
            RecordProperty(std::string(v.name) + std::to_string(f.wF) + "WorstUlps", std::to_string(acc.worstUlps));
        }
}

TEST(ExpVariantsExactValues, ZerosTinyAndSpecialOperandsGiveTheirResults) {
    for (const Variant& v : variants())
        for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
            UnaryOperator op(v.make(), f);
            expectExact(op, f, v.exact, std::string(v.name) + " " + std::to_string(f.wF));
        }
}

TEST(ExpVariantsPorts, EachPortKeepsItsFormat) {
    const std::pair<Port, Port> cases[] = {
        {Port::FPLib, Port::FPLib}, {Port::IEEE, Port::FPLib}, {Port::FPLib, Port::IEEE}};
    for (const Variant& v : variants())
        for (const auto& [in, out] : cases) {
            const std::string what = std::string(v.name) + " " + std::to_string(static_cast<int>(in)) + "->" +
                                     std::to_string(static_cast<int>(out));
            UnaryOperator op(v.make(), kSingle, in, out);
            // Starting from false makes a missing output select fail too, not just one of the
            // wrong format.
            bool typed = false;
            for (const auto& u : op.g.fx.model.getUnits())
                if (u->GetName().rfind(std::string("u/") + v.prefix + "_uid", 0) == 0)
                    typed = u->getOutPort(0).isFPLib() == (out == Port::FPLib);
            EXPECT_TRUE(typed) << what;
            Accuracy acc;
            // -26 and 8 are -wF - 3 and wE of single precision, the same span as in the accuracy
            // test above.
            EXPECT_TRUE(allWithin(op, operands(kSingle, 2000, 4, -26, 8), v.fn, kSingle, true, v.ulps, acc)) << what;
            expectExact(op, kSingle, v.exact, what);
        }
}

TEST(ExpVariantsDecompose, RefuseAnOperandOfNeitherFormat) {
    for (const Variant& v : variants()) {
        // As the operand is untyped, elaborate() has to throw; merely setting up the unit must
        // not.
        optest::GeneratorUnit g(v.make(), kSingle, 1, optest::GeneratorUnit::Port::Untyped);
        try {
            g.elaborate();
            ADD_FAILURE() << v.name << " built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), v.formatMessage);
            EXPECT_EQ(failure.getParams().at("file"), std::string("opmath/hw_fp_") + v.name);
        }
    }
}

}  // namespace
