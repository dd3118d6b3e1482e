// The command-line driver seen from outside: the report of the generation
// tail against the report table, the messages and exit statuses of a user's
// errors, and the fatal-error exit.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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
        // A core built for every rounding mode (its results are exact).
        {"-correctRounding -roundType 2 -testbench 10 -randomTests -expRange -3 4 -valRange 1 9 -noChanValid "
         "FPFloor 5 10",
         "@enable 0@\n@subnormals 0@\n@error 0.50@\n@rounding RU@\n@method default@\n"
         "@inPort 0 fpieee 5 10@\n@outPort 0 fpieee 5 10@\n@test random 10@\n@valrange 1 9@\n@exprange -3 4@\n"
         "@nochanvalid 1@\n",
         "FPFloor"},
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

// A run's messages start with the options it was given, on standard
// output; a run that completes writes nothing to standard error.
TEST(Driver, RunMessages) {
    testsupport::TempDir dir;
    const agtest::Streams run =
        agtest::arithgenStreams(dir.path(), "-frequency 200 -enableHardFP 0 -label ignored -roundType 3 FPSqrt 8 23");
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ("", run.err);
    const std::string head =
        "Generation context:\n    Frequency 200MHz \n"
        "    HardFP is enabled enabling set to false \n    Explicit rounding mode detected 3\n"
        "    Deployment FPGA Opalon V \n";
    EXPECT_EQ(head, run.out.substr(0, head.size()));
    const std::regex tail(
        "Estimated resources LUTs [0-9]+, DSPs [0-9]+, RAMBits [0-9]+, RAMBlocks [0-9]+ \n"
        "The pipeline depth of the block is [0-9]+ cycle\\(s\\)\n$");
    EXPECT_TRUE(std::regex_search(run.out, tail)) << run.out;
    EXPECT_NE(std::string::npos, agtest::arithgen(dir.path(), "-enableHardFP 2 -noFileGenerate FPSqrt 8 23")
                                     .output.find("    HardFP is enabled enabling set to true \n"));
}

struct ErrorCase {
    const char* arguments;
    std::string message;  // the very end of standard error, below the usage text when there is one
    bool usage;
};

// Below the usage errors that would drown in the usage text.
const std::string kPointer = "    'arithgen -h' lists the commands, their parameters and the options\n";

// Errors, and the usage text that comes with some, go to standard error:
// the run's messages alone to standard output. A run that fails leaves no
// file.
void expectUserErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        testsupport::TempDir dir;
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), c.arguments);
        EXPECT_EQ(255, run.status) << c.arguments << "\n" << run.out << run.err;
        const std::string banner = " -- Command-line HDL generation tool based on FENBA -- \n";
        EXPECT_EQ(c.usage, run.err.find(banner) != std::string::npos) << c.arguments;
        EXPECT_EQ(std::string::npos, run.out.find(banner)) << c.arguments;
        ASSERT_GE(run.err.size(), c.message.size()) << c.arguments << "\n" << run.err;
        EXPECT_EQ(c.message, run.err.substr(run.err.size() - c.message.size())) << c.arguments << "\n" << run.err;
        // Without the usage text the message is all of standard error.
        if (!c.usage) {
            EXPECT_EQ(c.message, run.err) << c.arguments;
        }
        EXPECT_EQ(std::string::npos, run.out.find(c.message)) << c.arguments;
        EXPECT_EQ(std::string::npos, (run.out + run.err).find("Exception occured")) << c.arguments;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.arguments;
    }
}

TEST(Driver, UserErrorsEndWithStatusMinusOne) {
    expectUserErrors({
        // What was wrong first, then where the usage is.
        {"-foo FPSqrt 8 23", "    Unknown option '-foo'\n" + kPointer, false},
        {"FPSqrt 8", "    Missing parameter wF of 'FPSqrt'\n" + kPointer, false},
        {"FPSqrt 8 23 -name", "    Missing parameter N of '-name'\n" + kPointer, false},
        // An option where a value belongs: the value is missing.
        {"-name -testbench 10 FPSqrt 8 23",
         "    Missing parameter N of '-name': '-testbench' is an option\n" + kPointer, false},
        {"-evaluateAccuracy in.stm -noFileGenerate FPSqrt 8 23",
         "    Missing parameter f_out.stm.sim of '-evaluateAccuracy': '-noFileGenerate' is an option\n" + kPointer,
         false},
        // A command word where a file belongs: the file is missing.
        {"-evaluateAccuracy 5 FPSqrt 8 23",
         "    Missing parameter f_out.stm.sim of '-evaluateAccuracy': 'FPSqrt' is a command word\n" + kPointer, false},
        {"-noFileGenerate -evaluateAccuracy FPAdd 5 10",
         "    Missing parameter f_in.stm of '-evaluateAccuracy': 'FPAdd' is a command word\n" + kPointer, false},
        {"FPFusedHorner 8 23 0 2 1 0.5 -name x",
         "    Missing parameter a_{2} of 'FPFusedHorner': '-name' is an option\n" + kPointer, false},
        {"-errors 3 1.0 2.0", "    Missing parameter u of '-errors'\n" + kPointer, false},
        {"FPSqrt 8 23 FPDiv 8 23 0", "    Only one command per run: 'FPDiv' follows 'FPSqrt'\n" + kPointer, false},
        {"FPSqrt 8 23 5", "    Unexpected word '5' after the parameters of 'FPSqrt'\n" + kPointer, false},
        {"-name a/b FPSqrt 8 23", "    The component name must be a plain file name: 'a/b'\n", false},
        {"-name .. FPSqrt 8 23", "    The component name must be a plain file name: '..'\n", false},
        // Names the files and the folder would not take as they are.
        {"-name 'my core' -testbench 5 FPSqrt 8 23",
         "    -name: N must be ASCII letters, digits and '_', not beginning with a digit: 'my core'\n", false},
        {"-name \xD1\x8F\xD0\xB4\xD1\x80\xD0\xBE -testbench 5 FPSqrt 8 23",
         "    -name: N must be ASCII letters, digits and '_', not beginning with a digit: "
         "'\xD1\x8F\xD0\xB4\xD1\x80\xD0\xBE'\n",
         false},
        {"-name .hidden FPSqrt 8 23",
         "    -name: N must be ASCII letters, digits and '_', not beginning with a digit: '.hidden'\n", false},
        {"-name 2core FPSqrt 8 23",
         "    -name: N must be ASCII letters, digits and '_', not beginning with a digit: '2core'\n", false},
        {"-roundType 4 FPSqrt 8 23", "Rounding mode is an option in the range 0-3\n", false},
        {"-pipelining 5 FPSqrt 8 23", "    -pipelining: type must be an integer from 0 to 4, not '5'\n" + kPointer,
         false},
        {"-pipelining -1 FPSqrt 8 23", "    -pipelining: type must be an integer from 0 to 4, not '-1'\n" + kPointer,
         false},
        {"Bogus 8 23", "    Unknown command 'Bogus'\n" + kPointer, false},
        {"-noFileGenerate -evaluateAccuracy none.stm none.sim FPSqrt 5 10",
         "Error: failed to open one of the files: 'none.stm' is no readable file\n", false},
        {"-noFileGenerate -evaluateAccuracy . . FPAdd 5 10",
         "Error: failed to open one of the files: '.' is no readable file\n", false},
        {"-printMachineReadable", "Error: did not generate unit\n", false},
        {"",
         "            /-> all other arguments must be identical to ones used to generate the initial core (except "
         "-testbench) \n",
         true},
        {"-testbench 10 -injectTestVector 1 2.0 FPDiv 5 10 0",
         "Error: -injectTestVector gives 1 values for 2 input ports\n", false},
        // CORDIC cores read their inputs at a fraction of their own.
        {"FXPSinCosCordic 16 14 1 14",
         "    FXPSinCosCordic: the angle's fraction fIn must be w - 2 sIn - 1 (13), not 14\n", false},
        {"FXPVecRotate 16 12 1 13 1",
         "    FXPVecRotate: the fraction fIn of x, y and the angle must be w - 2 (14), not 12\n", false},
    });
}

// A mistyped command word and a pipelining type out of range are told on
// the first line of standard error, as an unknown option is, with the line
// that points at the usage text after it and no usage text.
TEST(Driver, MistakesAreToldFirst) {
    const std::pair<const char*, std::string> cases[] = {
        {"FPAddd 8 23", "    Unknown command 'FPAddd'\n"},
        {"fpdiv 8 23 0", "    Unknown command 'fpdiv'\n"},
        {"-testbench 10 FPRecip 8 23", "    Unknown command 'FPRecip'\n"},
        {"-pipelining 7 FPSqrt 8 23", "    -pipelining: type must be an integer from 0 to 4, not '7'\n"},
        {"-foo FPSqrt 8 23", "    Unknown option '-foo'\n"},
    };
    for (const auto& [arguments, message] : cases) {
        testsupport::TempDir dir;
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), arguments);
        EXPECT_EQ(255, run.status) << arguments;
        EXPECT_EQ(message + kPointer, run.err) << arguments;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << arguments;
    }
}

// A rounding mode that the core does not build (its results rounded to
// nearest at best, or truncated) is refused before anything is written,
// naming the mode it takes; the cores that build every mode, with exact
// results or rounding in the chosen mode, take it.
TEST(Driver, RoundingsTheCoresDoNotBuildAreRefused) {
    static const char* const kModes[] = {"to nearest", "downward", "upward", "toward zero"};
    struct Row {
        const char* command;
        int taken;  // the one mode it builds
    };
    const Row rows[] = {
        {"FPMul 5 10", 0},
        {"FPMul 8 23", 0},
        {"FPAdd 5 10", 0},
        {"FPAdd 8 23", 0},
        {"FPSqrt 5 10", 0},
        {"FPSqrt 8 23", 0},
        {"FPDiv 5 10 0", 0},
        {"FPDiv 8 23 0", 0},
        // Rounding to an integer to nearest, ties to even, whatever the
        // mode; fixed-point results of tables rounded to nearest.
        {"FPRint 5 10", 0},
        {"FPRint 8 23", 0},
        {"FXPSqrt 11 5 8", 0},
        {"FXPReciprocal 8 6 1 6", 0},
        // Truncation: toward zero alone.
        {"FPToFXPExpert 5 10 16 8 1 0", 3},
        {"FPToFXPExpert 8 23 32 16 0 0", 3},
    };
    std::vector<std::string> arguments, messages;
    for (const Row& row : rows)
        for (int mode = 0; mode <= 3; ++mode) {
            if (mode == row.taken) continue;
            const std::string command(row.command);
            arguments.push_back("-vsimToFile -testbench 100 -randomTests -correctRounding -roundType " +
                                std::to_string(mode) + " -printMachineReadable " + command);
            messages.push_back("    -roundType: " + command.substr(0, command.find(' ')) + " builds no rounding " +
                               kModes[mode] + " (" + std::to_string(mode) + "); with -correctRounding it takes " +
                               "-roundType " + std::to_string(row.taken) + " (" + kModes[row.taken] + ")\n");
        }
    std::vector<ErrorCase> cases;
    for (size_t k = 0; k < arguments.size(); ++k) cases.push_back({arguments[k].c_str(), messages[k], false});
    expectUserErrors(cases);
    testsupport::TempDir dir;
    for (const char* command : {"FPMul 8 23", "FPSqrt 8 23", "FPDiv 8 23 0", "FPRint 8 23"}) {
        // To nearest, and a faithful core in any mode: its results are
        // faithful whatever the mode.
        for (const char* options : {"-correctRounding -roundType 0", "-roundType 2"})
            EXPECT_EQ(0, agtest::arithgen(dir.path(), std::string("-noFileGenerate ") + options + " " + command).status)
                << options << " " << command;
    }
    for (const Row& row : rows)
        EXPECT_EQ(0, agtest::arithgen(dir.path(), "-noFileGenerate -correctRounding -roundType " +
                                                      std::to_string(row.taken) + " " + row.command)
                         .status)
            << row.command;
    for (const char* command :
         {"FPFloor 8 23", "FPMin 8 23", "FPMaxAbs 5 10", "FPAbs 8 23", "FPFrac 8 23", "FPMinMaxFused 8 23",
          "FPToFPCIEEE 8 23", "FPAddTreeFPCIEEE 8 23 3", "FPDotProductFPCIEEE 8 23 2", "FPCompare 8 23 1",
          "FPCompareFused 5 10", "FPToBool 8 23", "FPToFXP 5 10 48 24 1", "RightShiftNoSticky 16 15 1",
          "FXPFusedMultiFunction 16", "FXPTruncMult 8 8 16", "FXPConstMult 8 3 16"})
        for (int mode = 0; mode <= 3; ++mode)
            EXPECT_EQ(0, agtest::arithgen(dir.path(), "-noFileGenerate -correctRounding -roundType " +
                                                          std::to_string(mode) + " " + command)
                             .status)
                << command << " -roundType " << mode;
}

// A core is not reported in a rounding it does not do: the conversion
// into fixed point rounds 369.75 2^-8 to 370 2^-8 whatever the mode, and
// the tie 434.5 2^-8 away from zero; rounding to an integer goes to
// nearest, ties to even. Each is refused on the first line of standard
// error, before anything is written.
TEST(Driver, RoundingsTheCoresDoNotDoAreNotReported) {
    const std::string away =
        "    -correctRounding: FPToFXP builds no correctly rounded core (it rounds to nearest "
        "with ties away from zero); it takes faithful rounding, or FPToFXPExpert with r 0 and "
        "-roundType 3 (toward zero)\n";
    expectUserErrors({
        {"-correctRounding -roundType 1 -vsimToFile -testbench 1 -injectTestVector 1 1.4443359375 FPToFXP 5 10 16 8 1",
         away, false},
        {"-correctRounding -roundType 0 -vsimToFile -testbench 1 -injectTestVector 1 1.697265625 FPToFXP 5 10 16 8 1",
         away, false},
        {"-correctRounding -roundType 1 -vsimToFile -testbench 100 -randomTests FPRint 8 23",
         "    -roundType: FPRint builds no rounding downward (1); with -correctRounding it takes -roundType 0 (to "
         "nearest)\n",
         false},
    });
}

// Correct rounding asked of a core that does not build it (faithful
// results, ties away from zero, a truncated or rounded fixed-point result)
// is refused before anything is written, in half and single precision and
// with a directed mode as well; the same cores take faithful rounding.
TEST(Driver, CorrectRoundingTheCoresDoNotBuildIsRefused) {
    const std::string faithful = "(its results are faithful); it takes faithful rounding, without -correctRounding\n";
    const std::string awayToFixed =
        "(it rounds to nearest with ties away from zero); it takes faithful rounding, or FPToFXPExpert with r 0 and "
        "-roundType 3 (toward zero)\n";
    struct Case {
        const char* command;
        std::string message;  // after "-correctRounding: <word> builds no correctly rounded core "
    };
    const Case refused[] = {
        {"FPSinX 5 10", faithful},
        {"FPSinCosX 8 23", faithful},
        {"FPTanPiX 8 23", faithful},
        {"FPArctan2 5 10", faithful},
        {"FPHypot 8 23", faithful},
        {"FPHypot3d 5 10", faithful},
        {"FPRangeReduction 5 10", faithful},
        {"FPExp 8 23", faithful},
        {"FPLn 5 10", faithful},
        {"FPPow 8 23", faithful},
        {"FPCbrt 5 10", faithful},
        {"FPRecipSqrt 8 23", faithful},
        {"FPDivSqrt 5 10", faithful},
        {"FPDivExpLn 8 23 1 1", faithful},
        {"FXPSin 16 16", faithful},
        {"FXPSinCosPi 16 14 1 16 10", faithful},
        {"FXPSqrt 16 8 8", faithful},
        {"FXPInvSqrt 10 5 8", faithful},
        {"FXPReciprocalExpert 28 14 0 20 0 1", faithful},
        {"FXPAtan2 16 14 0 12", faithful},
        {"FXPVecRotate 16 14 1 12 0", faithful},
        {"FXPDivUI 8", faithful},
        {"FXPDivS 16 8 16 8 16 8", faithful},
        {"FPAddExpert 5 10 0 0 0",
         "(tieBreaksToEven 0 and architecture 0 round ties away from zero); it takes tieBreaksToEven 1 and "
         "architecture 0\n"},
        {"FPAddSubExpert 8 23 1 1 0",
         "(tieBreaksToEven 1 and architecture 1 round ties away from zero); it takes tieBreaksToEven 1 and "
         "architecture 0\n"},
        {"FPMulExpert 5 10 5 10 5 10 0",
         "(ieeeTieBreakRule 0 rounds ties away from zero); it takes ieeeTieBreakRule 1\n"},
        {"FXPToFP 16 8 1 5 10",
         "(it rounds the input's 15 significant bits to 11, ties away from zero); it takes an input of at most 11 "
         "significant bits, or faithful rounding\n"},
        // Conversions into fixed point that round: ties away from zero.
        {"FPToFXP 5 10 16 8 1", awayToFixed},
        {"FPToFXP 8 23 32 16 0", awayToFixed},
        {"FPToFXPExpert 8 23 32 16 1 1", awayToFixed},
        {"FPToFXPFused 5 10 16 8 1",
         "(it rounds to nearest with ties away from zero or truncates, as its input s selects); it takes faithful "
         "rounding, or FPToFXPExpert with r 0 and -roundType 3 (toward zero)\n"},
        {"FXPTruncMult 16 16 16",
         "(it truncates the product's 32 fraction bits to 16); it takes an output of every fraction bit of the "
         "product, or faithful rounding\n"},
        {"FXPConstMult 16 3.14159 16",
         "(it truncates the product's 50 fraction bits to -2); it takes a precOut that keeps every fraction bit of "
         "the product, or faithful rounding\n"},
    };
    std::vector<std::string> arguments, messages;
    for (const Case& c : refused)
        for (const char* options : {"-correctRounding", "-correctRounding -roundType 2"}) {
            arguments.push_back(std::string("-vsimToFile -testbench 100 -randomTests -printMachineReadable ") +
                                options + " " + c.command);
            const std::string word(c.command, std::string(c.command).find(' '));
            messages.push_back("    -correctRounding: " + word + " builds no correctly rounded core " + c.message);
        }
    std::vector<ErrorCase> cases;
    for (size_t k = 0; k < arguments.size(); ++k) cases.push_back({arguments[k].c_str(), messages[k], false});
    expectUserErrors(cases);
    testsupport::TempDir dir;
    for (const Case& c : refused)
        EXPECT_EQ(0, agtest::arithgen(dir.path(), std::string("-noFileGenerate ") + c.command).status) << c.command;
    // Where the parameters make the core correctly rounded it takes
    // -correctRounding: the single-path adder's ties to even, a table of
    // results rounded once, inputs and products the result holds exactly.
    for (const char* command :
         {"FPAddExpert 5 10 1 0 1", "FPMulExpert 8 23 8 23 5 10 1", "FXPSqrt 11 5 8", "FXPReciprocal 8 6 1 6",
          "FXPToFP 24 10 0 8 23", "FXPToFP 25 10 1 8 23", "FXPTruncMult 8 8 16", "FXPConstMult 8 3 16",
          "FXPConstMultExpert 16 8 1 2.5 25", "FPLdExp 8 23 8", "FPFoldedALUNR 5 10"})
        EXPECT_EQ(0, agtest::arithgen(dir.path(), std::string("-noFileGenerate -correctRounding ") + command).status)
            << command;
}

// Parameters outside what the command's operator is built for, and option
// values the run cannot use, are refused before anything is built: one line
// names the parameter and what it may be.
TEST(Driver, ParametersOutsideTheirRangesAreUsageErrors) {
    expectUserErrors({
        {"FPAdd 0 23", "    FPAdd: wE must be an integer from 2 to 28, not '0'\n", false},
        {"FPAdd 8 0", "    FPAdd: wF must be an integer from 1 to 112, not '0'\n", false},
        {"FPAdd -1 23", "    FPAdd: wE must be an integer from 2 to 28, not '-1'\n", false},
        {"FPAdd 40 23", "    FPAdd: wE must be an integer from 2 to 28, not '40'\n", false},
        {"FPAdd eight 23", "    FPAdd: wE must be an integer from 2 to 28, not 'eight'\n", false},
        {"FPAdd 8 23x", "    FPAdd: wF must be an integer from 1 to 112, not '23x'\n", false},
        {"FPAdd 99999999999 23", "    FPAdd: wE must be an integer from 2 to 28, not '99999999999'\n", false},
        {"FPDiv 1 23 0", "    FPDiv: wE must be an integer from 2 to 28, not '1'\n", false},
        {"FPDiv 8 23 1", "    FPDiv: version 1 takes only wE 11 and wF 52\n", false},
        {"FPSqrt 8 3", "    FPSqrt: wF must be an integer from 6 to 52, not '3'\n", false},
        // The operators on coefficient tables take the fractions the tables
        // serve.
        {"FPSqrt 8 53", "    FPSqrt: wF must be an integer from 6 to 52, not '53'\n", false},
        {"FPExp 11 53", "    FPExp: wF must be an integer from 4 to 52, not '53'\n", false},
        {"FPSinX 11 53", "    FPSinX: wF must be an integer from 4 to 52, not '53'\n", false},
        {"FPSinX 24 23", "    FPSinX: wE must be an integer from 2 to 20, not '24'\n", false},
        {"FPFoldedALUNR 27 8", "    FPFoldedALUNR: wE must be an integer from 2 to 26, not '27'\n", false},
        {"FPLn 4 10", "    FPLn: the format (4, 10) has too few exponent bits: its bias 7 must exceed wF + 1\n", false},
        {"FXPSqrt 1000 500 500", "    FXPSqrt: w must be an integer from 1 to 32, not '1000'\n", false},
        {"FXPDivU 64 32 64 32 64 32",
         "    FXPDivU: a divisor of more than 12 bits (wY 64) takes a quotient of at most 62 bits, not wR 64\n", false},
        {"FXPDivS 16 0 13 0 63 0",
         "    FXPDivS: a divisor of more than 12 bits (wY 13) takes a quotient of at most 62 bits, not wR 63\n", false},
        {"FXPSqrt 16 40 40", "    FXPSqrt: fIn must be an integer from 0 to 16, not '40'\n", false},
        {"FXPSin 1000 1000", "    FXPSin: precIn must be an integer from 4 to 32, not '1000'\n", false},
        {"FXPDivU 1000 10 10 5 10 5", "    FXPDivU: wX must be an integer from 1 to 64, not '1000'\n", false},
        {"RightShiftNoSticky 0 0 0", "    RightShiftNoSticky: wIn must be an integer from 1 to 2048, not '0'\n", false},
        {"FXPReciprocal 0 0 0 0", "    FXPReciprocal: w must be an integer from 1 to 32, not '0'\n", false},
        {"FPAddTreeFPCIEEE 8 23 0", "    FPAddTreeFPCIEEE: n must be an integer from 2 to 1024, not '0'\n", false},
        {"FPAddTreeFPC 8 23 -4", "    FPAddTreeFPC: n must be an integer from 2 to 1024, not '-4'\n", false},
        {"FPCompare 8 23 7", "    FPCompare: type must be an integer from -2 to 3, not '7'\n", false},
        {"FPFusedHorner 8 23 0 -1 1", "    FPFusedHorner: d must be an integer from 1 to 16, not '-1'\n", false},
        {"FPFusedHorner 8 23 0 1 0 1", "    FPFusedHorner: a_{0} must not be 0\n", false},
        {"FPFusedHorner 8 23 0 1 1 x", "    FPFusedHorner: a_{1} must be a finite number, not 'x'\n", false},
        {"FPAcc 8 23 20 -20 10", "    FPAcc: lsbA must not be above msbA or maxMSBX\n", false},
        {"FPLdExp 8 23 0", "    FPLdExp: wI must be an integer from 1 to 64, not '0'\n", false},
        {"FPConstMult 8 23 pi", "    FPConstMult: constant must be a finite number, not 'pi'\n", false},
        {"FPCIEEEALU 70 10", "    FPCIEEEALU: wE must be an integer from 4 to 30, not '70'\n", false},
        {"FPCIEEEALU 64 10", "    FPCIEEEALU: wE must be an integer from 4 to 30, not '64'\n", false},
        {"FPCIEEEALU 63 10", "    FPCIEEEALU: wE must be an integer from 4 to 30, not '63'\n", false},
        {"FPCIEEEALU 2 10", "    FPCIEEEALU: wE must be an integer from 4 to 30, not '2'\n", false},
        {"FPToFPCIEEE 61 10", "    FPToFPCIEEE: wE must be an integer from 2 to 28, not '61'\n", false},
        {"FPCIEEEToFP 64 10", "    FPCIEEEToFP: wE must be an integer from 4 to 30, not '64'\n", false},
        {"FPToFPCIEEE 64 10", "    FPToFPCIEEE: wE must be an integer from 2 to 28, not '64'\n", false},
        {"-injectTestVector 0 FPSqrt 8 23", "    -injectTestVector: n must be an integer of at least 1, not '0'\n",
         false},
        {"-injectTestVector -2 FPSqrt 8 23", "    -injectTestVector: n must be an integer of at least 1, not '-2'\n",
         false},
        {"-injectTestVector 1 two FPSqrt 8 23", "    -injectTestVector: v(0) must be a number, not 'two'\n", false},
        {"-target NoSuchFamily FPSqrt 8 23", "    -target: unknown device family 'NoSuchFamily'\n", false},
        {"-frequency -100 FPSqrt 8 23", "    -frequency: MHz must be an integer from 1 to 10000, not '-100'\n", false},
        {"-frequency 0 FPSqrt 8 23", "    -frequency: MHz must be an integer from 1 to 10000, not '0'\n", false},
        {"-piTesting -3 -4 FPSinX 8 23", "    -piTesting: n must be an integer from 1 to 65536, not '-3'\n", false},
        {"-piTesting 3 0 FPSinX 8 23", "    -piTesting: w must be an integer from 1 to 1024, not '0'\n", false},
        {"-testbench ten FPSqrt 8 23", "    -testbench: N must be an integer of at least 1, not 'ten'\n", false},
        {"-error -1 FPSqrt 8 23", "    -error: u must be a number from 0 to 1000, not '-1'\n", false},
        {"-valRange 1 x FPSqrt 8 23", "    -valRange: valMax must be an integer, not 'x'\n", false},
        // Relations between parameters, and options a core is not built for.
        {"FXPAtan2 8 6 1 20", "    FXPAtan2: fOut must be an integer from 4 to 15, not '20'\n", false},
        {"FXPAtan2 28 26 1 36", "    FXPAtan2: fOut must be an integer from 4 to 35, not '36'\n", false},
        {"FXPAtan2Expert 16 14 1 6 1 9", "    FXPAtan2Expert: lutInputs must be an integer from 0 to 8, not '9'\n",
         false},
        {"FXPVecRotate 16 14 0 12 0", "    FXPVecRotate: the rotation takes signed inputs: sIn 1\n", false},
        {"FXPSinPi 30 29 1 25 3", "    FXPSinPi: wA 3 is too small for the precision of 29 bits: at least 4\n", false},
        {"FXPSinCosPi 28 25 1 15 17", "    FXPSinCosPi: wA must be an integer from 1 to 16, not '17'\n", false},
        {"FXPReciprocalExpert 28 14 1 20 1 1",
         "    FXPReciprocalExpert: a signed input in [1, 2) (inputInOneTwo 1) takes at most 24 bits\n", false},
        {"FPFusedHorner 8 23 1 1 -1 1", "    FPFusedHorner: the restricted range (r 1) needs a positive a_{0}\n",
         false},
        {"FPFusedHornerMulti 8 23 1 1 2 1 1 -2 2",
         "    FPFusedHornerMulti: the restricted range (r 1) needs a positive a_{0}\n", false},
        // Cores whose tables took 13 and 6 GB of memory to build.
        {"FPFusedHorner 8 23 0 1 1 1e10000",
         "    FPFusedHorner: the coefficient tables would hold more than 2^27 bits: coefficients closer in size, a "
         "smaller degree or fewer polynomials\n",
         false},
        {"FPFusedHornerExpert 8 23 1 64 256 0 0 1024 16 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
         "    FPFusedHornerExpert: the coefficient tables would hold more than 2^27 bits: coefficients closer in size, "
         "a smaller degree or fewer polynomials\n",
         false},
        {"-subnormals 1 FPTanPiX 8 23",
         "    FPTanPiX: no subnormal support (-subnormals 1): it divides on a faithful divider, which has none\n",
         false},
        {"-subnormals 1 FPDiv 8 23 0",
         "    FPDiv: no subnormal support (-subnormals 1): the faithful divider has none (-correctRounding builds one "
         "that has)\n",
         false},
        {"FPSqrt 8 23 -subnormals 1 -noFileGenerate FPArctanX 8 23",
         "    Only one command per run: 'FPArctanX' follows 'FPSqrt'\n" + kPointer, false},
        {"-useExecuteModel -testbench 5 -randomTests FXPDivUI 8",
         "    -useExecuteModel: the cycle model's outputs are read as floating-point values; FXPDivUI's output 'r' is "
         "not one\n",
         false},
    });
    // Correct rounding builds the divider and reciprocal with subnormals.
    testsupport::TempDir dir;
    // What the bounds leave: coefficients across the whole range of doubles
    // and several polynomials within the Horner tables' bound; the widest
    // quotients of the dividers.
    for (const char* command : {"FPFusedHorner 11 52 0 2 1e-300 1 1e300", "FPFusedHorner 8 23 1 2 1e-30 1 1e30",
                                "FPFusedHornerMulti 8 23 0 2 4 1 2 3 4 5 6 7 8 9 10 11 12", "FXPDivU 64 32 64 32 62 30",
                                "FXPDivS 64 0 12 0 64 0"})
        EXPECT_EQ(0, agtest::arithgen(dir.path(), std::string("-noFileGenerate ") + command).status) << command;
    for (const char* command : {"FPDiv 8 23 0", "FPInverse 8 23"})
        EXPECT_EQ(0,
                  agtest::arithgen(dir.path(), std::string("-noFileGenerate -correctRounding -subnormals 1 ") + command)
                      .status)
            << command;
}

// Without -error or -errors each output accepts the bound its operator
// states when that is coarser than faithful rounding, and the report's
// "@error" says so; correct rounding and the faithful operators keep 0.5 and
// 1. Each started ulp is a pair of accepted values.
// Cores whose error is stated in units of their own (the explicit FPC sums:
// the largest operand's or product's last place, before the final
// rounding; the restricted Horner form: the last place of a0's top binade)
// report it whatever the rounding choice, and no rounding mode. The figures
// add up along the tree: a sum of headroom h costs 2^-h, a product half a
// unit to nearest and one toward minus infinity; the Horner form 1/2 + 2^-g.
TEST(Driver, StatedErrorsInTheCoresOwnUnits) {
    const std::pair<const char*, const char*> cases[] = {
        {"FPAddTreeFPC 8 23 2", "@error 0.50@\n@rounding NA@"},
        {"FPAddTreeFPC 8 23 4", "@error 1.25@\n@rounding NA@"},
        {"-correctRounding FPAddTreeFPC 5 10 5", "@error 1.38@\n@rounding NA@"},
        {"FPDotProductFPC 8 23 2", "@error 1.50@\n@rounding NA@"},
        {"-correctRounding FPDotProductFPC 8 23 2", "@error 1.50@\n@rounding NA@"},
        {"FPDotProductFPC 5 10 4", "@error 3.25@\n@rounding NA@"},
        {"-roundType 1 FPDotProductFPC 8 23 2", "@error 2.50@\n@rounding NA@"},
        // One product: its own rounding is the final one, and no error is
        // stated; nor in the general Horner form, whose bound grows with x.
        // A core of a range reports 1 at least, its two columns.
        {"-correctRounding FPDotProductFPC 8 23 1", "@error 1.00@\n@rounding NA@"},
        {"-correctRounding FPFusedHorner 8 23 0 2 1 0.5 0.25", "@error 1.00@\n@rounding NA@"},
        {"FPFusedHorner 8 23 1 2 1 0.5 0.25", "@error 1.50@\n@rounding NA@"},
        {"FPFusedHornerExpert 8 23 1 1 32 0 0 0 2 1 0.5 0.25", "@error 1.00@\n@rounding NA@"},
        {"-error 2 FPDotProductFPC 8 23 2", "@error 2.00@\n@rounding NA@"},
    };
    for (const auto& [command, lines] : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-printMachineReadable -noFileGenerate ") + command);
        EXPECT_EQ(0, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string(lines) + "\n")) << command << "\n" << run.output;
    }
}

TEST(Driver, DefaultBudgetsAreTheStatedBounds) {
    const std::pair<const char*, const char*> cases[] = {
        {"FPExp 8 23", "@error 2.50@"},
        {"FPExp10 8 23", "@error 3.50@"},
        {"FPArctanPi 5 10", "@error 3.00@"},
        {"FPArccosPi 5 10", "@error 5.30@"},
        {"FPTanPiX 8 23", "@error 3.60@"},
        {"FPHypot 8 23", "@error 2.00@"},
        {"FPPow 8 23", "@error 1.50@"},
        {"FPPow 11 52", "@error 3.00@"},
        {"FPSinX 8 23", "@error 2.00@"},
        {"FPSqrt 8 23", "@error 1.00@"},
        {"FPDiv 8 23 0", "@error 1.00@"},
        {"FXPDivUI 8", "@error 1.00@"},
        // Correct rounding, of the cores that build it.
        {"-correctRounding FPSqrt 8 23", "@error 0.50@"},
        {"-error 1 FPExp 8 23", "@error 1.00@"},
    };
    for (const auto& [command, line] : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-printMachineReadable -noFileGenerate ") + command);
        EXPECT_EQ(0, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string(line) + "\n")) << command << "\n" << run.output;
    }
    // Per output, in pairs: e^x 2.5 (3 pairs), ln x 1.5 (2), x / y faithful (1).
    testsupport::TempDir dir;
    ASSERT_EQ(0, agtest::arithgen(dir.path(), "-name core -testbench 3 -randomTests FPDivExpLn 8 23 1 1").status);
    const auto lines = agtest::columns(dir.file("core/core_xOut.stm"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(2u + 6 + 4 + 2, lines.back().size());
}

// Every option value outside its range is a usage error naming the option,
// the parameter and what it may be; -error and -errors read the same
// budgets, at most one per output.
TEST(Driver, OptionValuesOutsideTheirRanges) {
    expectUserErrors({
        {"-testbench -5 FPSqrt 8 23", "    -testbench: N must be an integer of at least 1, not '-5'\n", false},
        {"-testbench 0 FPSqrt 8 23", "    -testbench: N must be an integer of at least 1, not '0'\n", false},
        {"-expRange 10 -10 FPSqrt 8 23", "    -expRange: eMin (10) must not be above eMax (-10)\n", false},
        {"-expRange -2147483648 2147483647 FPSqrt 8 23",
         "    -expRange: eMin must be an integer from -536870912 to 536870912, not '-2147483648'\n", false},
        {"-valRange 9 1 FPSqrt 8 23", "    -valRange: valMin (9) must not be above valMax (1)\n", false},
        {"-valRangeB 11 10 FPSqrt 8 23", "    -valRangeB: valMin (11) must not be above valMax (10)\n", false},
        {"-errors -2 FPSqrt 8 23", "    -errors: c must be an integer of at least 1, not '-2'\n", false},
        {"-errors 0 FPSqrt 8 23", "    -errors: c must be an integer of at least 1, not '0'\n", false},
        {"-errors 1 -0.5 FPSqrt 8 23", "    -errors: u must be a number from 0 to 1000, not '-0.5'\n", false},
        {"-error 1000.5 FPSqrt 8 23", "    -error: u must be a number from 0 to 1000, not '1000.5'\n", false},
        {"-errors 2 1 2.5 FPSqrt 8 23", "    -error, -errors: 2 accepted errors for the 1 output of FPSqrt\n", false},
        {"-error 1 -error 2 FPSqrt 8 23", "    -error, -errors: 2 accepted errors for the 1 output of FPSqrt\n", false},
        {"-constrainLatency -3 FPSqrt 8 23",
         "    -constrainLatency: cycles must be an integer from 0 to 65536, not '-3'\n", false},
        // No core needs a latency near it: padding to it would take memory
        // without bound.
        {"-constrainLatency 2147483647 -testbench 5 FPSqrt 8 23",
         "    -constrainLatency: cycles must be an integer from 0 to 65536, not '2147483647'\n", false},
        {"-testbench 5 FPAdd 5 10 -constrainLatency 65537",
         "    -constrainLatency: cycles must be an integer from 0 to 65536, not '65537'\n", false},
        {"-forceRegisters -1 FPMul 8 23", "    -forceRegisters: k must be an integer of at least 0, not '-1'\n", false},
        {"-roundType -1 FPSqrt 8 23", "Rounding mode is an option in the range 0-3\n", false},
    });
    const std::pair<const char*, const char*> taken[] = {
        {"-error 2.5 FPSqrt 8 23", "@error 2.50@"},
        {"-errors 1 2.5 FPSqrt 8 23", "@error 2.50@"},
        {"-errors 2 0.5 2 FPFusedAddSub 5 10", "@error 0.50@"},
    };
    for (const auto& [arguments, line] : taken) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-printMachineReadable -noFileGenerate ") + arguments);
        EXPECT_EQ(0, run.status) << arguments << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string(line) + "\n")) << arguments << "\n" << run.output;
    }
}

// -testOutputType reads 1 and 2 as hexadecimal and signed and any other value
// as binary; a value that is none of 0, 1, 2 is taken and named.
TEST(Driver, AnOutputTypeOutsideTheThreeWritesBinaryAndSaysSo) {
    for (const char* type : {"0", "5", "-1"}) {
        testsupport::TempDir dir;
        const agtest::Streams run = agtest::arithgenStreams(
            dir.path(), std::string("-noFileGenerate -testOutputType ") + type + " FPSqrt 5 10");
        EXPECT_EQ(0, run.status) << type << "\n" << run.err;
        const bool named = std::string(type) != "0";
        EXPECT_EQ(named, run.err.find(std::string("'") + type + "' writes binary") != std::string::npos) << type << "\n"
                                                                                                         << run.err;
    }
}

// Without a test kind a test bench holds the random vectors it was asked
// for, run through GHDL; test kinds that give the core no vector are
// refused, where a test bench of none would pass.
TEST(Driver, TestBenchesWithoutATestKindAreRandom) {
    for (const char* command : {"FPSqrt 5 10", "FPSinX 5 10", "FPRangeReduction 5 10", "FPMod 5 10"}) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-name core -printMachineReadable -testbench 25 ") + command);
        ASSERT_EQ(0, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, agtest::report(run.output).find("@test random 25@\n")) << command;
        EXPECT_NE(std::string::npos, run.output.find("having 25 test cases")) << command;
        EXPECT_EQ(25u, agtest::validRecords(dir.file("core/core_xIn.stm")).size()) << command;
    }
    for (const char* command : {"FPSqrt 5 10", "FPMod 5 10"}) {
        testsupport::TempDir dir;
        agtest::GhdlRun run;
        agtest::runThroughGhdl(dir.path(), "-testbench 25", command, 25, run);
        EXPECT_NE(std::string::npos, run.report.find("@test random 25@\n")) << command;
        EXPECT_NE(std::string::npos, agtest::ghdl(dir.path(), "core").output.find(", 0 mismatches")) << command;
    }
    expectUserErrors({{"-testbench 10 -cancellationTests FPSqrt 5 10",
                       "Error: the test kinds asked for give this core no test vector: ask for another kind, such as "
                       "-randomTests\n",
                       false}});
}

// A run that fails after it began to write removes what it wrote and the
// folder it made, whatever the cause; files it did not write stay as they
// were, the core of an earlier run among them.
TEST(Driver, FailedRunsLeaveNoFilesOfTheirOwn) {
    {
        testsupport::TempDir dir;
        const agtest::Streams run =
            agtest::arithgenStreams(dir.path(), "-evaluateAccuracy /nonexistent.stm /nonexistent.sim FPSqrt 8 23");
        EXPECT_EQ(255, run.status);
        EXPECT_NE(std::string::npos, run.err.find("'/nonexistent.stm' is no readable file")) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    {
        // Responses of another format judged after the core was generated.
        testsupport::TempDir dir;
        ASSERT_EQ(0, agtest::arithgen(dir.path(), "-name core FPSqrt 5 10").status);
        const std::string core = testsupport::readFile(dir.file("core.vhd"));
        const auto written = std::filesystem::last_write_time(dir.file("core.vhd"));
        testsupport::writeFile(dir.file("in.stm"), "1 00000000 0011110000000000\n");
        testsupport::writeFile(dir.file("out.sim"), "1 00000000 0011110000000000\n");
        const agtest::Streams run =
            agtest::arithgenStreams(dir.path(), "-name core -evaluateAccuracy in.stm out.sim FPSqrt 8 23");
        EXPECT_EQ(255, run.status);
        EXPECT_NE(std::string::npos, run.err.find(" has 16 digits where its port has 32 bits")) << run.err;
        EXPECT_EQ(core, testsupport::readFile(dir.file("core.vhd")));
        EXPECT_EQ(written, std::filesystem::last_write_time(dir.file("core.vhd")));
    }
    const std::string arithgen = std::string("'") + ARITHGEN_EXECUTABLE + "' ";
    const std::string failingCheck = std::string("'") + ARITHGEN_FAULT_PROBE + "' check ";
    const struct {
        const char* what;
        std::string command, message;
        int status;
        bool taken;  // the stimulus file's name is taken by a folder
    } cases[] = {
        {"the stimuli of no exponent of the format",
         arithgen + "-name core -testbench 10 -randomTests -expRange 500 600 FPSqrt 5 10",
         "holds no exponent of the format", 255, false},
        {"a stimulus file that cannot be opened", arithgen + "-name core -testbench 5 -randomTests FPSqrt 5 10",
         "Error: cannot open './core/core_xIn.stm' for writing", 255, true},
        {"the fatal exit", failingCheck + "-name core -testbench 5 -randomTests FPSqrt 5 10", "provoked check", 3,
         false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("notes.txt"), "kept\n");
        if (c.taken) std::filesystem::create_directories(dir.file("core/core_xIn.stm"));
        const testsupport::CommandResult run = testsupport::runIn(dir.path(), c.command + " 2>&1");
        EXPECT_EQ(c.status, run.status) << c.what << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << c.what << "\n" << run.output;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            left.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected =
            c.taken ? std::vector<std::string>{"core", "core/core_xIn.stm", "notes.txt"}
                    : std::vector<std::string>{"notes.txt"};
        EXPECT_EQ(expected, left) << c.what;
        EXPECT_EQ("kept\n", testsupport::readFile(dir.file("notes.txt"))) << c.what;
    }
}

// A run that cannot write its files fails before it builds anything: in a
// folder of the kernel's (where no one writes, whatever the permissions),
// and where the core's folder is taken by a file, which stays as it was.
TEST(Driver, OutputFoldersThatCannotBeWritten) {
    for (const char* options : {"", "-testbench 5 -randomTests "}) {
        const testsupport::CommandResult run = agtest::arithgen("/proc", std::string(options) + "FPSqrt 8 23");
        EXPECT_EQ(255, run.status) << options << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Error: cannot ")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Estimated resources")) << run.output;
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("topModel"), "kept\n");
    const testsupport::CommandResult taken = agtest::arithgen(dir.path(), "-testbench 5 -randomTests FPSqrt 8 23");
    EXPECT_EQ(255, taken.status) << taken.output;
    EXPECT_NE(std::string::npos,
              taken.output.find("Error: the output folder './topModel' exists and is not a folder\n"))
        << taken.output;
    std::ifstream kept(dir.file("topModel"));
    std::string line;
    EXPECT_TRUE(std::getline(kept, line) && line == "kept");
    // Without files to write the folder does not matter.
    EXPECT_EQ(0, agtest::arithgen("/proc", "-noFileGenerate FPSqrt 8 23").status);
}

// A file that cannot be written whole, its name a link to a full device,
// ends the run with an error naming the file and the reason, whichever
// file it is: the core's VHDL and cells, its project files, its test bench,
// stimuli and responses.
TEST(Driver, AFileOnAFullDeviceEndsTheRunNamingIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"FPAdd 8 23", "topModel.vhd"},
        {"FPAdd 8 23", "fenba_cells.vhd"},
        {"-name core -generateBrisalProject FPAdd 8 23", "core_virtual_pins.txt"},
        {"-name core -generateBrisalProject FPAdd 8 23", "core_project.txt"},
        {"-name core -testbench 5 -randomTests FPAdd 8 23", "core/core.vhd"},
        {"-name core -testbench 5 -randomTests FPAdd 8 23", "core/core_tb.vhd"},
        {"-name core -testbench 5 -randomTests FPAdd 8 23", "core/core_xIn.stm"},
        {"-name core -testbench 5 -randomTests FPAdd 8 23", "core/core_xOut.stm"},
    };
    for (const auto& [command, file] : cases) {
        testsupport::TempDir dir;
        std::filesystem::create_directory(dir.file("core"));
        std::filesystem::create_symlink("/dev/full", dir.file(file));
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), command);
        EXPECT_EQ(255, run.status) << file << "\n" << run.output;
        EXPECT_NE(std::string::npos,
                  run.output.find(std::string("Error: cannot write './") + file + "': No space left on device\n"))
            << file << "\n"
            << run.output;
    }
}

// The files of a test bench are known before they are written: counts that
// would exceed the limit are refused and nothing is written; special values
// grow with the ports, not with their combinations.
TEST(Driver, TestBenchFilesStayBounded) {
    for (const char* command : {"-testbench 2000000000 -randomTests FPAdd 8 23",
                                "-testbench 10 -specialCaseTests FPDotProductIEEE 5 10 300"}) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), std::string("-name core ") + command);
        EXPECT_EQ(255, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(" MB a stimulus or response file may hold")) << run.output;
        EXPECT_FALSE(std::ifstream(dir.file("core/core_xIn.stm")).good()) << command;
        EXPECT_FALSE(std::ifstream(dir.file("core/core.vhd")).good()) << command;
    }
    const std::pair<const char*, int> counts[] = {
        {"FPDotProductIEEE 8 23 4", 13 * 169},
        {"FXPFusedMultiFunction 4", 1536},
        {"FXPFusedMultiFunction 9", 7 * 7 * 7 * 4 * 32},
        {"FPCIEEEALU 10 23", 13 * 13 * 2},
    };
    for (const auto& [command, count] : counts) {
        testsupport::TempDir dir;
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-name core -testbench 10 -specialCaseTests ") + command);
        EXPECT_EQ(0, run.status) << command << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("having " + std::to_string(count) + " test cases"))
            << command << "\n"
            << run.output;
    }
}

// A family the device table knows is taken however it is spelt.
TEST(Driver, DeviceFamiliesByTheirNames) {
    testsupport::TempDir dir;
    for (const char* family : {"QuorinV", "'Opalon 10'", "drovelivgx"}) {
        const testsupport::CommandResult run =
            agtest::arithgen(dir.path(), std::string("-noFileGenerate -target ") + family + " FPSqrt 8 23");
        EXPECT_EQ(0, run.status) << family << "\n" << run.output;
    }
}

TEST(Driver, UnknownLanguageIsReportedByTheUnitLibrary) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run = agtest::arithgen(dir.path(), "-lang Klingon FPSqrt 8 23");
    EXPECT_EQ(255, run.status);
    EXPECT_NE(std::string::npos, run.output.find("Unknown language 'Klingon'")) << run.output;
}

// A latency limit the core cannot meet is the user's: status -1, the
// limit named, no file.
TEST(Driver, AnUnmetLatencyLimitIsAUsersError) {
    testsupport::TempDir dir;
    const agtest::Streams run = agtest::arithgenStreams(dir.path(), "-constrainLatency 0 -testbench 5 FPSqrt 8 23");
    EXPECT_EQ(255, run.status) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("^    -constrainLatency: Model 'topModel' needs a latency of "
                                                      "[1-9][0-9]* cycles, above its limit of 0 cycles\\.\n$")))
        << run.err;
    EXPECT_EQ(std::string::npos, (run.out + run.err).find("Exception occured"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A failed check, an exception, an abort and an invalid memory access all
// end in the one line that repeats the command, and the exit code 3. Bad
// input never comes this way: the usage errors above.
TEST(Driver, FatalErrorsExitWithThree) {
    testsupport::TempDir dir;
    // A failed internal check reports its message first.
    const testsupport::CommandResult check = testsupport::runIn(
        dir.path(), std::string("'") + ARITHGEN_FAULT_PROBE + "' check -noFileGenerate FPSqrt 8 23 2>&1");
    EXPECT_EQ(3, check.status);
    EXPECT_NE(std::string::npos, check.output.find("provoked check")) << check.output;

    for (const char* how : {"check", "exception", "abort", "segv"}) {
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
