// Random multi-block models, each generated through the control block,
// its test bench run in GHDL and its responses equal to its simulation
// without the control block the reported latency later; one with a float
// result typed with the other precision refused before anything is written,
// and simulated without the control block. The models come
// from a fixed list of seeds, in shards that run in parallel; the default
// run takes 80 of them, FENBA_SWEEP_MODELS more.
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

class RandomModels : public ControlBlockTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomModels, GenerateAsTheySimulate) {
    const int models = modelCount();
    for (int seed = GetParam() * models / kShards; seed < (GetParam() + 1) * models / kShards; ++seed) {
        const RandomModel m = randomModel(static_cast<std::uint64_t>(seed));
        const std::string label = "model " + std::to_string(seed) + " (" + m.summary + ")";
        std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 7919 + 1);
        std::vector<Stream> stimuli;
        for (const Signal& s : m.design.inputs) stimuli.push_back(randomStream(s, m.design.steps, random));
        if (m.refusal.empty()) {
            expectGeneratedAsSimulated(host, m.design, stimuli, label);
            continue;
        }
        // Refused for hardware, the model still simulates.
        expectRefused(host, m.design, stimuli, label, m.refusal);
        const sweep::Run plain = runModel(host, modelText(m.design, stimuli, "", false), m.design.outputs);
        EXPECT_EQ(plain.error, "") << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModels, ::testing::Range(0, kShards));

}  // namespace
