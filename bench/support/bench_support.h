// Side-by-side timing of the simulation benchmarks: the candidate and its
// references run alternately in every iteration, so all see the same cache
// and frequency conditions, and each reference's time is reported as the
// ratio ratio_vs_<name> (1.0 = as fast as the reference).
#ifndef SIMULATION_BENCH_SUPPORT_H
#define SIMULATION_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace simbench {

typedef std::function<void()> Batch;

// The reported time is the candidate's; `items` counts its work per run.
inline void sideBySide(benchmark::State& state, const Batch& candidate,
                       const std::vector<std::pair<std::string, Batch>>& references, std::int64_t items) {
    typedef std::chrono::steady_clock Clock;
    double candidateTotal = 0;
    std::vector<double> referenceTotals(references.size(), 0.0);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        candidate();
        const double c = std::chrono::duration<double>(Clock::now() - t0).count();
        candidateTotal += c;
        for (std::size_t i = 0; i < references.size(); ++i) {
            const auto t1 = Clock::now();
            references[i].second();
            referenceTotals[i] += std::chrono::duration<double>(Clock::now() - t1).count();
        }
        state.SetIterationTime(c);
    }
    for (std::size_t i = 0; i < references.size(); ++i)
        state.counters["ratio_vs_" + references[i].first] = candidateTotal / referenceTotals[i];
    state.SetItemsProcessed(state.iterations() * items);
}

// A benchmark with a target states it as the counter target_<name> beside
// its ratio_<name>; the benchmarks' main prints the verdict from the median
// of the ratio over the repetitions, so a benchmark with a target runs at
// least this many (->Repetitions(kVerdictRepetitions)).
constexpr int kVerdictRepetitions = 3;

// The ratio a benchmark is meant to stay within, printed beside its
// ratio_vs_<name> as target_vs_<name>.
inline void target(benchmark::State& state, const std::string& reference, double ratio) {
    state.counters["target_vs_" + reference] = ratio;
}

}  // namespace simbench

#endif
