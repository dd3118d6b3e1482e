// Every command word the program knows, end to end at half and at single
// precision: the core and its test bench generated with random, special and
// hand-picked vectors, the test bench run by GHDL, and the accuracy
// evaluation of GHDL's responses clean within the command's budget.
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

struct Command {
    const char* words;    // with %E and %F for the format
    const char* options;  // the budget and stimulus options the operator is specified with
    int outputs;
    const char* knownFault;  // why the command cannot pass yet, or null
};

// Sums rounded at every addition accept the per-addition reference alone
// (the test bench compares it bit for bit) and are evaluated with positive
// operands, whose relative error cannot grow by cancellation.
const char* const kSum = "-correctRounding -positiveStimuli";

const Command kCommands[] = {
    {"FPSqrt %E %F", "", 1, nullptr},
    {"FPRecipSqrt %E %F", "", 1, nullptr},
    {"FPInverse %E %F", "", 1, nullptr},
    {"FPDiv %E %F 0", "", 1, nullptr},
    {"FPDivSqrt %E %F", "", 1, nullptr},
    {"FPSqrt %E %F", "-correctRounding", 1, nullptr},
    {"FPInverse %E %F", "-correctRounding", 1, nullptr},
    {"FPDiv %E %F 0", "-correctRounding", 1, nullptr},
    {"FPSinX %E %F", "", 1, nullptr},
    {"FPSinXNoRR %E %F", "", 1, nullptr},
    {"FPSinXNoRRExpert %E %F 1", "", 1, nullptr},
    {"FPCosX %E %F", "", 1, nullptr},
    {"FPCosXNoRR %E %F", "", 1, nullptr},
    {"FPCosXNoRRExpert %E %F 1", "", 1, nullptr},
    {"FPSinPiX %E %F", "", 1, nullptr},
    {"FPCosPiX %E %F", "", 1, nullptr},
    {"FPArcsinX %E %F", "", 1, nullptr},
    {"FPArccosX %E %F", "", 1, nullptr},
    {"FPArctanX %E %F", "", 1, nullptr},
    // The reduction reads |x|, and a NaN gives no meaningful value.
    {"FPRangeReduction %E %F", "-positiveStimuli -genNaN 0", 1, nullptr},
    {"FPFloor %E %F", "", 1, nullptr},
    {"FPCeil %E %F", "", 1, nullptr},
    {"FPRound %E %F", "", 1, nullptr},
    {"FPRint %E %F", "", 1, nullptr},
    {"FPFrac %E %F", "", 1, nullptr},
    {"FPMod %E %F", "", 1, nullptr},
    {"FPDim %E %F", "", 1, nullptr},
    {"FPMin %E %F", "", 1, nullptr},
    {"FPMax %E %F", "", 1, nullptr},
    {"FPMinAbs %E %F", "", 1, nullptr},
    {"FPMaxAbs %E %F", "", 1, nullptr},
    {"FPMinMaxFused %E %F", "", 1, nullptr},
    {"FPMinMaxAbsFused %E %F", "", 1, nullptr},
    {"FPCompare %E %F -2", "", 1, nullptr},
    {"FPCompare %E %F 3", "", 1, nullptr},
    {"FPCompareFused %E %F", "", 1, nullptr},
    {"FPFusedAddSub %E %F", "", 2, nullptr},
    {"FPFusedMultiFunction %E %F", "", 2, nullptr},
    {"FPFusedHorner %E %F 0 3 1 -0.5 0.25 0.125", "", 1, nullptr},
    {"FPFusedHornerExpert %E %F 0 2 24 0 0 -8 2 1 0.5 0.25", "", 1, nullptr},
    {"FPFusedHornerMulti %E %F 0 2 2 1 0.5 0.25 -1 2 0.125", "", 1, nullptr},
    {"FPAddTreeFPCIEEE %E %F 3", kSum, 1, nullptr},
    {"FPDotProductFPCIEEE %E %F 2", kSum, 1, nullptr},
    {"FPAddTreeFPC %E %F 3", kSum, 1, nullptr},
    {"FPDotProductFPC %E %F 2", kSum, 1, nullptr},
    {"FPToFPCIEEE %E %F", "", 2, nullptr},
    {"FPCIEEEToFP %e %F", "", 1, nullptr},
    {"FPCIEEEALU %e %F", "", 2, nullptr},
};

struct Format {
    int wE, wF;
};

std::string instantiate(std::string words, Format f) {
    for (const auto& [key, value] : {std::pair<std::string, int>{"%E", f.wE}, {"%e", f.wE + 2}, {"%F", f.wF}})
        for (size_t at; (at = words.find(key)) != std::string::npos;) words.replace(at, 2, std::to_string(value));
    return words;
}

class EveryCommand : public ::testing::TestWithParam<std::tuple<Command, Format>> {};

TEST_P(EveryCommand, GhdlResponsesWithinTheBudget) {
    const Command& c = std::get<0>(GetParam());
    const std::string words = instantiate(c.words, std::get<1>(GetParam()));
    if (c.knownFault) GTEST_SKIP() << words << ": " << c.knownFault;
    testsupport::TempDir dir;
    const std::string options = std::string("-name core ") + c.options;
    const testsupport::CommandResult made = agtest::arithgen(
        dir.path(), options + " -testbench 1000 -randomTests -specialCaseTests -handTesting -vsimToFile " + words);
    ASSERT_EQ(0, made.status) << words << "\n" << made.output;
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    ASSERT_NE(std::string::npos, simulated.output.find(" cycles, ")) << words << "\n" << simulated.output;
    const testsupport::CommandResult evaluated = agtest::arithgen(
        dir.path(), options + " -noFileGenerate -evaluateAccuracy core/core_xIn.stm core/core_xOut.stm.sim " + words);
    ASSERT_EQ(0, evaluated.status) << words << "\n" << evaluated.output;
    const std::string report = agtest::report(evaluated.output);
    for (int k = 0; k < c.outputs; ++k)
        for (const char* what : {"#failedValues", "#failedSpecial"})
            EXPECT_NE(std::string::npos, report.find("@out " + std::to_string(k) + " " + what + " 0 times@"))
                << words << " " << c.options << "\n"
                << evaluated.output;
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand,
                         ::testing::Combine(::testing::ValuesIn(kCommands),
                                            ::testing::Values(Format{5, 10}, Format{8, 23})),
                         [](const auto& info) {
                             std::string name = instantiate(std::get<0>(info.param).words, std::get<1>(info.param)) +
                                                "_" + std::get<0>(info.param).options;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
