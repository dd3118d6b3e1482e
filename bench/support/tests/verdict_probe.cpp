// Benchmarks for the test of the verdicts, each as short as it can be: one
// that meets its target, one that fails before it states its target (a
// failed start), and one that states its target and then fails (a
// reference that refuses). Which of them run is chosen with
// --benchmark_filter.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

void BM_Meets(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.counters["ratio_vs_ref"] = 0.5;
    simbench::target(state, "ref", 1.0);
}

void BM_FailsToStart(benchmark::State& state) {
    state.SkipWithError("the design did not build");
    for (auto _ : state) {
    }
}

void BM_ReferenceRefuses(benchmark::State& state) {
    simbench::target(state, "ref", 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.SkipWithError("the reference tool refused the design");
}

}  // namespace

BENCHMARK(BM_Meets)->Iterations(1)->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_FailsToStart)->Iterations(1)->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_ReferenceRefuses)->Iterations(1)->Repetitions(simbench::kVerdictRepetitions);
