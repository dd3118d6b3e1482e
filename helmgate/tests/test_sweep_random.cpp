// Random multi-block models, each generated through the control block,
// its test bench run in GHDL and its responses equal to its simulation
// without the control block the reported latency later (a function's
// within its accuracy); one with a float result typed with the other
// precision refused before anything is written, and simulated without the
// control block. The models come from a fixed list of seeds, in shards that
// run in parallel, without and with the stress draws; the default run takes
// 80 seeds of each, FENBA_SWEEP_MODELS=<n> n.
#include "helmgate_fixture.h"
#include "sweep_random.h"
#include "sweep_run.h"

#include <cstdlib>

namespace {

using namespace sweep;

constexpr int kShards = 8;

int modelCount() {
    const char* given = std::getenv("FENBA_SWEEP_MODELS");
    return given ? std::max(kShards, std::atoi(given)) : 80;
}

class RandomModels : public ControlBlockTest, public ::testing::WithParamInterface<int> {
protected:
    // This shard's part of `models` models.
    void expectShardGeneratedAsSimulated(int models, bool stress) {
        for (int seed = GetParam() * models / kShards; seed < (GetParam() + 1) * models / kShards; ++seed) {
            const RandomModel m = randomModel(static_cast<std::uint64_t>(seed), stress);
            const std::string label = "model " + std::to_string(seed) + " (" + m.summary + ")";
            std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 7919 + 1);
            std::vector<Stream> stimuli;
            for (const Signal& s : m.design.inputs) stimuli.push_back(randomStream(s, m.design.steps, random));
            if (m.refusal.empty()) {
                std::vector<Tolerance> tolerances;
                for (const double ulps : m.ulps) tolerances.push_back({ulps});
                expectGeneratedAsSimulated(host, m.design, stimuli, label, tolerances);
                continue;
            }
            // Refused for hardware, the model still simulates.
            expectRefused(host, m.design, stimuli, label, m.refusal);
            const sweep::Run plain = runModel(host, modelText(m.design, stimuli, "", false), m.design.outputs);
            EXPECT_EQ(plain.error, "") << label;
        }
    }
};

TEST_P(RandomModels, GenerateAsTheySimulate) { expectShardGeneratedAsSimulated(modelCount(), false); }

// With the stress draws: functions of signed values and float operands at
// the edges of their range.
class StressedRandomModels : public RandomModels {};

TEST_P(StressedRandomModels, GenerateAsTheySimulate) { expectShardGeneratedAsSimulated(modelCount(), true); }

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModels, ::testing::Range(0, kShards));
INSTANTIATE_TEST_SUITE_P(Seeds, StressedRandomModels, ::testing::Range(0, kShards));

}  // namespace
