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
};

// THE RANDOM MODELS THAT FAIL TODAY, by their seed.
const std::map<std::uint64_t, const char*> kModels = {
    {56,
     "an exact tie narrowed from float26_m17 to float16_m10: the hardware rounds it away from zero, the simulation "
     "to even"},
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
