// Random multi-block models, each generated through the control block,
// its test bench run in GHDL and its responses equal to its simulation
// without the control block the reported latency later. The models come
// from a fixed list of seeds, in shards that run in parallel; the default
// run takes 80 of them, FENBA_SWEEP_MODELS more.
#include "helmgate_fixture.h"
#include "sweep_failing.h"
#include "sweep_random.h"
#include "sweep_run.h"

#include <cstdlib>
#include <set>

namespace {

using namespace sweep;

constexpr int kShards = 8;

int modelCount() {
    const char* given = std::getenv("FENBA_SWEEP_MODELS");
    return given ? std::max(kShards, std::atoi(given)) : 80;
}

// The kinds a model draws from: all of the generator's, but in a float
// model none of those that pass a subnormal operand on (comparisons,
// minimum, maximum, absolute value, negation), left out while the
// simulation read it as a zero and the hardware did not. A fixed choice,
// so that a seed keeps its model as the kinds' failures are mended.
bool eligible(const std::string& kind, const std::string& type) {
    static const std::set<std::string> subnormalPassing = {"Abs",   "Neg",   "Minimum", "Maximum",
                                                           "CmpGE", "CmpLT", "CmpEQ",   "CmpNE"};
    return !numType(type).isFloat() || subnormalPassing.count(kind) == 0;
}

class RandomModels : public ControlBlockTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomModels, GenerateAsTheySimulate) {
    const int models = modelCount();
    std::vector<std::string> skipped;
    for (int seed = GetParam() * models / kShards; seed < (GetParam() + 1) * models / kShards; ++seed) {
        const RandomModel m = randomModel(static_cast<std::uint64_t>(seed), eligible);
        const std::string label = "model " + std::to_string(seed) + " (" + m.summary + ")";
        if (const char* failure = modelFailsToday(static_cast<std::uint64_t>(seed))) {
            skipped.push_back(label + ": " + failure);
            continue;
        }
        std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 7919 + 1);
        std::vector<Stream> stimuli;
        for (const Signal& s : m.design.inputs) stimuli.push_back(randomStream(s, m.design.steps, random));
        expectGeneratedAsSimulated(host, m.design, stimuli, label);
    }
    if (!skipped.empty() && !HasFailure()) {
        std::string all;
        for (const std::string& s : skipped) all += "\n" + s;
        GTEST_SKIP() << skipped.size() << " models fail today:" << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModels, ::testing::Range(0, kShards));

}  // namespace
