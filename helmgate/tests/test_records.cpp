// The test-bench records of a Device subsystem's boundary, generated
// through the control block: general-purpose inputs and outputs of every
// shape (real and complex, scalars and vectors, ports of several shapes and
// widths in one block, none at all) record one line a step, each line the
// entity's ports in their order at their widths, holding what the
// simulation passed; the simulation is the one without generation, its
// outputs the model's latency later; and the test bench replays every step
// in GHDL without a mismatch.
#include "helmgate_fixture.h"

#include <testsupport/float_bits.h>
#include <testsupport/gmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// A port of the subsystem's general-purpose input: its type (fixed point or
// "single"), elements and complexity.
struct Port {
    std::string type;
    int width = 1;
    bool complex = false;
};

// A design: the general-purpose input's ports, each driven by a Stimulus;
// the datapath between top/DUT/GPIn and top/DUT/GPOut (its blocks and
// lines); the number of GPOut's ports.
struct Design {
    const char* name;
    std::vector<Port> inputs;
    std::string datapath;
    int outputs;
    // Bits at the top of a value that the stimulus keeps copies of the sign:
    // 1 where a result could go beyond the design's type otherwise.
    int headroom = 0;
};

void PrintTo(const Design& d, std::ostream* out) { *out << d.name; }

const int kSteps = 40;

bool isSingle(const Port& p) { return p.type == "single"; }
bool isBoolean(const Port& p) { return p.type == "boolean"; }
int bitsOf(const Port& p) { return isSingle(p) ? 32 : isBoolean(p) ? 1 : std::stoi(p.type.substr(4)); }
bool isSigned(const Port& p) { return p.type[0] == 's' && !isSingle(p); }

// The stimulus of the design: per input, per step, each element's stored
// integer (a single's bit pattern), the real part before the imaginary.
// Fixed-point values are edge biased: the type's least and greatest, 0, -1
// and any; a complex part (given to the harness as a double) keeps within
// 52 bits. Singles are normal numbers of moderate exponent.
using Steps = std::vector<std::vector<testsupport::Mpz>>;
std::vector<Steps> stimulusOf(const Design& d) {
    std::mt19937_64 random(11);
    std::vector<Steps> inputs;
    for (const Port& p : d.inputs) {
        const int bits = (p.complex ? std::min(bitsOf(p), 52) : bitsOf(p)) - (isSigned(p) ? d.headroom : 0);
        const auto bit = static_cast<mp_bitcnt_t>(bits - (isSigned(p) ? 1 : 0));
        Steps steps(kSteps);
        for (auto& step : steps)
            for (int k = 0; k < p.width * (p.complex ? 2 : 1); ++k) {
                testsupport::Mpz v, top;
                mpz_setbit(top.value, bit);  // the greatest plus one, or minus the least
                if (isSingle(p)) {
                    const auto exponent = static_cast<unsigned long>(127 - 20 + random() % 41);
                    mpz_set_ui(v.value, (random() & 0x807fffffu) | exponent << 23);
                } else {
                    switch (random() % 8) {
                        case 0:
                            if (isSigned(p)) mpz_neg(v.value, top.value);
                            break;
                        case 1:
                            mpz_sub_ui(v.value, top.value, 1);
                            break;
                        case 2:
                            break;
                        case 3:
                            mpz_set_si(v.value, isSigned(p) ? -1 : 1);
                            break;
                        default:
                            mpz_set_ui(v.value, random());
                            mpz_mul_2exp(v.value, v.value, 64);
                            mpz_add_ui(v.value, v.value, random());
                            mpz_fdiv_r_2exp(v.value, v.value, static_cast<mp_bitcnt_t>(bits));
                            if (isSigned(p)) mpz_sub(v.value, v.value, top.value);
                    }
                }
                step.push_back(v);
            }
        inputs.push_back(std::move(steps));
    }
    return inputs;
}

std::string decimal(mpz_srcptr v) {
    // Room for the digits, a sign and the end.
    std::string text(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, v);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A Stimulus of one input: Stored integers (texts when real, complex
// numbers as doubles), or a single's Values.
std::string stimulusBlock(const std::string& path, const Port& p, const Steps& steps) {
    const bool texts = !isSingle(p) && !p.complex;
    std::string data;
    for (std::size_t t = 0; t < steps.size(); ++t) {
        data += t ? ";" : "";
        for (int e = 0; e < p.width; ++e) {
            data += e ? " " : "";
            if (isSingle(p)) {
                char text[64];
                const auto part = [&](int k) {
                    std::snprintf(text, sizeof text, "%.17g",
                                  static_cast<double>(testsupport::floatOf(static_cast<std::uint32_t>(
                                      mpz_get_ui(steps[t][static_cast<std::size_t>(k)].value)))));
                    return std::string(text);
                };
                if (!p.complex) {
                    data += part(e);
                } else {
                    const std::string im = part(2 * e + 1);
                    data += part(2 * e) + (im[0] == '-' ? "" : "+") + im + "i";
                }
            } else if (texts) {
                data += "'" + decimal(steps[t][static_cast<std::size_t>(e)].value) + "'";
            } else {
                const std::string im = decimal(steps[t][static_cast<std::size_t>(2 * e + 1)].value);
                data += decimal(steps[t][static_cast<std::size_t>(2 * e)].value) + (im[0] == '-' ? "" : "+") + im + "i";
            }
        }
    }
    return "block " + path + " Stimulus OutType='" + p.type + "' Dims=[" + std::to_string(p.width) + "]" +
           (p.complex ? " Complex=true" : "") +
           (isSingle(p) ? " Values=[" + data + "]"
            : texts     ? " Stored={" + data + "}"
                        : " Stored=[" + data + "]") +
           "\n";
}

std::string modelOf(const Design& d, const std::vector<Steps>& stimulus, const std::string& control) {
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(kSteps - 1) + "\n" +
                       ControlBlockTest::signals() + control + "block top/DUT SubSystem\n" +
                       ControlBlockTest::device("top/DUT");
    const int n = static_cast<int>(d.inputs.size());
    if (n > 0) text += ControlBlockTest::gpIn("top/DUT/GPIn", n);
    text += ControlBlockTest::gpOut("top/DUT/GPOut", d.outputs);
    for (int k = 1; k <= n; ++k) {
        const std::string s = std::to_string(k);
        text += stimulusBlock("top/S" + s, d.inputs[static_cast<std::size_t>(k - 1)],
                              stimulus[static_cast<std::size_t>(k - 1)]) +
                "block top/DUT/In" + s + " Inport Port='" + s + "'\nline top/S" + s + ":1 -> top/DUT:" + s +
                "\nline top/DUT/In" + s + ":1 -> top/DUT/GPIn:" + s + "\n";
    }
    for (int j = 1; j <= d.outputs; ++j) {
        const std::string s = std::to_string(j);
        text += "block top/DUT/Out" + s + " Outport Port='" + s + "'\nblock top/R" + s +
                " Recorder\nline top/DUT/GPOut:" + s + " -> top/DUT/Out" + s + ":1\nline top/DUT:" + s + " -> top/R" +
                s + ":1\n";
    }
    return text + d.datapath;
}

// The low `width` bits of v, most significant first.
std::string bitsText(mpz_srcptr v, int width) {
    std::string text;
    for (int k = width - 1; k >= 0; --k) text += mpz_tstbit(v, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
    return text;
}

// The ports of one record line: ceil(w / 32) words each, least significant
// first; empty when the line holds another number of words.
std::vector<std::string> recordPorts(const std::vector<std::int64_t>& words,
                                     const std::vector<ControlBlockTest::EntityPort>& ports) {
    std::vector<std::string> values;
    std::size_t at = 0;
    for (const ControlBlockTest::EntityPort& p : ports) {
        testsupport::Mpz v, word;
        for (int k = 0; k < (p.width + 31) / 32; ++k, ++at) {
            if (at >= words.size()) return {};
            mpz_set_ui(word.value, static_cast<unsigned long>(words[at]) & 0xffffffffu);
            mpz_mul_2exp(word.value, word.value, static_cast<mp_bitcnt_t>(32 * k));
            mpz_ior(v.value, v.value, word.value);
        }
        values.push_back(bitsText(v.value, p.width));
    }
    return at == words.size() ? values : std::vector<std::string>();
}

// What a recorder holds of each element part, as integers: stored
// integers, or the bit patterns of singles.
std::vector<testsupport::Mpz> recordedParts(const slhost::RecordedSample& s) {
    std::vector<testsupport::Mpz> parts;
    if (!s.stored.empty()) {
        for (const std::string& v : s.stored) parts.push_back(testsupport::mpzOf(v.c_str()));
        return parts;
    }
    for (std::size_t k = 0; k + 4 <= s.raw.size(); k += 4) {
        testsupport::Mpz v;
        mpz_set_ui(v.value, static_cast<unsigned long>(s.raw[k]) | static_cast<unsigned long>(s.raw[k + 1]) << 8 |
                                static_cast<unsigned long>(s.raw[k + 2]) << 16 |
                                static_cast<unsigned long>(s.raw[k + 3]) << 24);
        parts.push_back(v);
    }
    return parts;
}

// The part of element e (real or imaginary) of a port's flat parts.
const testsupport::Mpz& partOf(const std::vector<testsupport::Mpz>& parts, bool complex, int element, bool imag) {
    return parts.at(static_cast<std::size_t>(complex ? 2 * element + (imag ? 1 : 0) : element));
}

class BoundaryRecords : public ControlBlockTest, public ::testing::WithParamInterface<Design> {};

TEST_P(BoundaryRecords, RecordEveryStepAndTheTestBenchReplaysThem) {
    const Design& d = GetParam();
    const std::vector<Steps> stimulus = stimulusOf(d);
    auto plain = build(modelOf(d, stimulus, control("off", mDir.path())));
    ASSERT_EQ(errorOf([&] { plain->run(); }), "");
    testsupport::TempDir rtl;
    auto m = build(modelOf(d, stimulus, recordingControl(rtl.path())));
    ASSERT_EQ(errorOf([&] { m->run(); }), "");

    const std::string dir = rtl.file("_top_DUT_/");
    const std::string report = testsupport::readFile(dir + "top_DUT_report.txt");
    const int latency = std::max(0, reportedLatency(dir + "top_DUT_report.txt"));
    // With generation the outputs come the model's latency later; else the
    // simulation is the one without.
    for (int j = 1; j <= d.outputs; ++j) {
        const std::string r = "top/R" + std::to_string(j);
        ASSERT_EQ(m->recorded(r).size(), static_cast<std::size_t>(kSteps)) << r;
        ASSERT_EQ(plain->recorded(r).size(), static_cast<std::size_t>(kSteps)) << r;
        for (int t = latency; t < kSteps; ++t)
            EXPECT_EQ(m->recorded(r)[static_cast<std::size_t>(t)].raw,
                      plain->recorded(r)[static_cast<std::size_t>(t - latency)].raw)
                << r << ", step " << t;
    }

    // A line a step in each record: the entity's ports in order, the input
    // ports what the stimulus gave, the output ports what the recorders got.
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".stm") files.push_back(f.path().filename().string());
    ASSERT_EQ(files.size(), d.inputs.empty() ? 1u : 2u);
    for (const bool input : {true, false}) {
        if (input && d.inputs.empty()) continue;
        const std::vector<EntityPort> ports = entityPorts(report, input);
        ASSERT_FALSE(ports.empty()) << report;
        std::string file;
        for (const std::string& f : files)
            if (f.find(input ? "input" : "output") != std::string::npos) file = f;
        const auto lines = records(dir + file);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSteps)) << file;
        for (int t = 0; t < kSteps; ++t) {
            std::vector<std::string> expected;
            for (const EntityPort& p : ports) {
                if (input) {
                    const Port& in = d.inputs.at(static_cast<std::size_t>(p.port));
                    const auto& parts = stimulus[static_cast<std::size_t>(p.port)][static_cast<std::size_t>(t)];
                    expected.push_back(bitsText(partOf(parts, in.complex, p.element, p.imag).value, p.width));
                } else {
                    const slhost::RecordedSample& s =
                        m->recorded("top/R" + std::to_string(p.port + 1))[static_cast<std::size_t>(t)];
                    const bool complex = std::any_of(ports.begin(), ports.end(),
                                                     [&](const EntityPort& q) { return q.port == p.port && q.imag; });
                    expected.push_back(bitsText(partOf(recordedParts(s), complex, p.element, p.imag).value, p.width));
                }
            }
            EXPECT_EQ(recordPorts(lines[static_cast<std::size_t>(t)], ports), expected) << file << ", step " << t;
        }
    }

    const BenchRun bench = runTestBench(dir, "top_DUT");
    EXPECT_EQ(bench.status, 0) << bench.output;
    EXPECT_EQ(bench.cycles, kSteps) << bench.output;
    EXPECT_EQ(bench.mismatches, 0) << bench.output;
}

// A primitive block of the datapath, its type by the block's own rule.
std::string block(const std::string& name, const std::string& primitive, int inputs) {
    const bool add = primitive == "Add";
    return ControlBlockTest::prim("top/DUT/" + name, primitive, inputs, 1, "4", "''", add ? "[2 1]" : "[]",
                                  add ? "nInputs='2' value='[2 1]'" : "");
}

// GPIn's inputs into the block's in order, its output into GPOut.
std::string through(const std::string& name, int inputs) {
    std::string text;
    for (int k = 1; k <= inputs; ++k)
        text += "line top/DUT/GPIn:" + std::to_string(k) + " -> top/DUT/" + name + ":" + std::to_string(k) + "\n";
    return text + "line top/DUT/" + name + ":1 -> top/DUT/GPOut:1\n";
}

// GPIn's ports straight into GPOut's.
std::string wires(int ports) {
    std::string text;
    for (int k = 1; k <= ports; ++k)
        text += "line top/DUT/GPIn:" + std::to_string(k) + " -> top/DUT/GPOut:" + std::to_string(k) + "\n";
    return text;
}

const Design kDesigns[] = {
    {"ComplexPairPlusRealPair", {{"sfix8_En2", 2, true}, {"sfix8_En2", 2}}, block("P", "Add", 2) + through("P", 2), 1},
    {"ComplexSfix40Pairs", {{"sfix40", 2, true}, {"sfix40", 2, true}}, block("P", "Add", 2) + through("P", 2), 1},
    {"ComplexSingles", {{"single", 1, true}, {"single", 1, true}}, block("P", "Mult", 2) + through("P", 2), 1},
    {"RealSingles", {{"single", 2}, {"single", 2}}, block("P", "Add", 2) + through("P", 2), 1},
    {"NegatedTriple", {{"sfix8_En2", 3}}, block("P", "Neg", 1) + through("P", 1), 1, 1},
    {"Negated62", {{"sfix62", 1}}, block("P", "Neg", 1) + through("P", 1), 1, 1},
    {"Negated63", {{"sfix63", 1}}, block("P", "Neg", 1) + through("P", 1), 1, 1},
    {"Negated64", {{"sfix64", 1}}, block("P", "Neg", 1) + through("P", 1), 1, 1},
    {"Negated65", {{"sfix65", 1}}, block("P", "Neg", 1) + through("P", 1), 1, 1},
    {"AddSub40",
     {{"boolean", 1}, {"sfix40_En3", 1}, {"sfix40_En3", 1}},
     block("P", "AddSub", 3) + through("P", 3),
     1,
     1},
    {"VectorThenScalar", {{"sfix10", 3}, {"sfix10", 1}}, block("P", "Add", 2) + through("P", 2), 1},
    {"MixedPortsThrough",
     {{"sfix10", 3}, {"ufix9", 1}, {"sfix64", 2, true}, {"sfix65", 2}, {"single", 1, true}, {"sfix9", 1, true}},
     wires(6),
     6},
    {"ConstantVector",
     {},
     ControlBlockTest::prim("top/DUT/P", "Const", 0, 1, "0", "'sfix8_En2'", "[1 -2 3]", "value='[1 -2 3]'") +
         "line top/DUT/P:1 -> top/DUT/GPOut:1\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Designs, BoundaryRecords, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design>& row) { return std::string(row.param.name); });

}  // namespace
