// The estimated area of folded machines, so that a change that makes the
// folder's machines larger (its schedules, bindings or the hardware of its
// parts) is seen: the bundled folding example, and designs of the random
// design generator (adders, subtractors, multipliers, delays, sample-delay
// loops and constants over a few inputs) folded at several factors, each
// generated as the console generates it.
//
//   BM_ExampleArea    the bundled example (examples/fold/fir4.xml).
//   BM_GeneratedArea  generated designs by seed and size, each folded at a
//                     factor.
//
// Counters of both: "ratio_luts", the estimated LUTs of the generated
// model, and "ratio_levels", the logic levels of its deepest stage, each
// against its target (the value the folder gives today, so that more fails
// the verdict); "flip_flops", "dsps" and "ram_bits" beside them.
//
// The estimates are those of the generation report ("Resources: ... LUTs",
// "stages of up to ... logic levels"). Every run gives the same, but the
// verdict, as every verdict, takes the median of kVerdictRepetitions runs.
#include <benchmark/benchmark.h>

#include <genrunner/front_end.h>
#include <genrunner/fsdk_generation.h>
#include <testsupport/tempdir.h>
#include <unitcore/model.h>
#include <unitcore/schedule.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "bench_support.h"
#include "support/fold_designs.h"

namespace {

using namespace foldertest;

// A generated model's estimate and the logic levels of its deepest stage.
struct Area {
    ResourceUsage usage{0, 0, 0, 0};
    int levels = 0;
};

// The design generated as the console generates it, in the temporary
// folder the caller made current; the estimate of its top model's.
Area generatedArea(Design& design) {
    fsdkGenerationSetSimulinkSynth(design);
    const CModelDatabaseHandle models = genrunner::generateWithOperators(design);
    const Model* topModel = design.getModel(StringValue::get("top", design.getContext()));
    CModel* top = topModel ? models.getCModel(*topModel) : nullptr;
    if (!top) throw std::runtime_error("no model generated for \"top\"");
    top->Make();
    return {top->GetResourceUsage(), top->getStageLevels()};
}

// The bundled example, as its file has it.
Area exampleArea() {
    Kit kit;
    kit.load(testsupport::readFile(FOLD_EXAMPLE));
    return generatedArea(kit.design);
}

// A generated design of about `operations` operations, its subsystem
// folded at `factor` cycles a sample on one channel within the period, as
// the bundled example is marked.
Area generatedDesignArea(unsigned seed, int operations, int factor) {
    Kit kit;
    buildGenerated(kit, seed, operations);
    Model& filt = *kit.design.getModel(kit.str("filt"));
    kit.mark(filt);
    filt[kit.key(A_SIMULINK_PATH)] = kit.str("top/filt");
    filt[kit.key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(1.0, kit.ctx);
    filt[kit.key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(static_cast<double>(factor), kit.ctx);
    filt[kit.key(A_FOLDING_NUM_CHANNELS)] = kit.num(1);
    filt[kit.key(A_FOLDING_MAX_LATENCY)] = kit.num(factor);
    (*kit.design.getModel(kit.str("top")))[kit.key(A_SIMULINK_HAS_DEVICE_BLOCK)] = kit.key(A_TRUE);
    return generatedArea(kit.design);
}

// The area of each iteration's design against the targets given.
void measure(benchmark::State& state, const std::function<Area()>& design, int64_t targetLuts, int64_t targetLevels) {
    testsupport::TempDir dir(true);
    Area area;
    for (auto _ : state) {
        try {
            area = design();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["ratio_luts"] = area.usage.GetLUTs();
    state.counters["target_luts"] = static_cast<double>(targetLuts);
    state.counters["ratio_levels"] = area.levels;
    state.counters["target_levels"] = static_cast<double>(targetLevels);
    state.counters["flip_flops"] = area.usage.GetRegisters();
    state.counters["dsps"] = area.usage.GetDSPs();
    state.counters["ram_bits"] = area.usage.GetRAMBits();
}

// Arguments: the target LUTs and logic levels.
void BM_ExampleArea(benchmark::State& state) { measure(state, exampleArea, state.range(0), state.range(1)); }

// Arguments: the generator's seed and operations, the folding factor, and
// the target LUTs and logic levels.
void BM_GeneratedArea(benchmark::State& state) {
    const auto seed = static_cast<unsigned>(state.range(0));
    const int operations = static_cast<int>(state.range(1)), factor = static_cast<int>(state.range(2));
    measure(
        state, [&] { return generatedDesignArea(seed, operations, factor); }, state.range(3), state.range(4));
}

}  // namespace

BENCHMARK(BM_ExampleArea)
    ->Args({416, 14})
    ->ArgNames({"luts", "levels"})
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedArea)
    ->Args({25, 6, 16, 229, 13})
    ->Args({25, 6, 64, 229, 13})
    ->Args({12, 6, 64, 515, 14})
    ->Args({12, 6, 128, 564, 14})
    ->Args({13, 12, 64, 776, 14})
    ->Args({13, 12, 128, 741, 15})
    ->Args({4, 24, 128, 1205, 15})
    ->ArgNames({"seed", "ops", "P", "luts", "levels"})
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->Unit(benchmark::kMillisecond);
