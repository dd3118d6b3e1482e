// The command-line driver seen from outside: the report of the generation
// tail against the report table, the messages and exit statuses of a user's
// errors, and the fatal-error exit.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// The report with the unit library's own estimates (latency and resources)
// blanked.
std::string blanked(const std::string& report) {
    static const std::regex kEstimate("@(latency|LUT|DSP|RAMBits|RAMBlockUsage) -?[0-9]+@");
    return std::regex_replace(report, kEstimate, "@$1 #@");
}

const char* const kEstimates = "@latency #@\n@LUT #@\n@DSP #@\n@RAMBits #@\n@RAMBlockUsage #@\n";

struct ReportCase {
    const char* arguments;
    std::string report;  // between the estimates and the end
    std::string name;
};

TEST(Driver, MachineReadableReports) {
    const ReportCase cases[] = {
        {"-noFileGenerate FPDiv 11 52 1",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation + "
         "newton-raphson@\n@inPort 0 fpieee 11 52@\n@inPort 1 fpieee 11 52@\n@outPort 0 fpieee 11 52@\n"
         "@nochanvalid 0@\n",
         "FPDiv"},
        {"-noFileGenerate FPDiv 8 23 0",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fpieee 8 23@\n@inPort 1 fpieee 8 23@\n@outPort 0 fpieee 8 23@\n@nochanvalid 0@\n",
         "FPDiv"},
        {"-correctRounding -roundType 2 -testbench 10 -randomTests -expRange -3 4 -valRange 1 9 -noChanValid "
         "FPSqrt 5 10",
         "@enable 0@\n@subnormals 0@\n@error 0.50@\n@rounding RU@\n@method polynomial approximation@\n"
         "@inPort 0 fpieee 5 10@\n@outPort 0 fpieee 5 10@\n@test random 10@\n@valrange 1 9@\n@exprange -3 4@\n"
         "@nochanvalid 1@\n",
         "FPSqrt"},
        // Without a test bench the test options are not reported.
        {"-correctRounding -faithfulRounding -roundType 2 -randomTests -expRange -3 4 -noFileGenerate FPSqrt 5 10",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fpieee 5 10@\n@outPort 0 fpieee 5 10@\n@nochanvalid 0@\n",
         "FPSqrt"},
        {"-correctRounding -error 2 -subnormals 1 -enable -noFileGenerate FPSqrt 5 10",
         "@enable 1@\n@subnormals 1@\n@error 2.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fpieee 5 10@\n@outPort 0 fpieee 5 10@\n@nochanvalid 0@\n",
         "FPSqrt"},
        // The rounding commands keep the method in force.
        {"-noFileGenerate FPFloor 8 23",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method default@\n@inPort 0 fpieee 8 23@\n"
         "@outPort 0 fpieee 8 23@\n@nochanvalid 0@\n",
         "FPFloor"},
        {"-noFileGenerate -errors 1 1.5 FPCompareFused 5 10",
         "@enable 0@\n@subnormals 0@\n@error 1.50@\n@rounding NA@\n@method default@\n@inPort 0 fpieee 5 10@\n"
         "@inPort 1 fpieee 5 10@\n@inPort 2 fxp 3 0 0@\n@outPort 0 fxp 1 0 0@\n@nochanvalid 0@\n",
         "FPCompareFused"},
        // -allTests keeps the format's exponent range: no range is reported.
        {"-testbench 10 -allTests FPSqrt 5 10",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fpieee 5 10@\n@outPort 0 fpieee 5 10@\n@test random 10@\n@nochanvalid 0@\n",
         "FPSqrt"},
        {"-noFileGenerate FXPDivUI 8",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fxp 8 0 0@\n@inPort 1 fxp 8 0 0@\n@outPort 0 fxp 16 8 0@\n@nochanvalid 0@\n",
         "FXPDiv"},
        {"-noFileGenerate FXPDivS 12 4 10 2 16 5",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method polynomial approximation@\n"
         "@inPort 0 fxp 12 4 1@\n@inPort 1 fxp 10 2 1@\n@outPort 0 fxp 16 5 1@\n@nochanvalid 0@\n",
         "FXPDiv"},
        {"-noFileGenerate FPToFPCIEEE 8 23",
         "@enable 0@\n@subnormals 0@\n@error 1.00@\n@rounding NA@\n@method default@\n@inPort 0 fpieee 8 23@\n"
         "@outPort 0 fpieee 10 23@\n@outPort 1 fxp 3 0 0@\n@nochanvalid 0@\n",
         "FPToFP"},
    };
    for (const ReportCase& c : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-printMachineReadable ") + c.arguments);
        EXPECT_EQ(0, run.status) << c.arguments << "\n" << run.output;
        EXPECT_EQ("@@start\n@name " + c.name + "@\n" + kEstimates + c.report + "@@end\n",
                  blanked(agtest::report(run.output)))
            << c.arguments;
    }
}

// The name, method and port lines of a report.
std::string namesAndPorts(const std::string& report) {
    static const std::regex kLine("@(name|method|inPort|outPort)[^@]*@\n");
    std::string kept;
    for (std::sregex_iterator it(report.begin(), report.end(), kLine), end; it != end; ++it) kept += it->str();
    return kept;
}

// Each command word's component name, method text and port formats
// ("fxp width fraction signed").
TEST(Driver, CommandNamesMethodsAndPorts) {
    const std::pair<const char*, std::string> cases[] = {
        // The fixed-point roots and reciprocals report the method their
        // generator chose for the input width.
        {"FXPSqrt 28 14 20",
         "@name FXPSqrt@\n@method multipartite tables + newton-rapshon@\n@inPort 0 fxp 28 14 0@\n"
         "@outPort 0 fxp 28 20 0@\n"},
        {"FXPSqrtExpert 28 14 20 0 1",
         "@name FXPSqrt@\n@method taylor@\n@inPort 0 fxp 28 14 0@\n@outPort 0 fxp 28 20 0@\n"},
        {"FXPSqrtExpert 28 14 20 0 2", "@name FXPSqrt@\n@method @\n@inPort 0 fxp 28 14 0@\n@outPort 0 fxp 28 20 0@\n"},
        {"FXPSqrt 10 5 8", "@name FXPSqrt@\n@method tables@\n@inPort 0 fxp 10 5 0@\n@outPort 0 fxp 10 8 0@\n"},
        {"FXPReciprocal 16 15 1 14",
         "@name FXPReciprocal@\n@method multipartite tables@\n@inPort 0 fxp 16 15 1@\n@outPort 0 fxp 16 14 1@\n"},
        {"FXPSinPi 16 15 -1 14 7",
         "@name FXPSinPi@\n@method trigonometric identity + tables + taylor@\n@inPort 0 fxp 16 15 0@\n"
         "@outPort 0 fxp 16 14 1@\n"},
        // The CORDIC cores' formats follow from the input's; no method.
        {"FXPAtan2 16 14 0 12",
         "@name FXPAtan2@\n@method @\n@inPort 0 fxp 16 14 0@\n@inPort 1 fxp 16 14 0@\n"
         "@outPort 0 fxp 14 12 1@\n"},
        {"FXPAtan2Expert 16 14 1 12 0 0",
         "@name FXPAtan2Expert@\n@method @\n@inPort 0 fxp 16 14 1@\n"
         "@inPort 1 fxp 16 14 1@\n@outPort 0 fxp 15 12 1@\n"},
        {"FXPVecTranslate 16 14 1 12 0",
         "@name FXPVecTranslate@\n@method @\n@inPort 0 fxp 16 14 1@\n"
         "@inPort 1 fxp 16 14 1@\n@outPort 0 fxp 15 12 1@\n@outPort 1 fxp 15 12 0@\n"},
        {"FXPVecRotate 16 14 1 12 0",
         "@name FXPVecRotate@\n@method @\n@inPort 0 fxp 16 14 1@\n@inPort 1 fxp 16 14 1@\n"
         "@inPort 2 fxp 17 14 1@\n@outPort 0 fxp 15 12 1@\n@outPort 1 fxp 15 12 1@\n"},
        // Conversions: a sign value of 0 or below is unsigned.
        {"FPToFXP 8 23 16 8 -1", "@name FPToFXP@\n@method default@\n@inPort 0 fpieee 8 23@\n@outPort 0 fxp 16 8 0@\n"},
        {"FPToFXPFused 8 23 16 8 1",
         "@name FPToFXP@\n@method default@\n@inPort 0 fpieee 8 23@\n@inPort 1 fxp 1 0 0@\n"
         "@outPort 0 fxp 16 8 1@\n"},
        {"FPToBool 8 23", "@name FPToBool@\n@method default@\n@inPort 0 fpieee 8 23@\n@outPort 0 fxp 1 0 0@\n"},
        // Multipliers and the shifter: the shift amount has the bits of wIn;
        // both signed operands give up their top product bit.
        {"RightShiftNoSticky 16 3 1",
         "@name RightShiftNoSticky@\n@method na@\n@inPort 0 fxp 16 0 1@\n"
         "@inPort 1 fxp 5 0 0@\n@outPort 0 fxp 16 0 1@\n"},
        {"FXPTruncMultSigned 16 16 16",
         "@name FXPTruncMult@\n@method default@\n@inPort 0 fxp 16 15 1@\n"
         "@inPort 1 fxp 16 15 1@\n@outPort 0 fxp 16 15 1@\n"},
        {"FXPTruncMultExpert 16 15 1 16 15 1 32",
         "@name FXPTruncMult@\n@method default@\n@inPort 0 fxp 16 15 1@\n"
         "@inPort 1 fxp 16 15 1@\n@outPort 0 fxp 32 30 1@\n"},
        {"FPConstMult 8 23 0.1", "@name FPConstMult@\n@method KCM@\n@inPort 0 fpieee 8 23@\n@outPort 0 fpieee 8 23@\n"},
        {"FPMulExpert 5 10 8 23 11 52 1",
         "@name FPMul@\n@method default@\n@inPort 0 fpieee 5 10@\n"
         "@inPort 1 fpieee 8 23@\n@outPort 0 fpieee 11 52@\n"},
        // Adders: the method follows the architecture.
        {"FPAddExpert 8 23 0 2 5",
         "@name FPAdd@\n@method dual path@\n@inPort 0 fpieee 8 23@\n@inPort 1 fpieee 8 23@\n"
         "@outPort 0 fpieee 8 23@\n"},
        {"FPAddSub 8 23",
         "@name FPAddSub@\n@method single path@\n@inPort 0 fpieee 8 23@\n@inPort 1 fpieee 8 23@\n"
         "@inPort 2 fxp 1 0 0@\n@outPort 0 fpieee 8 23@\n"},
        {"FPMultSub 8 23",
         "@name FPMultSub@\n@method multsub@\n@inPort 0 fpieee 8 23@\n@inPort 1 fpieee 8 23@\n"
         "@inPort 2 fpieee 8 23@\n@outPort 0 fpieee 8 23@\n"},
        {"FPAccHard 8 23",
         "@name FPAccHard@\n@method hard DSP@\n@inPort 0 fxp 1 0 0@\n@inPort 1 fpieee 8 23@\n"
         "@outPort 0 fpieee 8 23@\n"},
        {"FPAcc 8 23 -20 30 20",
         "@name FPAcc@\n@method default@\n@inPort 0 fpieee 8 23@\n@inPort 1 fxp 1 0 0@\n"
         "@outPort 0 fpieee 8 23@\n@outPort 1 fxp 1 0 0@\n@outPort 2 fxp 1 0 0@\n"
         "@outPort 3 fxp 1 0 0@\n"},
        {"FPAbs 8 23", "@name FPAbs@\n@method default@\n@inPort 0 fpieee 8 23@\n@outPort 0 fpieee 8 23@\n"},
        {"FPDotProductIEEE 5 10 2",
         "@name FPDotProductIEEE@\n@method default@\n@inPort 0 fpieee 5 10@\n"
         "@inPort 1 fpieee 5 10@\n@inPort 2 fpieee 5 10@\n@inPort 3 fpieee 5 10@\n"
         "@outPort 0 fpieee 5 10@\n"},
        // Fused division: split outputs when Sp is not 0.
        {"FPDivExpLn 8 23 1 3",
         "@name FPDivExpLn@\n@method polynomial approximation@\n@inPort 0 fpieee 8 23@\n"
         "@inPort 1 fpieee 8 23@\n@inPort 2 fxp 2 0 0@\n@outPort 0 fpieee 8 23@\n"
         "@outPort 1 fpieee 8 23@\n@outPort 2 fpieee 8 23@\n"},
        {"FPFoldedALUNR 8 23",
         "@name FPFoldedALUNR@\n@method NewtonRaphson@\n@inPort 0 fpieee 8 23@\n"
         "@inPort 1 fpieee 8 23@\n@inPort 2 fxp 3 0 0@\n@inPort 3 fxp 1 0 0@\n"
         "@outPort 0 fpieee 8 23@\n"},
        {"FPLdExp 8 23 10",
         "@name FPLdExp@\n@method polynomial approximation@\n@inPort 0 fpieee 8 23@\n"
         "@inPort 1 fxp 10 0 1@\n@outPort 0 fpieee 8 23@\n"},
        {"FXPFusedMultiFunction 16",
         "@name FXPFusedMultiFunction@\n@method default@\n@inPort 0 fxp 16 0 1@\n"
         "@inPort 1 fxp 16 0 1@\n@inPort 2 fxp 16 0 1@\n@inPort 3 fxp 2 0 0@\n"
         "@inPort 4 fxp 5 0 0@\n@outPort 0 fxp 16 0 1@\n@outPort 1 fxp 1 0 0@\n"},
    };
    for (const auto& [arguments, expected] : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-printMachineReadable -noFileGenerate ") + arguments);
        EXPECT_EQ(0, run.status) << arguments << "\n" << run.output;
        EXPECT_EQ(expected, namesAndPorts(agtest::report(run.output))) << arguments;
    }
}

// The format conversion between IEEE widths and the fixed-point
// accumulator write no stimulus files and count no test cases.
TEST(Driver, CommandsWithoutStimulusFiles) {
    for (const char* command : {"FPToFP 8 23 11 52", "FPAcc 8 23 -20 30 20"}) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-name core -testbench 10 -randomTests ") + command);
        EXPECT_EQ(0, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("\n Finished generating testbench having 0 test cases \n"))
            << command << "\n"
            << run.output;
        EXPECT_TRUE(std::ifstream(dir.file("core/core.vhd")).good()) << command;
        EXPECT_FALSE(std::ifstream(dir.file("core/core_xIn.stm")).good()) << command;
    }
}

TEST(Driver, RunMessages) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run =
        agtest::arithgen(dir.path(), "-frequency 200 -enableHardFP 0 -label ignored -roundType 3 FPSqrt 8 23");
    ASSERT_EQ(0, run.status) << run.output;
    const std::string head =
        "starting execution ... \nbuild model options ... \nargc=12\nGeneration context:\n    Frequency 200MHz \n"
        "    HardFP is enabled enabling set to false \n    Explicit rounding mode detected 3\n"
        "    Deployment FPGA Opalon V \n";
    EXPECT_EQ(head, run.output.substr(0, head.size()));
    const std::regex tail(
        "Estimated resources LUTs [0-9]+, DSPs [0-9]+, RAMBits [0-9]+, RAMBlocks [0-9]+ \n"
        "The pipeline depth of the block is [0-9]+ cycle\\(s\\)\n$");
    EXPECT_TRUE(std::regex_search(run.output, tail)) << run.output;
    EXPECT_NE(std::string::npos, agtest::arithgen(dir.path(), "-enableHardFP 2 -noFileGenerate FPSqrt 8 23")
                                     .output.find("    HardFP is enabled enabling set to true \n"));
}

struct ErrorCase {
    const char* arguments;
    std::string message;  // the end of standard output before the usage text, or its very end
    bool usage;
};

TEST(Driver, UserErrorsEndWithStatusMinusOne) {
    const ErrorCase cases[] = {
        {"-foo FPSqrt 8 23", "    Unknown option '-foo'\n", true},
        {"FPSqrt 8", "    Missing parameter of 'FPSqrt'\n", true},
        {"FPSqrt 8 23 -name", "    Missing parameter of '-name'\n", true},
        {"-errors 3 1.0 2.0", "    Missing parameter of '-errors'\n", true},
        {"FPSqrt 8 23 FPDiv 8 23 0", "    Only one command per run: 'FPDiv' follows 'FPSqrt'\n", true},
        {"-name a/b FPSqrt 8 23", "    The component name must be a plain file name: 'a/b'\n", false},
        {"-name .. FPSqrt 8 23", "    The component name must be a plain file name: '..'\n", false},
        {"-roundType 4 FPSqrt 8 23", "Rounding mode is an option in the range 0-3", false},
        {"-pipelining 5 FPSqrt 8 23", "Generation context:\n", true},
        {"-pipelining -1 FPSqrt 8 23", "Generation context:\n", true},
        {"Bogus 8 23", "Generation context:\n", true},
        {"-noFileGenerate -evaluateAccuracy none.stm none.sim FPSqrt 5 10", "Error: failed to open one of the files",
         false},
        {"-printMachineReadable", "Generation context:\nError: did not generate unit\n", false},
        {"-testbench 10 -injectTestVector 1 2.0 FPDiv 5 10 0",
         "Error: -injectTestVector gives 1 values for 2 input ports\n", false},
        // CORDIC cores read their inputs at a fraction of their own.
        {"FXPSinCosCordic 16 14 1 14",
         "    FXPSinCosCordic: the angle's fraction fIn must be w - 2 sIn - 1 (13), not 14\n", false},
        {"FXPVecRotate 16 12 1 13 1",
         "    FXPVecRotate: the fraction fIn of x, y and the angle must be w - 2 (14), not 12\n", false},
    };
    for (const ErrorCase& c : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), c.arguments);
        EXPECT_EQ(255, run.status) << c.arguments;
        const size_t usage = run.output.find(" -- Command-line HDL generation tool based on FENBA -- \n");
        const std::string before = c.usage ? run.output.substr(0, usage) : run.output;
        EXPECT_EQ(c.usage, usage != std::string::npos) << c.arguments;
        ASSERT_GE(before.size(), c.message.size()) << c.arguments;
        EXPECT_EQ(c.message, before.substr(before.size() - c.message.size())) << c.arguments << "\n" << run.output;
    }
}

TEST(Driver, UnknownLanguageIsReportedByTheUnitLibrary) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run = agtest::arithgen(dir.path(), "-lang Klingon FPSqrt 8 23");
    EXPECT_EQ(255, run.status);
    EXPECT_NE(std::string::npos, run.output.find("Unknown language 'Klingon'")) << run.output;
}

// A failed check, an exception, an abort and an invalid memory access all
// end in the one line that repeats the command, and the exit code 3.
TEST(Driver, FatalErrorsExitWithThree) {
    testsupport::TempDir dir;
    const std::string program = ARITHGEN_EXECUTABLE;
    const testsupport::CommandResult check = agtest::arithgen(dir.path(), "-injectTestVector 0 FPSqrt 8 23");
    EXPECT_EQ(3, check.status);
    EXPECT_NE(std::string::npos, check.output.find("Error in injectTestVector n >= 1")) << check.output;
    const std::string line = "Exception occured processing command: " + program + " -injectTestVector 0 FPSqrt 8 23 \n";
    ASSERT_GE(check.output.size(), line.size());
    EXPECT_EQ(line, check.output.substr(check.output.size() - line.size()));

    const testsupport::CommandResult degree = agtest::arithgen(dir.path(), "FPFusedHorner 8 23 0 0 1");
    EXPECT_EQ(3, degree.status);
    EXPECT_NE(std::string::npos, degree.output.find("Error in FPFusedHorner builder. Poynomial degree must be >= 1"))
        << degree.output;

    for (const char* how : {"exception", "abort", "segv"}) {
        const testsupport::CommandResult run = testsupport::runIn(
            dir.path(), std::string("'") + ARITHGEN_FAULT_PROBE + "' " + how + " -noFileGenerate FPSqrt 8 23 2>&1");
        EXPECT_EQ(3, run.status) << how;
        const std::string expected =
            std::string("Exception occured processing command: ") + how + " -noFileGenerate FPSqrt 8 23 \n";
        ASSERT_GE(run.output.size(), expected.size()) << how;
        EXPECT_EQ(expected, run.output.substr(run.output.size() - expected.size())) << how << "\n" << run.output;
        // Before an exception's exit what was printed is flushed; a signal
        // may strike inside the output library, where flushing is unsafe.
        if (std::string(how) == "exception") {
            EXPECT_NE(std::string::npos, run.output.find("    Deployment FPGA Opalon V \n")) << run.output;
        }
    }
}

}  // namespace
