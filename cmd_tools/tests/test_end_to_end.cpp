// End to end: a core generated, its test bench run by GHDL on the stimulus
// file, and the simulator's responses evaluated by a second run; a response
// corrupted here is reported.
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

const char* const kAllTests = "-randomTests -specialCaseTests -handTesting";

struct Outcome {
    testsupport::CommandResult ghdl;
    std::string report;
};

Outcome run(const std::string& dir, const std::string& command, const std::string& extra = "",
            const std::string& tests = kAllTests) {
    const testsupport::CommandResult made =
        agtest::arithgen(dir, "-name core -testbench 300 " + tests + " -vsimToFile " + extra + " " + command);
    EXPECT_EQ(0, made.status) << made.output;
    Outcome o{agtest::ghdl(dir, "core"), ""};
    const testsupport::CommandResult evaluated =
        agtest::arithgen(dir, "-name core -noFileGenerate " + extra +
                                  " -evaluateAccuracy core/core_xIn.stm core/core_xOut.stm.sim " + command);
    EXPECT_EQ(0, evaluated.status) << evaluated.output;
    o.report = agtest::report(evaluated.output);
    return o;
}

// Flips one bit of the fraction of the first response, from the 40th on,
// that is a normal number (exponent field neither 0 nor all ones); false
// when there is none.
bool corruptOneNormalResponse(const std::string& sim) {
    auto lines = agtest::columns(sim);
    size_t n = 40;
    while (n < lines.size() && (lines[n][2].substr(1, 8) == "00000000" || lines[n][2].substr(1, 8) == "11111111")) ++n;
    if (n >= lines.size()) return false;
    std::string& bits = lines[n][2];
    bits[20] = bits[20] == '0' ? '1' : '0';
    std::string text;
    for (const auto& fields : lines) {
        for (const std::string& f : fields) text += " " + f + " ";
        text += "\n";
    }
    testsupport::writeFile(sim, text);
    return true;
}

bool clean(const std::string& report, int outputs) {
    for (int k = 0; k < outputs; ++k)
        for (const char* what : {"#failedValues", "#failedSpecial"})
            if (report.find("@out " + std::to_string(k) + " " + what + " 0 times@") == std::string::npos) return false;
    return true;
}

TEST(EndToEnd, SingleSquareRootThroughGhdl) {
    testsupport::TempDir dir;
    const Outcome o = run(dir.path(), "FPSqrt 8 23");
    EXPECT_EQ(0, o.ghdl.status) << o.ghdl.output;
    EXPECT_NE(std::string::npos, o.ghdl.output.find(" 0 mismatches")) << o.ghdl.output;
    EXPECT_TRUE(clean(o.report, 1)) << o.report;

    // One response line with a wrong last bit: one failed value.
    ASSERT_TRUE(corruptOneNormalResponse(dir.file("core/core_xOut.stm.sim")));
    const testsupport::CommandResult evaluated = agtest::arithgen(
        dir.path(),
        "-name core -noFileGenerate -evaluateAccuracy core/core_xIn.stm core/core_xOut.stm.sim FPSqrt 8 23");
    EXPECT_NE(std::string::npos, evaluated.output.find("@out 0 #failedValues 1 times@")) << evaluated.output;
}

// The test bench is written after its files and knows how many lines the
// run wrote: it passes on them, and fails, saying so, when a file it reads
// holds fewer or more lines than that, none at all, or is missing.
struct FileDamage {
    const char* what;
    const char* options;
    const char* file;  // below the core's folder; empty: none changed
    int keep;          // its lines kept; -1: all, and one line more
    bool remove;       // the file removed
    const char* said;  // what the bench says; empty: it passes
};

void PrintTo(const FileDamage& d, std::ostream* out) { *out << d.what; }

class ShortFiles : public ::testing::TestWithParam<FileDamage> {};

TEST_P(ShortFiles, FailTheTestBench) {
    const FileDamage& d = GetParam();
    testsupport::TempDir dir;
    const testsupport::CommandResult made = agtest::arithgen(
        dir.path(), std::string("-name core -testbench 20 -randomTests ") + d.options + " FPSqrt 5 10");
    ASSERT_EQ(0, made.status) << made.output;
    const int lines = static_cast<int>(agtest::columns(dir.file("core/core_xIn.stm")).size());
    ASSERT_GE(lines, 20);
    if (*d.file) {
        const std::string path = dir.file(std::string("core/") + d.file);
        testsupport::cutLines(path, d.keep);
        if (d.remove) std::filesystem::remove(path);
    }
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    if (!*d.said) {
        EXPECT_EQ(0, simulated.status) << simulated.output;
        EXPECT_NE(std::string::npos, simulated.output.find(std::to_string(lines) + " cycles, 0 mismatches"))
            << simulated.output;
        return;
    }
    EXPECT_NE(0, simulated.status) << simulated.output;
    std::string said = d.said;
    const std::size_t at = said.find("<lines>");
    if (at != std::string::npos) said.replace(at, 7, std::to_string(lines));
    EXPECT_NE(std::string::npos, simulated.output.find(said)) << simulated.output;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ShortFiles,
    ::testing::Values(
        FileDamage{"Whole", "", "", 0, false, ""},
        FileDamage{"StimuliEmpty", "", "core_xIn.stm", 0, false, "core_tb: read 0 cycles of the <lines>"},
        FileDamage{"ResponsesEmpty", "", "core_xOut.stm", 0, false, "core_tb: read 0 cycles of the <lines>"},
        FileDamage{"ResponsesShort", "", "core_xOut.stm", 7, false, "core_tb: read 7 cycles of the <lines>"},
        FileDamage{"ResponsesLong", "", "core_xOut.stm", -1, false, "core_tb: a record holds more than the <lines>"},
        FileDamage{"ResponsesMissing", "", "core_xOut.stm", 0, true, "cannot open file \"core_xOut.stm\""},
        FileDamage{"PortResponsesShort", "-splitOutputPorts", "core_xOut0.stm", 3, false,
                   "core_tb: read 3 cycles of the <lines>"}),
    [](const ::testing::TestParamInfo<FileDamage>& row) { return std::string(row.param.what); });

// Cores that round a value within their stated error of the exact one: the
// test bench and the evaluation accept their range (the fused Horner word
// once refused 7 of 2000 correctly rounded results), and a response moved
// out of it, by 2^11 ulps, is one failed value.
TEST(EndToEnd, BoundedCoresAcceptTheirRangeAndNothingElse) {
    for (const char* command : {"FPFusedHorner 8 23 1 2 1 0.5 0.25", "FPDotProductFPC 8 23 2"}) {
        testsupport::TempDir dir;
        const Outcome o = run(dir.path(), command, "-correctRounding", "-randomTests");
        EXPECT_NE(std::string::npos, o.ghdl.output.find(" 0 mismatches")) << command << "\n" << o.ghdl.output;
        EXPECT_TRUE(clean(o.report, 1)) << command << "\n" << o.report;

        ASSERT_TRUE(corruptOneNormalResponse(dir.file("core/core_xOut.stm.sim"))) << command;
        const testsupport::CommandResult evaluated =
            agtest::arithgen(dir.path(), std::string("-name core -noFileGenerate -correctRounding -evaluateAccuracy "
                                                     "core/core_xIn.stm core/core_xOut.stm.sim ") +
                                             command);
        EXPECT_NE(std::string::npos, evaluated.output.find("@out 0 #failedValues 1 times@")) << command << "\n"
                                                                                             << evaluated.output;
    }
}

// A core of two inputs and one of two outputs at half precision, and a
// fixed-point divider.
TEST(EndToEnd, HalfPrecisionDividerAndFusedAddSubtract) {
    for (const char* command : {"FPDiv 5 10 0", "FPFusedAddSub 5 10", "FXPDivUI 8"}) {
        testsupport::TempDir dir;
        const Outcome o = run(dir.path(), command);
        EXPECT_EQ(0, o.ghdl.status) << command << "\n" << o.ghdl.output;
        EXPECT_TRUE(clean(o.report, std::string(command).find("AddSub") == std::string::npos ? 1 : 2))
            << command << "\n"
            << o.report;
    }
}

// The pipelined paths of the test-bench writer and the cycle-model route of
// the expected values, through GHDL and the evaluation.
TEST(EndToEnd, PipelinedPathsThroughGhdl) {
    struct Case {
        const char* options;
        const char* command;
        int outputs;
    } cases[] = {
        {"-enable", "FPSqrt 5 10", 1},
        {"-noChanValid -enable", "FPDiv 5 10 0", 1},
        {"-splitOutputPorts", "FPFusedAddSub 5 10", 2},
        {"-useExecuteModel", "FPInverse 5 10", 1},
        {"-enable", "FPFusedHorner 5 10 0 2 1 0.5 0.25", 1},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const Outcome o = run(dir.path(), c.command, c.options);
        EXPECT_EQ(0, o.ghdl.status) << c.options << "\n" << o.ghdl.output;
        EXPECT_TRUE(clean(o.report, c.outputs)) << c.options << "\n" << o.report;
    }
}

// Cores of the unit library's own units, a signed shifter, an accumulator
// and a folded unit among them, and a fixed-point function; fixed-point
// inputs take random and hand-picked vectors only (every pattern is a
// special value).
TEST(EndToEnd, UnitLibraryCoresThroughGhdl) {
    const char* const fixedTests = "-randomTests -handTesting";
    const struct {
        const char* command;
        const char* tests;
        int outputs;
    } cases[] = {
        {"FPAddSub 5 10", kAllTests, 1},
        {"FPMul 5 10", kAllTests, 1},
        {"RightShiftNoSticky 12 11 1", fixedTests, 1},
        {"FXPConstMultSigned 8 -0.7 8", fixedTests, 1},
        {"FXPSinCosCordic 16 13 1 14", fixedTests, 2},
        // A result fed back into the next operation, and the folded unit's
        // operations of many cycles each: its own and every test vector,
        // sqrt(4) among them.
        {"FPMultAcc 5 10", "-randomTests", 1},
        {"FPFoldedALUNR 5 10", "-randomTests -specialCaseTests -handTesting -injectTestVector 4 4.0 1.0 0 0", 1},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const Outcome o = run(dir.path(), c.command, "", c.tests);
        EXPECT_EQ(0, o.ghdl.status) << c.command << "\n" << o.ghdl.output;
        EXPECT_NE(std::string::npos, o.ghdl.output.find(" 0 mismatches")) << c.command << "\n" << o.ghdl.output;
        EXPECT_TRUE(clean(o.report, c.outputs)) << c.command << "\n" << o.report;
    }
}

// The adder trees' test benches expect the tree's own sums, bit for bit,
// of operands of both signs in each rounding type: the cores pass them. At
// 0 + 3.1415920257568359 + 2^122 - 2^122 the explicit form loses the small
// term, as its bound allows, and its test bench expects that zero.
TEST(EndToEnd, AdderTreesExpectTheirOwnSums) {
    for (const char* command :
         {"FPAddTreeFPCIEEE 5 10 3", "FPAddTreeFPC 5 10 3", "FPAddTreeFPCIEEE 8 23 5", "FPAddTreeFPC 8 23 5"})
        for (const char* rounding : {"-roundType 0", "-roundType 1"}) {
            testsupport::TempDir dir;
            const bool few = std::string(command).back() == '3';
            const Outcome o = run(dir.path(), command, rounding, few ? kAllTests : "-randomTests");
            EXPECT_EQ(0, o.ghdl.status) << command << " " << rounding << "\n" << o.ghdl.output;
            EXPECT_NE(std::string::npos, o.ghdl.output.find(" 0 mismatches")) << command << " " << rounding << "\n"
                                                                              << o.ghdl.output;
        }
    testsupport::TempDir dir;
    const Outcome o =
        run(dir.path(), "FPAddTreeFPC 8 23 4",
            "-injectTestVector 4 0 3.1415920257568359 5.3169119831396635e+36 -5.3169119831396635e+36", "");
    EXPECT_NE(std::string::npos, o.ghdl.output.find(" 0 mismatches")) << o.ghdl.output;
    // Every accepted value of the vector's line is that zero.
    bool found = false;
    for (const auto& fields : agtest::columns(dir.file("core/core_xOut.stm")))
        if (fields.size() >= 3 && fields[0] == "1") {
            found = true;
            for (size_t k = 2; k < fields.size(); ++k) EXPECT_EQ(fields[k], std::string(32, '0')) << k;
        }
    EXPECT_TRUE(found);
}

// Unit names that are no VHDL identifiers (the casts' test-bench units begin
// with a blank) leave the generated VHDL one GHDL elaborates and runs to
// the end (the cast's values themselves are another matter).
TEST(EndToEnd, UnitNamesThatAreNoIdentifiers) {
    testsupport::TempDir dir;
    const testsupport::CommandResult made =
        agtest::arithgen(dir.path(), "-name core -testbench 20 -randomTests -vsimToFile FPToFPCIEEE 5 10");
    ASSERT_EQ(0, made.status) << made.output;
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    EXPECT_NE(std::string::npos, simulated.output.find("core_tb: 20 cycles, ")) << simulated.output;
}

}  // namespace
