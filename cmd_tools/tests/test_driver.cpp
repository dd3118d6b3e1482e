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
