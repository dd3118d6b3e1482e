// Timing of the type-inference benchmarks: a whole inference from a fresh
// store, the mean time of the benchmark's own runs, and of a few more.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "fsdk/typeinferpass.h"

namespace fsdk {
namespace bench {

// Infers the design that holds the probe from scratch; false when the probe
// stayed untyped.
inline bool infer(const Port& probe) {
    GlobalTypePass types;
    const PureValueRef type = types.getType(probe, RefChain());
    benchmark::DoNotOptimize(type.get_ptr());
    return type.valid();
}

// The mean seconds of f over `repeats` runs.
template <class F>
double secondsOf(F&& f, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// The mean seconds of f over the benchmark's iterations.
template <class F>
double secondsPerIteration(benchmark::State& state, F&& f) {
    double seconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    return seconds / static_cast<double>(runs);
}

}  // namespace bench
}  // namespace fsdk
