// Simulated clock cycles per second on generated netlists of about 10^3,
// 10^4 and 10^5 nodes.
//
// BM_AdderChain, BM_MuxTree: the simulator on a design whose registers the
// reference check has filled, with a plain integer model of the same design
// as the reference run beside it (counter "vs_reference": simulator time /
// reference time) and the cost of a node in a cycle ("ns_per_node").
//
// BM_AdderChainVersus, BM_MuxTreeVersus: the design with its registers
// filled (run from reset here; Icarus Verilog and Verilator start from the
// same register values), then one window of cycles with the same stimulus
// in all three, the XOR of the design output after every edge checked equal
// in all three and against the integer model; "vs_icarus" and
// "vs_verilator" are this simulator's cycles per second over theirs, each
// timed over that window (Verilator by its own clock, so without process
// start-up). Verilator's model is built with its C++ at -O2 and at -O3
// ("verilator-O2_cycles_per_s", "verilator-O3_cycles_per_s"), and
// "vs_verilator" is against the faster build. The Verilog is built once per
// level and run, which takes minutes at 10^5 nodes. At 10^4 nodes the
// simulator is to run at least 30 times as many cycles a second as Icarus
// Verilog: "ratio_vs_icarus", its time for a cycle over Icarus', has the
// target "target_vs_icarus", judged from the median of three repetitions.
#include "bench_support.h"
#include "hdl_reference.h"
#include "netlist_gen.h"

#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using netgen::Kind;
using netgen::Netlist;
using netgen::Stimulus;

constexpr int kCyclesPerIteration = 100;

// The size the goal against Icarus Verilog is held at, and the goal: at least
// 30 times its cycles a second, so at most a thirtieth of its time a cycle.
constexpr int kTargetNodes = 10000;
constexpr double kIcarusTarget = 1.0 / 30;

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
    void Cycle(int64_t c)
    {
        input->SetIntValue(Stimulus(c));
        manager.Run(1);
    }
    uint32_t Result() { return static_cast<uint32_t>(output->GetIntValue()); }

    Sim::Manager manager;
    Sim::Node_Perimeter_In* input;
    Sim::Node_Perimeter_Out* output;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double referenceSeconds(const Netlist& n, int64_t cycles)
{
    netgen::Reference ref(n);
    auto start = std::chrono::steady_clock::now();
    for (int64_t c = 0; c < cycles; ++c)
        ref.Cycle(Stimulus(c));
    benchmark::DoNotOptimize(ref.Result());
    return secondsSince(start);
}

// The simulator must agree with the reference before its speed means anything.
// The check runs more cycles than the design has stages, so it also fills
// every register: a fresh design holds zeros that take one cycle per stage to
// flush, and timing it would leave most of a long shift register idle.
bool agrees(const Netlist& n, Built& b)
{
    netgen::Reference ref(n);
    for (int64_t c = 0; c < n.stages + 20; ++c) {
        b.Cycle(c);
        ref.Cycle(Stimulus(c));
        if (b.Result() != ref.Result())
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
        for (int c = 0; c < kCyclesPerIteration; ++c)
            b.Cycle(cycles++);
        benchmark::DoNotOptimize(b.Result());
        simSeconds += secondsSince(start);
    }
    auto nodes = static_cast<double>(b.manager.Nodes().size());
    state.counters["nodes"] = nodes;
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["ns_per_node"] = simSeconds * 1e9 / (static_cast<double>(cycles) * nodes);
    state.counters["vs_reference"] = simSeconds / referenceSeconds(n, cycles);
}

void reference(benchmark::State& state, Kind kind)
{
    Netlist n = Netlist::Make(kind, static_cast<int>(state.range(0)));
    netgen::Reference ref(n);
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int c = 0; c < kCyclesPerIteration; ++c, ++cycles)
            ref.Cycle(Stimulus(cycles));
        benchmark::DoNotOptimize(ref.Result());
    }
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

// The window every simulator is timed over: about ten seconds of Icarus,
// a multiple of 100 cycles (Verilator is timed over a hundredth of it and
// over all of it).
int64_t windowFor(int nodes)
{
    return std::max<int64_t>(100, 150000000 / nodes / 100 * 100);
}

void versus(benchmark::State& state, Kind kind)
{
    const int size = static_cast<int>(state.range(0));
    Netlist n = Netlist::Make(kind, size);
    // Cycle 0 prepares the schedule and clocks nothing; cycle c's edge loads
    // what the settle of cycle c - 1 computed. Cycles 1 to fill fill every
    // register; the window is the cycles after it.
    const int64_t fill = n.stages + 20;
    const int64_t window = windowFor(size);
    for (auto _ : state) {
        Built b(n);
        netgen::Reference ref(n);
        for (int64_t c = 0; c <= fill; ++c) {
            b.Cycle(c);
            ref.Cycle(Stimulus(c));
        }
        // seen[k] is the XOR of the outputs after the first k cycles of the
        // window.
        std::vector<uint32_t> seen(static_cast<size_t>(window) + 1, 0);
        auto start = std::chrono::steady_clock::now();
        for (int64_t k = 1; k <= window; ++k) {
            b.Cycle(fill + k);
            seen[k] = seen[k - 1] ^ b.Result();
        }
        double ours = static_cast<double>(window) / secondsSince(start);
        const std::vector<uint32_t> filled = ref.Registers();
        uint32_t expected = 0;
        for (int64_t k = 1; k <= window; ++k) {
            ref.Cycle(Stimulus(fill + k));
            expected ^= ref.Result();
        }
        if (seen[window] != expected) {
            state.SkipWithError("simulator and reference model disagree");
            return;
        }
        state.counters["nodes"] = static_cast<double>(b.manager.Nodes().size());
        state.counters["window"] = static_cast<double>(window);
        state.counters["cycles_per_s"] = ours;
        // The other simulators start from the filled registers: edge k of
        // theirs is cycle fill + k + 1 of ours.
        const std::string verilog = n.Verilog("netlist", filled);
        const hdlref::Bench icarus(hdlref::Tool::Icarus, "netlist", verilog);
        const hdlref::Window vvp = icarus.Ok() ? icarus.Measure(fill, window) : hdlref::Window{};
        if (!vvp.ok) {
            state.SkipWithError("icarus did not run");
            return;
        }
        if (vvp.outputs != seen[window]) {
            state.SkipWithError("icarus disagrees on the outputs");
            return;
        }
        state.counters["icarus_cycles_per_s"] = 1 / vvp.secondsPerCycle;
        state.counters["vs_icarus"] = ours * vvp.secondsPerCycle;
        state.counters["ratio_vs_icarus"] = 1 / (ours * vvp.secondsPerCycle);
        if (size == kTargetNodes)
            simbench::target(state, "icarus", kIcarusTarget);
        const hdlref::VerilatorWindows verilator = hdlref::measureVerilator("netlist", verilog, fill, window);
        if (verilator.fastest < 0) {
            state.SkipWithError("verilator did not run");
            return;
        }
        for (int level = 0; level < 2; ++level) {
            const hdlref::Window& w = verilator.windows[level];
            if (w.outputs != seen[window] || w.partOutputs != seen[window / 100]) {
                state.SkipWithError("verilator disagrees on the outputs");
                return;
            }
            state.counters[std::string("verilator") + hdlref::kVerilatorLevels[level] + "_cycles_per_s"] =
                1 / w.secondsPerCycle;
        }
        // Against the faster of its builds.
        state.counters["vs_verilator"] = ours * verilator.windows[verilator.fastest].secondsPerCycle;
    }
}

void BM_AdderChain(benchmark::State& s)
{
    simulate(s, Kind::AdderChain);
}
void BM_AdderChainReference(benchmark::State& s)
{
    reference(s, Kind::AdderChain);
}
void BM_MuxTree(benchmark::State& s)
{
    simulate(s, Kind::MuxTree);
}
void BM_MuxTreeReference(benchmark::State& s)
{
    reference(s, Kind::MuxTree);
}
void BM_AdderChainVersus(benchmark::State& s)
{
    versus(s, Kind::AdderChain);
}
void BM_MuxTreeVersus(benchmark::State& s)
{
    versus(s, Kind::MuxTree);
}

BENCHMARK(BM_AdderChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdderChainReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuxTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuxTreeReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The size with the target runs the repetitions a verdict needs.
void versusSize(benchmark::internal::Benchmark* b, int size)
{
    b->Arg(size)->Iterations(1)->Unit(benchmark::kSecond);
    if (size == kTargetNodes)
        b->Repetitions(simbench::kVerdictRepetitions);
}

BENCHMARK(BM_AdderChainVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, 1000); });
BENCHMARK(BM_AdderChainVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, kTargetNodes); });
BENCHMARK(BM_AdderChainVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, 100000); });
BENCHMARK(BM_MuxTreeVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, 1000); });
BENCHMARK(BM_MuxTreeVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, kTargetNodes); });
BENCHMARK(BM_MuxTreeVersus)->Apply([](benchmark::internal::Benchmark* b) { versusSize(b, 100000); });

}  // namespace
