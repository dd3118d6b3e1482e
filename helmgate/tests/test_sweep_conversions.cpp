// Conversions between number types, alone and in the small chains the
// random models grow (a conversion after a float block, a float sum
// delayed), each generated through the control block and held to its
// simulation without it: fixed point into other fixed-point types and into
// floats (ties to even), floats into other precisions (exact ties to even
// as well), into their own or their layout's (a copy, subnormals kept) and
// into fixed point. A float operation typed
// with another float format than its inputs' is refused: only a conversion
// changes the format in hardware.
#include "helmgate_fixture.h"
#include "sweep_run.h"

namespace {

using namespace sweep;

struct Chain {
    std::string label;
    std::string input;
    // The blocks B1, B2, ... in a chain from GPIn to GPOut; each is
    // "Convert", "SampleDelay", "Abs", "Neg" or a two-input kind fed twice,
    // "->type" after it giving it that explicit output type.
    std::vector<std::string> blocks;
};

Block blockOf(const std::string& name, const std::string& step) {
    const std::string::size_type arrow = step.find("->");
    if (arrow != std::string::npos) {
        Block b = blockOf(name, step.substr(0, arrow));
        b.mode = "0";
        b.type = "'" + step.substr(arrow + 2) + "'";
        return b;
    }
    if (step == "Convert" || step == "Abs" || step == "Neg") return Block{name, step, 1, 1, "4", "''", "[]", ""};
    if (step == "SampleDelay") return Block{name, "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'"};
    if (step == "Add") return Block{name, "Add", 2, 1, "4", "''", "[2 1]", "nInputs='2' value='[2 1]'"};
    return Block{name, step, 2, 1, "4", "''", "[]", ""};
}

Design chainDesign(const Chain& c) {
    Design d;
    d.inputs.push_back(Signal{numType(c.input)});
    End from{"GPIn", 1};
    for (std::size_t k = 0; k < c.blocks.size(); ++k) {
        const Block b = blockOf("B" + std::to_string(k + 1), c.blocks[k]);
        d.blocks.push_back(b);
        for (int port = 1; port <= b.inputs; ++port) d.lines.push_back({from, {b.name, port}});
        from = {b.name, 1};
    }
    d.lines.push_back({from, {"GPOut", 1}});
    return d;
}

const std::vector<Chain>& chains() {
    static const std::vector<Chain> all = {
        {"float to fixed point", "float26_m17", {"Convert->sfix20_En10"}},
        {"float to unsigned fixed point", "float16_m10", {"Convert->ufix8"}},
        {"float to a finer fixed point", "single", {"Convert->sfix40_En20"}},
        {"fixed point to a wider fixed point", "sfix32_En16", {"Convert->sfix40_En20"}},
        {"fixed point to a narrower fixed point", "sfix32_En16", {"Convert->sfix12_En4"}},
        {"fixed point to unsigned", "sfix32_En16", {"Convert->ufix16_En15"}},
        {"unsigned to signed fixed point", "ufix32", {"Convert->sfix40_En20"}},
        {"fixed point to a float", "sfix9_En3", {"Convert->float26_m17"}},
        {"wide fixed point to a float, ties to even", "sfix32_En16", {"Convert->float16_m10"}},
        {"wide fixed point to single", "sfix64", {"Convert->single"}},
        {"a float to a wider precision", "single", {"Convert->float26_m17"}},
        {"a float to a narrower precision", "float26_m17", {"Convert->float16_m10"}},
        {"a float to double", "float16_m10", {"Convert->double"}},
        {"double to a narrow precision", "double", {"Convert->float16_m10"}},
        {"a float sum converted and delayed", "sfix9_En3", {"Convert->float26_m17", "Add", "SampleDelay"}},
        {"a float conversion delayed", "float26_m17", {"Convert->float16_m10", "SampleDelay"}},
        {"a half-precision sum delayed", "float16_m10", {"Add", "SampleDelay"}},
        {"a single-precision sum delayed", "single", {"Add", "SampleDelay"}},
        {"a single-precision quotient delayed", "single", {"Div", "SampleDelay"}},
        {"a quotient delayed", "float26_m17", {"Div", "SampleDelay"}},
        {"a conversion to a float delayed", "sfix20_En10", {"Convert->float26_m17", "SampleDelay"}},
        {"a conversion to single delayed", "float16_m10", {"Convert->single", "SampleDelay"}},
        {"float conversions after a sum",
         "float26_m17",
         {"Add", "Convert->float16_m10", "Convert->double", "Convert->ufix8"}},
        {"a float into its own precision", "float26_m17", {"Convert->float26_m17"}},
        {"single into single", "single", {"Convert->single"}},
        {"double into double", "double", {"Convert->double"}},
        {"single into the precision of its layout", "single", {"Convert->float32_m23"}},
        {"the precision of double's layout into double", "float64_m52", {"Convert->double"}},
    };
    return all;
}

class Conversions : public ControlBlockTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(Conversions, GenerateAsTheySimulate) {
    const Chain& c = chains()[GetParam()];
    const Design d = chainDesign(c);
    std::mt19937_64 random(GetParam() * 7919 + 3);
    const std::vector<Stream> stimuli = {randomStream(d.inputs[0], d.steps, random)};
    expectGeneratedAsSimulated(host, d, stimuli, c.label + " (" + c.input + ")");
}

INSTANTIATE_TEST_SUITE_P(Chains, Conversions, ::testing::Range<std::size_t>(0, chains().size()));

// Patterns of `in` halfway between two neighbours of `out` (the kept
// fraction bits, the round bit set, the bits below it clear), of either
// sign and last kept bit and of exponents throughout out's normal range, a
// quarter of them one unit of `in` above or below the tie; the first ones
// carry into the exponent, into infinity (and stay just below it) and up to
// the smallest normal.
Stream tieStream(const NumType& in, const NumType& out, int steps, std::mt19937_64& random) {
    const int drop = in.wF - out.wF;
    const long biasIn = (1L << (in.wE - 1)) - 1, biasOut = (1L << (out.wE - 1)) - 1;
    const long allOnes = (1L << out.wF) - 1;
    const auto tie = [&](bool negative, long exponent, long kept, int offset) {
        mpz_class p = negative ? 1 : 0;
        p = (p << in.wE) + (exponent + biasIn);
        p = (((p << out.wF) + kept) << drop) + (mpz_class(1) << (drop - 1)) + offset;
        return Sample{p};
    };
    Stream stream{tie(false, 3, allOnes, 0), tie(false, biasOut, allOnes, 0), tie(true, biasOut, allOnes, -1),
                  tie(true, -biasOut, allOnes, 0)};
    while (static_cast<int>(stream.size()) < steps) {
        const long exponent = static_cast<long>(random() % static_cast<unsigned long>(2 * biasOut)) + 1 - biasOut;
        const long kept = static_cast<long>(random() & static_cast<unsigned long>(allOnes));
        const int offset = random() % 4 == 0 ? (random() % 2 == 0 ? 1 : -1) : 0;
        stream.push_back(tie(random() % 2 == 0, exponent, kept, offset));
    }
    return stream;
}

TEST_F(ControlBlockTest, AFloatNarrowedOnExactTiesGeneratesAsItSimulates) {
    const Chain c{"float ties to a narrower precision", "float26_m17", {"Convert->float16_m10"}};
    const Design d = chainDesign(c);
    std::mt19937_64 random(56);
    const std::vector<Stream> stimuli = {tieStream(numType(c.input), numType("float16_m10"), d.steps, random)};
    expectGeneratedAsSimulated(host, d, stimuli, c.label + " (" + c.input + ")");
}

// The simulation gives such an operation its dialog's type; the hardware
// generation refuses it before anything is written, naming the block, both
// types and what it takes.
TEST_F(ControlBlockTest, FloatOperationsTypedWithTheOtherPrecisionAreRefused) {
    const Chain chains[] = {
        {"a single-precision sum into double", "single", {"Add->double"}},
        {"a double sum into single", "double", {"Add->single"}},
        {"a single-precision difference into double", "single", {"Sub->double"}},
        {"a double product into single", "double", {"Mult->single"}},
        {"a single magnitude into double", "single", {"Abs->double"}},
        {"a double negated into single after a delay", "double", {"SampleDelay", "Neg->single"}},
    };
    for (const Chain& c : chains) {
        const Design d = chainDesign(c);
        std::mt19937_64 random(57);
        const std::vector<Stream> stimuli = {randomStream(d.inputs[0], d.steps, random)};
        const std::string typed = c.blocks.back(), output = typed.substr(typed.find("->") + 2);
        expectRefused(host, d, stimuli, c.label,
                      otherFloatFormatRefusal("B" + std::to_string(c.blocks.size()), c.input, output));
        const sweep::Run plain = runModel(host, modelText(d, stimuli, "", false), d.outputs);
        EXPECT_EQ(plain.error, "") << c.label;
        ASSERT_EQ(plain.outputs.size(), 1u) << c.label;
        EXPECT_EQ(plain.outputs[0].signal.type.name, output) << c.label;
        EXPECT_EQ(plain.outputs[0].samples.size(), static_cast<std::size_t>(d.steps)) << c.label;
    }
}

}  // namespace
