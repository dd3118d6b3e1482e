// Every command word the program knows, end to end at half and at single
// precision (the newer floating-point families at double as well): the core
// and its test bench generated with random, special and hand-picked vectors,
// the test bench run by GHDL, GHDL's netlist of the core giving the same
// responses, and the accuracy evaluation of GHDL's responses clean within
// the command's budget.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

enum Formats { kBoth, kHalf, kSingle, kThree };

struct Command {
    const char* words;       // with %E and %F for the format, %e for wE + 2
    const char* options;     // the budget and stimulus options the operator is specified with
    const char* tests;       // the test kinds
    const char* evaluation;  // options of the evaluation run beyond `options`
    int outputs;
    Formats formats;
    const char* knownFault;  // why the command cannot pass yet, or null
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.words << " " << c.options; }

const char* const kAll = "-randomTests -specialCaseTests -handTesting";
// Sums rounded at every addition: the test bench compares them bit for bit
// with the per-addition reference, and the evaluation against the exact sum
// allows an ulp per addition, on positive operands (whose relative error
// cancellation cannot grow).
const char* const kSum = "-correctRounding -positiveStimuli";
// Fixed-point inputs: every pattern is a special value, too many to test.
const char* const kFxp = "-randomTests -handTesting";

const Command kCommands[] = {
    {"FPSqrt %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPRecipSqrt %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPInverse %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPDiv %E %F 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPDivSqrt %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPSqrt %E %F", "-correctRounding", kAll, "", 1, kBoth, nullptr},
    {"FPInverse %E %F", "-correctRounding", kAll, "", 1, kBoth, nullptr},
    {"FPDiv %E %F 0", "-correctRounding", kAll, "", 1, kBoth, nullptr},
    {"FPSinX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPSinXNoRR %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPSinXNoRRExpert %E %F 1", "", kAll, "", 1, kBoth, nullptr},
    {"FPCosX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCosXNoRR %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCosXNoRRExpert %E %F 1", "", kAll, "", 1, kBoth, nullptr},
    {"FPSinPiX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCosPiX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPSinCosX %E %F", "", kAll, "", 2, kBoth, nullptr},
    {"FPTanX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCotX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPTanPiX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCotPiX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArcsinPi %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArccosPi %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArctanPi %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArctan2 %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPHypot %E %F", "-expRange -14 13", kAll, "", 1, kBoth, nullptr},
    {"FPHypot3d %E %F", "-expRange -14 13", kAll, "", 1, kBoth, nullptr},
    {"FPArcsinX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArccosX %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPArctanX %E %F", "", kAll, "", 1, kBoth, nullptr},
    // The reduction is faithful, its turns below the normal range subnormal
    // whatever the options.
    {"FPRangeReduction %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPFloor %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCeil %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPRound %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPRint %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPFrac %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMod %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPDim %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMin %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMax %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMinAbs %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMaxAbs %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMinMaxFused %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPMinMaxAbsFused %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCompare %E %F -2", "", kAll, "", 1, kBoth, nullptr},
    {"FPCompare %E %F 3", "", kAll, "", 1, kBoth, nullptr},
    {"FPCompareFused %E %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPFusedAddSub %E %F", "", kAll, "", 2, kBoth, nullptr},
    {"FPFusedMultiFunction %E %F", "", kAll, "", 2, kBoth, nullptr},
    // Polynomials without a root among the positive stimuli. The header
    // bounds the error by half an ulp and the datapath's part, close to an
    // ulp without cancellation: two ulps.
    {"FPFusedHorner %E %F 0 2 1 0.5 0.25", "-positiveStimuli -error 2", "-randomTests -handTesting", "", 1, kBoth,
     nullptr},
    {"FPFusedHornerExpert %E %F 0 2 24 0 0 -8 2 1 0.5 0.25", "-positiveStimuli -error 2", "-randomTests", "", 1, kBoth,
     nullptr},
    {"FPFusedHornerMulti %E %F 0 2 2 1 0.5 0.25 2 0.75 0.125", "-positiveStimuli -error 2", "-randomTests", "", 1,
     kSingle, nullptr},
    // The restricted range, x <= 1, of one polynomial and of two behind the
    // select: within half an ulp and half an ulp of a0 of p(x), which the
    // reference's rounding at every step can put a further ulp away.
    {"FPFusedHorner %E %F 1 2 1 0.5 0.25", "-error 2 -expRange -24 -1", kAll, "", 1, kThree, nullptr},
    {"FPFusedHornerMulti %E %F 1 2 2 1 0.5 0.25 2 0.75 0.125", "-error 2 -expRange -24 -1", kAll, "", 1, kThree,
     nullptr},
    // The fused Horner words and the explicit dot product: the test bench
    // and the evaluation accept what their error bound allows around the
    // exact value (the restricted word also its NaN beyond |x| < 2),
    // whatever the rounding choice, on operands of both signs.
    {"FPFusedHorner %E %F 1 2 1 0.5 0.25", "", "-randomTests -specialCaseTests", "", 1, kThree, nullptr},
    {"FPFusedHorner %E %F 0 2 1 0.5 0.25", "", "-randomTests -specialCaseTests", "", 1, kBoth, nullptr},
    {"FPDotProductFPC %E %F 2", "-correctRounding", "-randomTests", "", 1, kThree, nullptr},
    {"FPAddTreeFPCIEEE %E %F 3", kSum, "-randomTests", "-error 2", 1, kBoth, nullptr},
    {"FPDotProductFPCIEEE %E %F 2", kSum, "-randomTests", "-error 2", 1, kBoth, nullptr},
    {"FPAddTreeFPC %E %F 3", kSum, "-randomTests", "-error 2", 1, kBoth, nullptr},
    // Its products are rounded in the FPC form, a bit wider than the
    // reference's: the test bench accepts the evaluation's two ulps.
    {"FPDotProductFPC %E %F 2", "-positiveStimuli -error 2", "-randomTests", "", 1, kBoth, nullptr},
    // The dividers' quotient is x / y in the format of r, saturated. Their
    // special values are every pattern.
    {"FXPDivUI 8", "", "-randomTests -handTesting", "", 1, kHalf, nullptr},
    {"FXPDivUI 16", "", "-randomTests -handTesting", "", 1, kSingle, nullptr},
    {"FXPDivU 12 4 10 2 16 6", "", "-randomTests -handTesting", "", 1, kHalf, nullptr},
    {"FXPDivS 12 4 10 2 16 5", "", "-randomTests -handTesting", "", 1, kHalf, nullptr},
    {"FXPDivS 24 10 20 8 32 9", "", "-randomTests -handTesting", "", 1, kSingle, nullptr},
    {"FXPDivU 16 8 16 8 16 8", "", "-randomTests -handTesting", "", 1, kHalf, nullptr},
    {"FXPDivS 16 8 16 8 16 8", "", "-randomTests -handTesting", "", 1, kHalf, nullptr},
    {"FXPDivU 32 16 32 16 32 16", "", "-randomTests -handTesting", "", 1, kSingle, nullptr},
    {"FXPDivS 24 12 24 12 24 12", "", "-randomTests -handTesting", "", 1, kSingle, nullptr},
    {"FPToFPCIEEE %E %F", "", kAll, "", 2, kBoth, nullptr},
    {"FPCIEEEToFP %e %F", "", kAll, "", 1, kBoth, nullptr},
    {"FPCIEEEALU %e %F", "", kAll, "", 2, kBoth, nullptr},
    {"FPAdd %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPSub %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPAdd %E %F", "-correctRounding", kAll, "", 1, kBoth, nullptr},
    {"FPAddExpert %E %F 1 0 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPAddExpert %E %F 0 1 0", "", kAll, "", 1, kThree, nullptr},
    {"FPSubExpert %E %F 0 1 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPSubExpert %E %F 1 0 0", "", kAll, "", 1, kThree, nullptr},
    {"FPAddSub %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPAddSubExpert %E %F 1 0 0", "", kAll, "", 1, kThree, nullptr},
    {"FPAddSubExpert %E %F 0 1 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPMultAdd %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPMultSub %E %F", "", kAll, "", 1, kThree, nullptr},
    // The multiply-accumulators take random vectors only; the folded unit
    // its own sequence of operations.
    {"FPMultAcc %E %F", "", "-randomTests", "", 1, kThree, nullptr},
    {"FPAccHard %E %F", "", "-randomTests", "", 1, kThree, nullptr},
    {"FPFoldedALUNR %E %F", "", "", "", 1, kThree, nullptr},
    {"FPMul %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPMul %E %F", "-correctRounding", kAll, "", 1, kBoth, nullptr},
    {"FPMulExpert %E %F %E %F %E %F 1", "", kAll, "", 1, kThree, nullptr},
    {"FPMulExpert %E %F %E %F %E %F 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPConstMult %E %F 3.14159", "", kAll, "", 1, kThree, nullptr},
    {"FPAbs %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPDotProductIEEE %E %F 2", "", kAll, "", 1, kBoth, nullptr},
    {"FPDotProductIEEE %E %F 2", kSum, "-randomTests", "", 1, kThree, nullptr},
    {"FPCbrt %E %F", "", kAll, "", 1, kThree, nullptr},
    // The budgets of the exponentials and logarithms are those their
    // operators are built to.
    {"FPDivExpLn %E %F 1 0", "", kAll, "", 1, kThree, nullptr},
    {"FPDivExpLn %E %F 1 1", "", kAll, "", 3, kThree, nullptr},
    {"FPLn %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPLog10 %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPLog2 %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPLn1px %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPExp2 %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPExp10 %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPExp %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPExpM1 %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPPowr %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPPow %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FPLdExp %E %F 8", "", kAll, "", 1, kBoth, nullptr},
    {"FPLdExp %E %F 12", "", kAll, "", 1, kThree, nullptr},
    {"FPToFXP %E %F 32 16 1", "", kAll, "", 1, kThree, nullptr},
    {"FPToFXP %E %F 16 8 0", "", kAll, "", 1, kBoth, nullptr},
    {"FPToFXPExpert %E %F 32 16 1 0", "", kAll, "", 1, kThree, nullptr},
    {"FPToFXPFused %E %F 32 16 1", "", kAll, "", 1, kThree, nullptr},
    {"FPToBool %E %F", "", kAll, "", 1, kThree, nullptr},
    {"FXPToFP 16 8 1 %E %F", "", kFxp, "", 1, kBoth, nullptr},
    {"FXPToFP 32 16 1 %E %F", "", kFxp, "", 1, kThree, nullptr},
    {"FXPFusedMultiFunction 16", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPFusedMultiFunction 32", "", kFxp, "", 2, kSingle, nullptr},
    {"RightShiftNoSticky 16 15 1", "", kFxp, "", 1, kHalf, nullptr},
    {"RightShiftNoSticky 32 31 0", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPTruncMult 16 16 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPTruncMultSigned 16 16 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPTruncMultExpert 16 15 1 16 15 1 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPTruncMult 24 24 24", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPConstMult 16 3.14159 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPConstMultSigned 16 -0.7 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPConstMultExpert 16 8 1 2.5 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPConstMultExpert2 16 8 1 2.5 16 0 -1", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPConstMult 24 0.3 24", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPSin 16 16", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPSin 24 24", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPSinCosPi 16 14 1 16 10", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPSinPi 16 15 1 16 6", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPCosPi 16 16 0 14 7", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPSinPi 16 15 1 14 7", "", kFxp, "", 1, kHalf, nullptr},
    // Small tables at 32 bits; a table width beyond the argument's bits at 8.
    {"FXPSinCosPi 32 30 1 30 5", "", kFxp, "", 2, kSingle, nullptr},
    {"FXPSinPi 8 6 1 6 5", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPSinCosPi 8 7 1 6 9", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPSqrt 16 8 8", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPSqrt 28 14 20", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPSqrtExpert 28 14 20 0 1", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPInvSqrt 16 8 8", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPInvSqrt 28 14 20", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPInvSqrtExpert 28 14 20 0 1", "", kFxp, "", 1, kSingle, nullptr},
    {"FXPReciprocal 16 8 0 8", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPReciprocalExpert 28 14 0 20 0 1", "", kFxp, "", 1, kSingle, nullptr},
    // A negative reciprocal is rounded in one's complement: half an ulp more.
    {"FXPReciprocal 16 15 1 14", "-errors 1 1.5", kFxp, "", 1, kHalf, nullptr},
    {"FXPAtan2 16 14 0 12", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPAtan2 16 14 1 12", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPAtan2Expert 16 14 1 12 1 4", "", kFxp, "", 1, kHalf, nullptr},
    {"FXPVecTranslate 16 14 1 12 0", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPVecTranslate 16 14 1 12 1", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPVecTranslate 32 30 1 29 0", "", kFxp, "", 2, kSingle, nullptr},
    {"FXPVecTranslate 32 30 0 29 1", "", kFxp, "", 2, kSingle, nullptr},
    {"FXPVecTranslate 32 30 1 29 1", "", kFxp, "", 2, kSingle, nullptr},
    // The core reads the angle with w - 2 sIn - 1 fraction bits, over the
    // whole input format (an unsigned cosine below zero saturates at 0).
    {"FXPSinCosCordic 16 13 1 14", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPSinCosCordic 16 15 0 15", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPSinCosCordic 32 29 1 30", "", kFxp, "", 2, kSingle, nullptr},
    // The rotated vector saturates at the output's ends.
    {"FXPVecRotate 16 14 1 12 0", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPVecRotate 16 14 1 13 1", "", kFxp, "", 2, kHalf, nullptr},
    {"FXPVecRotate 32 30 1 28 1", "", kFxp, "", 2, kSingle, nullptr},
};

struct Format {
    int wE, wF;
};

void PrintTo(const Format& f, std::ostream* os) { *os << "(" << f.wE << ", " << f.wF << ")"; }

std::string instantiate(std::string words, Format f) {
    for (const auto& [key, value] : {std::pair<std::string, int>{"%E", f.wE}, {"%e", f.wE + 2}, {"%F", f.wF}})
        for (size_t at; (at = words.find(key)) != std::string::npos;) words.replace(at, 2, std::to_string(value));
    return words;
}

// Which cores have their netlists replayed: none, every one, or every core
// once (at half precision, at single where it has no half form) and at
// single precision besides where that takes seconds.
enum class Replay { None, Every, Quick };

// The default run takes half and single precision and replays the quick
// netlists, the slow ones double precision, and half and single precision
// with every netlist.
#if defined(ARITHGEN_TABLE_DOUBLE)
#define ARITHGEN_TABLE Double
const Format kFormats[] = {{11, 52}};
const Replay kReplay = Replay::None;
#elif defined(ARITHGEN_TABLE_NETLISTS)
#define ARITHGEN_TABLE Netlists
const Format kFormats[] = {{5, 10}, {8, 23}};
const Replay kReplay = Replay::Every;
#else
#define ARITHGEN_TABLE Commands
const Format kFormats[] = {{5, 10}, {8, 23}};
const Replay kReplay = Replay::Quick;
#endif

// The commands whose single-precision netlists take GHDL ten seconds or
// more to run their test benches (the quick replay takes them at half
// precision).
const char* const kLongSingleNetlists[] = {"FPSinX",           "FPCosX",
                                           "FPSinXNoRR",       "FPCosXNoRR",
                                           "FPSinXNoRRExpert", "FPCosXNoRRExpert",
                                           "FPSinCosX",        "FPTanX",
                                           "FPCotX",           "FPTanPiX",
                                           "FPCotPiX",         "FPPow",
                                           "FPPowr",           "FPLog10",
                                           "FPLn1px",          "FPMod",
                                           "FPRangeReduction", "FPDotProductIEEE",
                                           "FPMultAdd",        "FPMultSub",
                                           "FPDivExpLn",       "FPFusedMultiFunction"};

bool replays(const Command& c, const Format& f) {
    if (kReplay != Replay::Quick) return kReplay == Replay::Every;
    if (f.wE == 5 || c.formats == kSingle) return true;
    const std::string word = std::string(c.words).substr(0, std::string(c.words).find(' '));
    return std::none_of(std::begin(kLongSingleNetlists), std::end(kLongSingleNetlists),
                        [&](const char* slow) { return word == slow; });
}

// A folded design holds small constant tables, which GHDL before 5
// synthesizes wrong: its netlist is not replayed there.
bool replayable(const Command& c) {
    static const bool tables = testsupport::ghdlSynthesizesSmallTables(GHDL_EXECUTABLE);
    return tables || std::string(c.words).rfind("FPFolded", 0) != 0;
}

class EveryCommand : public ::testing::TestWithParam<std::tuple<Command, Format>> {};

TEST_P(EveryCommand, GhdlResponsesWithinTheBudget) {
    const Command& c = std::get<0>(GetParam());
    const std::string words = instantiate(c.words, std::get<1>(GetParam()));
    const Format f = std::get<1>(GetParam());
    if ((c.formats == kHalf && f.wE != 5) || (c.formats == kSingle && f.wE != 8) || (c.formats != kThree && f.wE == 11))
        GTEST_SKIP() << "other format";
    if (c.knownFault) GTEST_SKIP() << words << ": " << c.knownFault;
    testsupport::TempDir dir;
    const std::string options = std::string("-name core ") + c.options;
    const testsupport::CommandResult made =
        agtest::arithgen(dir.path(), options + " -testbench 1000 " + c.tests + " -vsimToFile " + words);
    ASSERT_EQ(0, made.status) << words << "\n" << made.output;
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    ASSERT_NE(std::string::npos, simulated.output.find(" cycles, ")) << words << "\n" << simulated.output;
    // The test bench is the user's verdict on the core.
    EXPECT_NE(std::string::npos, simulated.output.find(" 0 mismatches")) << words << " " << c.options << "\n"
                                                                         << simulated.output;
    const std::string core = dir.file("core/core.vhd");
    EXPECT_EQ(std::vector<std::string>{}, testsupport::wideComparisons(testsupport::readFile(core))) << words;
    if (replays(c, f) && replayable(c)) {
        // Synthesis reads the core as simulation does: the same responses.
        const testsupport::CommandResult netlist = agtest::ghdlNetlist(dir.path(), "core");
        ASSERT_NE(std::string::npos, netlist.output.find(" cycles, ")) << words << "\n" << netlist.output;
        EXPECT_EQ(testsupport::readFile(dir.file("core/core_xOut.stm.rtl")),
                  testsupport::readFile(dir.file("core/core_xOut.stm.sim")))
            << words << ": the netlist's responses differ from the RTL's";
    }
    const testsupport::CommandResult evaluated = agtest::arithgen(
        dir.path(), options + " " + c.evaluation +
                        " -noFileGenerate -evaluateAccuracy core/core_xIn.stm core/core_xOut.stm.sim " + words);
    ASSERT_EQ(0, evaluated.status) << words << "\n" << evaluated.output;
    const std::string report = agtest::report(evaluated.output);
    for (int k = 0; k < c.outputs; ++k)
        for (const char* what : {"#failedValues", "#failedSpecial"})
            EXPECT_NE(std::string::npos, report.find("@out " + std::to_string(k) + " " + what + " 0 times@"))
                << words << " " << c.options << "\n"
                << evaluated.output;
}

INSTANTIATE_TEST_SUITE_P(ARITHGEN_TABLE, EveryCommand,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(kFormats)),
                         [](const auto& testInfo) {
                             std::string name =
                                 instantiate(std::get<0>(testInfo.param).words, std::get<1>(testInfo.param)) + "_" +
                                 std::get<0>(testInfo.param).options;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + std::to_string(testInfo.index);
                         });

}  // namespace
