// The sweep's cases that fail today.
#include "sweep_failing.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sweep {

namespace {

// ---------------------------------------------------------------------
// THE KINDS' CASES THAT FAIL TODAY, by their failure.
const std::vector<std::pair<const char*, std::vector<const char*>>> kKindCases = {
    {"refused as an unsupportedBlock with no model to generate (new)",
     {"Accumulator single",
      "Accumulator double",
      "Accumulator float16_m10",
      "Accumulator float26_m17",
      "ConstMult sfix9_En3",
      "ConstMult ufix9",
      "ConstMult sfix32_En16",
      "ConstMult ufix32",
      "ConstMult sfix62_En30",
      "ConstMult ufix63_En5",
      "ConstMult sfix64",
      "ConstMult sfix65_En3",
      "ConstMult single",
      "ConstMult double",
      "ConstMult float16_m10",
      "ConstMult float26_m17",
      "FloatAcc single",
      "FloatClassifier single",
      "FloatClassifier double",
      "FloatClassifier float16_m10",
      "FloatClassifier float26_m17",
      "FloatMultAcc single",
      "ForLoopB",
      "LoadableCounter",
      "StallBoundary0 sfix9_En3",
      "StallBoundary0 ufix9",
      "StallBoundary0 sfix32_En16",
      "StallBoundary0 ufix32",
      "StallBoundary0 sfix62_En30",
      "StallBoundary0 ufix63_En5",
      "StallBoundary0 sfix64",
      "StallBoundary0 sfix65_En3",
      "StallBoundary0 single",
      "StallBoundary0 double",
      "StallBoundary0 float16_m10",
      "StallBoundary0 float26_m17",
      "StallBoundary1 sfix9_En3",
      "StallBoundary1 ufix9",
      "StallBoundary1 sfix32_En16",
      "StallBoundary1 ufix32",
      "StallBoundary1 sfix62_En30",
      "StallBoundary1 ufix63_En5",
      "StallBoundary1 sfix64",
      "StallBoundary1 sfix65_En3",
      "StallBoundary1 single",
      "StallBoundary1 double",
      "StallBoundary1 float16_m10",
      "StallBoundary1 float26_m17"}},
    {"refused: its design block 'addSLoadBlock' has no model to generate (new)",
     {"AddSLoad single", "AddSLoad double", "AddSLoad float16_m10", "AddSLoad float26_m17"}},
    {"refused: its design block 'complexConjugateBlock' has no model to generate (new)",
     {"Conjugate sfix9_En3", "Conjugate ufix9", "Conjugate sfix32_En16", "Conjugate ufix32", "Conjugate sfix62_En30",
      "Conjugate ufix63_En5", "Conjugate sfix64", "Conjugate sfix65_En3", "Conjugate single", "Conjugate double",
      "Conjugate float16_m10", "Conjugate float26_m17"}},
    {"refused: no 'bitSelectBitOffset' from the block's bit position (known)",
     {"BitExtract sfix9_En3", "BitExtract ufix9", "BitExtract sfix32_En16", "BitExtract ufix32",
      "BitExtract sfix62_En30", "BitExtract ufix63_En5", "BitExtract sfix64", "BitExtract sfix65_En3"}},
    {"refused: no 'chooseBitsBitOffsets' from the block's bit positions (known)",
     {"ChooseBits sfix9_En3", "ChooseBits ufix9", "ChooseBits sfix32_En16", "ChooseBits ufix32",
      "ChooseBits sfix62_En30", "ChooseBits ufix63_En5", "ChooseBits sfix64", "ChooseBits sfix65_En3"}},
    {"refused as an unsupportedBlock with no model to generate (known)", {"Counter", "Sequencer"}},
    {"refused: one bank's 'polynomialData' is not a tuple of banks (new)",
     {"Polynomial single", "Polynomial double", "Polynomial float16_m10", "Polynomial float26_m17"}},
    {"a Const's value into its type: -1.25 into an unsigned or integer type is floored (and wrapped) in hardware, "
     "saturated or truncated toward zero in the simulation",
     {"Const ufix9", "Const ufix32", "Const ufix63_En5", "Const sfix64"}},
    {"refused: \"the parameter value cannot be read as an array of numbers\" (new)",
     {"Demux sfix9_En3", "Demux ufix9", "Demux sfix32_En16", "Demux ufix32", "Demux sfix62_En30", "Demux ufix63_En5",
      "Demux sfix64", "Demux sfix65_En3"}},
    {"refused: no 'fifoDepth' from the block's settings (new)",
     {"FIFO sfix9_En3", "FIFO ufix9", "FIFO sfix32_En16", "FIFO ufix32", "FIFO sfix62_En30", "FIFO ufix63_En5",
      "FIFO sfix64", "FIFO sfix65_En3"}},
    {"refused: \"Signal '0' of block 'top/DUT/GPOut' has no scalar type\" (known: LUT refusals)",
     {"LUT ufix9", "LUT ufix32", "LUT ufix63_En5"}},
    {"an input without fraction bits gives \"Internal error: check 'widthA>=1' failed\" (new)",
     {"SinCosPi ufix9", "SinCosPi ufix32", "SinCosPi sfix64"}},
};

// THE RANDOM MODELS THAT FAIL TODAY, by their seed.
const std::map<std::uint64_t, const char*> kModels = {
    {0, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {3, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {15, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {19, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {23,
     "a float to fixed-point Convert: rounds where it truncates, or a NaN converted (known: Convert rounding and NaN)"},
    {47, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {49, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {56,
     "float blocks, SampleDelays and a float to fixed-point Convert: a SampleDelay's first outputs or the Convert's "
     "rounding (not narrowed further)"},
    {60, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {72, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {74, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
};
// ---------------------------------------------------------------------

// FENBA_SWEEP_LISTED=1 runs the listed cases too, to see which of them
// pass once a fix has landed.
bool listedRun() {
    const char* listed = std::getenv("FENBA_SWEEP_LISTED");
    return listed && std::string(listed) == "1";
}

}  // namespace

const char* kindFailsToday(const std::string& label) {
    if (listedRun()) return nullptr;
    for (const auto& failure : kKindCases)
        for (const char* c : failure.second)
            if (label == c) return failure.first;
    return nullptr;
}

const char* modelFailsToday(std::uint64_t seed) {
    if (listedRun()) return nullptr;
    const auto found = kModels.find(seed);
    return found == kModels.end() ? nullptr : found->second;
}

}  // namespace sweep
