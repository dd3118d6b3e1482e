// Primitive blocks between the general-purpose boundary blocks of a Device
// subsystem, generated through the control block: each datapath generates,
// the generated model's recorded outputs are the plain model's (the same
// subsystem simulated without the control block) its reported latency later,
// and its test bench passes in GHDL over every recorded cycle. Kinds with no
// hardware are refused before anything is written, and the user's mistakes
// are told by name.
#include "helmgate_fixture.h"

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A stimulus: its type attributes and its samples, one row per step.
struct Source {
    std::string type;     // "OutType='sfix16_En8' Dims=[4]"
    std::string samples;  // "Stored=[1 2 3 4; 5 6 7 8]"
};

// A datapath inside the subsystem top/DUT: its blocks (paths under
// top/DUT) and its lines, which name the subsystem's inputs "in1", "in2",
// ... and its outputs "out1", ...; other ends are "Block:port" inside it.
struct Datapath {
    const char* what;
    std::vector<Source> inputs;
    int outputs;
    std::string blocks;
    std::vector<std::string> lines;
    int steps = 24;
};

std::string dut(const std::string& name, const std::string& primitive, int inputs, int outputs, const std::string& mode,
                const std::string& type, const std::string& value, const std::string& extra = "",
                const std::string& rounding = "Truncate", const std::string& saturation = "None",
                const std::string& selection = "''") {
    return ControlBlockTest::prim("top/DUT/" + name, primitive, inputs, outputs, mode, type, value, extra, rounding,
                                  saturation, selection);
}

// The end of a line: a subsystem input or output, through the boundary
// blocks when generated.
std::string endOf(const std::string& end, bool generate) {
    std::smatch m;
    if (std::regex_match(end, m, std::regex("in([0-9]+)")))
        return generate ? "top/DUT/GPIn:" + m[1].str() : "top/DUT/In" + m[1].str() + ":1";
    if (std::regex_match(end, m, std::regex("out([0-9]+)")))
        return generate ? "top/DUT/GPOut:" + m[1].str() : "top/DUT/Out" + m[1].str() + ":1";
    return "top/DUT/" + end;
}

// The model of the datapath: with the control block and the Device
// subsystem's boundary blocks generating into `rtl`, or plain.
std::string modelOf(const Datapath& d, const std::string& rtl, bool generate, const std::string& control = "") {
    const int n = static_cast<int>(d.inputs.size());
    std::string blocks = "block top/DUT SubSystem\n" + d.blocks;
    std::string lines;
    if (generate) {
        blocks += (control.empty() ? ControlBlockTest::recordingControl(rtl) : control) +
                  ControlBlockTest::device("top/DUT") + ControlBlockTest::gpIn("top/DUT/GPIn", n) +
                  ControlBlockTest::gpOut("top/DUT/GPOut", d.outputs);
    }
    for (int k = 1; k <= n; ++k) {
        const std::string s = std::to_string(k);
        blocks += "block top/S" + s + " Stimulus " + d.inputs[k - 1].type + " " + d.inputs[k - 1].samples +
                  "\nblock top/DUT/In" + s + " Inport Port='" + s + "'\n";
        lines += "line top/S" + s + ":1 -> top/DUT:" + s + "\n";
        if (generate) lines += "line top/DUT/In" + s + ":1 -> top/DUT/GPIn:" + s + "\n";
    }
    for (int j = 1; j <= d.outputs; ++j) {
        const std::string s = std::to_string(j);
        blocks += "block top/DUT/Out" + s + " Outport Port='" + s + "'\nblock top/R" + s + " Recorder\n";
        lines += "line top/DUT:" + s + " -> top/R" + s + ":1\n";
        if (generate) lines += "line top/DUT/GPOut:" + s + " -> top/DUT/Out" + s + ":1\n";
    }
    for (const std::string& line : d.lines) {
        const std::size_t arrow = line.find(" -> ");
        lines +=
            "line " + endOf(line.substr(0, arrow), generate) + " -> " + endOf(line.substr(arrow + 4), generate) + "\n";
    }
    return "model top FixedStep=1 StopTime=" + std::to_string(d.steps - 1) + "\n" + ControlBlockTest::signals() +
           blocks + lines;
}

// A field of `bits` bits as 32-bit words, least significant first, the last
// masked to the bits it holds.
using Field = std::vector<std::uint32_t>;

Field masked(Field words, int bits) {
    words.resize(static_cast<std::size_t>((bits + 31) / 32));
    if (bits % 32) words.back() &= (std::uint32_t{1} << (bits % 32)) - 1;
    return words;
}

// The fields of each recorded step of the plain model's recorders, element
// by element, each from its bytes (little-endian), for fields of `widths`.
std::vector<std::vector<Field>> plainFields(const slhost::Model& m, int outputs, const std::vector<int>& widths) {
    std::vector<std::vector<Field>> steps;
    for (int j = 1; j <= outputs; ++j) {
        const auto& samples = m.recorded("top/R" + std::to_string(j));
        steps.resize(std::max(steps.size(), samples.size()));
        for (std::size_t t = 0; t < samples.size(); ++t) {
            // A type of no conversion (a float precision) gives no values:
            // its sample is one element.
            const std::size_t elements = std::max<std::size_t>(samples[t].values.size(), 1);
            const std::size_t bytes = elements ? samples[t].raw.size() / elements : 0;
            for (std::size_t e = 0; e < elements; ++e) {
                Field words((bytes + 3) / 4, 0);
                for (std::size_t b = 0; b < bytes; ++b)
                    words[b / 4] |= std::uint32_t{samples[t].raw[e * bytes + b]} << (8 * (b % 4));
                const std::size_t field = steps[t].size();
                steps[t].push_back(field < widths.size() ? masked(words, widths[field]) : words);
            }
        }
    }
    return steps;
}

// The fields of a record line of the generated model, for fields of `widths`.
std::vector<Field> recordFields(const std::vector<std::int64_t>& line, const std::vector<int>& widths) {
    std::vector<Field> fields;
    std::size_t at = 0;
    for (int bits : widths) {
        Field words;
        for (int k = 0; k < (bits + 31) / 32 && at < line.size(); ++k)
            words.push_back(static_cast<std::uint32_t>(line[at++]));
        fields.push_back(masked(words, bits));
    }
    return fields;
}

// The record files the test bench reads, in order (stimuli, then responses).
std::vector<std::string> benchRecords(const std::string& testbench) {
    std::vector<std::string> files;
    const std::regex opened(R"re(open read_mode is "([^"]+)")re");
    for (auto it = std::sregex_iterator(testbench.begin(), testbench.end(), opened); it != std::sregex_iterator(); ++it)
        files.push_back((*it)[1]);
    return files;
}

class PrimitiveTest : public ControlBlockTest {
protected:
    // The datapath generates, records what the plain model does, and passes
    // its test bench.
    void expectGeneratesAsSimulated(const Datapath& d) {
        SCOPED_TRACE(d.what);
        auto plain = build(modelOf(d, "", false));
        ASSERT_EQ(errorOf([&] { plain->run(); }), "");

        testsupport::TempDir rtl;
        auto m = build(modelOf(d, rtl.path(), true));
        ASSERT_EQ(errorOf([&] { m->run(); }), "");
        const std::string dir = rtl.file("_top_DUT_/");
        const std::vector<int> widths = portWidths(testsupport::readFile(dir + "top_DUT.vhd"), "out");
        const int latency = reportedLatency(dir + "top_DUT_report.txt");
        ASSERT_GE(latency, 0);
        const std::vector<std::string> files = benchRecords(testsupport::readFile(dir + "top_DUT_tb.vhd"));
        ASSERT_EQ(files.size(), 2u);
        const auto out = records(dir + files[1]);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(d.steps));
        const auto expected = plainFields(*plain, d.outputs, widths);
        ASSERT_EQ(expected.size(), out.size());
        // Every stimulus row comes out inside the run.
        ASSERT_GT(d.steps - latency, 4) << "latency " << latency;
        for (std::size_t t = static_cast<std::size_t>(latency); t < out.size(); ++t)
            EXPECT_EQ(recordFields(out[t], widths), expected[t - static_cast<std::size_t>(latency)]) << "step " << t;

        const BenchRun bench = runTestBench(dir, "top_DUT");
        EXPECT_EQ(bench.status, 0) << bench.output;
        EXPECT_EQ(bench.mismatches, 0) << bench.output;
        EXPECT_EQ(bench.cycles, d.steps) << bench.output;
    }

    // The error the generating model ends with; nothing is written below
    // its RTL directory then.
    std::string refusal(const Datapath& d, const std::string& control = "") {
        const std::string rtl = mDir.file("rtl");
        auto m = build(modelOf(d, rtl, true, control));
        const std::string error = errorOf([&] { m->run(); });
        EXPECT_FALSE(fs::exists(rtl)) << d.what;
        return error;
    }
};

// One block P between the boundary blocks, fed by input 1 (and further
// inputs in order) and feeding output 1 (and further outputs).
Datapath single(const char* what, const std::vector<Source>& inputs, int outputs, const std::string& block,
                int steps = 24) {
    Datapath d{what, inputs, outputs, block, {}, steps};
    for (std::size_t k = 1; k <= inputs.size(); ++k)
        d.lines.push_back("in" + std::to_string(k) + " -> P:" + std::to_string(k));
    for (int j = 1; j <= outputs; ++j) d.lines.push_back("P:" + std::to_string(j) + " -> out" + std::to_string(j));
    return d;
}

// A function P of one input, into the type given (a quoted type name) or
// its inherited type.
Datapath unary(const char* what, const Source& input, const char* kind, const char* type = nullptr) {
    return single(what, {input}, 1,
                  type ? dut("P", kind, 1, 1, "0", type, "[]") : dut("P", kind, 1, 1, "4", "''", "[]"));
}

const Source kFixedVector{"OutType='sfix16_En8' Dims=[4]",
                          "Stored=[256 512 768 1024; -256 129 1023 -65; 25600 25600 -32768 32767; 3 -3 170 -171]"};

TEST_F(PrimitiveTest, AnElementSumFedByAConversionGenerates) {
    // C converts the 4-vector, S sums its elements: the conversion keeps the
    // vector whatever it converts to.
    const auto sum = [](const char* what, const std::string& convert, const Source& in = kFixedVector) {
        return Datapath{what,
                        {in},
                        1,
                        convert + dut("S", "Add", 1, 1, "4", "''", "1", "nInputs='1' value='1'"),
                        {"in1 -> C:1", "C:1 -> S:1", "S:1 -> out1"}};
    };
    const Source doubles{"OutType='double' Dims=[4]", "Values=[1.5 -2.25 3 0.125; 1e10 1 -1 2.5; 0.1 0.2 0.3 0.4]"};
    const Datapath rows[] = {
        sum("the same type", dut("C", "Convert", 1, 1, "0", "'sfix16_En8'", "[]")),
        sum("a wider type", dut("C", "Convert", 1, 1, "0", "'sfix24_En12'", "[]")),
        sum("rounded", dut("C", "Convert", 1, 1, "0", "'sfix12_En4'", "[]", "", "Biased", "None")),
        sum("rounded to even", dut("C", "Convert", 1, 1, "0", "'sfix12_En4'", "[]", "", "Unbiased", "None")),
        sum("saturated", dut("C", "Convert", 1, 1, "0", "'sfix10_En4'", "[]", "", "Truncate", "Symmetric")),
        sum("to single", dut("C", "Convert", 1, 1, "1", "''", "[]")),
        sum("double to single", dut("C", "Convert", 1, 1, "1", "''", "[]"), doubles),
        sum("double to a float of 5 and 10 bits", dut("C", "Convert", 1, 1, "0", "'float16_m10'", "[]"), doubles),
        sum("an absolute value", dut("C", "Abs", 1, 1, "4", "''", "[]")),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, AScalarProductOfSinglesGenerates) {
    // The products and their pairwise sums rounded to single, as the
    // simulation forms them.
    const Source a{"OutType='single' Dims=[5]",
                   "Values=[1 2 3 4 5; 0.5 1 2 3 4; 16777216 1 1 1 1; -1.5 2.25 1048576 -1048576 7]"};
    const Source b{"OutType='single' Dims=[5]", "Values=[1 2 3 4 5; 0.5 1 2 3 4; 1 1 1 1 1; 3 0.5 1 1 -0.125]"};
    expectGeneratesAsSimulated(
        single("five elements", {a, b}, 1, dut("P", "ScalarProduct", 2, 1, "4", "''", "[]"), 40));
}

// Fixed-point roots of a signed input: a negative value has no real root
// and gives 0, as the simulation's NaN does, whether the output is signed
// or not; the roots of the others are the unsigned ones (the wider input's
// values have exact roots, which every method gives exactly).
TEST_F(PrimitiveTest, FixedPointRootsOfSignedInputsGenerate) {
    const Source narrow{"OutType='sfix8_En4'", "Stored=[-16 36 -16 36 -1 100 -128 127 0 -50 64 16 4 1]"};
    const Source wide{"OutType='sfix20_En10'", "Stored=[-5 4 16 -524288 1024 262144 0 -1 4096 1]"};
    const Datapath rows[] = {
        unary("square root into ufix8_En4", narrow, "Sqrt", "'ufix8_En4'"),
        unary("square root", narrow, "Sqrt"),
        unary("reciprocal square root", narrow, "RecipSqrt"),
        unary("square root of a normalised input", wide, "Sqrt"),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

// A fixed-point function given an output type. The hardware computes in
// the inherited type (the input's; for sin(pi x) two integer bits and the
// input's fraction bits); an output type of those fraction bits generates
// where every result is the same in it, saturated ones included. A square
// root may take another width or signedness where no root exceeds either
// largest value: in 8 bits with 6 fraction bits the largest root,
// sqrt(127/64), is 90.2 units; with 7 it is 127.499, which the simulation
// rounds onto 9 significant bits (127.5) and then to 128, beyond the signed
// 127. 1/sqrt 0 saturates, so a reciprocal root's output keeps the largest
// value, 127 units in sfix8_En4 and ufix7_En4. The stimuli's results lie
// clear of the rounding boundaries (exact ones, but for the largest input).
TEST_F(PrimitiveTest, FixedPointFunctionsGivenTypesThatHoldTheirResultsGenerate) {
    const Source narrow{"OutType='sfix8_En6'", "Stored=[127 -128 0 1 4 9 -1 16 25 36 49 64 81 121]"};
    const Source unsignedNarrow{"OutType='ufix8_En4'", "Stored=[255 0 16 64 144 1 4 36 100 196 225 9 25 49]"};
    const Source small{"OutType='sfix8_En4'", "Stored=[1 4 16 64 0 -16 -128 127 4 1 0 16 64 -1]"};
    const Source squares{"OutType='sfix16_En8'", "Stored=[64 256 1024 16 4 1 -256 0 16384 -32768 4096 -4 9 576]"};
    const Source word{"OutType='sfix16_En8'", "Stored=[64 256 1024 16 4 1 -256 0 16384 -32768 2048 -4 32767 512]"};
    const Source angle{"OutType='sfix12_En8'", "Stored=[0 128 256 384 -128 -256 512 -512 -384 640 768 -640 896 -896]"};
    const Datapath rows[] = {
        unary("square root into ufix8_En6", narrow, "Sqrt", "'ufix8_En6'"),
        unary("square root into sfix8_En4", unsignedNarrow, "Sqrt", "'sfix8_En4'"),
        unary("square root into sfix24_En8", squares, "Sqrt", "'sfix24_En8'"),
        unary("reciprocal square root into ufix7_En4", small, "RecipSqrt", "'ufix7_En4'"),
        unary("reciprocal into sfix16_En8", word, "Reciprocal", "'sfix16_En8'"),
        unary("sin(pi x) into sfix10_En8", angle, "SinPi", "'sfix10_En8'"),
        unary("cos(pi x) into sfix16_En8", angle, "CosPi", "'sfix16_En8'"),
        single("sin and cos of pi x into sfix16_En8", {angle}, 2,
               dut("P", "SinCosPi", 1, 2, "0", "'sfix16_En8'", "[]")),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

// A fixed-point reciprocal in its inherited type whose multipartite tables
// have no slope above the output's last place: an input of few fraction
// bits or none, whose reciprocals are a few units at most, or of fraction
// bits only, whose reciprocals all saturate (1/0 at the largest value). A
// signed input's small-input table covers the magnitudes whose linear
// approximation misses (1/7 in sfix14_En2 is a quarter, not its negation).
TEST_F(PrimitiveTest, FixedPointReciprocalsOfSlopesBelowTheOutputsLastPlaceGenerate) {
    const auto reciprocal = [](const char* type, const char* stored) {
        return unary(type, Source{std::string("OutType='") + type + "'", std::string("Stored=[") + stored + "]"},
                     "Reciprocal");
    };
    const Datapath rows[] = {
        reciprocal("ufix12", "0 1 2 3 4 4095 7 1"),
        reciprocal("sfix12", "0 1 -1 2 -2 3 2047 -2048"),
        reciprocal("ufix16_En1", "0 1 2 3 4 65535 5 8"),
        reciprocal("sfix17_E2", "0 1 -1 65535 -65536 7 -7 2"),
        reciprocal("sfix14_En2", "28 -28 31 -31 0 4 -4 8191"),
        reciprocal("sfix13_En13", "0 1 -1 4095 -4096 7 -7 2048"),
        reciprocal("ufix13_En14", "0 1 8191 4096 7 2 3 5"),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

// Other output types, inputs wider than the roots' and the reciprocal's
// datapaths and inputs of sin(pi x) with more fraction bits than bits are
// refused by name.
TEST_F(PrimitiveTest, FixedPointFunctionsTheHardwareCannotComputeAsSimulatedAreRefused) {
    const Source narrow{"OutType='sfix8_En7'", "Stored=[127 64 16]"};
    const Source word{"OutType='sfix16_En8'", "Stored=[64 256 576]"};
    const Source wide{"OutType='sfix33_En20'", "Stored=[64 256 576]"};
    const Source fine{"OutType='sfix8_En10'", "Stored=[64 -128 127]"};
    const auto output = [](const char* given, const char* computed, const char* kind, const char* input) {
        return std::string("top/Control: Block 'top/DUT/P': its output type ") + given +
               " does not hold what the hardware of a fixed-point " + kind + " block computes from its " + input +
               " input, in " + computed + ", so the model's hardware is not generated; inherit the output type, or " +
               "give it " + computed + " and convert the result with a Convert block after it.";
    };
    const auto tooWide = [](const char* kind) {
        return std::string(
                   "top/Control: Block 'top/DUT/P': its input type sfix33_En20 has 33 bits, more than the "
                   "32 bits the hardware of a fixed-point ") +
               kind +
               " block takes, so the model's hardware is not generated; convert the input to 32 bits or "
               "fewer before it.";
    };
    struct Row {
        Datapath datapath;
        std::string error;
    };
    const Row rows[] = {
        {unary("a root of other fraction bits", word, "Sqrt", "'sfix16_En14'"),
         output("sfix16_En14", "sfix16_En8", "Sqrt", "sfix16_En8")},
        {unary("roots beyond the signed range", narrow, "Sqrt", "'ufix8_En7'"),
         output("ufix8_En7", "sfix8_En7", "Sqrt", "sfix8_En7")},
        {unary("a reciprocal root of the other signedness", word, "RecipSqrt", "'ufix16_En8'"),
         output("ufix16_En8", "sfix16_En8", "RecipSqrt", "sfix16_En8")},
        {unary("a reciprocal root into a wider type", word, "RecipSqrt", "'sfix24_En8'"),
         output("sfix24_En8", "sfix16_En8", "RecipSqrt", "sfix16_En8")},
        {unary("a signed reciprocal into an unsigned type", word, "Reciprocal", "'ufix16_En8'"),
         output("ufix16_En8", "sfix16_En8", "Reciprocal", "sfix16_En8")},
        {unary("sin(pi x) into an unsigned type", word, "SinPi", "'ufix10_En8'"),
         output("ufix10_En8", "sfix10_En8", "SinPi", "sfix16_En8")},
        {unary("cos(pi x) of other fraction bits", word, "CosPi", "'sfix12_En10'"),
         output("sfix12_En10", "sfix10_En8", "CosPi", "sfix16_En8")},
        {single("sin and cos of pi x into an unsigned type", {word}, 2,
                dut("P", "SinCosPi", 1, 2, "0", "'ufix16_En8'", "[]")),
         output("ufix16_En8", "sfix10_En8", "SinCosPi", "sfix16_En8")},
        {unary("sin(pi x) of more fraction bits than bits", fine, "SinPi"),
         "top/Control: Block 'top/DUT/P': its input type sfix8_En10 has 10 fraction bits in 8 bits; the hardware of "
         "a fixed-point SinPi block takes no more fraction bits than bits, so the model's hardware is not "
         "generated; convert the input to such a type before it."},
        {unary("a wide square root", wide, "Sqrt"), tooWide("Sqrt")},
        {unary("a wide reciprocal square root", wide, "RecipSqrt"), tooWide("RecipSqrt")},
        {unary("a wide reciprocal", wide, "Reciprocal"), tooWide("Reciprocal")},
    };
    for (const Row& r : rows) EXPECT_EQ(refusal(r.datapath), r.error) << r.datapath.what;
}

// Floats at the edges of their range. Without subnormals single and double
// round as the host does, onto the subnormal grid, before the simulation
// flushes a subnormal result: a product or quotient within half a
// subnormal step of the smallest normal is that normal, with its sign, in
// hardware too. A float precision keeps the exponent of a sum's partial
// sums open, as the simulation does, also in the layouts of single and
// double: the largest float64_m52 twice and minus infinity is minus
// infinity (where double overflows first and gives NaN), twice and its
// negation the largest.
TEST_F(PrimitiveTest, FloatsAtTheEdgesOfTheirRangeGenerate) {
    const auto values = [](const char* type, const char* list) {
        return Source{std::string("OutType='") + type + "'", std::string("Values=[") + list + "]"};
    };
    const auto words = [](const char* type, int bytes, const char* stored) {
        return Source{std::string("OutType='") + type + "' TypeBytes=" + std::to_string(bytes),
                      std::string("Stored={") + stored + "}"};
    };
    const Source belowOne = values("single", "0.9999999403953552;-0.9999999403953552;0.99999988079071045;0.5;1");
    const Source smallest = values("single",
                                   "1.1754943508222875e-38;1.1754943508222875e-38;1.1754943508222875e-38;"
                                   "1.1754943508222875e-38;1");
    const Source doubleA = values("double", "1.0552704767473176e-06;-1.0552704767473176e-06;0.9999999999999999;1");
    const Source doubleB =
        values("double", "2.1085341697093557e-302;2.1085341697093557e-302;2.2250738585072014e-308;1");
    const Source belowTwo = values("single", "1.9999998807907104;-1.9999998807907104;1.9999997615814209;3");
    const Source twoTo127 = values("single", "1.7014118346046923e+38;1.7014118346046923e+38;1.7014118346046923e+38;2");
    const Source doubleBelowTwo = values("double", "1.9999999999999998;-1.9999999999999998;3");
    const Source twoTo1023 = values("double", "8.98846567431158e+307;8.98846567431158e+307;2");
    // The largest float64_m52 (and double), its negation, minus infinity, 1.
    const char* const largest = "'9218868437227405311';'9218868437227405311';'4607182418800017408'";
    const char* const last = "'18442240474082181120';'18442240474082181119';'4607182418800017408'";
    const Datapath rows[] = {
        single("single products", {belowOne, smallest}, 1, dut("P", "Mult", 2, 1, "4", "''", "[]"), 40),
        single("double products", {doubleA, doubleB}, 1, dut("P", "Mult", 2, 1, "4", "''", "[]"), 40),
        single("single quotients", {belowTwo, twoTo127}, 1, dut("P", "Div", 2, 1, "4", "''", "[]"), 40),
        single("double quotients", {doubleBelowTwo, twoTo1023}, 1, dut("P", "Div", 2, 1, "4", "''", "[]"), 40),
        single("float64_m52 sums of three",
               {words("float64_m52", 8, largest), words("float64_m52", 8, largest), words("float64_m52", 8, last)}, 1,
               dut("P", "Add", 3, 1, "4", "''", "[3 1]", "nInputs='3' value='[3 1]'"), 40),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, AQuotientOfMixedSignsGenerates) {
    const Source s{"OutType='sfix16_En8'", "Stored=[256 -512 1000 77 -32768 32767]"};
    const Source u{"OutType='ufix8'", "Stored=[3 7 200 1 255 2]"};
    const Datapath rows[] = {
        single("signed by unsigned", {s, u}, 1, dut("P", "Div", 2, 1, "4", "''", "[]"), 40),
        single("unsigned by signed", {u, s}, 1, dut("P", "Div", 2, 1, "4", "''", "[]"), 40),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, BitCountsFieldsAndChosenBitsGenerate) {
    const Source u{"OutType='uint16'", "Stored=[1 2 300 0 65535 1234 32768 4095]"};
    const Source s{"OutType='int16'", "Stored=[1 -2 300 0 -1 -1234 -32768 4095]"};
    const auto count = [](const char* mode) {
        return dut("P", "CountLeading", 1, 1, "4", "''", std::string("'") + mode + "'",
                   std::string("value='") + mode + "'");
    };
    const Datapath rows[] = {
        single("leading zeros", {u}, 1, count("Count Leading Zeroes")),
        single("leading ones", {u}, 1, count("Count Leading Ones")),
        single("leading digits", {s}, 1, count("Count Leading Digits")),
        single("a field from bit 2", {u}, 1, dut("P", "BitExtract", 1, 1, "0", "'ufix4'", "2", "value='2'")),
        single("a signed field from the top", {u}, 1, dut("P", "BitExtract", 1, 1, "0", "'sfix4'", "-4", "value='-4'")),
        single("four fields", {u}, 1, dut("P", "BitExtract", 1, 1, "0", "'ufix4'", "[0 4 8 12]", "value='[0 4 8 12]'")),
        single("chosen bits", {s}, 1, dut("P", "ChooseBits", 1, 1, "0", "'ufix4'", "[1 3 15 0]", "value='[1 3 15 0]'")),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

// A count's word is its type's, inherited or given: the blocks it feeds
// read its width (a complement, a reversal, a join, the scaling of a
// quotient) and its sign.
TEST_F(PrimitiveTest, ABitCountFeedsItsTypesWord) {
    const Source s{"OutType='sfix12'", "Stored=[1 -2 300 0 -1 -1234 -2048 2047 -1024 5]"};
    const Source wide{"OutType='sfix24_En3'", "Stored=[1 -2 300 0 -1 -1234 -8388608 8388607 -1024 5]"};
    const Source u{"OutType='uint16'", "Stored=[1 2 300 0 65535 1234 32768 4095]"};
    const auto count = [](const std::string& name, const char* mode, const std::string& type = "") {
        return dut(name, "CountLeading", 1, 1, type.empty() ? "4" : "0", type.empty() ? "''" : "'" + type + "'",
                   std::string("'") + mode + "'", std::string("value='") + mode + "'");
    };
    // P counts input 1 and feeds Q (and further inputs of Q in order).
    const auto into = [](const char* what, const std::vector<Source>& in, const std::string& p, const std::string& q,
                         int qInputs = 1) {
        Datapath d{what, in, 1, p + q, {"in1 -> P:1", "P:1 -> Q:1", "Q:1 -> out1"}};
        for (int k = 2; k <= qInputs; ++k)
            d.lines.push_back(k <= static_cast<int>(in.size()) ? "in" + std::to_string(k) + " -> Q:" + std::to_string(k)
                                                               : "P:1 -> Q:" + std::to_string(k));
        return d;
    };
    const Datapath rows[] = {
        into("leading ones typed ufix6 into a complement", {s}, count("P", "Count Leading Ones", "ufix6"),
             dut("Q", "Not", 1, 1, "4", "''", "[]")),
        into("leading zeros into a complement", {s}, count("P", "Count Leading Zeroes"),
             dut("Q", "Not", 1, 1, "4", "''", "[]")),
        into("leading zeros wrapped into ufix3, into a complement", {s}, count("P", "Count Leading Zeroes", "ufix3"),
             dut("Q", "Not", 1, 1, "4", "''", "[]")),
        into("leading zeros of a wide word into a quotient", {wide, u}, count("P", "Count Leading Zeroes"),
             dut("Q", "Div", 2, 1, "0", "'sfix18_En2'", "[]"), 2),
        into("leading digits into leading zeros", {s}, count("P", "Count Leading Digits"),
             count("Q", "Count Leading Zeroes")),
        into("leading zeros into a reversal", {s}, count("P", "Count Leading Zeroes"),
             dut("Q", "BitReverse", 1, 1, "4", "''", "[]")),
        into("leading ones into a join with itself", {s}, count("P", "Count Leading Ones"),
             dut("Q", "BitCombine", 2, 1, "4", "''", "[]"), 2),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, AConversionWithItsClipOutputGenerates) {
    // Every rounding with every saturation, and conversions of wide words;
    // the clip output tells where the saturation acted.
    const Source fixed{"OutType='sfix16_En8'", "Stored=[256 -512 10000 77 -30000 5 96 -96 32 -32 -26 26]"};
    const Source wide{"OutType='sfix100_En50'",
                      "Stored={'1125899906842624';'-562949953421312';'316912650057057350374175801344';"
                      "'-633825300114114700748351602688';'17';'-1'}"};
    std::vector<Datapath> rows;
    for (const char* rounding : {"Truncate", "Biased", "Unbiased"})
        for (const char* saturation : {"None", "Asymmetric", "Symmetric"})
            rows.push_back(single("sfix16_En8 to sfix8_En2", {fixed}, 2,
                                  dut("P", "Convert", 1, 2, "0", "'sfix8_En2'", "[]", "", rounding, saturation)));
    rows.push_back(single("to unsigned, saturated", {fixed}, 2,
                          dut("P", "Convert", 1, 2, "0", "'ufix6_En2'", "[]", "", "Biased", "Asymmetric")));
    rows.push_back(single("to a wider word", {fixed}, 2,
                          dut("P", "Convert", 1, 2, "0", "'sfix100_En50'", "[]", "", "Unbiased", "Symmetric")));
    rows.push_back(single("of a wide word, saturated", {wide}, 2,
                          dut("P", "Convert", 1, 2, "0", "'sfix40_En10'", "[]", "", "Biased", "Symmetric")));
    rows.push_back(single("of a wide word, wrapped", {wide}, 2, dut("P", "Convert", 1, 2, "0", "'sfix24_En4'", "[]")));
    rows.push_back(single("of a wide word to a wide word", {wide}, 2,
                          dut("P", "Convert", 1, 2, "0", "'sfix70_En60'", "[]", "", "Unbiased", "Asymmetric")));
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

// Tables read at every address of their address type, those they have no
// entry for included.
TEST_F(PrimitiveTest, TablesAndMemoriesGenerate) {
    const Source address{"OutType='ufix3'", "Stored=[0 5 1 2 6 3 4 7 2 0 4]"};
    const Source shortAddress{"OutType='ufix2'", "Stored=[0 3 1 2 3 0]"};
    const Source pairAddress{"OutType='ufix2' Dims=[2]", "Stored=[0 1; 3 2; 1 0; 2 2; 0 3; 1 1]"};
    const Source data{"OutType='sfix16_En8'", "Stored=[5 6 7 8 9 -10]"};
    const Source at{"OutType='ufix2'", "Stored=[0 1 2 3 1 2]"};
    const Source write{"OutType='boolean'", "Values=[1 0 1 0 1 1]"};
    const Source readAt{"OutType='ufix2'", "Stored=[3 2 1 0 1 2]"};
    const Source data2{"OutType='sfix16_En8'", "Stored=[50 60 70 80 90 100]"};
    const Source write2{"OutType='boolean'", "Values=[0 1 1 0 0 1]"};
    // Addresses beyond a memory of 6 entries, written and read: a write
    // there changes nothing, a read gives the filler in the word's width.
    const Source wideData{"OutType='sfix40_En8'", "Stored=[5 -6 7 8 9 -10 11 12 -13 14]"};
    const Source outsideAt{"OutType='uint8'", "Stored=[6 200 2 7 200 5 6 0 255 3]"};
    const Source outsideWrite{"OutType='boolean'", "Values=[1 1 1 0 1 1 0 1 1 0]"};
    const Source outsideReadAt{"OutType='uint8'", "Stored=[200 6 7 2 200 1 5 255 6 0]"};
    const Source floats{"OutType='single'", "Values=[1.5 -2 3 4.25 -5 6 7 8 9 10]"};
    const Datapath rows[] = {
        single("a table of 5 entries", {address}, 1,
               dut("P", "LUT", 1, 1, "0", "'sfix16_En8'", "[1 2 -3 4 5.5]", "Value='[1 2 -3 4 5.5]'")),
        single("a table of 3 entries of signed words", {shortAddress}, 1,
               dut("P", "LUT", 1, 1, "0", "'int32'", "[1 -4 2]", "Value='[1 -4 2]'")),
        single("a table of 2 columns read at a pair of addresses", {pairAddress}, 1,
               dut("P", "LUT", 1, 1, "0", "'sfix16_En8'", "[1 -2; 3 4; -5 6.5]", "Value='[1 -2; 3 4; -5 6.5]'")),
        single("a table of one column read at a pair of addresses", {pairAddress}, 1,
               dut("P", "LUT", 1, 1, "0", "'sfix16_En8'", "[1 -2 3 4]", "Value='[1 -2 3 4]'")),
        single("a memory written on one port", {data, at, write, readAt}, 2,
               dut("P", "DualMem", 4, 2, "0", "'sfix16_En8'", "[1 2 3 4]", "Value='[1 2 3 4]'")),
        single("a memory written on both ports", {data, at, write, data2, readAt, write2}, 2,
               dut("P", "DualMem", 6, 2, "0", "'sfix16_En8'", "[1 2 3 4]", "Value='[1 2 3 4]'")),
        single("a memory at addresses it has no entry for", {wideData, outsideAt, outsideWrite, outsideReadAt}, 2,
               dut("P", "DualMem", 4, 2, "4", "''", "[1 -2 3 4 -5 6]", "Value='[1 -2 3 4 -5 6]'")),
        single("a memory of narrow words at addresses it has no entry for",
               {{"OutType='sfix8_En1'", "Stored=[-67 89 39 97 59 126 103 -95 -31 35]"},
                outsideAt,
                outsideWrite,
                outsideReadAt},
               2, dut("P", "DualMem", 4, 2, "4", "''", "[1 -2 3 4 -5 6]", "Value='[1 -2 3 4 -5 6]'")),
        single("a memory of unsigned words at 3-bit addresses it has no entry for",
               {{"OutType='ufix12_En4'", "Stored=[7 4095 0 1 2048 3 9 100 8 5]"},
                {"OutType='ufix3'", "Stored=[6 7 2 7 5 6 0 1 3 6]"},
                outsideWrite,
                {"OutType='ufix3'", "Stored=[7 6 6 2 0 7 1 5 6 3]"}},
               2, dut("P", "DualMem", 4, 2, "4", "''", "[1 2 3 4 5 6]", "Value='[1 2 3 4 5 6]'")),
        single("a memory at signed 3-bit addresses, the negative ones outside it",
               {wideData,
                {"OutType='sfix3'", "Stored=[-1 2 -4 3 0 1 -2 3 2 -3]"},
                outsideWrite,
                {"OutType='sfix3'", "Stored=[3 -1 2 -4 0 1 3 -2 2 0]"}},
               2, dut("P", "DualMem", 4, 2, "4", "''", "[1 -2 3 4 -5 6]", "Value='[1 -2 3 4 -5 6]'")),
        single("a memory of singles at addresses it has no entry for", {floats, outsideAt, outsideWrite, outsideReadAt},
               2, dut("P", "DualMem", 4, 2, "4", "''", "[1 -2 3 4 -5 6]", "Value='[1 -2 3 4 -5 6]'")),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, QueuesDemultiplexersAndPolynomialsGenerate) {
    const Source write{"OutType='boolean'", "Values=[1 1 1 0 1 1 1 1 0 0 0 1 0 0 0 0]"};
    const Source data{"OutType='sfix12_En4'", "Stored=[5 -6 7 8 -9 10 11 -12 13 14 15 16 17 18 19 20]"};
    const Source ack{"OutType='boolean'", "Values=[0 0 0 1 0 0 1 1 1 0 1 1 1 1 1 1]"};
    const Source flush{"OutType='boolean'", "Values=[0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0]"};
    const Source pair{"OutType='sfix12_En4' Dims=[2]",
                      "Stored=[1 2; 3 4; 5 6; 7 8; 9 10; 11 12; 13 14; 15 16; 17 18; 19 20; 21 22; 23 24]"};
    const Source writes{"OutType='boolean'", "Values=[1 1 1 1 1 0 0 0 0 0 0 0]"};
    const Source acks{"OutType='boolean'", "Values=[0 0 0 0 0 0 1 1 1 1 1 1]"};
    // Values whose every Horner step is exact, so that the simulation's
    // roundings and the generated polynomial's one agree bit for bit; the
    // last value repeats while the polynomial's latency passes.
    const Source x{"OutType='single'", "Values=[0 1 2 -1 0.5 3 -4 1.5 -0.25 8]"};
    const Source bank{"OutType='ufix1'", "Stored=[0 1 1 0 1 0 1 0 0 1]"};
    const Source xs{"OutType='single' Dims=[2]", "Values=[0 1; 2 -1; 0.5 3; -4 1.5; -0.25 8]"};
    // Two channels of a scalar, channels 2 and 3 being none of them; four
    // channels over a pair: element j carries channels 2j and 2j + 1 for a
    // channel input of 0 and 1, and the outputs hold channels 2, 0 and 3
    // (2.4 rounds to 2).
    const Source word{"OutType='sfix12_En4'", "Stored=[5 -6 7 8 -9 10 11 -12 13 14 15 16]"};
    const Source valid{"OutType='boolean'", "Values=[1 1 0 1 1 1 0 1 1 1 1 0]"};
    const Source channel{"OutType='uint8'", "Stored=[0 1 1 0 2 1 0 3 1 0 1 0]"};
    const Source laneChannel{"OutType='uint8'", "Stored=[0 1 1 0 0 1 0 1 1 0 1 0]"};
    const Datapath rows[] = {
        single("a demultiplexer of 2 channels, one of them held twice", {word, valid, channel}, 3,
               dut("P", "Demux", 3, 3, "4", "''", "2", "value='2' shift_vec='[1 0 1]'", "Truncate", "None", "[1 0 1]"),
               12),
        single(
            "a demultiplexer of 4 channels over a pair", {pair, valid, laneChannel}, 3,
            dut("P", "Demux", 3, 3, "4", "''", "4", "value='4' shift_vec='[2.4 0 3]'", "Truncate", "None", "[2.4 0 3]"),
            12),
        single("a queue of 4, indications from 1 and 3 entries", {write, data, ack}, 4,
               dut("P", "FIFO", 3, 4, "4", "''", "[4 1 3]", "value='[4 1 3]'"), 16),
        single("a queue of 3 with a flush", {write, data, ack, flush}, 4,
               dut("P", "FIFO", 4, 4, "4", "''", "[3 2 3]", "value='[3 2 3]'"), 16),
        single("queues of 2 and 3 for a pair", {writes, pair, acks}, 4,
               dut("P", "FIFO", 3, 4, "4", "''", "[2 1 2; 3 1 3]", "value='[2 1 2; 3 1 3]'"), 12),
        single("a polynomial", {x}, 1, dut("P", "Polynomial", 1, 1, "4", "''", "[1 2 3]", "Value='[1 2 3]' banks='1'"),
               20),
        single("two banks of polynomials", {x, bank}, 1,
               dut("P", "Polynomial", 2, 1, "4", "''", "[1 2 3; 2 -0.5 1]", "Value='[1 2 3; 2 -0.5 1]' banks='2'"), 20),
        single("a polynomial of each element", {xs}, 1,
               dut("P", "Polynomial", 1, 1, "4", "''", "[1 2 3; 2 -0.5 1]", "Value='[1 2 3; 2 -0.5 1]' banks='1'"), 20),
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, WrapsCountersSequencesAndLoopsGenerate) {
    const Source fixed{"OutType='sfix16_En8'", "Stored=[1 2 300 -1 -300 1234 -32768 127]"};
    const Source enable{"OutType='boolean'", "Values=[1 1 0 1 1 1 1 1 0 1 1 1]"};
    const Source load{"OutType='boolean'", "Values=[0 0 0 0 1 0 0 0 0 1 0 0]"};
    const Source value{"OutType='ufix4'", "Stored=[3 3 3 3 3 3 3 3 3 9 9 9]"};
    const Source step{"OutType='sfix4'", "Stored=[5 5 5 5 5 5 5 5 5 -1 -1 -1]"};
    const Source limit{"OutType='ufix4'", "Stored=[11 11 11 11 11 11 11 11 11 4 4 4]"};
    const Source a{"OutType='boolean'", "Values=[1 0 1 0 1 0 1 0]"};
    const Source b{"OutType='boolean'", "Values=[1 1 0 0 1 1 0 0]"};
    const Source c{"OutType='boolean'", "Values=[0 0 0 0 1 1 1 1]"};
    const Source start{"OutType='boolean'", "Values=[1 0 0 0 0 0 0 0 1 0 0 0 1 0 0]"};
    const Source next{"OutType='boolean'", "Values=[0 1 1 1 1 1 1 1 0 1 1 1 1 0 1]"};
    Datapath loops{
        "nested loops of limits (2, 3)",
        {start, next},
        4,
        dut("P", "NestedLoops", 3, 4, "4", "''", "[]") +
            dut("L", "Const", 0, 1, "0", "'ufix3'", "[2 3]", "value='[2 3]'"),
        {"in1 -> P:1", "L:1 -> P:2", "in2 -> P:3", "P:1 -> out1", "P:2 -> out2", "P:3 -> out3", "P:4 -> out4"}};
    const Datapath rows[] = {
        single("a wrap to a narrower word", {fixed}, 1, dut("P", "Wrap", 1, 1, "0", "'sfix8_En8'", "[]")),
        single("a wrap to an unsigned word", {fixed}, 1, dut("P", "Wrap", 1, 1, "0", "'ufix6_En8'", "[]")),
        single("a wrap to a wider word", {fixed}, 1, dut("P", "Wrap", 1, 1, "0", "'sfix20_En8'", "[]")),
        single("a counter", {enable}, 1, dut("P", "Counter", 1, 1, "4", "''", "[1 5 2]", "value='[1 5 2]'")),
        single("a counter stepping down", {enable}, 1,
               dut("P", "Counter", 1, 1, "4", "''", "[7 5 -1]", "value='[7 5 -1]'")),
        single("a sequence", {enable}, 1, dut("P", "Sequencer", 1, 1, "4", "''", "[0 3 5]", "value='[0 3 5]'")),
        single("a sequence from beyond its period", {enable}, 1,
               dut("P", "Sequencer", 1, 1, "4", "''", "[7 2 5]", "value='[7 2 5]'")),
        single("a loadable counter", {enable, load, value, step, limit}, 1,
               dut("P", "LoadableCounter", 5, 1, "4", "''", "[1 7 2]", "value='[1 7 2]'")),
        single("the first for-loop controller", {a, b, c}, 2, dut("P", "ForLoopA", 3, 2, "4", "''", "[]")),
        loops,
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, VectorsThroughConversionsGenerate) {
    const Source pair{"OutType='sfix16_En8' Dims=[2]", "Stored=[256 -512; 3 -4; 25600 -129; -32767 32767]"};
    const Source singles{"OutType='single' Dims=[2]", "Values=[1.5 -2.25; 3 -4; 100 7; -0.0625 1e3]"};
    const Datapath rows[] = {
        {"an absolute value converted to single",
         {pair},
         1,
         dut("A", "Abs", 1, 1, "4", "''", "[]") + dut("C", "Convert", 1, 1, "1", "''", "[]"),
         {"in1 -> A:1", "A:1 -> C:1", "C:1 -> out1"}},
        {"an absolute value converted to fixed point",
         {pair},
         1,
         dut("A", "Abs", 1, 1, "4", "''", "[]") + dut("C", "Convert", 1, 1, "0", "'sfix8_En2'", "[]"),
         {"in1 -> A:1", "A:1 -> C:1", "C:1 -> out1"}},
        {"a loop through a conversion",
         {pair},
         1,
         dut("S", "Add", 2, 1, "0", "'sfix20_En8'", "[2 1]", "nInputs='2' value='[2 1]'") +
             dut("C", "Convert", 1, 1, "0", "'sfix16_En8'", "[]") +
             dut("D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'"),
         {"in1 -> S:1", "D:1 -> S:2", "S:1 -> C:1", "C:1 -> D:1", "C:1 -> out1"}},
        {"a sum converted into another sum",
         {pair},
         1,
         dut("S", "Add", 2, 1, "4", "''", "[2 1]", "nInputs='2' value='[2 1]'") +
             dut("C", "Convert", 1, 1, "0", "'sfix16_En8'", "[]") +
             dut("T", "Add", 2, 1, "4", "''", "[2 1]", "nInputs='2' value='[2 1]'"),
         {"in1 -> S:1", "in1 -> S:2", "S:1 -> C:1", "C:1 -> T:1", "in1 -> T:2", "T:1 -> out1"}},
        {"fixed point to single beside another vector",
         {pair},
         2,
         dut("C", "Convert", 1, 1, "1", "''", "[]") + dut("A", "Abs", 1, 1, "4", "''", "[]"),
         {"in1 -> C:1", "in1 -> A:1", "C:1 -> out1", "A:1 -> out2"}},
        {"single to fixed point beside another vector",
         {singles},
         2,
         dut("C", "Convert", 1, 1, "0", "'sfix16_En4'", "[]") + dut("A", "Abs", 1, 1, "4", "''", "[]"),
         {"in1 -> C:1", "in1 -> A:1", "C:1 -> out1", "A:1 -> out2"}},
    };
    for (const Datapath& d : rows) expectGeneratesAsSimulated(d);
}

TEST_F(PrimitiveTest, KindsWithoutHardwareAreRefusedBeforeAnythingIsWritten) {
    const Source flag{"OutType='boolean'", "Values=[1 0 1]"};
    const Source word{"OutType='uint8'", "Stored=[1 2 3]"};
    struct Row {
        Datapath datapath;
        const char* primitive;
    };
    const Row rows[] = {
        {::single("the second for-loop controller", {flag, flag, word, word, word, flag}, 6,
                  dut("P", "ForLoopB", 6, 6, "4", "''", "'<'", "value='<'")),
         "ForLoopB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.datapath.what);
        EXPECT_EQ(refusal(r.datapath), "top/Control: Block 'top/DUT/P': a " + std::string(r.primitive) +
                                           " block has no hardware to generate, so the model's hardware is not "
                                           "generated.");
    }
    // Without hardware generation the same model simulates.
    auto m = build(modelOf(rows[0].datapath, mDir.file("rtl"), true, control("off", mDir.file("rtl"))));
    EXPECT_EQ(errorOf([&] { m->run(); }), "");
}

TEST_F(PrimitiveTest, UserMistakesAreToldByName) {
    const Source fixed{"OutType='sfix16_En8'", "Stored=[1 2 3]"};
    const auto abs = [&](const std::string& block) { return single("", {fixed}, 1, block); };
    const std::string sfunction =
        "block top/DUT/P S-Function FunctionName='primsim' MaskType='Fennick Advanced "
        "Blockset primitive' Primitive='Abs' ReferenceBlock='fenba_lib/Abs' Parameters=";
    const std::string modes =
        "it takes one of the modes 0 'Specify via dialog', 1 'Single', 2 'Double', 3 'Boolean', 4 'Inherit via "
        "internal rule', 5 'Full precision', 6 'Inherit via back propagation', 7 'Named precision', as the number or "
        "the name.";
    // The control block with its language given as a MATLAB value.
    const auto language = [&](const std::string& value) {
        return "block top/Control S-Function FunctionName='helmgate' MaskType='Fennick Advanced Blockset Control "
               "Block' ReferenceBlock='fenba_lib/Control' Parameters={'on','" +
               mDir.file("rtl") + "'," + value +
               ",'on','off','off',0,0,'32','32','Little Endian','','',0,0,0,0,'0','0','0','','','on','off'}\n";
    };
    struct Row {
        const char* what;
        Datapath datapath;
        std::string control;
        std::string error;
    };
    const Row rows[] = {
        {"an adder whose nInputs and value disagree",
         single("", {fixed, fixed}, 1, dut("P", "Add", 2, 1, "4", "''", "[2 1]", "nInputs='3' value='[2 1]'")), "",
         "top/Control: Block 'top/DUT/P': its nInputs is 3 and its value is '[2 1]'; the first element of value must "
         "be the number of inputs."},
        {"an HDL of no kind", abs(dut("P", "Abs", 1, 1, "4", "''", "[]")), language("'Klingon'"),
         "top/Control: Block 'top/Control': its HDL language is 'Klingon'; it takes VHDL, Verilog or SystemVerilog."},
        {"an HDL given as a number", abs(dut("P", "Abs", 1, 1, "4", "''", "[]")), language("42"),
         "top/Control: Block 'top/Control': its HDL language is '42'; it takes VHDL, Verilog or SystemVerilog."},
        {"a primitive named by a number", abs(sfunction + "{24,1,1,4,'','','Truncate','','None','',[]}\n"), "",
         "top/DUT/P: Block 'top/DUT/P': its first dialog parameter is '24'; it takes the name of a primitive as text, "
         "such as 'Add'."},
        {"a type mode of no mode", abs(sfunction + "{'Abs',1,1,99,'','','Truncate','','None','',[]}\n"), "",
         "top/DUT/P: Block 'top/DUT/P': its output type mode is '99'; " + modes},
        {"a fraction of an input", abs(sfunction + "{'Abs',2.7,1,4,'','','Truncate','','None','',[]}\n"), "",
         "top/DUT/P: Block 'top/DUT/P': its number of inputs is 2.7; it takes a whole number from 0 to 8192."},
    };
    for (const Row& r : rows) EXPECT_EQ(refusal(r.datapath, r.control), r.error) << r.what;

    // A general-purpose input in a model without a control block.
    auto m = build("model top FixedStep=1 StopTime=1\n" + gpIn("top/GPIn", 1) +
                   "block top/G Stimulus OutType='int8' Stored=[1 2]\nblock top/T Terminator\n"
                   "line top/G:1 -> top/GPIn:1\nline top/GPIn:1 -> top/T:1\n");
    EXPECT_EQ(errorOf([&] { m->run(); }),
              "top/GPIn: Block 'top/GPIn': a GPIn block passes its signals to the hardware a control block generates; "
              "give the model a control block at its top level.");
}

}  // namespace
