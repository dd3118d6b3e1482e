// The usage text: printed whole on standard output when asked for and on
// standard error for an empty command line; every signature line in order
// and at its indentation, the explanation lines the tool shows, each a line
// of its own; and what it lists is what the command line takes: every entry
// and option parses, and the widths each floating-point entry states are the
// ones accepted.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "arithgen/driver.h"
#include "support.h"

namespace {

// Splits at newlines and drops them, so a text that ends in a newline gives no empty last line and
// an empty text gives no lines at all. Blanks are kept: "FPMultAcc wE wF " comes through with its
// trailing space, which the tables below carry as well because lines are compared byte for byte.
std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The usage text as --help prints it.
std::vector<std::string> usageLines() {
    // Each call runs the tool anew in a temporary directory of its own. The checks are EXPECT
    // because a googletest ASSERT leaves by a bare return, which does not compile in a function
    // that returns a value. A failing run is therefore recorded in the calling test, which goes on
    // with whatever lines were printed.
    testsupport::TempDir dir;
    const agtest::Streams run = agtest::arithgenStreams(dir.path(), "--help");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    return linesOf(run.out);
}

// The signature lines printed at an indentation of 12, in printed order and without that
// indentation. Column padding and trailing blanks are part of the match. The length of the table
// counts too: the parse test adds it to the entries it expects, and the width test expects a range
// for all but two rows, so a new entry in the usage text needs its row here.
const char* const kFloatingPoint[] = {"FPAdd      wE wF",
                                      "FPSub      wE wF",
                                      "FPAddExpert wE wF tieBreaksToEven architecture degradeAccuracy",
                                      "FPAddTreeFPCIEEE wE wF n",
                                      "FPAddTreeFPC     wE wF n",
                                      "FPDotProductIEEE    wE wF n",
                                      "FPDotProductFPCIEEE wE wF n",
                                      "FPDotProductFPC     wE wF n",
                                      "FPSubExpert wE wF tieBreaksToEven architecture degradeAccuracy",
                                      "FPMultAcc wE wF ",
                                      "FPMultAdd wE wF ",
                                      "FPMultSub wE wF ",
                                      "FPAccHard wE wF ",
                                      "FPAddSub wE wF",
                                      "FPAddSubExpert wE wF tieBreaksToEven architecture degradeAccuracy",
                                      "FPFusedAddSub wE wF",
                                      "FPMul      wE wF",
                                      "FPMulExpert wEA wFA wEB wFB wER wFR ieeeTieBreakRule ",
                                      "FPConstMult wE wF constant",
                                      "FPAcc      wE wF lsbA msbA maxMSBX ",
                                      "FPSqrt     wE wF",
                                      "FPRecipSqrt wE wF",
                                      "FPCbrt     wE wF",
                                      "FPDiv      wE wF version",
                                      "FPInverse  wE wF",
                                      "FPFloor    wE wF",
                                      "FPCeil     wE wF",
                                      "FPRound    wE wF",
                                      "FPRint     wE wF",
                                      "FPFrac     wE wF",
                                      "FPMod      wE wF",
                                      "FPDim      wE wF",
                                      "FPAbs      wE wF",
                                      "FPMin      wE wF",
                                      "FPMax      wE wF",
                                      "FPMinAbs   wE wF",
                                      "FPMaxAbs   wE wF",
                                      "FPMinMaxFused    wE wF",
                                      "FPMinMaxAbsFused wE wF",
                                      "FPCompare  wE wF type",
                                      "FPCompareFused wE wF ",
                                      "FPLdExp wE wF wI ",
                                      "FPLn       wE wF",
                                      "FPLn1px    wE wF",
                                      "FPLog10    wE wF",
                                      "FPLog2     wE wF",
                                      "FPExp      wE wF",
                                      "FPExpM1    wE wF",
                                      "FPExp2     wE wF",
                                      "FPExp10    wE wF",
                                      "FPPowr     wE wF",
                                      "FPPow      wE wF",
                                      "FPSinX     wE wF",
                                      "FPCosX     wE wF",
                                      "FPSinCosX  wE wF",
                                      "FPTanX     wE wF",
                                      "FPCotX     wE wF",
                                      "FPSinXNoRR wE wF",
                                      "FPSinXNoRRExpert wE wF useMemoryBlocks",
                                      "FPCosXNoRR wE wF",
                                      "FPCosXNoRRExpert wE wF useMemoryBlocks",
                                      "FPArcsinX  wE wF",
                                      "FPArcsinPi wE wF",
                                      "FPArccosX  wE wF",
                                      "FPArccosPi wE wF",
                                      "FPArctanX  wE wF",
                                      "FPArctanPi wE wF",
                                      "FPArctan2  wE wF",
                                      "FPSinPiX   wE wF",
                                      "FPCosPiX   wE wF",
                                      "FPTanPiX   wE wF",
                                      "FPCotPiX   wE wF",
                                      "FPHypot    wE wF",
                                      "FPHypot3d  wE wF",
                                      "FPRangeReduction  wE wF",
                                      "FPDivSqrt  wE wF",
                                      "FPDivExpLn wE wF Fr Sp",
                                      "FPFoldedALUNR wE wF",
                                      "FPFusedHorner  wE wF r d a_{0} a_{1} ... a_{d} ",
                                      "FPFusedHornerExpert wE wF r g maxCS pOut pIn maxInExp d a_{0} a_{1} ... a_{d} ",
                                      "FPFusedHornerMulti  wE wF r d m a_{0} a_{1} ... a_{d} ... ",
                                      "FPFusedMultiFunction    wE wF",
                                      "FPToFPCIEEE wE wF",
                                      "FPCIEEEToFP wE wF",
                                      "FPCIEEEALU wE wF",
                                      "RightShiftNoSticky wIn maxShift sIn "};

// The signature lines at an indentation of 8, in printed order: fixed-point entries, conversions,
// then options. A leading '-' is what tells an option from an entry when the rows are counted. Two
// rows, "-h, --help" and "-base2stimuli, -intStimuli", name two options each, which the parse test
// allows for in its total.
const char* const kOthers[] = {"FXPSin precIn precOut",
                               "FXPSinPi wIn fIn sIn fOut wA",
                               "FXPCosPi wIn fIn sIn fOut wA",
                               "FXPSinCosPi wIn fIn sIn fOut wA",
                               "FXPSqrt w fIn fOut",
                               "FXPSqrtExpert w fIn fOut inputInOneTwo method",
                               "FXPInvSqrt w fIn fOut",
                               "FXPInvSqrtExpert w fIn fOut inputInOneTwo method",
                               "FXPReciprocal w fIn sIn fOut",
                               "FXPReciprocalExpert w fIn sIn fOut inputInOneTwo method",
                               "FXPAtan2 w fIn sIn fOut",
                               "FXPAtan2Expert w fIn sIn fOut useTables lutInputs",
                               "FXPVecTranslate w fIn sIn fOut g",
                               "FXPSinCosCordic w fIn sIn fOut",
                               "FXPVecRotate w fIn sIn fOut g",
                               "FXPTruncMult       precInX precInY precOut",
                               "FXPTruncMultSigned precInX precInY precOut",
                               "FXPTruncMultExpert wA fA sA wB fB sB precOut ",
                               "FXPConstMult precInX constant precOut",
                               "FXPConstMultSigned precInX constant precOut",
                               "FXPConstMultExpert w f s constant precOut",
                               "FXPConstMultExpert2 w f s constant precOut architecture stages",
                               "FXPFusedMultiFunction w ",
                               "FXPDivUI w ",
                               "FXPDivU wX fX wY fY wR fR ",
                               "FXPDivS wX fX wY fY wR fR ",
                               "FXPToFP w f s wE wF",
                               "FPToFXP wE wF w f s ",
                               "FPToFXPExpert wE wF w f s r",
                               "FPToFXPFused wE wF w f s",
                               "FPToBool wE wF",
                               "FPToFP wEIn wFIn wEOut wFOut",
                               "-h, --help",
                               "-correctRounding ",
                               "-faithfulRounding ",
                               "-error u ",
                               "-errors c u0 u1 u2 ... ",
                               "-roundType r ",
                               "-enableHardFP e ",
                               "-splitOutputPorts",
                               "-fuseCoefTables",
                               "-target    <Device Family>",
                               "-speedgrade S ",
                               "-frequency MHz ",
                               "-pipelining type ",
                               "-forceRegisters k ",
                               "-constrainLatency cycles ",
                               "-name N",
                               "-enable (generates global enable signal)",
                               "-dontCareOnReset",
                               "-wrapper ",
                               "-qnan ",
                               "-noTruncMult ",
                               "-lang L",
                               "-debug ",
                               "-verbose N",
                               "-label text",
                               "-base2stimuli, -intStimuli",
                               "-testOutputType N ",
                               "-testbench N ",
                               "-allTests ",
                               "-expRange eMin eMax",
                               "-valRange valMin valMax",
                               "-valRangeB valMin valMax",
                               "-injectTestVector n v(0) ... v(n-1)",
                               "-genNaN v",
                               "-subnormals v",
                               "-genInf v",
                               "-positiveStimuli",
                               "-negativeStimuli",
                               "-specialCaseTests ",
                               "-cancellationTests ",
                               "-nearInfinityTests ",
                               "-nearZeroTests ",
                               "-handTesting ",
                               "-randomTests ",
                               "-exhaustiveTests ",
                               "-piTesting n w",
                               "-simulateHardFP",
                               "-noChanValid ",
                               "-noFileGenerate ",
                               "-printMachineReadable ",
                               "-useExecuteModel ",
                               "-generateBrisalProject ",
                               "-vsimToFile",
                               "-evaluateAccuracy f_in.stm f_out.stm.sim "};

// The help options print the usage text alone, whatever else the line
// holds, and write nothing; an empty line is the usage error.
TEST(Usage, AskedForOnStandardOutputAndTheErrorOfAnEmptyLine) {
    // One directory serves every run of this test, so the emptiness check at the end covers the
    // help runs and the empty command line together.
    testsupport::TempDir dir;
    const agtest::Streams help = agtest::arithgenStreams(dir.path(), "--help");
    // The output of this run is the reference for the comparisons below, so a failure here ends
    // the test instead of repeating itself in each of them.
    ASSERT_EQ(0, help.status);
    // A find result of 0 means the text begins with the title line, with nothing printed ahead of
    // it.
    EXPECT_EQ(0u, help.out.find(" -- Command-line HDL generation tool based on FENBA -- \n"));
    // The short form alone, a help option in the middle of a line that also names a core and a
    // test bench, and the long form after a complete entry. Each has to give the same bytes as
    // plain --help, so neither the position of the option nor the words around it may change the
    // output.
    for (const char* line : {"-h", "-name core -testbench 10 -h FPSqrt 8 23", "FPSqrt 8 23 --help"}) {
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), line);
        EXPECT_EQ(0, run.status) << line;
        EXPECT_EQ(help.out, run.out) << line;
        EXPECT_EQ("", run.err) << line;
    }
    const agtest::Streams empty = agtest::arithgenStreams(dir.path(), "");
    // An exit value of -1 reads as 255 in an 8-bit process status. The in-process checks further
    // down compare with -1 itself.
    EXPECT_EQ(255, empty.status);
    EXPECT_EQ("", empty.out);
    EXPECT_EQ(help.out, empty.err);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Looks for the expected lines as a subsequence of the printed ones: headings and explanations in
// between are skipped, but the order has to hold. An additional signature line would also be
// skipped here; it shows in the totals of EveryEntryAndOptionParses.
TEST(Usage, SignatureLinesInOrderAndIndented) {
    const std::vector<std::string> lines = usageLines();
    std::vector<std::string> expected;
    // RightShiftNoSticky opens the fixed-point entries at the floating-point
    // indentation.
    for (const char* s : kFloatingPoint) expected.push_back(std::string(12, ' ') + s);
    // Appended after the floating-point rows because the search below moves forward through the
    // text and follows the order of this vector.
    for (const char* s : kOthers) expected.push_back(std::string(8, ' ') + s);
    // Index of the first printed line not yet matched; lines before it are out of reach for the
    // remaining expected ones.
    size_t at = 0;
    for (const std::string& line : expected) {
        // If FPAdd is found at index 12, the search for FPSub starts at 13. Were FPSub printed at
        // index 11, it would not be found again and would be reported, although the line exists.
        size_t k = at;
        while (k < lines.size() && lines[k] != line) ++k;
        // Running off the end means no match. The test has to stop here: the next start would lie
        // past the last line, and every later row would be reported as missing too.
        ASSERT_LT(k, lines.size()) << "missing or out of order: '" << line << "'";
        // Steps past the match, so one printed line cannot stand for two expected ones.
        at = k + 1;
    }
}

// Checks presence without order. Headings are compared with their indentation, explanation lines
// without it, so an explanation may move to another depth but has to remain a whole line.
TEST(Usage, HeadingsAndTellingLines) {
    const std::vector<std::string> lines = usageLines();
    // Equality of the entire line, including leading and trailing blanks; several of the headings
    // below end in a space.
    const auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l == text) return true;
        return false;
    };
    // True when some line consists of blanks followed by exactly this text. The line must end with
    // the text, and its first non-blank character must be where the text begins: behind 16 blanks,
    // both positions are 16. Other words in front would make the first non-blank position smaller
    // and fail the match. The size comparison comes first because the unsigned subtraction after
    // it would wrap on a shorter line; it also demands at least one blank of indentation.
    const auto hasTrimmed = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.size() > text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0 &&
                l.find_first_not_of(' ') == l.size() - text.size())
                return true;
        return false;
    };
    // The trailing blanks in these strings are part of the expected text, and a heading may not
    // share its line with anything else.
    for (const char* heading : {" -- Command-line HDL generation tool based on FENBA -- ",
                                " -- version 2.03.11 -- ",
                                " Supported components: ",
                                "    Floating-Point: ",
                                "        Basic:",
                                "        Exp, Log and Power:",
                                "        Trigonometrics with argument reduction:",
                                "        Trigonometrics without argument reduction:",
                                "        Inverse trigonometric functions:",
                                "        Trigonometrics of pi*x:",
                                "        Trigonometrics misc:",
                                "        Fused operators:",
                                "        Macro Operators:",
                                "        Internal FPC format (two exponent bits more than the IEEE format, beside "
                                "a 3-bit exception word):",
                                "    Fixed-Point:",
                                "        Basic Operators:",
                                "    Conversion:",
                                " Supported options: ",
                                "    Arithmetic: ",
                                "    Deployment: ",
                                "    Testing: ",
                                "            -------- ADDER TREE -------- ",
                                "            -------- DOT PRODUCT -------- "})
        EXPECT_TRUE(has(heading)) << "'" << heading << "'";
    // Each string is a complete line after its indentation, including a leading "|" or "/->" and
    // any trailing blank. The first one states the general ranges, 2 to 28 and 1 to 112, which the
    // defaults of Widths repeat by hand; the two have to change together.
    for (const char* telling :
         {"wE exponent width (2 to 28), wF fraction width (1 to 112), unless the entry gives other ranges",
          "tieBreaksToEven = 1 (IEEE-754 RNE, works only with arch = 0)",
          "| 0 (IEEE-754 RNA)",
          "architecture  = 0 single-path low resources ",
          "| 1 dual-path   low latency ",
          "degradeAccuracy {0|1} 2's complement is 1's complement ",
          "on the hard blocks of Quorin10/Opalon10 devices at SP (wE=8, wF=23), in logic otherwise ",
          "for correctRounding, the sticky bits are not computed. Rnd=1",
          "version = 0 -> polynomial approximation",
          "version = 1 -> polynomial approximation + Newton Raphson (DP only: wE 11, wF 52)",
          "type: -2=LT -1=LE 0=EQ 1=GE 2=GT 3=NEQ",
          "-input range is [-2pi, 2pi]. behaviour outside this range is undefined;",
          "useMemoryBlocks -> use 2 R20Ks for approximately 100ZLMs",
          "Fr is 1 for faithfully rounded divider",
          "Sp (split ports) 1 => 3 separate output ports",
          "r {0|1} restricted range |x| < 2, with a positive a_{0} ",
          "maxCS maximum cancellation size (0 to 256, at least 1 with r 1) ",
          "g number of guard bits in tables (0 to 64)",
          "pOut res is positive (avoids final 2's complement) ",
          "pIn input is positive (avoids initial 2's complement) ",
          "maxInExp largest exponent of the input (-1024 to 1024, -8/-9 typically) ",
          "m polynomials (2 to 64) will be implemented using mults and adds, input s selects one ",
          "coefficient values are (d+1)*m coefs are read, polynomial by polynomial",
          "wA table address bits (1 to 16) which trade off DSPs for R20K: fewer bits, fewer R20k ",
          "inputInOneTwo - 1 when x in [1,2) ",
          "when inputInOneTwo=1 make sure fIn=fOut=w-1 ",
          "method 0=newton, 1=taylor 2=haley (only if w>24 and w<=32) ",
          "allowed combinations (inputInOneTwo method): 00 11 12 ",
          "unsigned integer divider, w-bit inputs (2 to 32), 2w-bit output",
          "unsigned fixed-point divider, input and output formats provided",
          "signed fixed-point divider, input and output formats provided",
          "r = 1 for rounding to nearest, r = 0 for truncation",
          "r r=0 RN, r=1 RD, r=2 RU, r=3 RZ",
          "/-> e is either 0 (disable use of fp macros on Q10/O10) or 1/ use if available; ",
          "default setting is true (1) ",
          "e.g. QuorinV, DrovelIVGX, OpalonIV",
          "type = 0 -> combinatorial ",
          "| 1 -> subcycle DAG-based ",
          "| 2 -> subcycle DAG-based gen2 ",
          "| 3 -> large granularity (no subcycle - old way) ",
          "| 4 -> combined scheduler ",
          "0 - BINARY; 1 - HEX (ports in octal); 2 - DECIMAL; (test bench and -evaluateAccuracy read BINARY ONLY) ",
          "N number of test cases (1 or more); random tests unless test kinds are asked for",
          "/-> the number of values around each multiple is w (1 to 1024)",
          "Print information such as latency in the following machine readable format:",
          "@@start",
          "@field1_name field1_value@",
          "@field2_name field2_value@",
          "@@end",
          "/-> Test the Fennick Advanced Execute() model",
          "/-> Creates a Brisal project for this unit ",
          "/-> all other arguments must be identical to ones used to generate the initial core (except -testbench) "})
        EXPECT_TRUE(hasTrimmed(telling)) << "'" << telling << "'";
}

// The explanation of -forceRegisters ends its lines: the next entry stands
// on a line of its own.
TEST(Usage, ExplanationsEndTheirLines) {
    const std::vector<std::string> lines = usageLines();
    // The bound leaves room for the four lines read after a match. It is written as k + 4 < size
    // because size - 4 is unsigned and would wrap for a text of fewer than four lines.
    for (size_t k = 0; k + 4 < lines.size(); ++k) {
        if (lines[k] != "        -forceRegisters k ") continue;
        // The lines are compared at fixed distances from the entry, so a missing line end would
        // join two of them and shift the rest, failing these comparisons.
        EXPECT_EQ(std::string(12, ' ') +
                      "k a register stage per set bit (0 or more): bit 0 the output register, each other bit an "
                      "input stage",
                  lines[k + 1]);
        // The three digits are read as binary with the output register in the last place: 1 1 1 is
        // 4 + 2 + 1 = 7, and 0 0 1 is 1.
        EXPECT_EQ(std::string(12, ' ') + "for FPMul 1 1 1 = 7 (enable all registers) ", lines[k + 2]);
        EXPECT_EQ(std::string(12, ' ') + "for FPMul 0 0 1 = 1 (enable only the output register) ", lines[k + 3]);
        EXPECT_EQ("        -constrainLatency cycles ", lines[k + 4]);
        // There is one entry to examine, and leaving here is what keeps the failure after the loop
        // from being reported.
        return;
    }
    // Reached when the loop finds no such entry; without it the test would pass having compared
    // nothing.
    ADD_FAILURE() << "no -forceRegisters entry";
}

// The parameters of an example core of each entry of the usage text.
const std::map<std::string, std::string> kExamples = {
    {"FPAddExpert", "5 10 1 0 0"},
    {"FPSubExpert", "5 10 1 0 0"},
    {"FPAddSubExpert", "5 10 1 1 0"},
    {"FPAddTreeFPCIEEE", "5 10 3"},
    {"FPAddTreeFPC", "5 10 3"},
    {"FPDotProductIEEE", "5 10 2"},
    {"FPDotProductFPCIEEE", "5 10 2"},
    {"FPDotProductFPC", "5 10 2"},
    {"FPMulExpert", "5 10 8 23 5 10 1"},
    {"FPConstMult", "5 10 3.5"},
    {"FPAcc", "5 10 -20 20 10"},
    {"FPDiv", "5 10 0"},
    {"FPCompare", "5 10 -2"},
    {"FPLdExp", "5 10 8"},
    {"FPSinXNoRRExpert", "5 10 1"},
    {"FPCosXNoRRExpert", "5 10 1"},
    {"FPDivExpLn", "5 10 1 1"},
    {"FPFusedHorner", "5 10 0 2 1 0.5 0.25"},
    {"FPFusedHornerExpert", "5 10 1 2 8 0 1 -1 2 1 0.5 0.25"},
    {"FPFusedHornerMulti", "5 10 1 1 2 1 0.5 1 0.25"},
    {"RightShiftNoSticky", "12 11 1"},
    {"FXPSin", "16 16"},
    {"FXPSinPi", "16 15 1 14 7"},
    {"FXPCosPi", "16 15 0 14 7"},
    {"FXPSinCosPi", "16 15 1 14 7"},
    {"FXPSqrt", "28 14 20"},
    {"FXPSqrtExpert", "28 14 20 0 1"},
    {"FXPInvSqrt", "16 8 8"},
    {"FXPInvSqrtExpert", "24 23 23 1 1"},
    {"FXPReciprocal", "16 15 1 14"},
    {"FXPReciprocalExpert", "16 15 0 14 0 0"},
    {"FXPAtan2", "16 14 0 12"},
    {"FXPAtan2Expert", "16 14 1 12 0 0"},
    {"FXPVecTranslate", "16 14 1 12 0"},
    {"FXPSinCosCordic", "16 13 1 14"},
    {"FXPVecRotate", "16 14 1 12 1"},
    {"FXPTruncMult", "16 16 16"},
    {"FXPTruncMultSigned", "16 16 16"},
    {"FXPTruncMultExpert", "16 15 1 16 15 1 32"},
    {"FXPConstMult", "8 3.5 8"},
    {"FXPConstMultSigned", "8 -0.7 8"},
    {"FXPConstMultExpert", "16 8 1 2.5 16"},
    {"FXPConstMultExpert2", "16 8 1 2.5 16 0 -1"},
    {"FXPFusedMultiFunction", "16"},
    {"FXPDivUI", "8"},
    {"FXPDivU", "12 4 10 2 16 5"},
    {"FXPDivS", "12 4 10 2 16 5"},
    {"FXPToFP", "16 8 1 5 10"},
    {"FPToFXP", "5 10 16 8 1"},
    {"FPToFXPExpert", "5 10 16 8 1 0"},
    {"FPToFXPFused", "5 10 16 8 1"},
    {"FPToFP", "5 10 8 23"},
};

// An example of each option, given before "FPAdd 5 10"; the others are
// flags.
const std::map<std::string, std::string> kOptionExamples = {
    {"-error", "-error 2.5"},
    {"-errors", "-errors 1 1.5"},
    {"-roundType", "-roundType 3"},
    {"-enableHardFP", "-enableHardFP 0"},
    {"-target", "-target QuorinV"},
    {"-speedgrade", "-speedgrade fast"},
    {"-frequency", "-frequency 200"},
    {"-pipelining", "-pipelining 4"},
    {"-forceRegisters", "-forceRegisters 7"},
    {"-constrainLatency", "-constrainLatency 4"},
    {"-name", "-name core"},
    {"-lang", "-lang VHDL"},
    {"-verbose", "-verbose 1"},
    {"-label", "-label run1"},
    {"-testOutputType", "-testOutputType 2"},
    {"-testbench", "-testbench 5"},
    {"-expRange", "-expRange -3 4"},
    {"-valRange", "-valRange 1 9"},
    {"-valRangeB", "-valRangeB 1 1001"},
    {"-injectTestVector", "-injectTestVector 2 1.5 -2.25"},
    {"-genNaN", "-genNaN 0"},
    {"-subnormals", "-subnormals 1"},
    {"-genInf", "-genInf 0"},
    {"-piTesting", "-piTesting 2 4"},
    // One record each: 1 + 1 = 2 on a core of no latency.
    {"-evaluateAccuracy", "-evaluateAccuracy in.stm out.sim"},
};

// The signature lines of the usage text: an indentation of 8 or 12, then a
// command word or an option.
std::vector<std::string> signatureLines() {
    // After 8 or 12 blanks a command prefix or a '-' has to follow at once, so explanation lines
    // at 16 blanks do not match: their next character is another blank. The object is static so
    // that the pattern is compiled once for all calls.
    static const std::regex kSignature("^ {8}( {4})?(FP|FXP|RightShift|-)[A-Za-z0-9-].*");
    std::vector<std::string> found;
    // The framed headings such as "-------- ADDER TREE -------- " satisfy the pattern as well,
    // since they start with '-' behind 12 blanks, and are dropped by their run of dashes. What is
    // kept loses its indentation, so callers can tell an option from an entry by the first
    // character.
    for (const std::string& line : usageLines())
        if (std::regex_match(line, kSignature) && line.find("-------- ") == std::string::npos)
            found.push_back(line.substr(line.find_first_not_of(' ')));
    return found;
}

// With no blank in the text, find gives npos and substr returns the whole of it. Punctuation stays
// attached: "FPAdd      wE wF" gives "FPAdd", but "-h, --help" gives "-h,", whose comma the parse
// test uses as the sign of a second name.
std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// Predicate for counting the option rows of kOthers; it reads the first character, so the row must
// be stored without indentation.
bool isOptionLine(const char* signature) { return signature[0] == '-'; }

// Every entry builds its core from its example, every option is taken, and
// both lists name everything the usage text lists.
TEST(Usage, EveryEntryAndOptionParses) {
    // Starts from the lines the tool prints and not from the tables above, then compares the
    // totals with the tables. A line that is printed but not tabled, or the reverse, therefore
    // shows up as a wrong count even if it parses.
    testsupport::TempDir dir;
    // The files named by the -evaluateAccuracy example, written before the loop reaches that
    // option. The values are in the format of FPAdd 5 10, one sign bit, 5 exponent bits and 10
    // fraction bits: 0 01111 0000000000 has the exponent 15 - 15 = 0 and is 1.0, while 0 10000
    // 0000000000 has the exponent 1 and is 2.0.
    testsupport::writeFile(dir.file("in.stm"), "1 00000000 0011110000000000 0011110000000000\n");
    testsupport::writeFile(dir.file("out.sim"), "1 00000000 0100000000000000\n");
    size_t entries = 0, options = 0;
    for (const std::string& signature : signatureLines()) {
        // The first character exists because the pattern in signatureLines demands at least two
        // characters after the indentation.
        if (signature[0] != '-') {
            const std::string word = firstWord(signature);
            const auto example = kExamples.find(word);
            // An entry without a row in kExamples is taken to need wE and wF and gets 5 and 10.
            // One with further parameters, or with other meanings for the first two, needs a row
            // of its own there.
            const std::string parameters = example == kExamples.end() ? "5 10" : example->second;
            const testsupport::CommandResult run =
                agtest::arithgen(dir.path(), "-noFileGenerate " + word + " " + parameters);
            EXPECT_EQ(0, run.status) << word << " " << parameters << "\n" << run.output;
            ++entries;
            continue;
        }
        // "-h, --help" and "-base2stimuli, -intStimuli" list two options.
        std::vector<std::string> listed{firstWord(signature)};
        // The comma that firstWord leaves on the first name marks a line with two names.
        if (listed.front().back() == ',') {
            listed.front().pop_back();
            // The comma has been removed by now, so the size is that of the bare name, and adding
            // 2 skips the comma and the blank. For "-h, --help" this is 2 + 2 = 4, where "--help"
            // begins.
            listed.push_back(firstWord(signature.substr(listed.front().size() + 2)));
        }
        for (const std::string& option : listed) {
            // An option without a row in kOptionExamples is passed alone, as a flag. An option
            // that takes a value needs a row, or it would be followed directly by FPAdd where its
            // value belongs.
            const auto example = kOptionExamples.find(option);
            const std::string given = example == kOptionExamples.end() ? option : example->second;
            // The option stands before a complete entry, so status 0 covers both the option and
            // the core named after it.
            const testsupport::CommandResult run =
                agtest::arithgen(dir.path(), "-noFileGenerate " + given + " FPAdd 5 10");
            EXPECT_EQ(0, run.status) << given << "\n" << run.output;
            ++options;
        }
    }
    // Subtracted from the rows of kOthers to leave its entries, and used again as the base of the
    // option total.
    const size_t optionLines = static_cast<size_t>(std::count_if(std::begin(kOthers), std::end(kOthers), isOptionLine));
    EXPECT_EQ(std::size(kFloatingPoint) + std::size(kOthers) - optionLines, entries);
    // The 2 stands for the second names on the two lines that list a pair; a further paired line
    // would raise it.
    EXPECT_EQ(optionLines + 2, options);
}

// What the usage text no longer lists, and never parsed, is refused.
TEST(Usage, WordsTheParserNeverTookAreNotListed) {
    // Each word is checked from both sides: it must be absent from the listed names, and the tool
    // must refuse it by name.
    std::vector<std::string> listed;
    for (const std::string& signature : signatureLines()) listed.push_back(firstWord(signature));
    testsupport::TempDir dir;
    // Each is given plausible parameters, so that the refusal rests on the command word and not on
    // a missing argument.
    for (const char* words : {"FPAddN 8 23 2", "FPConstMul 8 23 3", "FXPTruncMultSignedUnsinged 8 8 8"}) {
        EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), firstWord(words))) << words;
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), words);
        EXPECT_EQ(255, run.status) << words;
        // Position 0 requires the message to be the first thing on standard error; text may follow
        // it.
        EXPECT_EQ(0u, run.err.find("    Unknown command '" + firstWord(words) + "'\n")) << words << "\n" << run.err;
    }
    // Near misses of listed options. "-dontcareonreset" differs from "-dontCareOnReset" in case
    // alone, so this also holds option names to their exact case.
    for (const char* option : {"-dontcareonreset", "-submormals", "-createBrisalProject"}) {
        EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), option)) << option;
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), std::string(option) + " FPSqrt 8 23");
        EXPECT_EQ(255, run.status) << option;
        // Looks for the message anywhere in standard error, unlike the check for command words,
        // which wants it at the start.
        EXPECT_NE(std::string::npos, run.err.find("    Unknown option '" + std::string(option) + "'\n")) << option;
    }
}

// Thrown by the generation hook and caught in readOnly to abandon a run before the costly part. It
// carries no data and does not derive from std::exception, so a handler for that type would not
// catch it, and the catch in readOnly takes no other error for a normal stop.
struct StopBeforeTheCore {};

// The command line read in this process, up to where the core would be
// built: the status (0 when it was taken whole) and standard error.
std::pair<int, std::string> readOnly(const std::string& line) {
    // The first word fills the place of the program name, argv[0]. The rest is split at white
    // space with no quoting, so a parameter cannot contain a blank.
    std::vector<std::string> words{"arithgen"};
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char*> argv;
    // The pointers lead into the strings held by words, so that vector must stay unchanged until
    // the call has returned; growing it could move the strings and leave the pointers dangling.
    for (std::string& w : words) argv.push_back(w.data());
    // The null pointer that ends an argv by convention. It is not part of the count passed below,
    // which is words.size().
    argv.push_back(nullptr);
    // The hook stays installed after it has thrown, so it is cleared before returning; otherwise a
    // later generation in this process would be stopped as well.
    arithgen::setGenerationHook([] { throw StopBeforeTheCore(); });
    // Both streams are captured before the call. Standard output is discarded afterwards, but its
    // capture still has to be ended, because googletest allows one capturer per stream at a time
    // and this function is called repeatedly.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Keeps the value 0 when the hook throws, since the assignment from safeMain is then not
    // carried out. Reaching the hook thus counts as a command line taken whole, while a refusal
    // returns its own status.
    int status = 0;
    try {
        status = arithgen::safeMain(static_cast<int>(words.size()), argv.data());
    } catch (const StopBeforeTheCore&) {
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    arithgen::setGenerationHook(nullptr);
    return {status, err};
}

// A width range of a floating-point entry: the general one, or the one its
// explanation lines state ("wE 2 to 20, wF 4 to 52").
struct Widths {
    // The general ranges from the usage text, used as they are for an entry whose explanation
    // lines state none. Both ends are inclusive.
    int eLo = 2, eHi = 28, fLo = 1, fHi = 112;
    bool bias = false;  // the exponent must also give the logarithms' range
};

// Reads the text as a small state machine. A floating-point signature opens an entry, lines
// indented by at least 16 belong to it, and any other line closes it. Ranges found in between
// replace the defaults of the open entry.
std::map<std::string, Widths> statedWidths() {
    // For "wE 2 to 20, wF 4 to 52" this pattern gives 2 and 20, and the one for the fraction gives
    // 4 and 52. The fraction may stand first on its line or after a comma; that optional beginning
    // takes up group 1, so its numbers are in groups 2 and 3.
    static const std::regex kExponent("^ {16}wE ([0-9]+) to ([0-9]+)");
    static const std::regex kFraction("^ {16}(.*, )?wF ([0-9]+) to ([0-9]+)");
    std::map<std::string, Widths> widths;
    std::string word;
    for (const std::string& line : usageLines()) {
        // Twelve blanks and "FP" make the 14 characters compared. The conversions also begin with
        // FP but are indented by 8 and stay out. FPMulExpert is left out by the second condition,
        // since "wEA wFA" does not contain " wE wF".
        if (line.compare(0, 14, "            FP") == 0 && line.find(" wE wF") != std::string::npos) {
            word = firstWord(line.substr(12));
            // The row is created with the defaults at once, so an entry with no explanation lines
            // is still in the result and is tested with the general ranges.
            widths[word] = Widths();
            continue;
        }
        // Also ends the entry at a signature that was not accepted above. Without this, a range
        // explained under FPMulExpert would be credited to the entry before it. Lines shorter than
        // 16 characters compare unequal and close the entry too.
        if (line.compare(0, 16, std::string(16, ' ')) != 0 || word.empty()) {
            word.clear();
            continue;
        }
        std::smatch m;
        if (std::regex_search(line, m, kExponent)) {
            widths[word].eLo = std::stoi(m[1]);
            widths[word].eHi = std::stoi(m[2]);
        }
        // A separate test and not an alternative to the one before, because a single line can
        // state both ranges.
        if (std::regex_search(line, m, kFraction)) {
            widths[word].fLo = std::stoi(m[2]);
            widths[word].fHi = std::stoi(m[3]);
        }
        // Marks entries whose lowest stated exponent width may still be refused because of a
        // further condition on the bias; the width test leaves that end out.
        if (line.find("a bias ") != std::string::npos) widths[word].bias = true;
    }
    return widths;
}

// Each floating-point entry builds its core at both ends of the fractions it
// states, takes both ends of its exponents (up to where the core would be
// built: at 20 exponent bits the reduced trigonometric tables take seconds)
// and refuses the widths beyond with the usage error that names them: no
// width the usage text offers ends in the fatal exit.
TEST(Usage, FloatingPointEntriesTakeTheWidthsTheyState) {
    const std::map<std::string, Widths> widths = statedWidths();
    // All but FPMulExpert, of a format per port, and RightShiftNoSticky.
    ASSERT_EQ(std::size(kFloatingPoint) - 2, widths.size());
    // A known value that differs from the default of 112, which shows that the ranges are really
    // read. If the patterns stopped matching, every entry would silently fall back to the general
    // widths.
    EXPECT_EQ(52, widths.at("FPSqrt").fHi);
    testsupport::TempDir dir;
    for (const auto& [word, w] : widths) {
        // Examples of these entries have to begin with "5 10": the first four characters are cut
        // off and replaced by the widths under test. "5 10 3" leaves " 3", whose leading blank is
        // the separator in the command line built next.
        const auto example = kExamples.find(word);
        // The parameters after wE and wF.
        const std::string rest = example == kExamples.end() ? "" : example->second.substr(4);
        const auto core = [&](int wE, int wF) {
            return "-noFileGenerate " + word + " " + std::to_string(wE) + " " + std::to_string(wF) + rest;
        };
        // An exponent width of 11, moved into the stated range when it lies outside: 2 to 28 keeps
        // 11, while an upper end of 8 would give 8. Holding it at an accepted value makes the
        // fraction the one width under test.
        const int wE = std::min(std::max(11, w.eLo), w.eHi);
        // Complete runs of the tool, so that the core is built at both the narrowest and the
        // widest fraction and not merely accepted by the parser.
        for (const int f : {w.fLo, w.fHi}) {
            const testsupport::CommandResult run = agtest::arithgen(dir.path(), core(wE, f));
            EXPECT_EQ(0, run.status) << core(wE, f) << "\n" << run.output;
        }
        for (const int e : {w.eLo, w.eHi}) {
            // For an entry with the bias condition the lower end need not be accepted, so it is
            // not tried here. The width just below it is still refused for its range further down.
            if (w.bias && e == w.eLo) continue;
            // Uses the smallest fraction and stops at the hook, so a wide exponent costs no table
            // construction.
            const auto [status, err] = readOnly(core(e, w.fLo));
            EXPECT_EQ(0, status) << core(e, w.fLo) << "\n" << err;
        }
        // Written in the wording of the error message, so the refusals below are compared with the
        // ranges the usage text itself states.
        const std::string eRange = std::to_string(w.eLo) + " to " + std::to_string(w.eHi);
        const std::string fRange = std::to_string(w.fLo) + " to " + std::to_string(w.fHi);
        // Each case puts one width a single step outside its range and keeps the other inside, so
        // the message can name just one of them. With the general ranges the cases are wF 113, wF
        // 0, wE 29 and wE 1, and the first expects "wF must be an integer from 1 to 112, not
        // '113'". The first element spells out the tuple type because the element type of the list
        // cannot be deduced from the bare braces of the others.
        for (const auto& [e, f, message] :
             {std::tuple<int, int, std::string>{
                  wE, w.fHi + 1, "wF must be an integer from " + fRange + ", not '" + std::to_string(w.fHi + 1) + "'"},
              {wE, w.fLo - 1, "wF must be an integer from " + fRange + ", not '" + std::to_string(w.fLo - 1) + "'"},
              {w.eHi + 1, w.fLo, "wE must be an integer from " + eRange + ", not '" + std::to_string(w.eHi + 1) + "'"},
              {w.eLo - 1, w.fLo,
               "wE must be an integer from " + eRange + ", not '" + std::to_string(w.eLo - 1) + "'"}}) {
            const auto [status, err] = readOnly(core(e, f));
            // The value returned by safeMain directly, not a process status. A 0 here would mean
            // that the width was accepted and the hook reached.
            EXPECT_EQ(-1, status) << core(e, f) << "\n" << err;
            // Compares all of standard error, so the refusal must be this one line, with the
            // entry's name in front and nothing before or after it.
            EXPECT_EQ("    " + word + ": " + message + "\n", err) << core(e, f);
        }
    }
}

}  // namespace
