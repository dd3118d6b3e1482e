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
    {"a Const's value into its type: -1.25 into an unsigned or integer type is floored (and wrapped) in hardware, "
     "saturated or truncated toward zero in the simulation; ConstAlt's [1 0 1] simulates as zeros",
     {"Const ufix9", "Const ufix32", "Const ufix63_En5", "Const sfix64", "ConstAlt"}},
};

// THE RANDOM MODELS THAT FAIL TODAY, by their seed.
const std::map<std::uint64_t, const char*> kModels = {
    {0, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {3, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {15, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {19, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {21,
     "a bitwise And, Or or Xor of operands at other binary points: the hardware combines the stored integers unaligned "
     "(an Or of sfix9_En3 and sfix12_En8 alone fails so)"},
    {23,
     "a float to fixed-point Convert: rounds where it truncates, or a NaN converted (known: Convert rounding and NaN)"},
    {30,
     "an Xor beside conversions to sfix20_En10: likely the bitwise operands at other binary points (not narrowed "
     "further)"},
    {46,
     "an And beside an Add with an explicit output type: likely the bitwise operands at other binary points (not "
     "narrowed further)"},
    {47, "a SampleDelay after a float block: its first outputs are not its initial value in hardware (known)"},
    {49, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {56,
     "float blocks, SampleDelays and a float to fixed-point Convert: a SampleDelay's first outputs or the Convert's "
     "rounding (not narrowed further)"},
    {60, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {66,
     "an Or beside an Add with an explicit output type: likely the bitwise operands at other binary points (not "
     "narrowed further)"},
    {72, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {74, "a Const of 0.75 typed ufix8: the hardware truncates it to 0, the simulation rounds it to 1"},
    {75,
     "a bitwise And, Or or Xor of operands at other binary points: the hardware combines the stored integers unaligned "
     "(an Or of sfix9_En3 and sfix12_En8 alone fails so)"},
    {79,
     "a bitwise And, Or or Xor of operands at other binary points: the hardware combines the stored integers unaligned "
     "(an Or of sfix9_En3 and sfix12_En8 alone fails so)"},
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
