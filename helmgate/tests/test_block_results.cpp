// A model's result does not depend on hardware generation: blocks between
// the general-purpose input and output of a Device subsystem record the
// same words without generation (the primitives simulate themselves) and
// with it (the generated model runs, its outputs its latency later), those
// words are the mathematics' (exact integers, MPFR's rounding), and the
// generated test bench agrees with the generated VHDL in GHDL over every
// recorded cycle.
#include "helmgate_fixture.h"

#include <testsupport/float_bits.h>
#include <testsupport/gmp.h>
#include <testsupport/hdl.h>
#include <testsupport/ieee.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

namespace {

// One input of the subsystem: a stimulus of the type (the stimulus's type
// options, "OutType='sfix8_En2'"), each step's elements as stored integers
// or, for single and double, as values.
struct Input {
    explicit Input(std::string type_, int width_ = 1, bool values_ = false)
        : type(std::move(type_)), width(width_), values(values_) {}
    std::string type;
    int width;
    bool values;
    std::vector<std::vector<std::string>> steps;
};

// The subsystem top/DUT: blocks (their lines) wired by `lines` (paths below
// top/DUT, "GPIn:k" and "GPOut:1" the boundaries), one output recorded.
struct Design {
    std::vector<Input> inputs;
    std::string blocks;
    std::string lines;
};

// A primitive block top/DUT/<name> with its dialog: the output type mode
// and type, the rounding and saturation, the value; `extra` its mask
// parameters.
std::string block(const std::string& name, const std::string& primitive, int inputs, const std::string& mode,
                  const std::string& type, const std::string& value, const std::string& extra = "",
                  const std::string& rounding = "Truncate", const std::string& saturation = "None") {
    return "block top/DUT/" + name +
           " S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' Primitive='" + primitive +
           "' ReferenceBlock='fenba_lib/" + primitive + "' " + extra + " Parameters={'" + primitive + "'," +
           std::to_string(inputs) + ",1," + mode + "," + type + ",'','" + rounding + "','','" + saturation + "',''," +
           value + "}\n";
}

std::string line(const std::string& from, const std::string& to) {
    return "line top/DUT/" + from + " -> top/DUT/" + to + "\n";
}

// One block B between the inputs and the output.
Design single(std::vector<Input> inputs, const std::string& primitive, const std::string& mode, const std::string& type,
              const std::string& value = "[]", const std::string& extra = "", const std::string& rounding = "Truncate",
              const std::string& saturation = "None") {
    Design d{std::move(inputs), "", line("B:1", "GPOut:1")};
    const int n = static_cast<int>(d.inputs.size());
    d.blocks = block("B", primitive, n, mode, type, value, extra, rounding, saturation);
    for (int k = 1; k <= n; ++k) d.lines += line("GPIn:" + std::to_string(k), "B:" + std::to_string(k));
    return d;
}

// Scalar stimuli of stored integers, one a step.
Input scalars(const std::string& type, const std::vector<std::int64_t>& values) {
    Input in{type};
    for (std::int64_t v : values) in.steps.push_back({std::to_string(v)});
    return in;
}

std::string modelText(const std::string& rtl, bool generate, const Design& d, int steps) {
    std::ostringstream text;
    text << "model top FixedStep=1 StopTime=" << steps - 1 << "\n"
         << ControlBlockTest::signals()
         << (generate ? ControlBlockTest::recordingControl(rtl) : ControlBlockTest::control("off", rtl));
    const int n = static_cast<int>(d.inputs.size());
    for (int k = 1; k <= n; ++k) {
        const Input& in = d.inputs[static_cast<std::size_t>(k - 1)];
        // Texts for the stored integers, which may not be doubles.
        text << "block top/S" << k << " Stimulus " << in.type << " Dims=[" << in.width << "] "
             << (in.values ? "Values=[" : "Stored={");
        for (std::size_t t = 0; t < in.steps.size(); ++t) {
            text << (t ? ";" : "");
            for (std::size_t e = 0; e < in.steps[t].size(); ++e)
                text << (e ? "," : "") << (in.values ? in.steps[t][e] : "'" + in.steps[t][e] + "'");
        }
        text << (in.values ? "]\n" : "}\n");
    }
    text << "block top/DUT SubSystem\n"
         << ControlBlockTest::device("top/DUT") << ControlBlockTest::gpIn("top/DUT/GPIn", n)
         << ControlBlockTest::gpOut("top/DUT/GPOut", 1) << d.blocks
         << "block top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\n"
            "line top/DUT/GPOut:1 -> top/DUT/Out1:1\nline top/DUT:1 -> top/R1:1\n";
    for (int k = 1; k <= n; ++k)
        text << "block top/DUT/In" << k << " Inport Port='" << k << "'\nline top/S" << k << ":1 -> top/DUT:" << k
             << "\nline top/DUT/In" << k << ":1 -> top/DUT/GPIn:" << k << "\n";
    text << d.lines;
    return text.str();
}

// The low `bits` bits of a recorded signal, little-endian.
std::uint64_t wordOf(const std::vector<unsigned char>& raw, int bits) {
    std::uint64_t word = 0;
    for (std::size_t k = raw.size(); k-- > 0;) word = word << 8 | raw[k];
    return bits >= 64 ? word : word & ((std::uint64_t(1) << bits) - 1);
}

// The low `bits` bits of a value's two's complement.
std::uint64_t low(std::int64_t value, int bits) {
    const auto word = static_cast<std::uint64_t>(value);
    return bits >= 64 ? word : word & ((std::uint64_t(1) << bits) - 1);
}

// The signed (or unsigned) value of the low `bits` bits.
std::int64_t valueOf(std::uint64_t word, int bits, bool isSigned) {
    const std::uint64_t w = low(static_cast<std::int64_t>(word), bits);
    if (!isSigned || bits >= 64 || (w >> (bits - 1)) == 0) return static_cast<std::int64_t>(w);
    return static_cast<std::int64_t>(w) - (std::int64_t(1) << bits);
}

// floor(v / 2^n) for n >= 0, v 2^-n for n < 0.
std::int64_t scaled(std::int64_t v, int n) {
    if (n <= 0) return v * (std::int64_t(1) << -n);
    return v >= 0 ? v >> n : -((-v + (std::int64_t(1) << n) - 1) >> n);
}

class GeneratedResults : public ControlBlockTest {
protected:
    // The design run for `steps` steps without hardware generation and with
    // it: the words the recorder gets without (`bits` wide). With generation
    // the recorder gets the same words its latency later, the output record
    // holds one word a cycle, and the test bench passes in GHDL over every
    // recorded cycle.
    std::vector<std::uint64_t> agreeing(const Design& d, int steps, int bits) {
        std::vector<std::uint64_t> plain;
        {
            testsupport::TempDir rtl;
            auto m = build(modelText(rtl.path(), false, d, steps));
            const std::string error = errorOf([&] { m->run(); });
            EXPECT_EQ(error, "");
            if (!error.empty()) return plain;
            for (const slhost::RecordedSample& s : m->recorded("top/R1")) plain.push_back(wordOf(s.raw, bits));
        }
        EXPECT_EQ(plain.size(), static_cast<std::size_t>(steps));
        testsupport::TempDir rtl;
        auto m = build(modelText(rtl.path(), true, d, steps));
        const std::string error = errorOf([&] { m->run(); });
        EXPECT_EQ(error, "");
        if (!error.empty()) return plain;
        const std::string dut = rtl.file("_top_DUT_/");
        const int latency = reportedLatency(dut + "top_DUT_report.txt");
        EXPECT_GE(latency, 0);
        EXPECT_LT(latency, steps);
        const auto& recorded = m->recorded("top/R1");
        EXPECT_EQ(recorded.size(), static_cast<std::size_t>(steps));
        for (std::size_t t = static_cast<std::size_t>(std::max(latency, 0)); t < recorded.size(); ++t)
            EXPECT_EQ(wordOf(recorded[t].raw, bits), plain.at(t - static_cast<std::size_t>(latency)))
                << "generated, step " << t << " (latency " << latency << ")";
        const auto out = records(dut + "_top_DUT__output.stm");
        EXPECT_EQ(out.size(), static_cast<std::size_t>(steps));
        const BenchRun bench = runTestBench(dut, "top_DUT");
        EXPECT_EQ(bench.status, 0) << bench.output;
        EXPECT_EQ(bench.mismatches, 0) << bench.output;
        EXPECT_EQ(bench.cycles, steps) << bench.output;
        return plain;
    }

    // agreeing(), and the words without generation are `expected`; with
    // `hold`, that many steps more, the stimuli holding their last values
    // (for a combinational design, the last expected word), so that a long
    // latency still leaves steps to compare.
    void expectResults(const Design& d, int bits, std::vector<std::uint64_t> expected, int hold = 0) {
        if (hold > 0) expected.insert(expected.end(), static_cast<std::size_t>(hold), expected.back());
        const int steps = static_cast<int>(expected.size());
        const std::vector<std::uint64_t> plain = agreeing(d, steps, bits);
        ASSERT_EQ(plain.size(), expected.size());
        for (std::size_t t = 0; t < plain.size(); ++t)
            EXPECT_EQ(plain[t], expected[t])
                << "step " << t << std::hex << ": 0x" << plain[t] << " for 0x" << expected[t];
    }

    std::mt19937_64 mRandom{20240611};
};

// Uniform stored integers of a w-bit type.
std::vector<std::int64_t> drawn(std::mt19937_64& random, int w, bool isSigned, int n) {
    std::vector<std::int64_t> values;
    for (int k = 0; k < n; ++k) values.push_back(valueOf(random(), w, isSigned));
    return values;
}

TEST_F(GeneratedResults, ABitCombineOfOneVectorJoinsItsElementsIntoOneWord) {
    // Element 0 in the low bits; the hardware has one output of all the
    // bits, not one per element.
    struct Row {
        const char* type;
        int bits;
        int elements;
        bool isSigned;
    };
    const Row rows[] = {{"ufix4", 4, 3, false}, {"sfix5", 5, 2, true}, {"ufix3", 3, 4, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        Input in{"OutType='" + std::string(r.type) + "'", r.elements};
        std::vector<std::uint64_t> expected;
        for (int t = 0; t < 12; ++t) {
            const std::vector<std::int64_t> v = drawn(mRandom, r.bits, r.isSigned, r.elements);
            std::vector<std::string> step;
            std::uint64_t joined = 0;
            for (int e = 0; e < r.elements; ++e) {
                step.push_back(std::to_string(v[static_cast<std::size_t>(e)]));
                joined |= low(v[static_cast<std::size_t>(e)], r.bits) << (e * r.bits);
            }
            in.steps.push_back(step);
            expected.push_back(joined);
        }
        expectResults(single({in}, "BitCombine", "4", "''"), r.bits * r.elements, expected);
    }
}

TEST_F(GeneratedResults, ShiftsKeepTheBitsTheOutputHolds) {
    // x 2^s (left) or floor(x / 2^s) (right) of the stored integer, its low
    // bits in the output: 29667 << 12 is 121516032 in 32 bits.
    struct Row {
        const char* primitive;
        const char* in;
        int inBits;
        const char* out;
        int outBits;
    };
    const Row rows[] = {{"LShift", "sfix16", 16, "sfix32", 32},
                        {"LShift", "ufix12", 12, "sfix20", 20},
                        {"LShift", "sfix16", 16, "sfix8", 8},
                        {"RShift", "sfix16", 16, "sfix32", 32}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.primitive) + " " + r.in + " into " + r.out);
        const bool isSigned = r.in[0] == 's';
        std::vector<std::int64_t> x = drawn(mRandom, r.inBits, isSigned, 14), amounts;
        x.front() = isSigned ? 29667 : 3000;
        for (int k = 0; k < 14; ++k) amounts.push_back(static_cast<std::int64_t>(mRandom() % 40));
        amounts.front() = 12;
        std::vector<std::uint64_t> expected;
        for (std::size_t t = 0; t < x.size(); ++t) {
            const int n = static_cast<int>(amounts[t]);
            const bool left = std::string(r.primitive) == "LShift";
            const std::int64_t shifted =
                left ? (n >= 63 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(x[t]) << n))
                     : scaled(x[t], std::min(n, 62));
            expected.push_back(low(shifted, r.outBits));
        }
        expectResults(single({scalars("OutType='" + std::string(r.in) + "'", x), scalars("OutType='uint8'", amounts)},
                             r.primitive, "0", "'" + std::string(r.out) + "'"),
                      r.outBits, expected);
    }
}

TEST_F(GeneratedResults, AScalarProductIsTheExactSumOfItsProducts) {
    // The products' fraction bits add up (3 + 4 = 7); an output of another
    // binary point takes the sum rounded down, in its width.
    struct Row {
        const char* out;
        int outBits, outFraction;
    };
    for (const Row& r : {Row{"sfix32_En7", 32, 7}, Row{"sfix20_En5", 20, 5}, Row{"sfix24_En9", 24, 9}}) {
        SCOPED_TRACE(r.out);
        Input a{"OutType='sfix8_En3'", 3}, b{"OutType='sfix8_En4'", 3};
        std::vector<std::uint64_t> expected;
        for (int t = 0; t < 12; ++t) {
            const std::vector<std::int64_t> x = drawn(mRandom, 8, true, 3), y = drawn(mRandom, 8, true, 3);
            std::int64_t sum = 0;
            a.steps.emplace_back();
            b.steps.emplace_back();
            for (std::size_t e = 0; e < 3; ++e) {
                a.steps.back().push_back(std::to_string(x[e]));
                b.steps.back().push_back(std::to_string(y[e]));
                sum += x[e] * y[e];
            }
            expected.push_back(low(scaled(sum, 7 - r.outFraction), r.outBits));
        }
        expectResults(single({a, b}, "ScalarProduct", "0", "'" + std::string(r.out) + "'"), r.outBits, expected);
    }
}

// The fixed-point conversion of a stored integer v with `shift` fraction
// bits more than the output: rounded down, to nearest with ties upward
// (Biased) or to even (Unbiased); clamped to the output's range
// (Symmetric: its negated maximum at the bottom) or wrapped.
std::int64_t converted(std::int64_t v, int shift, const std::string& rounding, const std::string& saturation,
                       int outBits, bool outSigned) {
    std::int64_t r = scaled(v, shift);
    if (shift > 0 && rounding != "Truncate") {
        const std::int64_t rest = v - r * (std::int64_t(1) << shift), half = std::int64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (rounding == "Biased" || (r & 1) != 0))) ++r;
    }
    const std::int64_t most = outSigned ? (std::int64_t(1) << (outBits - 1)) - 1 : (std::int64_t(1) << outBits) - 1;
    const std::int64_t least = !outSigned ? 0 : saturation == "Symmetric" ? -most : -most - 1;
    if (saturation != "None") r = std::max(least, std::min(most, r));
    return r;
}

TEST_F(GeneratedResults, AFixedPointConversionRoundsAndSaturatesAsItsDialogSays) {
    // sfix12_En6 to sfix8_En2 and to ufix6_En1, every rounding with every
    // saturation: -2048 (-32) is -127 (-31.75) symmetric, -128 asymmetric,
    // 0 wrapped.
    std::vector<std::int64_t> x = {-2048, 2047, -33, 33, -31, -40, 40, -24, 24, -8, 8, 1000, -1000};
    const std::vector<std::int64_t> more = drawn(mRandom, 12, true, 7);
    x.insert(x.end(), more.begin(), more.end());
    for (const char* out : {"sfix8_En2", "ufix6_En1"})
        for (const char* rounding : {"Truncate", "Biased", "Unbiased"})
            for (const char* saturation : {"None", "Asymmetric", "Symmetric"}) {
                SCOPED_TRACE(std::string(out) + " " + rounding + " " + saturation);
                const bool outSigned = out[0] == 's';
                const int bits = outSigned ? 8 : 6, shift = outSigned ? 4 : 5;
                std::vector<std::uint64_t> expected;
                for (std::int64_t v : x)
                    expected.push_back(low(converted(v, shift, rounding, saturation, bits, outSigned), bits));
                expectResults(single({scalars("OutType='sfix12_En6'", x)}, "Convert", "0", "'" + std::string(out) + "'",
                                     "[]", "", rounding, saturation),
                              bits, expected);
            }
}

// A fixed-point type by its name: sfix8_En4, ufix1, sfix32.
struct Fixed {
    int bits;
    int fraction;
    bool isSigned;
};
Fixed fixedOf(const std::string& name) {
    const std::size_t en = name.find("_En");
    return {std::stoi(name.substr(4, en == std::string::npos ? std::string::npos : en - 4)),
            en == std::string::npos ? 0 : std::stoi(name.substr(en + 3)), name[0] == 's'};
}

TEST_F(GeneratedResults, AnExplicitOutputTypeTakesTheValueAtItsBinaryPoint) {
    // The kinds whose result is a number at their operands' common binary
    // point: an output type of another binary point takes the number
    // rounded down and wrapped, not its stored integer. -0.0625 + 63.875 in
    // sfix12_En2 is 63.75 (stored 255).
    using Aligned = std::vector<std::vector<std::int64_t>>;  // per input, per step, at the common point
    struct Row {
        const char* what;
        const char* primitive;
        std::vector<std::string> inputs;
        const char* out;
        std::string value, extra;
        std::int64_t (*reference)(const Aligned&, std::size_t);
    };
    const Row rows[] = {
        {"add",
         "Add",
         {"sfix8_En4", "sfix10_En3"},
         "sfix12_En2",
         "[2 1]",
         "nInputs='2' value='[2 1]'",
         [](const Aligned& x, std::size_t t) { return x[0][t] + x[1][t]; }},
        {"add, more fraction bits",
         "Add",
         {"sfix8_En4", "ufix10_En3"},
         "sfix16_En6",
         "[2 1]",
         "nInputs='2' value='[2 1]'",
         [](const Aligned& x, std::size_t t) { return x[0][t] + x[1][t]; }},
        {"sub",
         "Sub",
         {"sfix8_En4", "sfix10_En3"},
         "sfix12_En2",
         "[]",
         "",
         [](const Aligned& x, std::size_t t) { return x[0][t] - x[1][t]; }},
        {"minimum",
         "Minimum",
         {"sfix8_En4", "sfix10_En3"},
         "sfix10_En1",
         "[]",
         "",
         [](const Aligned& x, std::size_t t) { return std::min(x[0][t], x[1][t]); }},
        {"maximum",
         "Maximum",
         {"ufix8_En4", "sfix10_En3"},
         "sfix12_En5",
         "[]",
         "",
         [](const Aligned& x, std::size_t t) { return std::max(x[0][t], x[1][t]); }},
        {"abs",
         "Abs",
         {"sfix8_En4"},
         "sfix8_En2",
         "[]",
         "",
         [](const Aligned& x, std::size_t t) { return std::abs(x[0][t]); }},
        {"negation",
         "Neg",
         {"sfix8_En4"},
         "sfix10_En5",
         "[]",
         "",
         [](const Aligned& x, std::size_t t) { return -x[0][t]; }},
        {"mux, narrower",
         "Mux",
         {"ufix1", "sfix8_En2", "sfix12_En3"},
         "sfix10_En1",
         "2",
         "value='2'",
         [](const Aligned& x, std::size_t t) { return x[0][t] == 0 ? x[1][t] : x[2][t]; }},
        {"mux, wider",
         "Mux",
         {"ufix1", "sfix8_En2", "sfix12_En3"},
         "sfix16_En4",
         "2",
         "value='2'",
         [](const Aligned& x, std::size_t t) { return x[0][t] == 0 ? x[1][t] : x[2][t]; }},
        {"sample delay",
         "SampleDelay",
         {"sfix8_En2"},
         "sfix12_En4",
         "1",
         "value='1' flexible='off'",
         [](const Aligned& x, std::size_t t) { return t == 0 ? std::int64_t(0) : x[0][t - 1]; }},
    };
    const int steps = 16;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<Input> inputs;
        Aligned aligned;
        int common = 0;
        for (const std::string& name : r.inputs) common = std::max(common, fixedOf(name).fraction);
        for (const std::string& name : r.inputs) {
            const Fixed f = fixedOf(name);
            std::vector<std::int64_t> x = drawn(mRandom, f.bits, f.isSigned, steps);
            // The extremes of each: the issue's -1 with 511, the most negative.
            x[0] = f.isSigned ? -1 : 1;
            x[1] = f.isSigned ? -(std::int64_t(1) << (f.bits - 1)) : (std::int64_t(1) << f.bits) - 1;
            if (r.inputs.size() == 2 && &name == &r.inputs[1]) x[0] = (std::int64_t(1) << (f.bits - 1)) - 1;
            inputs.push_back(scalars("OutType='" + name + "'", x));
            aligned.emplace_back();
            for (std::int64_t v : x) aligned.back().push_back(v * (std::int64_t(1) << (common - f.fraction)));
        }
        const Fixed out = fixedOf(r.out);
        std::vector<std::uint64_t> expected;
        for (std::size_t t = 0; t < static_cast<std::size_t>(steps); ++t)
            expected.push_back(low(scaled(r.reference(aligned, t), common - out.fraction), out.bits));
        expectResults(single(inputs, r.primitive, "0", "'" + std::string(r.out) + "'", r.value, r.extra), out.bits,
                      expected);
    }
}

TEST_F(GeneratedResults, AnAbsoluteValueWrapsInTheTypeTheNextBlockReads) {
    // The absolute value's output keeps the input's type, so the most
    // negative value stays the most negative one and is the minimum.
    for (const char* type : {"sfix8_En2", "sfix32"}) {
        SCOPED_TRACE(type);
        const Fixed f = fixedOf(type);
        const std::int64_t most = std::int64_t(1) << (f.bits - 1);
        std::vector<std::int64_t> x = drawn(mRandom, f.bits, true, 14), y = drawn(mRandom, f.bits, true, 14);
        x[0] = -most;
        y[0] = most - 1;
        x[1] = -most + 1;
        y[1] = most - 1;
        Design d{{scalars(std::string("OutType='") + type + "'", x), scalars(std::string("OutType='") + type + "'", y)},
                 block("A", "Abs", 1, "4", "''", "[]") + block("M", "Minimum", 2, "4", "''", "[]"),
                 line("GPIn:1", "A:1") + line("A:1", "M:1") + line("GPIn:2", "M:2") + line("M:1", "GPOut:1")};
        std::vector<std::uint64_t> expected;
        for (std::size_t t = 0; t < x.size(); ++t)
            expected.push_back(low(std::min(valueOf(low(std::abs(x[t]), f.bits), f.bits, true), y[t]), f.bits));
        expectResults(d, f.bits, expected);
    }
}

TEST_F(GeneratedResults, ASampleDelayOfAConstantGivesTheConstantAfterItsLength) {
    // y = x + c delayed by 3 steps: c from the fourth step on, with and
    // without generation (the delay keeps state, so it steps even though
    // the constant never changes).
    const std::vector<std::int64_t> x = drawn(mRandom, 8, true, 10);
    Design d{{scalars("OutType='sfix8'", x)},
             block("C", "Const", 0, "0", "'sfix8_En2'", "3.25", "value='3.25'") +
                 block("D", "SampleDelay", 1, "4", "''", "3", "value='3' flexible='off'") +
                 block("A", "Add", 2, "0", "'sfix12_En2'", "[2 1]", "nInputs='2' value='[2 1]'"),
             line("C:1", "D:1") + line("D:1", "A:1") + line("GPIn:1", "A:2") + line("A:1", "GPOut:1")};
    std::vector<std::uint64_t> expected;
    for (std::size_t t = 0; t < x.size(); ++t) expected.push_back(low(x[t] * 4 + (t >= 3 ? 13 : 0), 12));
    expectResults(d, 12, expected);
}

// The divide's raw quotient of raw integers a (wa bits) by b into an output
// of wo bits: floor(a 2^p / b + 1/2), p = wo - so - wa; the largest value
// of wo - so bits where a quotient of operands of one sign reaches bit
// wo - so; -1 for b = 0.
std::int64_t rawQuotient(std::int64_t a, std::int64_t b, int wa, int wo, bool outSigned) {
    if (b == 0) return -1;
    const int top = wo - (outSigned ? 1 : 0), p = top - wa;
    const std::int64_t t1 = p + 1 >= 0 ? a * (std::int64_t(1) << (p + 1)) + b : a + b * (std::int64_t(1) << -(p + 1));
    const std::int64_t t2 = p + 1 >= 0 ? 2 * b : b * (std::int64_t(1) << -p);
    std::int64_t q = t1 / t2;
    if (t1 % t2 != 0 && (t1 < 0) != (t2 < 0)) --q;
    if (((q >> top) & 1) != 0 && (a < 0) == (b < 0)) q = (std::int64_t(1) << top) - 1;
    return q;
}

TEST_F(GeneratedResults, AFixedPointDivideGivesTheRoundedScaledQuotientExactly) {
    // The quotient is scaled by the word lengths, the output's signedness
    // included (sfix12_En4 1000 by sfix6_En2 16 into ufix10 is 16), and
    // rounded exactly: generation builds no approximation of it.
    struct Row {
        const char *dividend, *divisor, *out;
    };
    const Row rows[] = {{"sfix12_En4", "sfix6_En2", "ufix10"},
                        {"sfix12_En4", "sfix6_En2", "sfix10"},
                        {"ufix14_En4", "ufix9_En2", "ufix14_En2"},
                        {"ufix8", "ufix5", "sfix9_En3"},
                        {"sfix16_En8", "sfix12_En3", "sfix20_En6"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.dividend) + " / " + r.divisor + " into " + r.out);
        const Fixed x = fixedOf(r.dividend), y = fixedOf(r.divisor), out = fixedOf(r.out);
        std::vector<std::int64_t> a = drawn(mRandom, x.bits, x.isSigned, 40),
                                  b = drawn(mRandom, y.bits, y.isSigned, 40);
        a[0] = x.isSigned ? 1000 : 200;
        b[0] = 16;
        b[1] = 0;
        b[2] = 0;
        a[2] = x.isSigned ? -5 : 0;
        a[3] = x.isSigned ? -(std::int64_t(1) << (x.bits - 1)) : (std::int64_t(1) << x.bits) - 1;
        b[3] = y.isSigned ? -1 : 1;
        std::vector<std::uint64_t> expected;
        for (std::size_t t = 0; t < a.size(); ++t)
            expected.push_back(low(rawQuotient(a[t], b[t], x.bits, out.bits, out.isSigned), out.bits));
        expectResults(single({scalars("OutType='" + std::string(r.dividend) + "'", a),
                              scalars("OutType='" + std::string(r.divisor) + "'", b)},
                             "Div", "0", "'" + std::string(r.out) + "'"),
                      out.bits, expected);
    }
}

// The pattern of an integer of `bits` bits with `fraction` fraction bits in
// an IEEE format, rounded once to nearest with ties to even (an infinity
// beyond the format's range; the tests keep above its normal range).
std::uint64_t nearestPattern(const std::string& integer, int fraction, testsupport::IeeeFormat format) {
    testsupport::Mpz n = testsupport::mpzOf(integer.c_str());
    testsupport::Mpfr v(format.wF + 1);
    mpfr_set_z_2exp(v.value, n.value, -fraction, MPFR_RNDN);
    if (mpfr_regular_p(v.value) && mpfr_get_exp(v.value) - 1 > format.bias()) mpfr_set_inf(v.value, mpfr_sgn(v.value));
    testsupport::Mpz pattern;
    EXPECT_TRUE(testsupport::ieeePattern(pattern.value, v.value, format)) << integer;
    return mpz_get_ui(pattern.value);
}

TEST_F(GeneratedResults, AFixedToFloatConversionRoundsToNearestEven) {
    // One rounding of the exact value, as MPFR rounds: ufix27 134217716 is
    // 0x4cfffffe in single (a tie, to even), and a 62-bit integer the double
    // nearest to it.
    struct Row {
        const char* in;
        const char* out;
        testsupport::IeeeFormat format;
        std::vector<std::string> integers;
    };
    const Row rows[] = {
        {"ufix27", "single", {8, 23}, {"134217716", "134217715", "134217717", "134217727", "67108863", "1"}},
        {"sfix62",
         "double",
         {11, 52},
         {"-1102905044739384502", "2066529147766341885", "2305843009213693951", "-2305843009213693952",
          "9007199254740993", "18014398509481990"}},
        {"sfix34_En6", "single", {8, 23}, {"-8589934592", "8589934591", "-536870929", "268435464", "-3", "0"}},
        {"sfix20_En6", "float16_m10", {5, 10}, {"-524288", "524287", "-4097", "2049", "6145", "-1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.in) + " into " + r.out);
        const Fixed f = fixedOf(r.in);
        Input in("OutType='" + std::string(r.in) + "'");
        std::vector<std::string> integers = r.integers;
        for (std::int64_t v : drawn(mRandom, std::min(f.bits, 63), f.isSigned, 10))
            integers.push_back(std::to_string(v));
        std::vector<std::uint64_t> expected;
        for (const std::string& n : integers) {
            in.steps.push_back({n});
            expected.push_back(nearestPattern(n, f.fraction, r.format));
        }
        expectResults(single({in}, "Convert", "0", "'" + std::string(r.out) + "'"), r.format.wE + r.format.wF + 1,
                      expected);
    }
}

// The stored integer of a float value x 2^g rounded (half away from zero, or
// to even), clamped into the fixed-point range; a NaN given as `nan`.
std::int64_t fixedOfFloat(mpfr_srcptr x, int g, bool tiesToEven, const Fixed& out, std::int64_t nan) {
    const std::int64_t most = (std::int64_t(1) << (out.bits - (out.isSigned ? 1 : 0))) - 1;
    const std::int64_t least = out.isSigned ? -most - 1 : 0;
    if (mpfr_nan_p(x)) return nan;
    if (mpfr_inf_p(x)) return mpfr_sgn(x) > 0 ? most : least;
    testsupport::Mpfr t(mpfr_get_prec(x) + 2);
    mpfr_mul_2si(t.value, x, g, MPFR_RNDN);
    if (tiesToEven)
        mpfr_rint(t.value, t.value, MPFR_RNDN);
    else
        mpfr_round(t.value, t.value);
    if (mpfr_cmp_si(t.value, most) > 0) return most;
    if (mpfr_cmp_si(t.value, least) < 0) return least;
    return mpfr_get_si(t.value, MPFR_RNDN);
}

TEST_F(GeneratedResults, AFloatToFixedConversionRoundsAndTakesNaNAsTheSimulationDoes) {
    // Single and double round half away from zero and take a NaN as the
    // largest value; the other formats round half to even and take a NaN
    // as 0 (float16_m10 0x7e00 into sfix12_En4 is 0).
    const Fixed out = fixedOf("sfix12_En4");
    {
        SCOPED_TRACE("float16_m10");
        const testsupport::IeeeFormat half{5, 10};
        std::vector<std::int64_t> words = {0x7e00, 0xfe00, 0x7c01, 0x7c00, 0xfc00, 0x3c00, 0xbc00, 0x0001,
                                           0x2c00, 0xac00, 0x3400, 0x2e00, 0x5bff, 0xd800, 0x5800, 0x5000};
        for (int k = 0; k < 8; ++k) words.push_back(static_cast<std::int64_t>(mRandom() % 0x10000));
        Input in("OutType='float16_m10' TypeBytes=4");
        std::vector<std::uint64_t> expected;
        testsupport::Mpz pattern;
        for (std::int64_t w : words) {
            in.steps.push_back({std::to_string(w)});
            testsupport::Mpfr x(11);
            mpz_set_si(pattern.value, w);
            testsupport::ieeeValue(x.value, pattern.value, half);
            if (mpfr_regular_p(x.value) && mpfr_get_exp(x.value) - 1 < half.emin()) mpfr_set_zero(x.value, 1);
            expected.push_back(low(fixedOfFloat(x.value, out.fraction, true, out, 0), out.bits));
        }
        expectResults(single({in}, "Convert", "0", "'sfix12_En4'"), out.bits, expected);
    }
    for (const char* type : {"single", "double"}) {
        SCOPED_TRACE(type);
        const std::vector<double> values = {NAN,        INFINITY, -INFINITY, 2.53125,
                                            -2.53125,   2.5625,   127.96875, 127.96875 + 1.0 / 32,
                                            -128.03125, 0x1p100,  -3.0 / 64, 5.0 / 64};
        Input in(std::string("OutType='") + type + "'", 1, true);
        std::vector<std::uint64_t> expected;
        for (double v : values) {
            std::ostringstream text;
            text.precision(17);
            text << v;
            in.steps.push_back({text.str()});
            testsupport::Mpfr x(53);
            mpfr_set_d(x.value, v, MPFR_RNDN);
            expected.push_back(low(fixedOfFloat(x.value, out.fraction, false, out, 2047), out.bits));
        }
        expectResults(single({in}, "Convert", "0", "'sfix12_En4'"), out.bits, expected);
    }
}

// The word a float or double value takes in a recorded signal; a NaN the
// host's quiet NaN, as the simulation writes it.
std::uint64_t wordOfValue(double v, bool isSingle) {
    if (isSingle)
        return testsupport::bitsOf(std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(v));
    return testsupport::bitsOf(std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : v);
}

// A step's values as Values texts, exactly.
std::vector<std::string> valueTexts(const std::vector<double>& values) {
    std::vector<std::string> texts;
    for (double v : values) {
        std::ostringstream text;
        text.precision(17);
        text << v;
        texts.push_back(text.str());
    }
    return texts;
}

TEST_F(GeneratedResults, SingleAndDoubleSumsAreRoundedIntoTheirFormatAtEveryLevel) {
    // (x0 + x1) + (x2 + x3), every sum in the format: M + M - M - M is an
    // infinity of each sign at the first level and NaN after it, with and
    // without generation, for the sum of one vector's elements and of four
    // inputs alike. A float precision keeps the wider exponent of its
    // partial sums in both: there the sum is 0.
    const double maxSingle = std::numeric_limits<float>::max(), maxDouble = std::numeric_limits<double>::max();
    struct Row {
        const char* type;
        bool isSingle;
        std::vector<std::vector<double>> steps;
    };
    const Row rows[] = {
        {"single",
         true,
         {{3.0000000054977558e+38, 3.0000000054977558e+38, -3.0000000054977558e+38, -3.0000000054977558e+38},
          {maxSingle, maxSingle, -maxSingle, 1},
          {16777216, 1, 1, 1},
          {1.5, -2.25, 3, 0.125}}},
        {"double",
         false,
         {{maxDouble, maxDouble, -maxDouble, -maxDouble}, {1e308, 1e308, -1e308, 1}, {9007199254740992, 1, 1, 1}}},
    };
    for (const Row& r : rows)
        for (bool oneVector : {true, false}) {
            SCOPED_TRACE(std::string(r.type) + (oneVector ? ", one vector" : ", four inputs"));
            std::vector<Input> inputs;
            std::vector<std::uint64_t> expected;
            if (oneVector) inputs.emplace_back(std::string("OutType='") + r.type + "'", 4, true);
            for (int k = 0; !oneVector && k < 4; ++k)
                inputs.emplace_back(std::string("OutType='") + r.type + "'", 1, true);
            for (const std::vector<double>& x : r.steps) {
                const std::vector<std::string> texts = valueTexts(x);
                if (oneVector) inputs[0].steps.push_back(texts);
                for (std::size_t k = 0; !oneVector && k < 4; ++k) inputs[k].steps.push_back({texts[k]});
                const double sum = r.isSingle
                                       ? static_cast<double>((static_cast<float>(x[0]) + static_cast<float>(x[1])) +
                                                             (static_cast<float>(x[2]) + static_cast<float>(x[3])))
                                       : (x[0] + x[1]) + (x[2] + x[3]);
                expected.push_back(wordOfValue(sum, r.isSingle));
            }
            const Design d = oneVector
                                 ? single(inputs, "Add", "4", "''", "1", "nInputs='1' value='1'")
                                 : single(inputs, "Add", "4", "''", "[4 1 1 1 1]", "nInputs='4' value='[4 1 1 1 1]'");
            expectResults(d, r.isSingle ? 32 : 64, expected, 20);
        }
    {
        SCOPED_TRACE("float16_m10");
        Input in("OutType='float16_m10' TypeBytes=4", 4);
        in.steps = {{"31743", "31743", "64511", "64511"}};  // M M -M -M
        expectResults(single({in}, "Add", "4", "''", "1", "nInputs='1' value='1'"), 16, {0}, 20);
    }
}

TEST_F(GeneratedResults, ANaNLeavesTheHardwareAsTheSimulationWritesIt) {
    // The host's quiet NaN for single and double, sign 1 and fraction 3 for
    // the other formats (0xfc03 in float16_m10), whatever NaN an operator
    // makes: inf - inf, 0 / 0, a NaN operand.
    {
        SCOPED_TRACE("single");
        Input a("OutType='single'", 1, true), b("OutType='single'", 1, true);
        const double inf = INFINITY;
        const std::vector<std::pair<double, double>> operands = {{inf, -inf}, {1, 2}, {NAN, 1}, {-inf, inf}, {0, -0.0}};
        std::vector<std::uint64_t> expected;
        for (const auto& [x, y] : operands) {
            a.steps.push_back(valueTexts({x}));
            b.steps.push_back(valueTexts({y}));
            expected.push_back(wordOfValue(static_cast<double>(static_cast<float>(x) + static_cast<float>(y)), true));
        }
        expectResults(single({a, b}, "Add", "4", "''", "[2 1]", "nInputs='2' value='[2 1]'"), 32, expected, 20);
        std::vector<std::uint64_t> quotients;
        for (const auto& [x, y] : operands)
            quotients.push_back(wordOfValue(static_cast<double>(static_cast<float>(x) / static_cast<float>(y)), true));
        expectResults(single({a, b}, "Div", "4", "''"), 32, quotients, 20);
    }
    {
        SCOPED_TRACE("float16_m10");
        // 0 / 0, 1 / 0, inf / inf, NaN / 1, 1 / 1.
        Input a("OutType='float16_m10' TypeBytes=4"), b("OutType='float16_m10' TypeBytes=4");
        a.steps = {{"0"}, {"15360"}, {"31744"}, {"32256"}, {"15360"}};
        b.steps = {{"0"}, {"0"}, {"31744"}, {"15360"}, {"15360"}};
        expectResults(single({a, b}, "Div", "4", "''"), 16, {0xfc03, 0x7c00, 0xfc03, 0xfc03, 0x3c00}, 20);
    }
}

}  // namespace
