// Scheduling layered synthetic graphs of 50, 500 and 5,000 operations at
// folding factors 8, 64, 256 and 1,024:
//   Unconstrained   one unconstrained schedule (program built, solved by
//                   SYMPHONY, read back), and its feasibility;
//   Cbc             the same program, written as an MPS file, solved by the
//                   CBC program (the reference run; it includes starting the
//                   process, about a few milliseconds);
//   Search          the whole search of the folding flow: unconstrained
//                   schedule, unit relaxation, storage relaxation and
//                   storage binding, with the number of attempts of each.
// Growth from 500 to 5,000 operations: compare the rows of one folding
// factor.
#include <benchmark/benchmark.h>

#include <fsdk/context.h>
#include <testsupport/tempdir.h>

#include "fold_flow.h"
#include "graphs.h"
#include "reference_program.h"

namespace {

using namespace folder;
using namespace folder::test;

const int kChannels = 1;
const int kMaxLatency = 100000;  // the period bounds the schedule

std::unique_ptr<InputDescription> graphOf(int operations) {
    return generateGraph({Shape::Layered, operations, kChannels, 17u});
}

void Unconstrained(benchmark::State& state) {
    fsdk::ContextMgr scope;
    const auto g = graphOf(static_cast<int>(state.range(0)));
    const int factor = static_cast<int>(state.range(1));
    bool feasible = false;
    for (auto _ : state) {
        try {
            auto s = BasicAlgorithmScheduler(*g, kChannels, factor, kMaxLatency).generateSchedule();
            feasible = true;
            benchmark::DoNotOptimize(s);
        } catch (const ImpossibleScheduleException&) {
            feasible = false;
        }
    }
    state.counters["operations"] = static_cast<double>(g->getOperations().size());
    state.counters["rows"] = ReferenceProgram(*g, factor, kMaxLatency).numRows();
    state.counters["feasible"] = feasible;
}

void Cbc(benchmark::State& state) {
    fsdk::ContextMgr scope;
    const auto g = graphOf(static_cast<int>(state.range(0)));
    const int factor = static_cast<int>(state.range(1));
    testsupport::TempDir dir;
    const std::string mps = dir.file("schedule.mps");
    const ReferenceProgram program(*g, factor, kMaxLatency);
    program.writeMps(mps);
    bool feasible = false;
    for (auto _ : state) feasible = solveWithCbc(mps).feasible;
    state.counters["operations"] = static_cast<double>(g->getOperations().size());
    state.counters["rows"] = program.numRows();
    state.counters["feasible"] = feasible;
}

void Search(benchmark::State& state) {
    fsdk::ContextMgr scope;
    const auto g = graphOf(static_cast<int>(state.range(0)));
    const int factor = static_cast<int>(state.range(1));
    int unitAttempts = 0, storageAttempts = 0;
    bool folded = false;
    for (auto _ : state) {
        try {
            const FoldResult r = foldGraph(*g, factor, kChannels, kMaxLatency);
            unitAttempts = r.unitAttempts;
            storageAttempts = r.storageAttempts;
            folded = !r.storageRelaxationExhausted;
        } catch (const ImpossibleScheduleException&) {
            folded = false;
        }
    }
    state.counters["operations"] = static_cast<double>(g->getOperations().size());
    state.counters["unitAttempts"] = unitAttempts;
    state.counters["storageAttempts"] = storageAttempts;
    state.counters["folded"] = folded;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int factor : {8, 64, 256, 1024})
        for (int operations : {50, 500, 5000}) b->Args({operations, factor});
    b->ArgNames({"ops", "P"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Unconstrained)->Apply(sizes);
BENCHMARK(Cbc)->Apply(sizes);
BENCHMARK(Search)->Apply(sizes)->Iterations(1);
