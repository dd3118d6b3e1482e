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
    {"the entity's output is a bit wider than the signal, its response records short of it (known: records lose the "
     "sign bit)",
     {"Abs sfix32_En16",
      "Abs sfix64",
      "Abs sfix32_En16[3]",
      "AddSLoad sfix9_En3",
      "AddSLoad ufix9",
      "AddSLoad sfix32_En16",
      "AddSLoad ufix32",
      "AddSLoad sfix62_En30",
      "AddSLoad ufix63_En5",
      "AddSLoad sfix64",
      "AddSLoad sfix65_En3",
      "AddSub sfix9_En3",
      "AddSub ufix9",
      "AddSub sfix32_En16",
      "AddSub ufix32",
      "AddSub sfix62_En30",
      "AddSub ufix63_En5",
      "AddSub sfix64",
      "AddSub sfix65_En3",
      "MinMaxCtrl sfix9_En3",
      "MinMaxCtrl sfix32_En16",
      "MinMaxCtrl ufix32",
      "MinMaxCtrl sfix62_En30",
      "MinMaxCtrl sfix64",
      "MinMaxCtrl sfix65_En3",
      "Neg sfix9_En3",
      "Neg ufix9",
      "Neg sfix32_En16",
      "Neg ufix32",
      "Neg sfix62_En30",
      "Neg ufix63_En5",
      "Neg sfix64",
      "Neg sfix65_En3",
      "Neg sfix32_En16[3]"}},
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
      "NestedLoops",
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
    {"complex signals get empty records (known)",
     {"Add sfix32_En16 complex", "Conjugate sfix32_En16 complex", "Mult sfix32_En16 complex", "Neg sfix32_En16 complex",
      "Sub sfix32_En16 complex", "Mux sfix32_En16 complex", "SampleDelay sfix32_En16 complex"}},
    {"refused: its design block 'addSLoadBlock' has no model to generate (new)",
     {"AddSLoad single", "AddSLoad double", "AddSLoad float16_m10", "AddSLoad float26_m17"}},
    {"refused: its design block 'complexConjugateBlock' has no model to generate (new)",
     {"Conjugate sfix9_En3", "Conjugate ufix9", "Conjugate sfix32_En16", "Conjugate ufix32", "Conjugate sfix62_En30",
      "Conjugate ufix63_En5", "Conjugate sfix64", "Conjugate sfix65_En3", "Conjugate single", "Conjugate double",
      "Conjugate float16_m10", "Conjugate float26_m17"}},
    {"refused: \"table generator: Failed fetching cached coefficients from file \" naming no file (new)",
     {"Div sfix32_En16", "Div sfix62_En30", "Div ufix63_En5", "Div sfix64", "Div sfix65_En3"}},
    {"a float scalar product is refused (known)",
     {"ScalarProduct single", "ScalarProduct double", "ScalarProduct float16_m10", "ScalarProduct float26_m17"}},
    {"refused: no 'bitSelectBitOffset' from the block's bit position (known)",
     {"BitExtract sfix9_En3", "BitExtract ufix9", "BitExtract sfix32_En16", "BitExtract ufix32",
      "BitExtract sfix62_En30", "BitExtract ufix63_En5", "BitExtract sfix64", "BitExtract sfix65_En3"}},
    {"refused: no 'chooseBitsBitOffsets' from the block's bit positions (known)",
     {"ChooseBits sfix9_En3", "ChooseBits ufix9", "ChooseBits sfix32_En16", "ChooseBits ufix32",
      "ChooseBits sfix62_En30", "ChooseBits ufix63_En5", "ChooseBits sfix64", "ChooseBits sfix65_En3"}},
    {"refused: no 'bitCountMode' from the block's counting mode (known)",
     {"CountLeading sfix9_En3", "CountLeading ufix9", "CountLeading sfix32_En16", "CountLeading ufix32",
      "CountLeading sfix62_En30", "CountLeading ufix63_En5", "CountLeading sfix64", "CountLeading sfix65_En3"}},
    {"refused as an unsupportedBlock with no model to generate (known)",
     {"Counter", "ForLoopA", "Sequencer", "Wrap sfix9_En3", "Wrap ufix9", "Wrap sfix32_En16", "Wrap ufix32",
      "Wrap sfix62_En30", "Wrap ufix63_En5", "Wrap sfix64", "Wrap sfix65_En3"}},
    {"refused: one bank's 'polynomialData' is not a tuple of banks (new)",
     {"Polynomial single", "Polynomial double", "Polynomial float16_m10", "Polynomial float26_m17"}},
    {"a constant alone gets a response record of 1 line (known)",
     {"Const sfix9_En3", "Const ufix9", "Const sfix32_En16", "Const ufix32", "Const sfix62_En30", "Const ufix63_En5",
      "Const sfix64", "Const sfix65_En3", "Const single", "Const double", "Const float16_m10", "Const float26_m17",
      "ConstAlt"}},
    {"float to fixed point with Truncate: the hardware rounds to nearest (known: one-output Convert rounding)",
     {"Convert float16_m10"}},
    {"NaN to fixed point: the simulation 0, the hardware the most negative value (known: Convert NaN)",
     {"Convert float26_m17"}},
    {"refused: \"the parameter value cannot be read as an array of numbers\" (new)",
     {"Demux sfix9_En3", "Demux ufix9", "Demux sfix32_En16", "Demux ufix32", "Demux sfix62_En30", "Demux ufix63_En5",
      "Demux sfix64", "Demux sfix65_En3"}},
    {"refused: 'dualMemData' read with the vector's roll tag as word 0 (new; maybe the known DualMem refusal)",
     {"DualMem sfix9_En3", "DualMem ufix9", "DualMem sfix32_En16", "DualMem ufix32", "DualMem sfix62_En30",
      "DualMem ufix63_En5", "DualMem sfix64", "DualMem sfix65_En3", "DualMem single", "DualMem double",
      "DualMem float16_m10", "DualMem float26_m17"}},
    {"refused: no 'fifoDepth' from the block's settings (new)",
     {"FIFO sfix9_En3", "FIFO ufix9", "FIFO sfix32_En16", "FIFO ufix32", "FIFO sfix62_En30", "FIFO ufix63_En5",
      "FIFO sfix64", "FIFO sfix65_En3"}},
    {"refused: \"Signal '0' of block 'top/DUT/GPOut' has no scalar type\" (known: LUT refusals)",
     {"LUT sfix9_En3", "LUT ufix9", "LUT sfix32_En16", "LUT ufix32", "LUT sfix62_En30", "LUT ufix63_En5", "LUT sfix64",
      "LUT sfix65_En3"}},
    {"an input without fraction bits gives \"Internal error: check 'widthA>=1' failed\" (new)",
     {"SinCosPi ufix9", "SinCosPi ufix32", "SinCosPi sfix64"}},
};

// THE RANDOM MODELS THAT FAIL TODAY, by their seed.
const std::map<std::uint64_t, const char*> kModels = {
    {0, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {12,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
    {13, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {21, "an Abs or Neg: the entity's output is a bit wider than its signal (known: records lose the sign bit)"},
    {24,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
    {30,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
    {42,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
    {46,
     "an Add, Sub or Mult with an explicit output type: the simulation drops the binary point (known: Add explicit "
     "output types)"},
    {55,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
    {60, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {63, "no response records: vector GPOut signals, one of them a vector Convert, before a scalar one (known)"},
    {65, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {66,
     "an Add, Sub or Mult with an explicit output type: the simulation drops the binary point (known: Add explicit "
     "output types)"},
    {67, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {71, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {75, "a vector GPIn signal before a scalar one: no stimulus records (known)"},
    {79,
     "a vector into a type conversion (a Convert, or a typed block): \"has no scalar type\" (known: vectors into "
     "Convert)"},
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
