// The usage text: every signature line exactly, in order and at its
// indentation, the explanation lines the tool has always shown, and the
// pieces printed without line ends.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// The usage text of a run without arguments.
std::vector<std::string> usageLines() {
    testsupport::TempDir dir;
    const testsupport::CommandResult run = agtest::arithgen(dir.path(), "");
    EXPECT_EQ(255, run.status);
    const std::string head = "starting execution ... \nbuild model options ... \nargc=1\n";
    EXPECT_EQ(0u, run.output.find(head));
    const size_t end = run.output.find("Generation context:\n");
    EXPECT_EQ("Generation context:\nError: did not generate unit\n", run.output.substr(end));
    std::istringstream text(run.output.substr(head.size(), end - head.size()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

const char* const kFloatingPoint[] = {
    "FPAdd      wE wF",
    "FPAddExpert wE wF tieBreaksToEven architecrure degradeAccuracy",
    "FPAddN           wE wF n",
    "FPAddTreeFPCIEEE wE wF n",
    "FPAddTreeFPC     wE wF n",
    "FPDotProductIEEE    wE wF n",
    "FPDotProductFPCIEEE wE wF n",
    "FPDotProductFPC     wE wF n",
    "FPSubExpert wE wF tieBreaksToEven architecrure degradeAccuracy",
    "FPMultAcc wE wF ",
    "FPMultAdd wE wF ",
    "FPAccHard wE wF ",
    "FPAddSub wE wF",
    "FPAddSubExpert wE wF tieBreaksToEven architecrure degradeAccuracy",
    "FPFusedAddSub wE wF",
    "FPMul      wE wF",
    "FPMulExpert wEA wFA wEB wFB wER wFR ieeeTieBreakRule ",
    "FPConstMul wE wF constant",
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
    "FPSinX     wE wF",
    "FPCosX     wE wF",
    "FPSinCosX  wE wF",
    "FPTanX     wE wF",
    "FPCotX     wE wF",
    "FPSinXNoRR wE wF (works only for single (8,23) on Quorin10/Opalon10) ",
    "FPSinXNoRRExpert wE wF useMemoryBlocks (works only for single (8,23) on Quorin10/Opalon10) ",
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
    "FPFusedHornerExpert wE wF r g pOut pIn maxInExp maxCS d a_{0} a_{1} ... a_{d} ",
    "FPFusedHornerMulti  wE wF r d m a_{0} a_{1} ... a_{d} ",
    "FPFusedMultiFunction    wE wF",
    "RightShiftNoSticky wIn maxShift "};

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
                               "FXPTruncMult       precInX precInY precOut",
                               "FXPTruncMultSigned precInX precInY precOut",
                               "FXPTruncMultSignedUnsinged precInX precInY precOut",
                               "FXPTruncMultExpert wA fA sA wB fB sB precOut ",
                               "FXPConstMult precInX constant precOut",
                               "FXPConstMultSigned precInX constant precOut",
                               "FXPConstMultExpert w f s constant precOut",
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
                               "-name N",
                               "-enable (generates global enable signal)",
                               "-dontcareonreset",
                               "-wrapper ",
                               "-qnan ",
                               "-noTruncMult ",
                               "-testOutputType N ",
                               "-testbench N ",
                               "-allTests ",
                               "-expRange eMin eMax",
                               "-valRange valMin valMax",
                               "-valRangeB valMin valMax",
                               "-injectTestVector n v(0) ... v(n-1)",
                               "-genNaN v",
                               "-submormals ",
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
                               "-createBrisalProject ",
                               "-vsimToFile",
                               "-evaluateAccuracy f_in.stm f_out.stm.sim "};

TEST(Usage, SignatureLinesInOrderAndIndented) {
    const std::vector<std::string> lines = usageLines();
    std::vector<std::string> expected;
    // RightShiftNoSticky opens the fixed-point entries at the floating-point
    // indentation.
    for (const char* s : kFloatingPoint) expected.push_back(std::string(12, ' ') + s);
    for (const char* s : kOthers) expected.push_back(std::string(8, ' ') + s);
    size_t at = 0;
    for (const std::string& line : expected) {
        size_t k = at;
        while (k < lines.size() && lines[k] != line) ++k;
        ASSERT_LT(k, lines.size()) << "missing or out of order: '" << line << "'";
        at = k + 1;
    }
}

TEST(Usage, HeadingsAndTellingLines) {
    const std::vector<std::string> lines = usageLines();
    const auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l == text) return true;
        return false;
    };
    const auto hasTrimmed = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.size() > text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0 &&
                l.find_first_not_of(' ') == l.size() - text.size())
                return true;
        return false;
    };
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
    for (const char* telling :
         {"tieBreaksToEven = 1 (IEEE-754 RNE, works only with arch = 0)",
          "| 0 (IEEE-754 RNA)",
          "architecture  = 0 single-path low resources ",
          "| 1 dual-path   low latency ",
          "degradeAccuracy {0|1} 2's complement is 1's complement ",
          "only available for SP (wE=8, wF=23) of Quorin10/Opalon10 devices ",
          "for correctRounding, the sticky bits are not computed. Rnd=1",
          "version = 0 -> polynomial approximation",
          "version = 1 -> polynomial approximation + Newton Raphson (DP only)",
          "version = 2 -> Newton Raphson (NYA)",
          "type: -2=LT -1=LE 0=EQ 1=GE 2=GT 3=NEQ",
          "-input range is [-2pi, 2pi]. behaviour outside this range is undefined;",
          "useMemoryBlocks -> use 2 R20Ks for approximately 100ZLMs",
          "Fr is 1 for faithfuly rounded divider",
          "Sp (split ports) 1 => 3 separate output ports",
          "maxCS maximum cancellation size ",
          "g number of guard bits in tables",
          "pOut res is positive (avoids final 2's complement) ",
          "pIn input is positive (avoids initial 2's complement) ",
          "maxInExp (-8/-9 tipically) ",
          "m polynomials will be implemented using mults and adds ",
          "coefficient values are (d+1)*m coefs are read",
          "r {0|1} restricted range x<=1 ",
          "wA a number in 5-9 which trades off DSPs for R20K. 5 (fewer R20k) ",
          "inputInOneTwo - 1 when x in [1,2) ",
          "when inputInOneTwo=1 make sure fIn=fOut=w-1 ",
          "method 0=newton, 1=taylor 2=haley (only if w>24 and w<=32) ",
          "allowed combinations (inputInOneTwo method): 00 11 12 ",
          "unsigned integer divider, w-bit inputs, 2w-bit output",
          "unsigned fixed-point divider, input and output formats provided",
          "signed fixed-point divider, input and output formats provided",
          "r = 1 for rounding to nearest, r = 0 for truncation",
          "r r=0 RN, r=1 RD, r=2 RU, r=4 RZ",
          "/-> e is either 0 (disable use of fp macros on Q10/O10) or 1/ use if available; ",
          "default setting in true (1) ",
          "e.g. QuorinV, DrovelIVGX, OpalonIV",
          "type = 0 -> combinatorial ",
          "| 1 -> subcycle DAG-based ",
          "| 2 -> subcycle DAG-based gen2 ",
          "| 3 -> large granularity (no subcycle - old way) ",
          "| 4 -> combined scheduler ",
          "0 - BINARY; 1 - HEX; 2 - SIGNED; (BINARY ONLY SUPPORTED) ",
          "/-> runs tests around the k*(pi/2) regions, where k=[0,n-1]. 1024 values are tested around each value",
          "/-> the number of values around each multiple is 2*w",
          "Print information such as latency in the following machine readable format:",
          "@@start",
          "@filed1_name field1_value@",
          "@filed2_name field2_value@",
          "@@end",
          "/-> Test the Fennick Advanced Execute() model",
          "/-> Creates a Brisal project for this unit ",
          "/-> all other arguments must be identical to ones used to generate the initial core (except -testbench) "})
        EXPECT_TRUE(hasTrimmed(telling)) << "'" << telling << "'";
}

// The explanation of -forceRegisters has no line ends: it runs into the
// next entry.
TEST(Usage, ForceRegistersRunsIntoTheNextEntry) {
    const std::vector<std::string> lines = usageLines();
    const std::string pieces = "k = binary encoding of enabled register stage (MSB input, LSB output)";
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t at = lines[k].find(pieces);
        if (at == std::string::npos) continue;
        EXPECT_EQ(std::string(12, ' ') + pieces + std::string(12, ' ') + "for FPMul 1 1 1 = 7 (enable all registers) " +
                      std::string(12, ' ') + "for FPMul 0 0 1 = 1 (enable only the output register) " +
                      std::string(8, ' ') + "-constrainLatency cycles ",
                  lines[k]);
        EXPECT_EQ("        -forceRegisters k ", lines[k - 1]);
        return;
    }
    ADD_FAILURE() << "no -forceRegisters explanation";
}

// Entries the usage lists but the parser does not know end the run with the
// usage text.
TEST(Usage, ListedButUnknownWordsAreRefused) {
    testsupport::TempDir dir;
    for (const char* words : {"FPAddN 8 23 2", "FPConstMul 8 23 3", "FXPTruncMultSignedUnsinged 8 8 8"}) {
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), words);
        EXPECT_EQ(255, run.status) << words;
        EXPECT_NE(std::string::npos, run.output.find(" Supported components: ")) << words;
    }
    for (const char* option : {"-dontcareonreset", "-submormals", "-createBrisalProject"}) {
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), std::string(option) + " FPSqrt 8 23");
        EXPECT_EQ(255, run.status) << option;
        EXPECT_NE(std::string::npos, run.output.find("    Unknown option '" + std::string(option) + "'\n")) << option;
    }
}

// Where the usage text and the parser differ, the parser holds: words the
// usage does not list are commands, and the shifter reads the signed flag
// the usage leaves out.
TEST(Usage, ParserWordsTheUsageDoesNotList) {
    testsupport::TempDir dir;
    for (const char* words : {"FPSub 8 23", "FPMultSub 8 23", "FPPow 8 23", "FXPAtan2Expert 16 14 1 12 1 4",
                              "FXPVecTranslate 16 14 1 12 0", "FXPSinCosCordic 16 13 1 14", "FXPVecRotate 16 14 1 12 0",
                              "FXPConstMultExpert2 16 8 1 2.5 16 0 -1", "FPToFPCIEEE 8 23"}) {
        const testsupport::CommandResult run = agtest::arithgen(dir.path(), std::string("-noFileGenerate ") + words);
        EXPECT_EQ(0, run.status) << words << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(" Supported components: ")) << words;
    }
    const testsupport::CommandResult signedShift =
        agtest::arithgen(dir.path(), "-printMachineReadable -noFileGenerate RightShiftNoSticky 16 15 1");
    EXPECT_EQ(0, signedShift.status) << signedShift.output;
    EXPECT_NE(std::string::npos, signedShift.output.find("@inPort 0 fxp 16 0 1@")) << signedShift.output;
    const testsupport::CommandResult twoWords = agtest::arithgen(dir.path(), "RightShiftNoSticky 16 15");
    EXPECT_EQ(255, twoWords.status);
    EXPECT_NE(std::string::npos, twoWords.output.find("    Missing parameter sIn of 'RightShiftNoSticky'\n"))
        << twoWords.output;
}

}  // namespace
