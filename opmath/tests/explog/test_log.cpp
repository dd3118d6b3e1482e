// ln x, log10 x and log2 x: each netlist against its MPFR function
// exhaustively at half precision and on random and edge operands (x near 1
// on both sides, powers of two) at single and double precision, the exact
// results of special operands, ports of both formats, ln's subnormal
// option and its hard single-precision datapath, and the refusals.
//
// OPMATH_LOG_FULL=1 raises the random operands to 10^6 per format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include <unitcore/device.h>
#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_log10.h"
#include "opmath/explog/hw_fp_log2.h"
#include "opmath/explog/hw_fp_loge.h"
#include "opmath/explog/hw_fp_loge1px.h"

namespace {

using namespace optest::explog;
using optest::hex;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;
using Port = UnaryOperator::Port;

// Only the presence of the variable is tested, not its value, so OPMATH_LOG_FULL=0 raises the
// count as well.
int randomCount() { return std::getenv("OPMATH_LOG_FULL") ? 1000000 : 10000; }

// The accuracy each header states.
const double kLnUlps = DMFloatLoge::accuracy(52).ulps;
// kLnUlps above comes from a call and is one bound for every format it is used with. It is
// initialised before the tests run, and logs() copies it into its row on first use.
constexpr double kLog10Ulps = 1.5, kLog2Ulps = 1.5, kLog1pUlps = 2, kHardLnUlps = 2;

// One row per function, so that the tests loop over rows instead of repeating themselves. make
// returns a new generator at each call, because a generator is handed to one operator or unit, and
// no test here deletes it. The name does more than label messages: it picks the table of exact
// cases for "loge1px" and completes the file name expected in a refusal.
struct Log {
    const char* name;
    DecomposeMathFunc* (*make)();
    // The result is void while MPFR's functions return an int, so the rows wrap them in lambdas,
    // which drop it.
    void (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double ulps;
    // The start of the name of the result's unit, as EachPortKeepsItsFormat searches for it; loge
    // and loge1px share "lnR".
    const char* prefix;
    const char* formatMessage;
};

const std::vector<Log>& logs() {
    static const std::vector<Log> all = {
        {"loge", [] { return static_cast<DecomposeMathFunc*>(new DMFloatLoge()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_log(o, x, r); }, kLnUlps, "lnR",
         "DMFloatLoge: supported input formats are IEEE and FPLib"},
        {"log10", [] { return static_cast<DecomposeMathFunc*>(new DMFloatLog10()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_log10(o, x, r); }, kLog10Ulps, "log10R",
         "DMFloatLog10: supported input formats are IEEE and FPLib"},
        {"log2", [] { return static_cast<DecomposeMathFunc*>(new DMFloatLog2()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_log2(o, x, r); }, kLog2Ulps, "log2R",
         "DMFloatLog2: supported input formats are IEEE and FPLib"},
        {"loge1px", [] { return static_cast<DecomposeMathFunc*>(new DMFloatLoge1px()); },
         [](mpfr_ptr o, mpfr_srcptr x, mpfr_rnd_t r) { mpfr_log1p(o, x, r); }, kLog1pUlps, "lnR",
         "DMFloatLoge1px: supported input formats are IEEE and FPLib"},
    };
    return all;
}

// Operands near 1 on both sides, around the powers of two, and where
// ln(1 + x) changes branch: near 0, -1, -0.5 and 2^(wF + 1).
std::vector<Mpz> logEdges(IeeeFormat f) {
    Mpfr c(64);
    mpfr_set_ui(c, 1, MPFR_RNDN);
    // At single precision these are 2^-24 and 2^24. Both are powers of two and so exact as
    // doubles.
    const double tiny = std::ldexp(1.0, -f.wF - 1), huge = std::ldexp(1.0, f.wF + 1);
    std::vector<Mpz> out = around(f, c, -1, 1, {0.5, 2.0, 0.75, 1.5, -0.5, tiny, -tiny, huge}, 40);
    Mpz v;
    // Exponent fields 0 and all ones are left out, so only positive normal numbers arise: a power
    // of two, its upper neighbour, and the last value before the next power. Single precision
    // gives 254 exponents times 3, or 762 patterns. The shifts need an unsigned long of 64 bits
    // once wF is 52.
    for (long e = 1; e < (1L << f.wE) - 1; ++e)
        for (unsigned long frac : {0ul, 1ul, (1ul << f.wF) - 1}) {
            pattern(v, false, static_cast<unsigned long>(e), frac, f);
            out.push_back(v);
        }
    return out;
}

TEST(LogHalf, EveryPatternIsWithinTheAccuracy) {
    for (const Log& l : logs()) {
        // The operator is built once per function and then run on all the patterns; building it
        // inside the operand loop would elaborate the netlist again for each of them.
        UnaryOperator op(l.make(), kHalf);
        Accuracy acc;
        EXPECT_TRUE(allWithin(op, everyPattern(kHalf), l.fn, kHalf, true, l.ulps, acc)) << l.name;
        RecordProperty(std::string(l.name) + "WorstUlps", std::to_string(acc.worstUlps));
    }
}

TEST(LogSingleDouble, RandomAndEdgeOperandsAreWithinTheAccuracy) {
    for (const Log& l : logs())
        for (IeeeFormat f : {kSingle, kDouble}) {
            UnaryOperator op(l.make(), f);
            std::vector<Mpz> xs = optest::ieeeOperands(f, randomCount(), 49);
            const std::vector<Mpz> edges = logEdges(f);
            xs.insert(xs.end(), edges.begin(), edges.end());
            // A fresh Accuracy for each function and format keeps the recorded worst error from
            // mixing them. The key joins name and wF without a separator, so log10 at single
            // precision is recorded as "log1023WorstUlps".
            Accuracy acc;
            EXPECT_TRUE(allWithin(op, xs, l.fn, f, true, l.ulps, acc)) << l.name << " " << f.wF;
            RecordProperty(std::string(l.name) + std::to_string(f.wF) + "WorstUlps", std::to_string(acc.worstUlps));
        }
}

// ln, log10 and log2 of specials; ln(1 + x) keeps zeros and gives -infinity
// at -1.
TEST(LogExactValues, SpecialOperandsGiveTheirResults) {
    // These are recipes rather than patterns: they take the format as an argument, so one table
    // serves all three. The exponent biasOf, for instance, becomes 15, 127 or 1023.
    const auto plusZero = fields(false, none, none);
    const auto minusInf = fields(true, onesOf, none);
    const auto plusInf = fields(false, onesOf, none);
    const auto one = fields(false, biasOf, none);
    // Both zeros and the subnormal give -infinity, since these units read a subnormal as zero. The
    // NaN operand has its sign set and fraction 5, yet the expected result is the one nanPattern:
    // neither sign nor payload is passed on.
    const std::vector<Exact> logCases = {
        {"+1", one, plusZero},
        {"+0", plusZero, minusInf},
        {"-0", fields(true, none, none), minusInf},
        {"subnormal", fields(false, none, [](IeeeFormat) { return 9ul; }), minusInf},
        {"+infinity", plusInf, plusInf},
        {"-infinity", minusInf, nanPattern},
        {"-1", fields(true, biasOf, none), nanPattern},
        {"-smallest normal",
         fields(
             true, [](IeeeFormat) { return 1ul; }, none),
         nanPattern},
        {"NaN", fields(true, onesOf, [](IeeeFormat) { return 5ul; }), nanPattern},
    };
    // Here the domain ends at -1, so -1 gives -infinity and the next value below it NaN. A
    // negative subnormal becomes -0, sign kept. In the last case ln(1 + x) = x - x^2/2 + ..., and
    // x/2 is about 2^-(wF + 3) relative to x, some 1/8 ulp, so the nearest result is x itself. Its
    // exponent field is 15 - 10 - 2 = 3 at half precision, still a normal number.
    const std::vector<Exact> log1pCases = {
        {"+0", plusZero, plusZero},
        {"-0", fields(true, none, none), fields(true, none, none)},
        {"subnormal", fields(true, none, [](IeeeFormat) { return 9ul; }), fields(true, none, none)},
        {"-1", fields(true, biasOf, none), minusInf},
        {"-1 - ulp", fields(true, biasOf, [](IeeeFormat) { return 1ul; }), nanPattern},
        {"-infinity", minusInf, nanPattern},
        {"+infinity", plusInf, plusInf},
        {"NaN", fields(false, onesOf, [](IeeeFormat) { return 5ul; }), nanPattern},
        {"2^-(wF + 2) itself",
         fields(
             false, [](IeeeFormat f) { return biasOf(f) - f.wF - 2; }, [](IeeeFormat) { return 77ul; }),
         fields(
             false, [](IeeeFormat f) { return biasOf(f) - f.wF - 2; }, [](IeeeFormat) { return 77ul; })},
    };
    for (const Log& l : logs())
        for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
            UnaryOperator op(l.make(), f);
            expectExact(op, f, std::string(l.name) == "loge1px" ? log1pCases : logCases,
                        std::string(l.name) + " " + std::to_string(f.wF));
        }
}

TEST(LogPorts, EachPortKeepsItsFormat) {
    const std::pair<Port, Port> cases[] = {
        {Port::FPLib, Port::FPLib}, {Port::IEEE, Port::FPLib}, {Port::FPLib, Port::IEEE}};
    for (const Log& l : logs())
        for (const auto& [in, out] : cases) {
            const std::string what = std::string(l.name) + " " + std::to_string(static_cast<int>(in)) + "->" +
                                     std::to_string(static_cast<int>(out));
            UnaryOperator op(l.make(), kSingle, in, out);
            // Starting from false makes the check fail when no unit carries the prefix, not just
            // when the format is wrong. The rfind from position 0 compares the start of the name
            // only.
            bool typed = false;
            for (const auto& u : op.g.fx.model.getUnits())
                if (u->GetName().rfind(std::string("u/") + l.prefix + "_uid", 0) == 0)
                    typed = u->getOutPort(0).isFPLib() == (out == Port::FPLib);
            EXPECT_TRUE(typed) << what;
            std::vector<Mpz> xs = optest::ieeeOperands(kSingle, 2000, 5);
            const std::vector<Mpz> edges = logEdges(kSingle);
            // The iterator to the 200th edge is valid because logEdges adds 762 patterns at single
            // precision from its exponent loop alone.
            xs.insert(xs.end(), edges.begin(), edges.begin() + 200);
            Accuracy acc;
            EXPECT_TRUE(allWithin(op, xs, l.fn, kSingle, true, l.ulps, acc)) << what;
        }
}

TEST(LogDecompose, RefusesOperandsOfNeitherFormatAndTooNarrowExponents) {
    for (const Log& l : logs()) {
        // The operand's port is left untyped, which is neither of the two formats. Elaboration
        // must throw, so reaching ADD_FAILURE means the generator accepted it.
        optest::GeneratorUnit g(l.make(), kSingle, 1, optest::GeneratorUnit::Port::Untyped);
        try {
            g.elaborate();
            ADD_FAILURE() << l.name << " built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), l.formatMessage);
            EXPECT_EQ(failure.getParams().at("file"), std::string("opmath/hw_fp_") + l.name);
        }
    }
    // (5, 14): bias 15 holds no result of |ln x| near 2^-15.
    struct Case {
        // Each generator is used once, by the loop below, which hands it to its unit.
        DecomposeMathFunc* generator;
        IeeeFormat f;
        const char* message;
    } narrow[] = {
        {new DMFloatLoge(),
         {5, 14},
         "DMFloatLoge: the format (5, 14) has too few exponent bits: its bias 15 must exceed wF + 1 to hold the "
         "results closest to zero"},
        {new DMFloatLog2(),
         {5, 14},
         "DMFloatLog2: the format (5, 14) has too few exponent bits: its bias 15 must exceed wF + 1 to hold the "
         "results closest to zero"},
        {new DMFloatLog10(),
         {5, 13},
         "DMFloatLog10: the format (5, 13) has too few exponent bits: its bias 15 must exceed wF + 2 to hold the "
         "results closest to zero"},
    };
    for (const Case& c : narrow) {
        optest::GeneratorUnit g(c.generator, c.f, 1);
        try {
            g.elaborate();
            ADD_FAILURE() << c.message << ": built";
        } catch (const unitcore::AssertionFailure& failure) {
            // The condition is compared as text, so it is tied to the spelling in the generator.
            // With bias 15, ln and log2 add 1 and fail at wF 14, as 15 > 15 is false; log10 adds 2
            // and fails already at wF 13.
            EXPECT_EQ(failure.getParams().at("cond"), "bias > wF + extra");
            EXPECT_EQ(failure.getParams().at("msg"), c.message);
        }
    }
    // The widest formats they serve.
    for (DecomposeMathFunc* g :
         {static_cast<DecomposeMathFunc*>(new DMFloatLoge()), static_cast<DecomposeMathFunc*>(new DMFloatLog2())}) {
        // One fraction bit fewer than the refused format: 15 > 13 + 1 holds. Together with the
        // refusals this pins the limit from both sides, as (5, 12) does for log10 with 15 > 12 +
        // 2.
        optest::GeneratorUnit unit(g, {5, 13}, 1);
        EXPECT_NO_THROW(unit.elaborate());
    }
    optest::GeneratorUnit log10(new DMFloatLog10(), {5, 12}, 1);
    EXPECT_NO_THROW(log10.elaborate());
}

// --- ln with subnormals and on the hard floating-point cells.

UnaryOperator makeLn(IeeeFormat f, Conditions c, Port in = Port::IEEE) {
    // One port kind serves both operand and result. The conditions are, in order, hard floating
    // point, the device's name (nullptr for none) and subnormals.
    return UnaryOperator(new DMFloatLoge(), f, in, in, configured(c));
}

// The datapath is recognised by the name of one of its units. Were that unit renamed, the tests
// expecting the hard datapath would fail, but those expecting the general one would pass without
// proving anything.
bool onFloatingPointCells(const UnaryOperator& op) { return hasUnitNamed(op.g, "/pHighFPPostM1PUlp"); }

void lnRef(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { mpfr_log(out, x, rnd); }

TEST(LogeSubnormals, AnFPLibOperandIsRefusedAndSubnormalsAreNumbers) {
    try {
        // The exception comes out of building the operator; no operand needs to be run.
        makeLn(kSingle, {false, nullptr, true}, Port::FPLib);
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), "!subnormals || (portX.isIEEE() && subnormals)");
        EXPECT_EQ(failure.getParams().at("msg"),
                  "Floating-point natural logarithm requires IEEE-754 formats on ports in order to support "
                  "subnormal handling.");
    }
    // Subnormals now have finite logarithms: the smallest at half precision, 2^-24, gives about
    // -16.64 where the other tests expect -infinity. Hence allWithin gets false here, and true for
    // units built without subnormals.
    UnaryOperator half = makeLn(kHalf, {false, nullptr, true});
    Accuracy acc;
    EXPECT_TRUE(allWithin(half, everyPattern(kHalf), lnRef, kHalf, false, kLnUlps, acc));
    // With hard floating point asked for as well, the general datapath
    // normalises them.
    for (IeeeFormat f : {kSingle, kDouble}) {
        UnaryOperator op = makeLn(f, {true, "Opalon 10", true});
        EXPECT_FALSE(onFloatingPointCells(op));
        std::vector<Mpz> xs;
        Mpz v;
        // Fraction 1 needs the longest normalising shift, a fraction with its top bit set the
        // shortest, and all ones is the last value below the normal range.
        for (unsigned long frac : {1ul, 2ul, 3ul, 1000ul, (1ul << (f.wF - 1)) + 5, (1ul << f.wF) - 1}) {
            pattern(v, false, 0, frac, f);
            xs.push_back(v);
        }
        EXPECT_TRUE(allWithin(op, xs, lnRef, f, false, kLnUlps, acc)) << f.wF;
    }
}

// Each row after the first changes exactly one condition of the first, so a failure names the
// condition that was not respected. The netlists are only built and inspected, not run.
TEST(LogeDecompose, TakesTheHardDatapathOnlyWithEveryCondition) {
    struct Case {
        const char* what;
        IeeeFormat f;
        Conditions c;
        Port in;
        bool hard;
    } cases[] = {
        {"every condition", kSingle, {true, "Opalon 10", false}, Port::IEEE, true},
        {"with subnormals", kSingle, {true, "Opalon 10", true}, Port::IEEE, false},
        {"no hard floating point", kSingle, {false, "Opalon 10", false}, Port::IEEE, false},
        {"no multiply-adders", kSingle, {true, "Opalon V", false}, Port::IEEE, false},
        {"no device", kSingle, {true, nullptr, false}, Port::IEEE, false},
        {"double precision", kDouble, {true, "Opalon 10", false}, Port::IEEE, false},
        {"an FPLib operand", kSingle, {true, "Opalon 10", false}, Port::FPLib, false},
    };
    for (const Case& c : cases) EXPECT_EQ(onFloatingPointCells(makeLn(c.f, c.c, c.in)), c.hard) << c.what;
}

// Copying the bytes yields the float's bit pattern, which is the operand's IEEE single-precision
// pattern, without reading it through a pointer of another type.
std::uint32_t bitsOf(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(LogeHardFloatingPoint, RandomEdgeAndSpecialOperands) {
    UnaryOperator hard = makeLn(kSingle, {true, "Opalon 10", false});
    // Without this stop the rest of the test could judge the general datapath and pass.
    ASSERT_TRUE(onFloatingPointCells(hard));
    std::vector<Mpz> xs = optest::ieeeOperands(kSingle, 100000, 50);
    const std::vector<Mpz> edges = logEdges(kSingle);
    xs.insert(xs.end(), edges.begin(), edges.end());
    // Every reciprocal's interval, from its ends inwards.
    Mpz v;
    // y runs from 192/256 = 0.75 to 383/256, just below 1.5, in steps of 1/256, all exact in a
    // float.
    for (unsigned long i = 192; i < 384; ++i)
        for (long d : {-2L, -1L, 0L, 1L, 2L}) {
            const double y = static_cast<double>(i) / 256;
            // Only the sign of d matters here: negative values take the float just below y, the
            // others the one just above.
            mpz_set_ui(v, bitsOf(std::nextafter(static_cast<float>(y), d < 0 ? 0.0f : 2.0f)));
            xs.push_back(v);
            // Here d scales y by 2^d, from y/4 to 4y, so the same significand meets several
            // exponents; d = 0 gives y itself. For i = 192 that is 0.1875 up to 3.
            mpz_set_ui(v, bitsOf(static_cast<float>(std::ldexp(y, static_cast<int>(d)))));
            xs.push_back(v);
        }
    Accuracy acc;
    EXPECT_TRUE(allWithin(hard, xs, lnRef, kSingle, true, kHardLnUlps, acc));
    RecordProperty("hardWorstUlps", std::to_string(acc.worstUlps));
    // The NaN of a negative operand is positive, as the general datapath's.
    const std::vector<Exact> signs = {
        {"-2",
         fields(
             true, [](IeeeFormat f) { return biasOf(f) + 1; }, none),
         nanPattern},
        {"-0.75",
         fields(
             true, [](IeeeFormat f) { return biasOf(f) - 1; }, [](IeeeFormat f) { return 1ul << (f.wF - 1); }),
         nanPattern},
        {"-infinity", fields(true, onesOf, none), nanPattern},
        {"+1", fields(false, biasOf, none), fields(false, none, none)},
        {"+0", fields(false, none, none), fields(true, onesOf, none)},
    };
    expectExact(hard, kSingle, signs, "hard");
}

}  // namespace
