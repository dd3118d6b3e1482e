// The arithmetic, conversion, comparison and math primitives end to end:
// a block in the harness, its works built by the factory, its outputs
// against values computed in the test from the definitions: float sums in
// their pairwise grouping, scalar products, the fixed-point product shift
// and quotient, conversions, the functions of pi * x on fixed-point words,
// library errors that must not end a step, the accumulators, the
// classifier, the polynomial bank and a float precision's packed words.
#include "prim_bench.h"

#include <testsupport/float_bits.h>
#include <testsupport/mpfr.h>

#include <gmpxx.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace bench;

namespace {

// Bit patterns as the bench's samples hold them.
std::int64_t bitsOf(float f) { return testsupport::bitsOf(f); }
std::int64_t bitsOf(double d) { return static_cast<std::int64_t>(testsupport::bitsOf(d)); }

Sample singles(std::initializer_list<float> values) {
    Sample s;
    for (float v : values) s.push_back(bitsOf(v));
    return s;
}

// The sum of x[lo, hi) as the tree reduction groups it: a power of two
// halves, any other count splits at the largest power of two below it, the
// earlier block always the left operand; every addition by `add` (in T's
// own arithmetic when not given).
template <class T, class Add = std::plus<T>>
T treeSum(const std::vector<T>& x, std::size_t lo, std::size_t hi, Add add = Add()) {
    const std::size_t n = hi - lo;
    if (n == 1) return x[lo];
    std::size_t p = 1;
    while (p * 2 < n) p *= 2;
    const T left = treeSum(x, lo, lo + p, add);
    const T right = treeSum(x, lo + p, hi, add);
    return add(left, right);
}

// Singles over many binades, so that the grouping shows in the rounding.
float drawSingle(std::mt19937_64& random) {
    std::uniform_real_distribution<float> unit(1.0f, 2.0f);
    const float v = std::ldexp(unit(random), static_cast<int>(random() % 50) - 25);
    return random() % 2 ? -v : v;
}

class ArithPrims : public PrimBench {
protected:
    // One step of `block` on `inputs`, output k.
    Sample once(const Block& block, const std::vector<Sample>& inputs, std::size_t k = 0,
                const std::string& rows = "") {
        std::vector<Stream> streams;
        for (const Sample& s : inputs) streams.push_back({s});
        const Result r = run(block, streams, 1, rows);
        EXPECT_EQ(r.error, "") << block.primitive;
        return r.error.empty() ? r.outputs.at(k).at(0) : Sample();
    }
    // The user's error a block's creation reports.
    std::string errorOf(const Block& block, const std::vector<Sample>& inputs) {
        std::vector<Stream> streams;
        for (const Sample& s : inputs) streams.push_back({s});
        return run(block, streams, 1).error;
    }
    static std::string blockError(const char* key, FENBAException::Params params) {
        params["block"] = "top/DUT/P";
        return failure("top/DUT/P", key, params);
    }
};

TEST_F(ArithPrims, FloatSumsGroupPairwiseOverInputsAndOverElements) {
    // (x0 + x1) + (x2 + x3): 1 + 2^-23; left to right would give 1.
    const float tiny = 0x1p-24f;
    const Block four("Add", {{"single"}, {"single"}, {"single"}, {"single"}});
    EXPECT_EQ(once(four, {singles({1}), singles({tiny}), singles({tiny}), singles({tiny})}), singles({1 + 0x1p-23f}));
    const Block vector("Add", {{"single", 4}});
    EXPECT_EQ(once(vector, {singles({1, tiny, tiny, tiny})}), singles({1 + 0x1p-23f}));

    std::mt19937_64 random(91);
    for (std::size_t n : {3u, 5u, 7u, 11u}) {
        std::vector<float> x;
        std::vector<Sample> inputs;
        std::vector<Port> ports;
        for (std::size_t k = 0; k < n; ++k) {
            x.push_back(drawSingle(random));
            inputs.push_back(singles({x.back()}));
            ports.push_back({"single"});
        }
        const Sample expected = singles({treeSum(x, 0, n)});
        EXPECT_EQ(once(Block("Add", ports), inputs), expected) << n << " inputs";
        Sample all;
        for (float v : x) all.push_back(bitsOf(v));
        EXPECT_EQ(once(Block("Add", {{"single", static_cast<int>(n)}}), {all}), expected) << n << " elements";
        // Doubles group the same way.
        std::vector<double> xd;
        Sample alld;
        for (float v : x) {
            xd.push_back(static_cast<double>(v) * (1 + 0x1p-40));
            alld.push_back(bitsOf(xd.back()));
        }
        EXPECT_EQ(once(Block("Add", {{"double", static_cast<int>(n)}}), {alld}), Sample({bitsOf(treeSum(xd, 0, n))}));
    }
    // A complex sum with a real input: the imaginary part adds 0.
    const Block complex("Add", {{"single", 1, true}, {"single"}});
    EXPECT_EQ(once(complex, {singles({1.5f, -2}), singles({4})}), singles({5.5f, -2}));
}

TEST_F(ArithPrims, ScalarProductsSumRoundedProductsAsATree) {
    std::mt19937_64 random(92);
    std::vector<float> a, b, products;
    Sample sa, sb;
    for (int k = 0; k < 5; ++k) {
        a.push_back(drawSingle(random));
        b.push_back(drawSingle(random));
        products.push_back(a.back() * b.back());
        sa.push_back(bitsOf(a.back()));
        sb.push_back(bitsOf(b.back()));
    }
    EXPECT_EQ(once(Block("ScalarProduct", {{"single", 5}, {"single", 5}}), {sa, sb}),
              singles({treeSum(products, 0, 5)}));
    // Complex: the plain product sum.
    const Block complex("ScalarProduct", {{"single", 1, true}, {"single", 1, true}});
    EXPECT_EQ(once(complex, {singles({1, 1}), singles({1, 1})}), singles({0, 2}));
    EXPECT_EQ(once(complex, {singles({1, 1}), singles({1, -1})}), singles({2, 0}));
    // Fixed point: the exact sum of the raw products, at fraction 3 + 4.
    const Block fixed("ScalarProduct", {{"sfix8_En3", 3}, {"sfix8_En4", 3}}, 1, "0", "'sfix32_En7'");
    EXPECT_EQ(once(fixed, {{-128, 127, 5}, {127, -128, -7}}), Sample({-128 * 127 + 127 * -128 + 5 * -7}));
}

TEST_F(ArithPrims, FixedPointProductShiftsToTheOutputsBinaryPoint) {
    // Fraction lengths 4 and 6 into 5: -33 >> 5 rounds down to -2; with the
    // control's reinterpret-cast setting the raw product stays.
    const Block mult("Mult", {{"sfix8_En4"}, {"sfix8_En6"}}, 1, "0", "'sfix16_En5'");
    EXPECT_EQ(once(mult, {{3}, {-11}}), Sample({-2}));
    EXPECT_EQ(once(mult, {{3}, {-11}}, 0, subsystemRow()), Sample({-2}));
    EXPECT_EQ(once(mult, {{3}, {-11}}, 0, subsystemRow() + ",{'reinterpretcast','top/DUT'}"), Sample({-33}));
    // Complex products in single.
    EXPECT_EQ(once(Block("Mult", {{"single", 1, true}, {"single", 1, true}}), {singles({1, 2}), singles({3, -1})}),
              singles({5, 5}));
    EXPECT_EQ(once(Block("Mult", {{"single", 1, true}, {"single"}}), {singles({1, 2}), singles({3})}), singles({3, 6}));
}

TEST_F(ArithPrims, FixedPointQuotientRoundsHalvesUpAndGivesAllOnesForZero) {
    // 16-bit signed by 8-bit unsigned into 16-bit signed: a / 2b.
    const Block div("Div", {{"int16"}, {"uint8"}}, 1, "0", "'int16'");
    EXPECT_EQ(once(div, {{7}, {1}}), Sample({4}));
    EXPECT_EQ(once(div, {{-7}, {1}}), Sample({-3}));
    EXPECT_EQ(once(div, {{5}, {0}}), Sample({-1}));
    const Block single("Div", {{"single"}, {"single"}});
    EXPECT_EQ(once(single, {singles({1}), singles({0})}), singles({INFINITY}));
}

TEST_F(ArithPrims, ConversionsScaleANegativeFractionLengthOnce) {
    EXPECT_EQ(once(Block("Convert", {{"sfix8_En4"}}, 1, "1"), {{24}}), singles({1.5f}));
    // Stored 3 at fraction length -2 is 12.
    EXPECT_EQ(once(Block("Convert", {{"sfix8_E2"}}, 1, "1"), {{3}}), singles({12}));
    EXPECT_EQ(once(Block("Convert", {{"sfix8_E2"}}, 1, "2"), {{-3}}), Sample({bitsOf(-12.0)}));
    EXPECT_EQ(once(Block("Convert", {{"single"}}, 1, "0", "'int8'"), {singles({2.5f})}), Sample({3}));
    EXPECT_EQ(once(Block("Convert", {{"single"}}, 1, "0", "'int8'"), {singles({0.49999997f})}), Sample({0}));
    EXPECT_EQ(once(Block("Convert", {{"single"}}, 1, "0", "'int8'"), {singles({NAN})}), Sample({127}));
}

TEST_F(ArithPrims, FixedPointFunctionsOfPiXSaturateByTheOutputsSignedness) {
    // Input 0.5 and -0.5 at fraction 15.
    const std::vector<Sample> half = {{16384}}, minusHalf = {{-16384}};
    EXPECT_EQ(once(Block("SinPi", {{"sfix16_En15"}}, 1, "0", "'sfix16_En14'"), half), Sample({16384}));
    EXPECT_EQ(once(Block("SinPi", {{"sfix16_En15"}}, 1, "0", "'sfix16_En15'"), half), Sample({32767}));
    EXPECT_EQ(once(Block("SinPi", {{"sfix16_En15"}}, 1, "0", "'sfix16_En14'"), minusHalf), Sample({-16384}));
    // An unsigned output saturates to its own range: 1.0 fits 16 unsigned
    // bits at fraction 15, -1.0 becomes 0.
    EXPECT_EQ(once(Block("SinPi", {{"sfix16_En15"}}, 1, "0", "'ufix16_En15'"), half), Sample({32768}));
    EXPECT_EQ(once(Block("SinPi", {{"sfix16_En15"}}, 1, "0", "'ufix16_En14'"), minusHalf), Sample({0}));
    EXPECT_EQ(once(Block("CosPi", {{"sfix16_En15"}}, 1, "0", "'ufix16_En14'"), {{0}}), Sample({16384}));
    // The pair: sine on output 0, cosine on output 1.
    const Block pair("SinCosPi", {{"sfix16_En15"}}, 2, "0", "'sfix16_En14'");
    EXPECT_EQ(once(pair, half, 0), Sample({16384}));
    EXPECT_EQ(once(pair, half, 1), Sample({0}));
}

TEST_F(ArithPrims, FixedPointRootsAndTheExponentPrimitives) {
    // 2.25 at fraction 4: its root 1.5 is 24; a negative operand's NaN is 0.
    EXPECT_EQ(once(Block("Sqrt", {{"ufix8_En4"}}, 1, "0", "'ufix8_En4'"), {{36}}), Sample({24}));
    EXPECT_EQ(once(Block("Sqrt", {{"sfix8_En4"}}, 1, "0", "'sfix8_En4'"), {{-16}}), Sample({0}));
    EXPECT_EQ(once(Block("Reciprocal", {{"sfix8_En4"}}, 1, "0", "'int8'"), {{0}}), Sample({127}));
    // Stored 2 at fraction -1 is 4, scaled once: 1/4 is 4 at fraction 4.
    EXPECT_EQ(once(Block("Reciprocal", {{"sfix8_E1"}}, 1, "0", "'ufix8_En4'"), {{2}}), Sample({4}));
    EXPECT_EQ(once(Block("RecipSqrt", {{"single", 2}}), {singles({-0.0f, 4})}), singles({-INFINITY, 0.5f}));
    // The exponent input is an integer, whatever the data's binary point.
    EXPECT_EQ(once(Block("LdExp", {{"sfix8_En2"}, {"int8"}}, 1, "0", "'sfix8_En2'"), {{-5}, {-1}}), Sample({-3}));
    EXPECT_EQ(once(Block("LdExp", {{"single", 2}, {"int8"}}), {singles({1, 3}), {-2}}), singles({0.25f, 0.75f}));
    EXPECT_EQ(once(Block("ILogB", {{"double", 3}}), {{bitsOf(0.75), bitsOf(0.0), bitsOf(HUGE_VAL)}}),
              Sample({-1, -1024, 1023}));
}

TEST_F(ArithPrims, LibraryErrorsGiveIeeeResultsAndTheStepGoesOn) {
    EXPECT_EQ(once(Block("Log1p", {{"single", 3}}), {singles({-1, -2, 0})}), singles({-INFINITY, NAN, 0}));
    EXPECT_EQ(once(Block("Expm1", {{"single", 2}}), {singles({89, -200})}), singles({INFINITY, -1}));
    EXPECT_EQ(once(Block("Round", {{"single", 3}}), {singles({NAN, 0.49999997f, -2.5f})}), singles({NAN, 0, -3}));
    EXPECT_EQ(once(Block("Expm1", {{"double"}}), {{bitsOf(800.0)}}), Sample({bitsOf(HUGE_VAL)}));
}

TEST_F(ArithPrims, ComplexComparisonsMergeTheParts) {
    const std::vector<Sample> in = {singles({1, 2}), singles({3})};
    // Both parts must be equal, either may differ.
    EXPECT_EQ(once(Block("CmpEQ", {{"single", 1, true}, {"single"}}), in), Sample({0}));
    EXPECT_EQ(once(Block("CmpNE", {{"single", 1, true}, {"single"}}), in), Sample({1}));
    EXPECT_EQ(once(Block("CmpEQ", {{"single", 1, true}, {"single"}}), {singles({3, 0}), singles({3})}), Sample({1}));
    EXPECT_EQ(once(Block("CmpNE", {{"single", 2}, {"single"}}), {singles({3, NAN}), singles({3})}), Sample({0, 0}));
    EXPECT_EQ(once(Block("CmpLT", {{"single", 2}, {"single"}}), {singles({1, NAN}), singles({3})}), Sample({1, 0}));
    EXPECT_EQ(once(Block("CmpEQ", {{"single"}, {"single"}}), {singles({0.0f}), singles({-0.0f})}), Sample({1}));
    // Control 5 selects not equal; a NaN never differs.
    const Block ctrl("CmpCtrl", {{"int8"}, {"single", 2}, {"single", 2}});
    EXPECT_EQ(once(ctrl, {{5}, singles({1, NAN}), singles({2, 1})}), Sample({1, 0}));
    EXPECT_EQ(once(ctrl, {{1}, singles({1, NAN}), singles({1, 1})}), Sample({1, 0}));
}

// A subnormal is the number it is to the kinds that only compare, select
// or change signs, as IEEE 754 has it, whatever the engine's flushing
// switch (on here, as by default); arithmetic flushes it.
TEST_F(ArithPrims, ComparisonsSelectionsAndSignChangesKeepSubnormals) {
    const float tiny = std::numeric_limits<float>::denorm_min(), large = 1.1754942e-38f;
    const double dTiny = std::numeric_limits<double>::denorm_min();
    const Port s{"single"};
    struct Row {
        Block block;
        std::vector<Sample> in;
        Sample expected;
    } rows[] = {
        {Block("Abs", {s}), {singles({-tiny})}, singles({tiny})},
        {Block("Neg", {{"single", 2}}), {singles({tiny, -large})}, singles({-tiny, large})},
        {Block("Abs", {{"double"}}), {{bitsOf(-dTiny)}}, {bitsOf(dTiny)}},
        {Block("Minimum", {s, s}), {singles({-tiny}), singles({0})}, singles({-tiny})},
        {Block("Maximum", {s, s}), {singles({large}), singles({tiny})}, singles({large})},
        {Block("MagMax", {s, s}), {singles({-large}), singles({tiny})}, singles({-large})},
        {Block("MinMaxCtrl", {{"boolean"}, s, s}), {{1}, singles({tiny}), singles({0})}, singles({tiny})},
        {Block("Saturate", {s, s, s}), {singles({-tiny}), singles({1}), singles({-1})}, singles({-tiny})},
        {Block("Saturate", {s, s, s}), {singles({-1}), singles({1}), singles({tiny})}, singles({tiny})},
        {Block("CmpNE", {s, s}), {singles({tiny}), singles({0})}, {1}},
        {Block("CmpEQ", {s, s}), {singles({-tiny}), singles({-0.0f})}, {0}},
        {Block("CmpLT", {s, s}), {singles({0}), singles({tiny})}, {1}},
        {Block("CmpGE", {s, s}), {singles({-tiny}), singles({0})}, {0}},
        {Block("CmpEQ", {{"double"}, {"double"}}), {{bitsOf(dTiny)}, {bitsOf(0.0)}}, {0}},
        {Block("CmpCtrl", {{"int8"}, s, s}), {{4}, singles({tiny}), singles({0})}, {1}},
        // Arithmetic flushes, as its hardware does: tiny + large, the
        // smallest normal number in IEEE 754, is 0.
        {Block("Add", {s, s}), {singles({tiny}), singles({large})}, singles({0})},
    };
    for (const Row& r : rows) EXPECT_EQ(once(r.block, r.in), r.expected) << r.block.primitive;
    // A float precision's packed words: -2^-24 and its negation.
    Block neg("Neg", {{"float16_m10"}});
    neg.outputElementBytes = 4;
    EXPECT_EQ(once(neg, {{0x8001}}), Sample({0x0001}));
}

// A float input under an output type of the other of single and double:
// the operation on the inputs' values rounded once into the output's
// format, by MPFR. A sum of singles past the single range is finite in
// double; a sum of doubles just above a tie of two singles rounds up, where
// the double sum rounded again would round to even; past the single range
// it is an infinity.
TEST_F(ArithPrims, FloatsUnderTheOtherPrecisionsTypeRoundOnceIntoIt) {
    struct Row {
        const char* primitive;
        bool singleIn;
        std::vector<std::pair<double, double>> operands;  // the second unused by Abs and Neg
    };
    const double huge = static_cast<double>(std::numeric_limits<float>::max());
    const std::vector<std::pair<double, double>> singles = {
        {1.5, 0x1p-30}, {huge, huge}, {-0.75, 0.125}, {-huge, 3.0}, {INFINITY, -2.5}, {0x1.fffffep-3, -0x1p-40}};
    const std::vector<std::pair<double, double>> doubles = {
        {1.0, 0x1p-24 + 0x1p-60}, {1.0, 0x1p-24},        {1e300, 1.0},
        {-1.0 / 3, 0x1p-70},      {-0x1.0000018p0, 0.0}, {0x1.fffffffp127, -0x1p70}};
    const Row rows[] = {{"Add", true, singles},   {"Add", false, doubles}, {"Mult", true, singles},
                        {"Mult", false, doubles}, {"Abs", true, singles},  {"Abs", false, doubles},
                        {"Neg", true, singles},   {"Neg", false, doubles}};
    for (const Row& r : rows) {
        const std::string in = r.singleIn ? "single" : "double";
        const std::string primitive = r.primitive;
        const bool binary = primitive == "Add" || primitive == "Mult";
        const std::vector<Port> ports(binary ? 2 : 1, Port{in});
        const Block block(r.primitive, ports, 1, r.singleIn ? "2" : "1");
        for (const auto& [a, b] : r.operands) {
            testsupport::Mpfr x(53), y(53), result(r.singleIn ? 53 : 24);
            mpfr_set_d(x.value, a, MPFR_RNDN);
            mpfr_set_d(y.value, b, MPFR_RNDN);
            if (primitive == "Add")
                mpfr_add(result.value, x.value, y.value, MPFR_RNDN);
            else if (primitive == "Mult")
                mpfr_mul(result.value, x.value, y.value, MPFR_RNDN);
            else if (primitive == "Abs")
                mpfr_abs(result.value, x.value, MPFR_RNDN);
            else
                mpfr_neg(result.value, x.value, MPFR_RNDN);
            const auto word = [&](double v) { return r.singleIn ? bitsOf(static_cast<float>(v)) : bitsOf(v); };
            std::vector<Sample> inputs = {{word(a)}};
            if (binary) inputs.push_back({word(b)});
            const Sample expected = {r.singleIn ? bitsOf(mpfr_get_d(result.value, MPFR_RNDN))
                                                : bitsOf(mpfr_get_flt(result.value, MPFR_RNDN))};
            EXPECT_EQ(once(block, inputs), expected) << r.primitive << " of " << in << " " << a << ", " << b;
        }
    }
}

TEST_F(ArithPrims, ControlledArithmeticAndTheConjugate) {
    const Block addSub("AddSub", {{"boolean", 2}, {"int8", 2}, {"int8"}}, 1, "0", "'int16'");
    EXPECT_EQ(once(addSub, {{1, 0}, {5, 5}, {3}}), Sample({8, 2}));
    const Block minMax("MinMaxCtrl", {{"boolean"}, {"single", 2}, {"single", 2}});
    EXPECT_EQ(once(minMax, {{0}, singles({1, NAN}), singles({2, 7})}), singles({1, 7}));
    EXPECT_EQ(once(minMax, {{1}, singles({1, NAN}), singles({2, 7})}), singles({2, 7}));
    EXPECT_EQ(once(Block("Conjugate", {{"single", 1, true}}), {singles({1.5f, 2})}), singles({1.5f, -2}));
}

TEST_F(ArithPrims, ConstantMultiplyInFixedPointAndByAComplexConstant) {
    // Fraction 4 in, 2 out, c = 0.5: 0.75 * 0.5 = 0.375 is 1.5 at fraction
    // 2, rounded to the even 2.
    EXPECT_EQ(once(Block("ConstMult", {{"sfix8_En4"}}, 1, "0", "'sfix8_En2'", "0.5"), {{12}}), Sample({2}));
    // An input of fraction -2 holds 4 * 3 = 12; times 0.25 is 3.
    EXPECT_EQ(once(Block("ConstMult", {{"sfix8_E2"}}, 1, "0", "'sfix8'", "0.25"), {{3}}), Sample({3}));
    EXPECT_EQ(once(Block("ConstMult", {{"single"}}, 1, "4", "''", "3+4i"), {singles({2})}), singles({6, 8}));
    EXPECT_EQ(once(Block("ConstMult", {{"single", 3}}, 1, "4", "''", "[1 2 3]"), {singles({1, 1, 1})}),
              singles({1, 2, 3}));
    EXPECT_EQ(errorOf(Block("ConstMult", {{"single"}}, 1, "4", "''", "[]"), {singles({2})}),
              blockError("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {}));
}

TEST_F(ArithPrims, AccumulatorKeepsItsSumAndStickyFlagsAcrossSteps) {
    // Bounds: inputs from exponent 0 to 5, sums up to 8.
    const Block acc("Accumulator", {{"single"}, {"boolean"}}, 4, "4", "''", "[0 8 5]");
    const Stream x = {singles({1}), singles({16}), singles({0.25f}), singles({256}), singles({4}), singles({2})};
    const Stream load = {{0}, {0}, {0}, {0}, {1}, {0}};
    const Result r = run(acc, {x, load}, 6);
    ASSERT_EQ(r.error, "");
    const Stream sums = {singles({1}),       singles({17}), singles({17.25f}),
                         singles({273.25f}), singles({4}),  singles({6})};
    const Stream inputOverflow = {{0}, {0}, {0}, {1}, {0}, {0}};
    const Stream inputUnderflow = {{0}, {0}, {1}, {1}, {0}, {0}};
    EXPECT_EQ(r.outputs[0], sums);
    EXPECT_EQ(r.outputs[1], inputOverflow);
    EXPECT_EQ(r.outputs[2], inputUnderflow);
    EXPECT_EQ(r.outputs[3], Stream(6, Sample({0})));
}

TEST_F(ArithPrims, ClassifierReportsNegativeZeroAndNanAsTheHardwareDoes) {
    const Block classify("FloatClassifier", {{"single", 4}}, 4);
    const std::vector<Sample> in = {singles({-0.0f, NAN, -INFINITY, 2})};
    EXPECT_EQ(once(classify, in, 0), Sample({1, 0, 0, 0}));  // zero
    EXPECT_EQ(once(classify, in, 1), Sample({1, 0, 1, 0}));  // sign
    EXPECT_EQ(once(classify, in, 2), Sample({0, 0, 1, 0}));  // infinity
    EXPECT_EQ(once(classify, in, 3), Sample({0, 1, 0, 0}));  // NaN
    EXPECT_EQ(once(Block("Abs", {{"single", 2}}), {singles({-0.0f, -3})}), singles({0.0f, 3}));
}

TEST_F(ArithPrims, PolynomialBanksAndTheirChecks) {
    // Two banks of one polynomial each: 1 + 2x + 3x^2 and 4 + 5x + 6x^2.
    const Block poly("Polynomial", {{"single"}, {"uint8"}}, 1, "4", "''", "[1 2 3;4 5 6]", "banks='2'");
    EXPECT_EQ(once(poly, {singles({2}), {0}}), singles({17}));
    EXPECT_EQ(once(poly, {singles({2}), {1}}), singles({38}));
    EXPECT_EQ(once(poly, {singles({2}), {9}}), singles({38}));
    // A bank select exists with two banks or more.
    const auto errorFor = [&](const std::string& matrix, const std::string& banks) {
        const bool select = std::stoi(banks) >= 2;
        const std::vector<Port> ports =
            select ? std::vector<Port>{{"single"}, {"uint8"}} : std::vector<Port>{{"single"}};
        const std::vector<Sample> in =
            select ? std::vector<Sample>{singles({2}), {0}} : std::vector<Sample>{singles({2})};
        return errorOf(Block("Polynomial", ports, 1, "4", "''", matrix, "banks='" + banks + "'"), in);
    };
    EXPECT_EQ(errorFor("[1 2 3]", "0"), blockError("POLYCOEF_BANKS_POS", {{"banks", "0"}}));
    EXPECT_EQ(errorFor("[1 2 3;4 5 6;7 8 9]", "2"),
              blockError("POLYCOEF_ROWS_MULTIPLE", {{"rows", "3"}, {"banks", "2"}}));
    EXPECT_EQ(errorFor("[1 2 3;4 5 6]", "1"),
              blockError("POLYCOEF_VECTOR_WIDTH_INPUT", {{"vwidth", "2"}, {"vinput", "1"}}));
    EXPECT_EQ(errorFor("[1 2;4 5]", "2"), blockError("POLYCOEF_ORDER_TOO_LOW", {{"ncols", "2"}}));
    EXPECT_EQ(errorFor("[1 2 3;4 5 0]", "2"), blockError("POLYCOEF_FIRSTLAST_COLUMN_ZEROS", {}));
}

// A regular value's packed word in the IEEE-like layout of (wE, wF).
std::int64_t packed(mpfr_srcptr v, int wE, int wF) {
    mpz_class m;
    const long e = mpfr_get_z_2exp(m.get_mpz_t(), v) + static_cast<long>(mpfr_get_prec(v)) - 1;
    const bool negative = m < 0;
    if (negative) m = -m;
    const mpz_class fraction = m - (mpz_class(1) << wF);
    const std::int64_t biased = e + (1L << (wE - 1)) - 1;
    return (static_cast<std::int64_t>(negative) << (wE + wF)) | (biased << wF) | fraction.get_si();
}

// The word a value of wF + 1 bits is written as in the layout of (wE, wF):
// an infinity for an infinity and beyond the layout's largest exponent,
// else its packed word.
std::int64_t written(mpfr_srcptr v, int wE, int wF) {
    const long bias = (1L << (wE - 1)) - 1;
    if (mpfr_regular_p(v) && mpfr_get_exp(v) - 1 <= bias) return packed(v, wE, wF);
    EXPECT_TRUE(mpfr_number_p(v) || mpfr_inf_p(v));
    return (static_cast<std::int64_t>(mpfr_signbit(v) ? 1 : 0) << (wE + wF)) | (((std::int64_t(1) << wE) - 1) << wF);
}

TEST_F(ArithPrims, AFloatPrecisionAddsAndMultipliesAtItsOwnPrecision) {
    std::mt19937_64 random(93);
    mpfr_t a, b, r;
    mpfr_inits2(27, a, b, r, static_cast<mpfr_ptr>(nullptr));
    Block add("Add", {{"float35_m26"}, {"float35_m26"}});
    Block mult("Mult", {{"float35_m26"}, {"float35_m26"}});
    add.outputElementBytes = mult.outputElementBytes = 8;
    for (int i = 0; i < 3; ++i) {
        mpfr_set_d(a, std::ldexp(static_cast<double>(random() % (1u << 27)), -20), MPFR_RNDN);
        mpfr_set_d(b, -std::ldexp(static_cast<double>(random() % (1u << 27)), -30), MPFR_RNDN);
        const std::vector<Sample> in = {{packed(a, 8, 26)}, {packed(b, 8, 26)}};
        mpfr_add(r, a, b, MPFR_RNDN);
        EXPECT_EQ(once(add, in), Sample({packed(r, 8, 26)}));
        mpfr_mul(r, a, b, MPFR_RNDN);
        EXPECT_EQ(once(mult, in), Sample({packed(r, 8, 26)}));
    }
    mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
}

TEST_F(ArithPrims, TwoVectorsAddElementByElementAtOddAndEvenWidths) {
    // The step adds two elements at a time and the last one of an odd
    // width alone: every element is the sum of its own operands.
    std::mt19937_64 random(95);
    testsupport::Mpfr a(27), b(27), r(27);
    for (int width = 1; width <= 5; ++width) {
        Block add("Add", {{"float35_m26", width}, {"float35_m26", width}});
        add.outputElementBytes = 8;
        Sample x, y, sum;
        std::vector<float> p, q;
        Sample ps, qs, singleSum;
        for (int e = 0; e < width; ++e) {
            mpfr_set_d(a.value, std::ldexp(static_cast<double>(random() % (1u << 27)), -20), MPFR_RNDN);
            mpfr_set_d(b.value, -std::ldexp(static_cast<double>(random() % (1u << 27)), -24), MPFR_RNDN);
            mpfr_add(r.value, a.value, b.value, MPFR_RNDN);
            x.push_back(packed(a.value, 8, 26));
            y.push_back(packed(b.value, 8, 26));
            sum.push_back(packed(r.value, 8, 26));
            p.push_back(drawSingle(random));
            q.push_back(drawSingle(random));
            ps.push_back(bitsOf(p.back()));
            qs.push_back(bitsOf(q.back()));
            singleSum.push_back(bitsOf(p.back() + q.back()));
        }
        EXPECT_EQ(once(add, {x, y}), sum) << "float35_m26, width " << width;
        EXPECT_EQ(once(Block("Add", {{"single", width}, {"single", width}}), {ps, qs}), singleSum)
            << "single, width " << width;
    }
}

TEST_F(ArithPrims, AFloatPrecisionSumBoundsOnlyItsResultByItsFormat) {
    // A float precision adds at its precision with no bound on the exponent
    // of a partial sum; only the sum written into the format is bounded. So
    // with M the format's largest number: (M + M) + -M is M, where single
    // and double give an infinity; ((-1.5 + -3.3203125) + (M + M / 8)) +
    // -inf is -inf, where the format's own infinity at M + M / 8 would give
    // NaN; (M + M) + M / 2 is written as an infinity.
    struct Format {
        const char* name;
        int wE, wF;
    };
    const Format formats[] = {
        {"float16_m10", 5, 10}, {"float26_m17", 8, 17}, {"float32_m23", 8, 23}, {"float46_m35", 10, 35}};
    for (const Format& f : formats) {
        using Number = testsupport::Mpfr;
        const int precision = f.wF + 1;
        const auto number = [&](double m, long e) {
            Number v(precision);
            mpfr_set_d(v.value, m, MPFR_RNDN);
            mpfr_mul_2si(v.value, v.value, e, MPFR_RNDN);
            return v;
        };
        const long bias = (1L << (f.wE - 1)) - 1;
        const double significand = 2 - std::ldexp(1.0, -f.wF);
        const Number max = number(significand, bias), maxOver8 = number(significand, bias - 3),
                     halfMax = number(significand, bias - 1), minusMax = number(-significand, bias),
                     minusInf = number(-INFINITY, 0);
        const auto add = [&](const Number& a, const Number& b) {
            Number sum(precision);
            mpfr_add(sum.value, a.value, b.value, MPFR_RNDN);
            return sum;
        };
        const std::vector<std::vector<Number>> sums = {
            {max, max, minusMax},
            {number(-1.5, 0), number(-3.3203125, 0), max, maxOver8, minusInf},
            {max, max, halfMax}};
        for (const std::vector<Number>& x : sums) {
            const std::size_t n = x.size();
            const std::string label = std::string(f.name) + ", " + std::to_string(n) + " terms";
            Sample words;
            std::vector<Port> ports;
            for (const Number& v : x) {
                words.push_back(written(v.value, f.wE, f.wF));
                ports.push_back({f.name});
            }
            const Sample expected({written(treeSum(x, 0, n, add).value, f.wE, f.wF)});
            Block inputs("Add", ports), vector("Add", {{f.name, static_cast<int>(n)}});
            inputs.outputElementBytes = vector.outputElementBytes = (1 + f.wE + f.wF + 31) / 32 * 4;
            std::vector<Sample> each;
            for (std::int64_t w : words) each.push_back({w});
            EXPECT_EQ(once(inputs, each), expected) << label << " inputs";
            EXPECT_EQ(once(vector, {words}), expected) << label << " elements";
        }
    }
    const float m = std::numeric_limits<float>::max();
    EXPECT_EQ(once(Block("Add", {{"single", 3}}), {singles({m, m, -m})}), singles({INFINITY}));
}

}  // namespace
