// Unrolling a vector of complex elements handed down through three levels of
// models to a primitive adder, at 256 and 1,024 elements: the vector and
// complex unroll passes, cross-model first, with the model tree and type
// inference they need. Counters: "ns_per_element"; "vs_clone", the unrolling
// time over the time of cloning the unrolled design (making as many nodes
// from a finished graph); "growth_x4", the time at this count over the time
// at a quarter of it (4 is linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"
#include "fsdk/utils.h"
#include "unrolldesigns.h"

namespace {

using namespace fsdk;
using Clock = std::chrono::steady_clock;

constexpr int kLevels = 3;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One unrolling of a freshly built design; the clone's time when asked.
double unrollOnce(int elements, double* cloneSeconds = nullptr) {
    ContextMgr scope;
    std::unique_ptr<Design> design(new Design(scope.context()));
    test::buildComplexVectorLevels(*design, *Model::create(*design, "top"), elements, kLevels);
    PassScheduler scheduler;
    for (const std::string* pass : {&UnrollVectorCrossModelPass::sName, &UnrollVectorPass::sName,
                                    &UnrollComplexCrossModelPass::sName, &UnrollComplexPass::sName})
        scheduler.addPass(*pass);
    const Clock::time_point start = Clock::now();
    scheduler.apply(*design);
    const double seconds = secondsSince(start);
    if (cloneSeconds) {
        const Clock::time_point cloneStart = Clock::now();
        std::unique_ptr<Design> copy(FsdkUtils::cloneDesign(*design));
        *cloneSeconds = secondsSince(cloneStart);
        benchmark::DoNotOptimize(copy.get());
    }
    return seconds;
}

double meanUnroll(int elements, int repeats) {
    double total = 0;
    for (int i = 0; i < repeats; ++i) total += unrollOnce(elements);
    return total / repeats;
}

void BM_UnrollComplexVectorLevels(benchmark::State& state) {
    const int elements = static_cast<int>(state.range(0));
    double seconds = 0, clone = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        double cloneSeconds = 0;
        const double run = unrollOnce(elements, &cloneSeconds);
        state.SetIterationTime(run);
        seconds += run;
        clone += cloneSeconds;
        ++runs;
    }
    seconds /= static_cast<double>(runs);
    clone /= static_cast<double>(runs);
    state.counters["elements"] = elements;
    state.counters["ns_per_element"] = seconds * 1e9 / elements;
    state.counters["vs_clone"] = seconds / clone;
    state.counters["growth_x4"] = seconds / meanUnroll(elements / 4, 5);
}

BENCHMARK(BM_UnrollComplexVectorLevels)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
