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
    {"a subnormal load value: the simulation writes a zero of its sign, the hardware's multiplexer passes it (new)",
     {"AddSLoad single", "AddSLoad float26_m17"}},
    {"a subnormal converted into its own float type: the simulation writes a zero of its sign, the hardware's "
     "conversion is a wire and passes it on (new)",
     {"a float into its own precision (float26_m17)", "single into single (single)", "double into double (double)"}},
};

// THE RANDOM MODELS THAT FAIL TODAY, by their seed.
const char* const kSubnormalOwnType =
    "a subnormal converted into its own float type: the simulation writes a zero of its sign, the hardware passes it "
    "on";
const std::map<std::uint64_t, const char*> kModels = {
    {56,
     "an exact tie narrowed from float26_m17 to float16_m10: the hardware rounds it away from zero, the simulation "
     "to even"},
    {113,
     "an exact tie narrowed from single to float26_m17: the hardware rounds it away from zero, the simulation to "
     "even"},
    {115, kSubnormalOwnType},
    {168, kSubnormalOwnType},
    {212, kSubnormalOwnType},
    {410, kSubnormalOwnType},
    {421, kSubnormalOwnType},
    {431, "an exact tie narrowed from double to single: the hardware rounds it away from zero, the simulation to even"},
    {538, kSubnormalOwnType},
    {563, kSubnormalOwnType},
    {591, kSubnormalOwnType},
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
