// e^x: the netlist against mpfr_exp exhaustively at half precision and on
// random and edge operands at single and double precision, the exact
// results of zeros, tiny and special operands, ports of both formats, the
// subnormal option, the table selectors, and the hard single-precision
// datapath on its whole range.
//
// OPMATH_EXP_FULL=1 raises the random operands to 10^6 per format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include <unitcore/device.h>
#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_exp10.h"
#include "opmath/explog/hw_fp_exp2.h"
#include "opmath/explog/hw_fp_expm1.h"

namespace {

using namespace optest::explog;
using optest::hex;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;
using Port = UnaryOperator::Port;

// The accuracy the header states, of each datapath.
constexpr double kGeneralUlps = 2.5;
constexpr double kHardUlps = 2.5;

// Only the presence of the variable counts: set to 0 or to an empty value, it still selects the
// million operands.
int randomCount() { return std::getenv("OPMATH_EXP_FULL") ? 1000000 : 10000; }

// mpfr_exp returns an int that tells the direction of rounding. It is dropped here, and the
// rounding mode stays the caller's choice.
void expRef(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { mpfr_exp(out, x, rnd); }

// Operands where e^x is neither 1 nor beyond the format, around k ln 2 and
// around the thresholds ln(largest) and ln(smallest normal).
std::vector<Mpz> expOperands(IeeeFormat f, int count, unsigned long seed) {
    // For single precision the two exponents are -26 and 8. With |x| below 2^-25 e^x rounds to 1,
    // and from |x| = 2^8 on it overflows or vanishes, so random operands outside this span would
    // test little.
    std::vector<Mpz> xs = operands(f, count, seed, -f.wF - 3, f.wE);
    // At 256 bits, multiples k ln 2 stay far finer than the 53-bit significand of a double
    // operand, even for |k| = 1024.
    Mpfr ln2(256);
    mpfr_const_log2(ln2, MPFR_RNDN);
    // In single precision top is 128 ln 2, about 88.72, and bottom is -126 ln 2, about -87.34.
    const double top = std::log(2.0) * static_cast<double>(f.bias() + 1);
    const double bottom = -std::log(2.0) * static_cast<double>(f.bias() - 1);
    const std::vector<Mpz> near = around(f, ln2, -f.bias() - 1, f.bias() + 1, {top, bottom}, 3);
    xs.insert(xs.end(), near.begin(), near.end());
    return xs;
}

// Widths on both sides of a bucket's edge pin where the parameters change: 10 and 11, 44 and 45. A
// width inside a bucket takes the bucket's parameters, so 11 gives the same as 17, and 60 the same
// as 52. Case 2 has two more result bits than case 1, and from 45 bits on also one degree less.
TEST(ExpTableParams, SelectorsFollowTheirBuckets) {
    struct Case {
        int wF;
        TabGenParams case1, case2;
    } cases[] = {
        {5, {10, 11, 1}, {10, 13, 1}},  {10, {10, 11, 1}, {10, 13, 1}}, {11, {17, 18, 2}, {17, 20, 2}},
        {17, {17, 18, 2}, {17, 20, 2}}, {23, {23, 24, 2}, {23, 26, 2}}, {26, {26, 27, 2}, {26, 29, 2}},
        {35, {35, 36, 3}, {35, 38, 3}}, {44, {44, 45, 4}, {44, 47, 4}}, {45, {52, 53, 5}, {52, 55, 4}},
        {52, {52, 53, 5}, {52, 55, 4}}, {60, {52, 53, 5}, {52, 55, 4}},
    };
    const auto same = [](TabGenParams a, TabGenParams b) {
        return a.wIn == b.wIn && a.wOut == b.wOut && a.degree == b.degree;
    };
    for (const Case& c : cases) {
        for (TabGenParams (*case1)(int) : {&DMFloatExpE::getTableParamsCase1, &DMFloatExp10::getTableParamsCase1,
                                           &DMFloatExp2::getTableParamsCase1, &DMFloatExpEM1::getTableParamsCase1})
            EXPECT_TRUE(same(case1(c.wF), c.case1)) << c.wF;
        // DMFloatExpEM1 is left out of this list because its case 2 is the close-range table,
        // which follows other buckets and is checked below.
        for (TabGenParams (*case2)(int) :
             {&DMFloatExpE::getTableParamsCase2, &DMFloatExp10::getTableParamsCase2, &DMFloatExp2::getTableParamsCase2})
            EXPECT_TRUE(same(case2(c.wF), c.case2)) << c.wF;
    }
    // The close-range table of e^x - 1: degree 5 up to 52 bits, then more
    // result bits at degree 4.
    struct Close {
        int wF;
        TabGenParams params;
    } close[] = {{10, {10, 11, 2}}, {17, {17, 18, 2}}, {23, {23, 24, 2}}, {26, {26, 27, 2}},
                 {35, {35, 36, 3}}, {44, {44, 45, 4}}, {52, {52, 53, 5}}, {53, {52, 55, 4}}};
    // At 10 bits this table already has degree 2 where the others have 1, and the widths 52 and 53
    // pin its last change.
    for (const Close& c : close) EXPECT_TRUE(same(DMFloatExpEM1::getTableParamsCase2(c.wF), c.params)) << c.wF;
}

TEST(ExpHalf, EveryPatternIsWithinTheAccuracy) {
    UnaryOperator op(new DMFloatExpE(), kHalf);
    Accuracy acc;
    // Half precision has 2^16 = 65536 patterns, few enough to run them all, infinities and NaNs
    // included.
    EXPECT_TRUE(allWithin(op, everyPattern(kHalf), expRef, kHalf, true, kGeneralUlps, acc));
    RecordProperty("worstUlps", std::to_string(acc.worstUlps));
}

TEST(ExpSingleDouble, RandomAndEdgeOperandsAreWithinTheAccuracy) {
    for (IeeeFormat f : {kSingle, kDouble}) {
        UnaryOperator op(new DMFloatExpE(), f);
        Accuracy acc;
        EXPECT_TRUE(allWithin(op, expOperands(f, randomCount(), 47), expRef, f, true, kGeneralUlps, acc)) << f.wF;
        // The key carries wF because a second property recorded under the same key would replace
        // the first.
        RecordProperty("worstUlps" + std::to_string(f.wF), std::to_string(acc.worstUlps));
    }
}

const std::vector<Exact> kExpExact = exponentialCases(0);

// An e^x unit under chosen build conditions. With default Conditions and IEEE single-precision
// ports it is the hard datapath, which the decompose cases below check.
UnaryOperator makeExp(IeeeFormat f, Conditions c, Port in = Port::IEEE, Port out = Port::IEEE) {
    return UnaryOperator(new DMFloatExpE(), f, in, out, configured(c));
}

// Whether the cells of the hard datapath are there.
bool onFloatingPointCells(const UnaryOperator& op) { return hasUnitNamed(op.g, "/yP0"); }

TEST(ExpExactValues, ZerosTinyAndSpecialOperandsGiveTheirResults) {
    for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
        UnaryOperator op(new DMFloatExpE(), f);
        expectExact(op, f, kExpExact, "general " + std::to_string(f.wF));
    }
    // One table of results serves both settings: e^x of a subnormal rounds to 1, which is also
    // what an operand flushed to zero gives.
    for (bool subnormals : {false, true}) {
        UnaryOperator hard = makeExp(kSingle, {true, "Opalon 10", subnormals});
        // An assertion, since without the hard cells the cases that follow would merely run the
        // general datapath again.
        ASSERT_TRUE(onFloatingPointCells(hard));
        expectExact(hard, kSingle, kExpExact, subnormals ? "hard, subnormals" : "hard");
    }
}

// The unit's output bit select, "u/<prefix>_uid<N>".
const CFuncUnit* outputSelect(const UnaryOperator& op, const std::string& prefix) {
    // Matches the start of the name, as the number after _uid varies. The pointer returned is
    // borrowed from the model in op, so op must outlive it.
    for (const auto& u : op.g.fx.model.getUnits())
        if (u->GetName().rfind("u/" + prefix + "_uid", 0) == 0) return u.get();
    // Null tells the caller that no unit has the prefix; it has to be checked before the ports are
    // read.
    return nullptr;
}

TEST(ExpPorts, EachPortKeepsItsFormat) {
    struct Case {
        Port in, out;
        bool hard;
    } cases[] = {{Port::FPLib, Port::FPLib, false},   {Port::IEEE, Port::FPLib, false},
                 {Port::FPLib, Port::IEEE, false},    {Port::IEEE, Port::Untyped, false},
                 {Port::FPLib, Port::Untyped, false}, {Port::IEEE, Port::FPLib, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(static_cast<int>(c.in)) + "->" +
                                 std::to_string(static_cast<int>(c.out)) + (c.hard ? " hard" : "");
        UnaryOperator op = makeExp(kSingle, {c.hard, "Opalon 10", false}, c.in, c.out);
        ASSERT_EQ(onFloatingPointCells(op), c.hard) << what;
        const CFuncUnit* select = outputSelect(op, "expER");
        ASSERT_NE(select, nullptr) << what;
        // An untyped output takes the format of the operand: IEEE->Untyped must give IEEE, and
        // FPLib->Untyped must give FPLib.
        const bool fplibOut = c.out == Port::FPLib || (c.out == Port::Untyped && c.in == Port::FPLib);
        EXPECT_EQ(select->getOutPort(0).isFPLib(), fplibOut) << what;
        EXPECT_EQ(select->getOutPort(0).isIEEE(), !fplibOut) << what;
        if (c.out == Port::Untyped) continue;  // no format to decode the result with
        Accuracy acc;
        EXPECT_TRUE(
            allWithin(op, expOperands(kSingle, 2000, 3), expRef, kSingle, true, c.hard ? kHardUlps : kGeneralUlps, acc))
            << what;
        expectExact(op, kSingle, kExpExact, what);
    }
}

TEST(ExpSubnormals, AnFPLibOperandIsRefusedAndSubnormalsGiveOne) {
    // The exception is caught by hand because its parameters are compared. If nothing is thrown,
    // ADD_FAILURE reports it and the rest of the test still runs.
    try {
        makeExp(kSingle, {false, nullptr, true}, Port::FPLib, Port::FPLib);
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        // The condition is compared as text, so rewording the assertion in the generator, even
        // without a change of meaning, has to be followed here.
        EXPECT_EQ(failure.getParams().at("cond"), "!subnormals || (subnormals && portX.isIEEE())");
        EXPECT_EQ(failure.getParams().at("msg"),
                  "Floating-point exponential requires IEEE-754 formats on ports in order to support subnormal "
                  "handling.");
        EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_exp");
    }
    for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
        UnaryOperator op = makeExp(f, {false, nullptr, true});
        expectExact(op, f, kExpExact, "subnormals " + std::to_string(f.wF));
        Accuracy acc;
        // The flag is false here and true in the other accuracy tests, in step with the subnormal
        // option this unit is built with.
        EXPECT_TRUE(allWithin(op, expOperands(f, 2000, 9), expRef, f, false, kGeneralUlps, acc)) << f.wF;
    }
}

TEST(ExpDecompose, RefusesAnOperandOfNeitherFormat) {
    // The unit is set up outside the try block: the refusal is expected from elaborate(), and an
    // exception thrown here would fail the test.
    optest::GeneratorUnit g(new DMFloatExpE(), kSingle, 1, optest::GeneratorUnit::Port::Untyped);
    try {
        g.elaborate();
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), "DMFloatExpE: supported input formats are IEEE and FPLib");
        EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_exp");
    }
}

// Short of any condition of the hard floating-point datapath the general
// one is built.
TEST(ExpDecompose, TakesTheHardDatapathOnlyWithEveryCondition) {
    // Each case that expects the general datapath changes one thing against a case that takes the
    // hard one, so a failure points at the condition that is no longer honoured.
    struct Case {
        const char* what;
        IeeeFormat f;
        Conditions c;
        Port in;
        bool hard;
    } cases[] = {
        {"every condition", kSingle, {}, Port::IEEE, true},
        {"with subnormals", kSingle, {true, "Opalon 10", true}, Port::IEEE, true},
        {"no hard floating point", kSingle, {false, "Opalon 10", false}, Port::IEEE, false},
        {"no multiply-adders", kSingle, {true, "Opalon V", false}, Port::IEEE, false},
        {"no device", kSingle, {true, nullptr, false}, Port::IEEE, false},
        {"double precision", kDouble, {}, Port::IEEE, false},
        {"an FPLib operand", kSingle, {}, Port::FPLib, false},
    };
    for (const Case& c : cases) {
        // The output gets the operand's format. For the FPLib case both ports are therefore FPLib;
        // that an FPLib output alone does not rule out the hard datapath is seen in ExpPorts.
        UnaryOperator op = makeExp(c.f, c.c, c.in, c.in);
        EXPECT_EQ(onFloatingPointCells(op), c.hard) << c.what;
    }
}

// --- The hard floating-point datapath.

std::uint32_t bitsOf(float v) {
    std::uint32_t b = 0;
    // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast
    // would. 1.0f gives 0x3f800000.
    std::memcpy(&b, &v, sizeof b);
    return b;
}

Mpz patternOf(float v) {
    Mpz out;
    mpz_set_ui(out, bitsOf(v));
    return out;
}

// The largest float below 128 ln 2 and the smallest above -127 ln 2. Floats are 2^-17 apart here,
// so one step further out crosses the bound at either end.
constexpr float kMaxInput = 88.72283172607422f, kMinInput = -88.0296859741211f;

TEST(ExpHardFloatingPoint, GridOfItsRangeAndRandomOperands) {
    UnaryOperator hard = makeExp(kSingle, {});
    ASSERT_TRUE(onFloatingPointCells(hard));
    std::vector<Mpz> xs;
    // The grid has a step of 1/1024. Rounding gives i from -90142 to 90852, that is -88.0293 to
    // 88.7227, so both ends stay inside the range. These integers fit in 17 bits, which makes the
    // conversion to float exact.
    for (long i = std::lround(kMinInput * 1024.0); i <= std::lround(kMaxInput * 1024.0); ++i)
        xs.push_back(patternOf(static_cast<float>(std::ldexp(static_cast<double>(i), -10))));
    Accuracy grid;
    EXPECT_TRUE(allWithin(hard, xs, expRef, kSingle, true, kHardUlps, grid));
    RecordProperty("gridWorstUlps", std::to_string(grid.worstUlps));

    std::mt19937_64 rng(103);
    std::uniform_real_distribution<float> uniform(kMinInput, kMaxInput);
    std::uniform_int_distribution<int> exponent(-30, 0);
    xs.clear();
    for (int i = 0; i < 1000000; ++i) {
        const float u = uniform(rng);
        // Odd turns spread evenly over the range. Even turns bring u below 0.7 in magnitude and
        // scale it by 2^-30 to 1, reaching the small operands that an even spread would hardly
        // ever draw.
        xs.push_back(patternOf(i % 2 ? u : std::ldexp(u / 128, exponent(rng))));
    }
    Accuracy random;
    EXPECT_TRUE(allWithin(hard, xs, expRef, kSingle, true, kHardUlps, random));
    RecordProperty("randomWorstUlps", std::to_string(random.worstUlps));
}

TEST(ExpHardFloatingPoint, EdgesOfItsRange) {
    UnaryOperator hard = makeExp(kSingle, {});
    Mpz r;
    const auto run = [&](float x) {
        hard.run(patternOf(x), r);
        return static_cast<std::uint32_t>(mpz_get_ui(r));
    };
    // The largest finite input has k = 128 and the exponent field 254.
    EXPECT_EQ(run(kMaxInput) >> 23, 254u);
    Accuracy acc;
    EXPECT_TRUE(allWithin(hard, {patternOf(kMaxInput)}, expRef, kSingle, true, kHardUlps, acc));
    // The next float is already above 128 ln 2, so the result must be exactly +infinity, with no
    // fraction bits that would make it a NaN.
    EXPECT_EQ(run(std::nextafter(kMaxInput, 100.0f)), 0x7f800000u);
    // Below e^x = 2^-126 (x about -87.3365) the results are zeros, down to
    // the smallest input and beyond it.
    for (float x : {std::nextafter(kMinInput, -100.0f), kMinInput, -88.0f, -87.5f, -87.34f, -87.3366f, -100.0f})
        EXPECT_EQ(run(x), 0u) << x;
    // The step is 1/4096 plus one float towards zero. The extra float changes the low bits of x
    // from point to point, which a plain step of 1/4096 would leave the same. About 2750 points
    // are run.
    for (float x = kMinInput; x < -87.3366f; x = std::nextafter(x + 1.0f / 4096, 0.0f)) ASSERT_EQ(run(x), 0u) << x;
    // These lie just above -126 ln 2, about -87.33654, where the result is normal again with the
    // smallest exponent field, 1.
    for (float x : {-87.3365f, -87.33f, -87.0f}) {
        EXPECT_EQ(run(x) >> 23, 1u) << x;
        EXPECT_TRUE(allWithin(hard, {patternOf(x)}, expRef, kSingle, true, kHardUlps, acc)) << x;
    }
}

}  // namespace
