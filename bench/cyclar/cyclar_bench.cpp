// Simulated clock cycles per second on generated netlists of about 10^3 and
// 10^4 nodes, with a plain integer model of the same design as the reference
// run beside each (counter "vs_reference": simulator time / reference time).
#include "netlist_gen.h"

#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using netgen::Kind;
using netgen::Netlist;

constexpr int kCyclesPerIteration = 100;

struct Built {
    explicit Built(const Netlist& n) : manager("bench")
    {
        QZC::SimDB db;
        n.Fill(db);
        Sim::Builder().Build(db, manager);
        input = dynamic_cast<Sim::Node_Perimeter_In*>(manager.FindNode("x"));
        output = dynamic_cast<Sim::Node_Perimeter_Out*>(manager.FindNode("result"));
        messageQueue().clear();
    }
    Sim::Manager manager;
    Sim::Node_Perimeter_In* input;
    Sim::Node_Perimeter_Out* output;
};

double referenceSeconds(const Netlist& n, int64_t cycles)
{
    netgen::Reference ref(n);
    auto start = std::chrono::steady_clock::now();
    for (int64_t c = 0; c < cycles; ++c)
        ref.Cycle(static_cast<uint32_t>(c * 7 + 1) & 0xFFFF);
    benchmark::DoNotOptimize(ref.Result());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The simulator must agree with the reference before its speed means anything.
// The check runs more cycles than the design has stages, so it also fills
// every register: a fresh design holds zeros that take one cycle per stage to
// flush, and timing it would leave most of a long shift register idle.
bool agrees(const Netlist& n, Built& b)
{
    netgen::Reference ref(n);
    for (int c = 0; c < 3 * n.stages + 20; ++c) {
        uint32_t x = static_cast<uint32_t>(c * 13 + 5) & 0xFFFF;
        b.input->SetIntValue(x);
        b.manager.Run(1);
        ref.Cycle(x);
        if (static_cast<uint32_t>(b.output->GetIntValue()) != ref.Result())
            return false;
    }
    return true;
}

void simulate(benchmark::State& state, Kind kind)
{
    Netlist n = Netlist::Make(kind, static_cast<int>(state.range(0)));
    Built b(n);
    if (!agrees(n, b)) {
        state.SkipWithError("simulator and reference model disagree");
        return;
    }
    int64_t cycles = 0;
    double simSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < kCyclesPerIteration; ++c) {
            b.input->SetIntValue((cycles * 7 + 1) & 0xFFFF);
            b.manager.Run(1);
            ++cycles;
        }
        benchmark::DoNotOptimize(b.output->GetIntValue());
        simSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["nodes"] = static_cast<double>(b.manager.Nodes().size());
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["vs_reference"] = simSeconds / referenceSeconds(n, cycles);
}

void reference(benchmark::State& state, Kind kind)
{
    Netlist n = Netlist::Make(kind, static_cast<int>(state.range(0)));
    netgen::Reference ref(n);
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int c = 0; c < kCyclesPerIteration; ++c, ++cycles)
            ref.Cycle(static_cast<uint32_t>(cycles * 7 + 1) & 0xFFFF);
        benchmark::DoNotOptimize(ref.Result());
    }
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

void BM_AdderChain(benchmark::State& s) { simulate(s, Kind::AdderChain); }
void BM_AdderChainReference(benchmark::State& s) { reference(s, Kind::AdderChain); }
void BM_MuxTree(benchmark::State& s) { simulate(s, Kind::MuxTree); }
void BM_MuxTreeReference(benchmark::State& s) { reference(s, Kind::MuxTree); }

BENCHMARK(BM_AdderChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdderChainReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuxTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuxTreeReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
