// Designs users draw, generated through the control block: feedback loops
// through a sample delay, through a flexible delay the schedule lengthens,
// and in a folded subsystem of two channels. Each generates, its recorded
// outputs follow the design's definition from its recorded inputs, and its
// test bench passes in GHDL over every recorded cycle.
#include "helmgate_fixture.h"

#include <unitcore/messages.h>

#include <testsupport/float_bits.h>
#include <testsupport/hdl.h>
#include <testsupport/ieee.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A Stimulus block of the values, one a step.
std::string stimulus(const std::string& path, const std::string& type, const std::vector<double>& values) {
    std::ostringstream text;
    text.precision(17);
    text << "block " << path << " Stimulus OutType='" << type << "' Values=[";
    for (std::size_t k = 0; k < values.size(); ++k) text << (k ? " " : "") << values[k];
    text << "]\n";
    return text.str();
}

// The signed value of the low `bits` bits of a record word.
std::int64_t signedOf(std::int64_t word, int bits) {
    const std::int64_t low = word & ((std::int64_t(1) << bits) - 1);
    return low >= (std::int64_t(1) << (bits - 1)) ? low - (std::int64_t(1) << bits) : low;
}

// The low `bits` bits of a value, as a record writes them.
std::int64_t wordOf(std::int64_t value, int bits) { return value & ((std::int64_t(1) << bits) - 1); }

float floatOf(std::int64_t word) {
    const auto bits = static_cast<std::uint32_t>(word);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bundled feedback example (a Device subsystem top/DUT: x of
// sfix16_En15 through GPIn, the sum y = x + y[n-2] typed sfix20_En15
// through GPOut) into `rtl`, its HDL asked for in `language`; feed-forward,
// y = x + x[n-2], when not `loop`.
std::string delayLoop(const std::string& rtl, bool loop, const std::string& language = "VHDL") {
    std::string text = testsupport::readFile(HELMGATE_FEEDBACK_EXAMPLE);
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replace("Parameters={'on','rtl','VHDL',", "Parameters={'on','" + rtl + "','" + language + "',");
    if (!loop) replace("line top/DUT/Sum:1 -> top/DUT/D:1", "line top/DUT/GPIn:1 -> top/DUT/D:1");
    return text;
}

TEST_F(ControlBlockTest, ALoopThroughASampleDelayGenerates) {
    for (const bool loop : {false, true}) {
        const char* what = loop ? "y = x + y[n-2]" : "y = x + x[n-2]";
        testsupport::TempDir dir;
        auto m = build(delayLoop(dir.path(), loop));
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << what;
        EXPECT_FALSE(fs::exists(dir.file("top_simulink.fail"))) << what;
        const std::string dut = dir.file("_top_DUT_/");
        const auto in = records(dut + "_top_DUT__input.stm");
        const auto out = records(dut + "_top_DUT__output.stm");
        const int latency = reportedLatency(dut + "top_DUT_report.txt");
        ASSERT_GE(latency, 0) << what;
        ASSERT_EQ(in.size(), 16u) << what;
        ASSERT_EQ(out.size(), in.size()) << what;
        // The recorded outputs are the definition's over the recorded inputs,
        // the sum wrapping at 20 bits, `latency` cycles later.
        std::vector<std::int64_t> x, y;
        for (std::size_t n = 0; n < in.size(); ++n) {
            ASSERT_EQ(in[n].size(), 1u) << what;
            x.push_back(signedOf(in[n][0], 16));
            const std::int64_t delayed = n < 2 ? 0 : (loop ? y[n - 2] : x[n - 2]);
            y.push_back(signedOf(x[n] + delayed, 20));
        }
        for (std::size_t n = 0; n + static_cast<std::size_t>(latency) < out.size(); ++n)
            EXPECT_EQ(out[n + static_cast<std::size_t>(latency)], std::vector<std::int64_t>{wordOf(y[n], 20)})
                << what << ", sample " << n;
        const BenchRun bench = runTestBench(dut, "top_DUT");
        EXPECT_EQ(bench.status, 0) << what << "\n" << bench.output;
        EXPECT_EQ(bench.mismatches, 0) << what << "\n" << bench.output;
        EXPECT_EQ(bench.cycles, static_cast<int>(in.size())) << what << "\n" << bench.output;
    }
}

TEST_F(ControlBlockTest, AnHDLOtherThanVHDLIsWrittenAsVHDLWithAWarning) {
    // The control block's language: the subsystem's entity and test bench
    // are VHDL whatever it asks for, and each other language is told once.
    const std::string warning = FENBAException("HDL_LANGUAGE_NOT_SUPPORTED", {{"model", "\"top/DUT\""}}).getMessage();
    for (const char* language : {"VHDL", "Verilog", "SystemVerilog"}) {
        SCOPED_TRACE(language);
        testsupport::TempDir dir;
        const std::size_t before = host.warnings().size();
        auto m = build(delayLoop(dir.path(), true, language));
        ASSERT_EQ(errorOf([&] { m->run(); }), "");
        int told = 0;
        for (std::size_t k = before; k < host.warnings().size(); ++k)
            told += host.warnings()[k].find(warning) != std::string::npos ? 1 : 0;
        EXPECT_EQ(told, std::string(language) == "VHDL" ? 0 : 1);
        const BenchRun bench = runTestBench(dir.file("_top_DUT_/"), "top_DUT");
        EXPECT_EQ(bench.status, 0) << bench.output;
        EXPECT_EQ(bench.mismatches, 0) << bench.output;
    }
}

TEST_F(ControlBlockTest, AFlexibleDelayInALoopGrowsAndIsWrittenBack) {
    // y = x + y delayed, single precision, in a scheduled subsystem at
    // 200 MHz: the adder needs pipelining the delay of one sample has not
    // got, so the schedule lengthens the delay, and the length goes back to
    // the block and the workspace list.
    const std::string dut = "top/DUT";
    const std::string text =
        "model top FixedStep=1 StopTime=23\n" + signals() + recordingControl(mDir.path()) +
        stimulus("top/A", "single", {1.5, -2.25, 3, 0.125, 0.09375, -7.75, 30000000, 0.0009765625, 2.5}) +
        "block top/DUT SubSystem\n" + device(dut) +
        "block top/DUT/Info S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
        "Primitive='SynthInfo' ReferenceBlock='fenba_lib/SynthInfo' style='2' constraintInUse='off' "
        "bitAccurate='off' Parameters={'SynthInfo',0,0,4,'','','Truncate','','None','',[]}\n"
        "block top/DUT/In1 Inport Port='1'\n" +
        gpIn(dut + "/GPIn", 1) + gpOut(dut + "/GPOut", 1) +
        prim(dut + "/D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='on' slackgroup='g' augmented='-1'") +
        prim(dut + "/Sum", "Add", 2, 1, "1", "''", "[2 1]", "nInputs='2' value='[2 1]'") +
        "block top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\n"
        "line top/A:1 -> top/DUT:1\nline top/DUT/In1:1 -> top/DUT/GPIn:1\nline top/DUT/GPIn:1 -> top/DUT/Sum:1\n"
        "line top/DUT/D:1 -> top/DUT/Sum:2\nline top/DUT/Sum:1 -> top/DUT/D:1\n"
        "line top/DUT/Sum:1 -> top/DUT/GPOut:1\nline top/DUT/GPOut:1 -> top/DUT/Out1:1\nline top/DUT:1 -> top/R1:1\n";
    auto m = build(text);
    ASSERT_EQ(errorOf([&] { m->run(); }), "");

    const mxArray* list = host.base().get("augmentedSampleDelays");
    ASSERT_TRUE(list && mxIsCell(list) && mxGetM(list) == 1 && mxGetN(list) == 2);
    char path[64] = {};
    ASSERT_EQ(mxGetString(mxGetCell(list, 0), path, sizeof path), 0);
    EXPECT_STREQ(path, "top/DUT/D");
    const int grown = static_cast<int>(mxGetScalar(mxGetCell(list, 1)));
    ASSERT_GT(grown, 0);
    const mexhost::ArrayPtr augmented = m->getParam("top/DUT/D", "augmented");
    ASSERT_TRUE(augmented && mxIsChar(augmented.get()));
    char value[16] = {};
    mxGetString(augmented.get(), value, sizeof value);
    EXPECT_EQ(std::string(value), std::to_string(grown));

    // The recorded outputs are the loop's with the delay of 1 + grown
    // samples, in the host's single-precision arithmetic.
    const std::string dir = mDir.file("_top_DUT_/");
    const auto in = records(dir + "_top_DUT__input.stm");
    const auto out = records(dir + "_top_DUT__output.stm");
    const int latency = reportedLatency(dir + "top_DUT_report.txt");
    ASSERT_GE(latency, 0);
    ASSERT_EQ(in.size(), 24u);
    ASSERT_EQ(out.size(), in.size());
    ASSERT_GT(in.size(), static_cast<std::size_t>(latency + 2 * (grown + 1)));
    std::vector<float> y;
    for (std::size_t n = 0; n < in.size(); ++n) {
        const std::size_t back = static_cast<std::size_t>(grown) + 1;
        y.push_back(floatOf(in[n].at(0)) + (n < back ? 0.0f : y[n - back]));
        if (n + static_cast<std::size_t>(latency) < out.size()) {
            EXPECT_EQ(floatOf(out[n + static_cast<std::size_t>(latency)].at(0)), y[n]) << "sample " << n;
        }
    }
    const BenchRun bench = runTestBench(dir, "top_DUT");
    EXPECT_EQ(bench.status, 0) << bench.output;
    EXPECT_EQ(bench.mismatches, 0) << bench.output;
    EXPECT_EQ(bench.cycles, static_cast<int>(in.size())) << bench.output;
}

// The word a recorder holds: its low `bits` bits, little-endian.
std::int64_t wordOf(const std::vector<unsigned char>& raw, int bits) {
    std::uint64_t word = 0;
    for (std::size_t k = raw.size(); k-- > 0;) word = word << 8 | raw[k];
    return wordOf(static_cast<std::int64_t>(word), bits);
}

// A Device subsystem top/DUT whose Add of one input sums the elements of
// its GPIn signal (`width` elements of the stimulus's type, the words of
// each step given) into its GPOut; the last step's words stay on after
// them. Single words go in as their values, a single having no stored
// integers.
std::string elementSum(const std::string& rtl, const std::string& outType, bool singles, int width,
                       const std::vector<std::vector<std::int64_t>>& steps) {
    std::ostringstream samples;
    samples.precision(17);
    samples << (singles ? "Values=[" : "Stored=[");
    for (std::size_t n = 0; n < steps.size(); ++n) {
        samples << (n ? ";" : "");
        for (std::int64_t w : steps[n]) {
            samples << " ";
            if (singles)
                samples << static_cast<double>(floatOf(w));
            else
                samples << w;
        }
    }
    samples << "]";
    const std::string dut = "top/DUT";
    return "model top FixedStep=1 StopTime=19\n" + ControlBlockTest::signals() +
           ControlBlockTest::recordingControl(rtl) + "block top/A Stimulus " + outType + " Dims=[" +
           std::to_string(width) + "] " + samples.str() + "\nblock top/DUT SubSystem\n" +
           ControlBlockTest::device(dut) + "block top/DUT/In1 Inport Port='1'\n" +
           ControlBlockTest::gpIn(dut + "/GPIn", 1) + ControlBlockTest::gpOut(dut + "/GPOut", 1) +
           ControlBlockTest::prim(dut + "/Sum", "Add", 1, 1, "4", "''", "1", "nInputs='1' value='1'") +
           "block top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\n"
           "line top/A:1 -> top/DUT:1\nline top/DUT/In1:1 -> top/DUT/GPIn:1\nline top/DUT/GPIn:1 -> top/DUT/Sum:1\n"
           "line top/DUT/Sum:1 -> top/DUT/GPOut:1\nline top/DUT/GPOut:1 -> top/DUT/Out1:1\nline top/DUT:1 -> "
           "top/R1:1\n";
}

// The sum of one step's values as the add defines it: x0 alone, or
// (x0 + x1) + (x2 + x3), each addition by `add`.
template <class T, class Add>
T elementSumOf(const std::vector<T>& x, Add add) {
    return x.size() == 1 ? x[0] : add(add(x[0], x[1]), add(x[2], x[3]));
}

// The sums of words: of 16-bit fixed point (exact, wrapped), of IEEE
// single, and of a format of 5 exponent and 10 fraction bits, each sum
// rounded to its 11 bits to nearest with no bound on its exponent and only
// the result bounded by the format (an infinity beyond).
std::int64_t fixedSum(const std::vector<std::int64_t>& words) {
    return elementSumOf(words,
                        [](std::int64_t a, std::int64_t b) { return wordOf(signedOf(a, 16) + signedOf(b, 16), 16); });
}
std::int64_t singleSum(const std::vector<std::int64_t>& words) {
    std::vector<float> x;
    for (std::int64_t w : words) x.push_back(floatOf(w));
    return testsupport::bitsOf(elementSumOf(x, [](float a, float b) { return a + b; }));
}
std::int64_t halfSum(const std::vector<std::int64_t>& words) {
    const testsupport::IeeeFormat half{5, 10};
    std::vector<testsupport::Mpfr> x;
    testsupport::Mpz pattern;
    for (std::int64_t w : words) {
        mpz_set_si(pattern.value, w);
        testsupport::ieeeValue(x.emplace_back(11).value, pattern.value, half);
    }
    const testsupport::Mpfr sum = elementSumOf(x, [](const testsupport::Mpfr& a, const testsupport::Mpfr& b) {
        testsupport::Mpfr s(11);
        mpfr_add(s.value, a.value, b.value, MPFR_RNDN);
        return s;
    });
    if (mpfr_inf_p(sum.value) || mpfr_get_exp(sum.value) - 1 > half.bias())
        return mpfr_signbit(sum.value) ? 0xfc00 : 0x7c00;
    EXPECT_TRUE(testsupport::ieeePattern(pattern.value, sum.value, half));
    return mpz_get_si(pattern.value);
}

TEST_F(ControlBlockTest, AOneInputAddSumsItsElementsInHardware) {
    // Generated, the add's entity has one output, the recorder gets the
    // sums its latency later, and the test bench agrees in GHDL. Sums
    // where the pairwise order shows: 2^24 + 1 + 1 + 1 is 2^24 + 2 in
    // single, 2048 + 1 + 1 + 1 is 2050 in the 16-bit format; partial sums
    // of that format past its largest number M: (M + M) + (-M + 0) is M,
    // (M + 4836) + (-inf + 0) is -inf; one scalar is itself.
    struct Row {
        const char* what;
        std::string outType;
        int bits;
        std::vector<std::vector<std::int64_t>> steps;
        std::int64_t (*sum)(const std::vector<std::int64_t>&);
    };
    const auto singles = [](std::initializer_list<float> values) {
        std::vector<std::int64_t> words;
        for (float v : values) words.push_back(testsupport::bitsOf(v));
        return words;
    };
    const Row rows[] = {
        {"fixed point",
         "OutType='sfix16_En8'",
         16,
         {{256, 512, 768, 1024}, {-256, 128, 1024, -64}, {25600, 25600, 25600, 25600}},
         fixedSum},
        {"single",
         "OutType='single'",
         32,
         {singles({16777216, 1, 1, 1}), singles({1.5, -2.25, 3, 0.125}), singles({-1, -2, -3, 1e30f})},
         singleSum},
        {"float16_m10",
         "OutType='float16_m10' TypeBytes=4",
         16,
         {{0x6800, 0x3c00, 0x3c00, 0x3c00}, {0x3e00, 0xc080, 0x4200, 0x3000}, {0x5640, 0x5640, 0xd640, 0x63d0}},
         halfSum},
        {"float16_m10 past its range between levels",
         "OutType='float16_m10' TypeBytes=4",
         16,
         {{0x7bff, 0x7bff, 0xfbff, 0x0000}, {0x7bff, 0x6cb9, 0xfc00, 0x0000}},
         halfSum},
        {"one fixed-point scalar", "OutType='sfix16_En8'", 16, {{256}, {-384}, {25600}}, fixedSum},
        {"one single scalar", "OutType='single'", 32, {singles({1}), singles({-1.5f}), singles({-0.0f})}, singleSum},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        testsupport::TempDir rtl;
        const int width = static_cast<int>(r.steps[0].size());
        auto m = build(elementSum(rtl.path(), r.outType, r.sum == singleSum, width, r.steps));
        ASSERT_EQ(errorOf([&] { m->run(); }), "");
        const std::string dut = rtl.file("_top_DUT_/");
        EXPECT_EQ(portWidths(testsupport::readFile(dut + "top_DUT.vhd"), "out"), std::vector<int>{r.bits});
        const int latency = reportedLatency(dut + "top_DUT_report.txt");
        ASSERT_GE(latency, 0);
        const auto& recorded = m->recorded("top/R1");
        const auto out = records(dut + "_top_DUT__output.stm");
        ASSERT_EQ(recorded.size(), 20u);
        ASSERT_EQ(out.size(), recorded.size());
        for (std::size_t t = static_cast<std::size_t>(latency); t < recorded.size(); ++t) {
            const std::size_t n = std::min(t - static_cast<std::size_t>(latency), r.steps.size() - 1);
            const std::int64_t sum = wordOf(r.sum(r.steps[n]), r.bits);
            EXPECT_EQ(wordOf(recorded[t].raw, r.bits), sum) << "step " << t;
            ASSERT_EQ(out[t].size(), 1u) << "step " << t;
            EXPECT_EQ(wordOf(out[t][0], r.bits), sum) << "step " << t;
        }
        const BenchRun bench = runTestBench(dut, "top_DUT");
        EXPECT_EQ(bench.status, 0) << bench.output;
        EXPECT_EQ(bench.mismatches, 0) << bench.output;
        EXPECT_EQ(bench.cycles, 20) << bench.output;
    }
}

// The folded subsystem top/DUT/F inside the Device subsystem top/DUT: two
// channels at 32 clock cycles a sample, channel c of packet p arriving in
// cycle 32 p + c with its packet begin on channel 0; each channel's
// y = x + y of its previous sample, typed sfix16_En12.
struct FoldedDesign {
    static constexpr int kFactor = 32, kChannels = 2, kPackets = 5;
    std::vector<double> valid, channel, data, packetBegin;

    FoldedDesign() {
        std::mt19937 random(7);
        for (int t = 0; t < kFactor * (kPackets + 1); ++t) {
            const int c = t % kFactor;
            const bool sample = c < kChannels && t / kFactor < kPackets;
            valid.push_back(sample ? 1 : 0);
            channel.push_back(sample ? c : static_cast<double>(random() % 256));
            packetBegin.push_back(sample && c == 0 ? 1 : 0);
            data.push_back((static_cast<int>(random() % 65536) - 32768) / 4096.0);
        }
    }

    // With hardware generation, simulated at the clock rate; without, at
    // the data rate.
    std::string model(const std::string& rtl, bool generate = true) const {
        const std::string f = "top/DUT/F";
        auto channelBlock = [&](const std::string& name, const std::string& primitive) {
            return ControlBlockTest::prim(f + "/" + name, primitive, 4, 4, "4", "''", "[]",
                                          "packetBeginPresent='on' packetBeginEnabled='on' foldingEnabled='off' "
                                          "Value='[]' latency='0'");
        };
        std::string text =
            "model top FixedStep=1 StopTime=" + std::to_string(valid.size() - 1) + "\n" + ControlBlockTest::signals() +
            (generate ? ControlBlockTest::recordingControl(rtl) : ControlBlockTest::control("off", rtl)) +
            stimulus("top/P", "boolean", packetBegin) + stimulus("top/V", "boolean", valid) +
            stimulus("top/C", "uint8", channel) + stimulus("top/X", "sfix16_En12", data) + "block top/DUT SubSystem\n" +
            ControlBlockTest::device("top/DUT") + ControlBlockTest::gpIn("top/DUT/GPIn", 4) +
            ControlBlockTest::gpOut("top/DUT/GPOut", 4) +
            "block top/DUT/F SubSystem\n"
            "block top/DUT/F/Fold SubSystem MaskType='Fennick Advanced Blockset ALU Folding' "
            "simRate='" +
            std::string(generate ? "Clock rate" : "Data rate") +
            "' genModelFileName='' outputFormat='' inputFormat='' "
            "hasIdleState='off' originalRate='off' latchOutputs='off' sampleRate='" +
            std::to_string(200.0 / kFactor) + "' numChannels='" + std::to_string(kChannels) + "' maxLatency='40'\n" +
            channelBlock("CI", "ChannelIn") + channelBlock("CO", "ChannelOut") +
            ControlBlockTest::prim(f + "/D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'") +
            ControlBlockTest::prim(f + "/Sum", "Add", 2, 1, "0", "'sfix16_En12'", "[2 1]",
                                   "nInputs='2' value='[2 1]'") +
            "line top/DUT/F/CI:4 -> top/DUT/F/Sum:1\nline top/DUT/F/D:1 -> top/DUT/F/Sum:2\n"
            "line top/DUT/F/Sum:1 -> top/DUT/F/D:1\nline top/DUT/F/Sum:1 -> top/DUT/F/CO:4\n";
        const char* stimuli[] = {"P", "V", "C", "X"};
        for (int k = 1; k <= 4; ++k) {
            const std::string n = std::to_string(k);
            text += "block top/DUT/In" + n + " Inport Port='" + n + "'\nblock top/DUT/Out" + n + " Outport Port='" + n +
                    "'\nblock top/DUT/F/In" + n + " Inport Port='" + n + "'\nblock top/DUT/F/Out" + n +
                    " Outport Port='" + n + "'\nblock top/R" + n + " Recorder\n";
            text += "line top/" + std::string(stimuli[k - 1]) + ":1 -> top/DUT:" + n + "\nline top/DUT/In" + n +
                    ":1 -> top/DUT/GPIn:" + n + "\nline top/DUT/GPIn:" + n + " -> top/DUT/F:" + n +
                    "\nline top/DUT/F/In" + n + ":1 -> top/DUT/F/CI:" + n + "\nline top/DUT/F/CO:" + n +
                    " -> top/DUT/F/Out" + n + ":1\nline top/DUT/F:" + n + " -> top/DUT/GPOut:" + n +
                    "\nline top/DUT/GPOut:" + n + " -> top/DUT/Out" + n + ":1\nline top/DUT:" + n + " -> top/R" + n +
                    ":1\n";
            if (k < 4) text += "line top/DUT/F/CI:" + n + " -> top/DUT/F/CO:" + n + "\n";
        }
        return text;
    }
};

TEST_F(ControlBlockTest, AFoldedSubsystemOfTwoChannelsRecordsInHardwareOrder) {
    const FoldedDesign design;
    auto m = build(design.model(mDir.path()));
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    const std::string dir = mDir.file("_top_DUT_/");

    // The channel input records what it receives in the order the hardware
    // takes it: valid, channel, datum, and packet begin last.
    const auto in = records(dir + "top_DUT_F_CI.stm");
    ASSERT_EQ(in.size(), design.valid.size());
    for (std::size_t t = 0; t < in.size(); ++t) {
        const std::vector<std::int64_t> expected{
            static_cast<std::int64_t>(design.valid[t]), static_cast<std::int64_t>(design.channel[t]),
            wordOf(std::llround(design.data[t] * 4096), 16), static_cast<std::int64_t>(design.packetBegin[t])};
        ASSERT_EQ(in[t], expected) << "cycle " << t;
    }

    // The channel output gives each channel's sums in the same order, packet
    // by packet, channel after channel, and nothing between packets.
    const auto out = records(dir + "top_DUT_F_CO.stm");
    ASSERT_EQ(out.size(), in.size());
    std::vector<std::int64_t> sum(FoldedDesign::kChannels, 0);
    std::vector<std::vector<std::int64_t>> expected;
    for (int p = 0; p < FoldedDesign::kPackets; ++p)
        for (int c = 0; c < FoldedDesign::kChannels; ++c) {
            const std::size_t t = static_cast<std::size_t>(p * FoldedDesign::kFactor + c);
            sum[static_cast<std::size_t>(c)] =
                signedOf(sum[static_cast<std::size_t>(c)] + std::llround(design.data[t] * 4096), 16);
            expected.push_back({1, c, wordOf(sum[static_cast<std::size_t>(c)], 16), c == 0 ? 1 : 0});
        }
    std::vector<std::vector<std::int64_t>> given;
    for (const auto& line : out) {
        ASSERT_EQ(line.size(), 4u);
        if (line[0] == 1) {
            given.push_back(line);
        } else {
            EXPECT_EQ(line, (std::vector<std::int64_t>{0, 0, 0, 0}));
        }
    }
    EXPECT_EQ(given, expected);

    // The entity has one set of inputs, the datapath's, each read, in the
    // channel's order as its outputs are; the test bench drives them from
    // the one record of the channel input.
    const std::string vhdl = testsupport::readFile(dir + "top_DUT.vhd");
    EXPECT_EQ(portWidths(vhdl, "in"), (std::vector<int>{1, 8, 16, 1}));
    EXPECT_EQ(portWidths(vhdl, "out"), (std::vector<int>{1, 8, 16, 1}));
    EXPECT_EQ(testsupport::idlePorts(vhdl), std::vector<std::string>());
    const std::string testbench = testsupport::readFile(dir + "top_DUT_tb.vhd");
    std::vector<std::string> read;
    const std::regex opened(R"re(open read_mode is "([^"]+)")re");
    for (auto it = std::sregex_iterator(testbench.begin(), testbench.end(), opened); it != std::sregex_iterator(); ++it)
        read.push_back((*it)[1]);
    EXPECT_EQ(read, (std::vector<std::string>{"top_DUT_F_CI.stm", "top_DUT_F_CO.stm"}));
    const BenchRun bench = runTestBench(dir, "top_DUT");
    EXPECT_EQ(bench.status, 0) << bench.output;
    EXPECT_EQ(bench.mismatches, 0) << bench.output;
    EXPECT_EQ(bench.cycles, static_cast<int>(in.size())) << bench.output;
}

TEST_F(ControlBlockTest, WithoutHardwareGenerationTheFoldedSubsystemSimulates) {
    // The subsystems' models are not made: the channel output has no
    // latency to take from them.
    const FoldedDesign design;
    auto m = build(design.model(mDir.path(), false));
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    EXPECT_EQ(m->recorded("top/R4").size(), design.valid.size());
    EXPECT_FALSE(fs::exists(mDir.file("_top_DUT_")));
}

}  // namespace
