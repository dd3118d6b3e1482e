// The harness's overhead per block-step: a chain of pass-through
// S-functions run through fixed steps (hits, the exception net, the MEX
// scope, the current model, the error check around every callback), beside
// a loop that calls the same mdlOutputs on the same SimStructs directly.
//
// Counters: ns_per_block_step (harness), ns_direct (the direct loop),
// overhead_ns (their difference) and ratio_vs_direct.
#include "slhost/callbacks.h"
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 1000;
constexpr int kSteps = 1000;  // 10^6 block-steps per run

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string chain() {
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(kSteps - 1) +
                       "\nblock top/A Stimulus SampleTime=1 Values=1\nblock top/T Terminator\n";
    std::string previous = "top/A";
    for (int k = 0; k < kBlocks; ++k) {
        const std::string name = "top/P" + std::to_string(k);
        text += "block " + name + " S-Function FunctionName='slpass'\nline " + previous + ":1 -> " + name + ":1\n";
        previous = name;
    }
    return text + "line " + previous + ":1 -> top/T:1\n";
}

void BM_HarnessPerBlockStep(benchmark::State& state) {
    mexhost::Host host;
    slhost::Options options;
    options.sfunctionPath = {SFUNCTION_DIR};
    const auto model = slhost::parseModel(host, chain(), options);
    model->compile();
    const auto* table = static_cast<const slhostCallbacks*>(host.module("slpass")->symbol(SLHOST_CALLBACKS_SYMBOL));
    std::vector<SimStruct*> blocks;
    for (int k = 0; k < kBlocks; ++k) blocks.push_back(model->simStruct("top/P" + std::to_string(k)));

    double harness = 0, direct = 0;
    for (auto _ : state) {
        model->compile();
        model->start();
        const auto t0 = Clock::now();
        while (model->step()) {
        }
        const double h = seconds(t0);
        model->terminate();
        blocks.clear();
        for (int k = 0; k < kBlocks; ++k) blocks.push_back(model->simStruct("top/P" + std::to_string(k)));
        const auto t1 = Clock::now();
        for (int s = 0; s < kSteps; ++s)
            for (SimStruct* S : blocks) table->outputs(S, 0);
        const double d = seconds(t1);
        harness += h;
        direct += d;
        state.SetIterationTime(h);
    }
    const double blockSteps = double(state.iterations()) * kBlocks * kSteps;
    state.counters["ns_per_block_step"] = 1e9 * harness / blockSteps;
    state.counters["ns_direct"] = 1e9 * direct / blockSteps;
    state.counters["overhead_ns"] = 1e9 * (harness - direct) / blockSteps;
    state.counters["ratio_vs_direct"] = harness / direct;
}

BENCHMARK(BM_HarnessPerBlockStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
