// The netlist parser and the simulator gateway on generated netlists.
//
// Parse: netlists of 10^4 and 10^5 cells as text, parsed into a database
// (counter "us_per_cell": growth near linear keeps it flat).
// Gateway: cycles per second through the exported gateway (write, one clock
// cycle, read) on netlists of 10^3 and 10^4 cells, beside Icarus Verilog's
// vvp and Verilator running the same designs written as Verilog; each
// reference reports "gateway_vs_<tool>": gateway cycles per second divided
// by the tool's (present when BM_GatewayCycles of that size ran first);
// Verilator's model is built with its C++ at -O2 and at -O3, and the ratio
// is against the faster build.
#include "hdl_reference.h"
#include "netlist_gen.h"
#include <testsupport/process.h>

#include "cyclar/export_gateway.h"
#include "cyclar/gateway.h"
#include "cyclar/messages.h"
#include "cyclar/vo_parser.h"

#include <benchmark/benchmark.h>
#include <testsupport/tempdir.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using netgen::Kind;
using netgen::Netlist;

const std::string kMap = std::string(FENBA_EXAMPLE_DIR) + "/CyclarCMap.xml";

// The adder-chain ring of netlist_gen as gate-level netlist text: stage i
// adds x to register i-1 (register n-1 for stage 0) into register i.
std::string chainNetlist(const Netlist& n)
{
    std::ostringstream v;
    v << "module chain (clk, x, result);\ninput clk;\ninput [15:0] x;\noutput [15:0] result;\n";
    for (int i = 0; i < n.stages; ++i)
        v << "wire [15:0] q" << i << ";\nwire [15:0] s" << i << ";\n";
    for (int i = 0; i < n.stages; ++i) {
        const int prev = (i + n.stages - 1) % n.stages;
        v << "fb_add a" << i << " (.a(q" << prev << "[15:0]), .b(x[15:0]), .ci(1'b0), .s(s" << i << "));\n"
          << "defparam a" << i << ".width = 16;\n"
          << "fb_dff r" << i << " (.d(s" << i << "[15:0]), .clk(clk), .q(q" << i << "));\n"
          << "defparam r" << i << ".width = 16;\n";
    }
    v << "assign result = q" << n.stages - 1 << ";\nendmodule\n";
    return v.str();
}

void BM_ParseNetlist(benchmark::State& state)
{
    const Netlist n = Netlist::Make(Kind::AdderChain, int(state.range(0)));
    testsupport::TempDir dir;
    const std::string path = dir.file("chain.vo");
    testsupport::writeFile(path, chainNetlist(n));
    for (auto _ : state) {
        QZC::SimDB db;
        bool proceed = false;
        VoParser parser(path, kMap, &db, proceed);
        if (parser.Parse() != 1) {
            state.SkipWithError(parser.GetStatus().c_str());
            break;
        }
        benchmark::DoNotOptimize(db.NodeCount());
        messageQueue().clear();
    }
    const double cells = 2.0 * n.stages;
    state.SetItemsProcessed(int64_t(static_cast<double>(state.iterations()) * cells));
    state.counters["us_per_cell"] =
        benchmark::Counter(cells * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseNetlist)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One design parsed, saved and set up in the exported gateway.
struct GatewayDesign {
    explicit GatewayDesign(const Netlist& n)
    {
        netlist = dir.file("chain.vo");
        testsupport::writeFile(netlist, chainNetlist(n));
        {
            CyclarC_Gateway parse;
            bool ok = false;
            auto parser = parse.ParseNetlist(netlist, kMap, ok);
            ready = ok;
        }
        gateway.ExportAddInputNames({"x"});
        gateway.ExportAddOutputNames({"result"});
        gateway.Exportcreate_port_formatter("u", "u", {16}, {0}, {16}, {0}, 1, 1);
        std::vector<bool> bits;
        ready = ready && !gateway.ExportSetupModels(netlist, true, 1, {"x"}, bits, false);
    }
    // The gateway must agree with the plain model before its speed counts;
    // the check also fills every register.
    bool Agrees(const Netlist& n)
    {
        netgen::Reference ref(n);
        for (int c = 0; c < 3 * n.stages + 20; ++c) {
            const uint32_t x = uint32_t(c * 13 + 5) & 0xFFFF;
            gateway.ExportWriteInput(0, x);
            gateway.ExportRun(1);
            ref.Cycle(x);
            if (uint32_t(gateway.ExportReadOutput(0)) != ref.Result())
                return false;
        }
        return true;
    }
    testsupport::TempDir dir;
    std::string netlist;
    ExportCyclarC_Gateway gateway;
    bool ready = false;
};

// Cycles through the gateway: write x, one clock cycle, read the result.
void runCycles(GatewayDesign& d, int64_t first, int count)
{
    for (int64_t c = first; c < first + count; ++c) {
        d.gateway.ExportWriteInput(0, double(c & 0xFFFF));
        d.gateway.ExportRun(1);
        benchmark::DoNotOptimize(d.gateway.ExportReadOutput(0));
    }
}

// Gateway cycles per second by cell count, as BM_GatewayCycles measured
// them, for the ratios.
std::map<int64_t, double>& gatewayRates()
{
    static std::map<int64_t, double> rates;
    return rates;
}

void BM_GatewayCycles(benchmark::State& state)
{
    const Netlist n = Netlist::Make(Kind::AdderChain, int(state.range(0)));
    GatewayDesign d(n);
    if (!d.ready || !d.Agrees(n)) {
        state.SkipWithError("the gateway does not agree with the reference model");
        return;
    }
    constexpr int kCycles = 100;
    int64_t c = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        runCycles(d, c, kCycles);
        c += kCycles;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gatewayRates()[state.range(0)] = double(c) / s;
    state.SetItemsProcessed(state.iterations() * kCycles);
    messageQueue().clear();
}
BENCHMARK(BM_GatewayCycles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void referenceRun(benchmark::State& state, hdlref::Tool tool, const char* counter)
{
    const int64_t cells = state.range(0);
    const Netlist n = Netlist::Make(Kind::AdderChain, int(cells));
    // Verilator at each of its C++ levels; the faster one is the reference.
    std::vector<std::unique_ptr<hdlref::Bench>> builds;
    if (tool == hdlref::Tool::Icarus)
        builds.push_back(std::make_unique<hdlref::Bench>(tool, "chain", n.Verilog("chain")));
    else
        for (const char* level : hdlref::kVerilatorLevels)
            builds.push_back(std::make_unique<hdlref::Bench>(tool, "chain", n.Verilog("chain"), level));
    for (const auto& bench : builds)
        if (!bench->Ok()) {
            state.SkipWithError("the reference simulator could not build the design");
            return;
        }
    // Windows of whole hundreds of cycles, long enough to time well.
    const long cycles = tool == hdlref::Tool::Icarus ? std::max<long>(200, 5000000 / cells / 100 * 100)
                                                     : std::max<long>(2000, 200000000 / cells / 100 * 100);
    double perCycle = 0;
    for (auto _ : state) {
        perCycle = 0;
        for (std::size_t b = 0; b < builds.size(); ++b) {
            const hdlref::Window w = builds[b]->Measure(0, cycles);
            if (!w.ok) {
                state.SkipWithError("the reference simulator failed");
                return;
            }
            if (tool == hdlref::Tool::Verilator)
                state.counters[std::string("verilator") + hdlref::kVerilatorLevels[b] + "_cycles_per_s"] =
                    1 / w.secondsPerCycle;
            if (perCycle == 0 || w.secondsPerCycle < perCycle)
                perCycle = w.secondsPerCycle;
        }
        state.SetIterationTime(perCycle * double(cycles));
    }
    state.SetItemsProcessed(int64_t(state.iterations() * cycles));
    // The ratio needs the gateway's run of the same size (filter it in).
    auto ours = gatewayRates().find(cells);
    if (ours != gatewayRates().end())
        state.counters[counter] = ours->second * perCycle;
}

void BM_IcarusCycles(benchmark::State& state)
{
    referenceRun(state, hdlref::Tool::Icarus, "gateway_vs_vvp");
}
BENCHMARK(BM_IcarusCycles)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);

void BM_VerilatorCycles(benchmark::State& state)
{
    referenceRun(state, hdlref::Tool::Verilator, "gateway_vs_verilator");
}
BENCHMARK(BM_VerilatorCycles)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);

}  // namespace
