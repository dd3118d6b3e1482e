// Model steps per second of the multiplier and the pipelined adder at 18 and
// 64 bits, each driven through the framework (port values made by the block
// dossier, model created by the registry from NorvaneArithmetic.so, outputs()
// then update() per step), beside the same arithmetic on SystemC values in a
// plain loop. The ratio of the two rates is the framework's cost per step.
#include "ArithmeticBlock.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace arithtest;

namespace {

constexpr std::size_t operand_count = 1024;  // cycled, so no step is the same as its neighbour

std::vector<sc_fxval> operands(int wl, unsigned long seed) {
    Stimuli random(seed);
    std::vector<sc_fxval> values;
    for (std::size_t i = 0; i < operand_count; ++i) values.emplace_back(random(sfix(wl)).get_num().get_str().c_str());
    return values;
}

void report_steps(benchmark::State& state) {
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Steps the model with new operands on inputs 0 and 1 every step.
void drive(benchmark::State& state, Block& block) {
    int const wl = static_cast<int>(state.range(0));
    std::vector<sc_fxval> const a = operands(wl, 1), b = operands(wl, 2);
    Model& model = block.model();
    std::size_t i = 0;
    for (auto _ : state) {
        block.input(0) = a[i];
        block.input(1) = b[i];
        benchmark::DoNotOptimize(model.outputs(block.inputs, block.outputs));
        model.update(block.inputs);
        i = (i + 1) % operand_count;
    }
    report_steps(state);
}

void BM_MultiplierModel(benchmark::State& state) {
    mexhost::Host host;
    int const wl = static_cast<int>(state.range(0));
    Block block("Multiplier", {sfix(wl), sfix(wl)}, {sfix(2 * wl)});
    block.flag("use_ena", false).flag("use_aclr", false).flag("FullResolution", true).number("pipeline", 2);
    block.start();
    drive(state, block);
}

void BM_MultiplierPlain(benchmark::State& state) {
    int const wl = static_cast<int>(state.range(0));
    std::vector<sc_fxval> const a = operands(wl, 1), b = operands(wl, 2);
    sc_fix x(wl, wl), y(wl, wl);
    // The two register stages of the model, as a ring.
    std::vector<sc_fix> stages(3, sc_fix(2 * wl, 2 * wl));
    std::size_t i = 0, stage = 0;
    for (auto _ : state) {
        x = a[i];
        y = b[i];
        stages[stage] = x * y;
        benchmark::DoNotOptimize(stages[(stage + 1) % 3]);
        stage = (stage + 1) % 3;
        i = (i + 1) % operand_count;
    }
    report_steps(state);
}

void BM_PipelinedAdderModel(benchmark::State& state) {
    mexhost::Host host;
    int const wl = static_cast<int>(state.range(0));
    // Carry input held at 1, overflow output, two register stages.
    Block block("PipelinedAdder", {sfix(wl), sfix(wl), ufix(1)}, {ufix(1), sfix(wl)}, {sfix(wl)});
    block.flag("use_cin", true).flag("use_addsub", false).number("pipeline", 2).flag("use_ena", false);
    block.flag("use_aclr", false).flag("use_ovl", true).text("AddSubDirection", "ADD");
    block.start();
    block.input(2) = 1.0;
    drive(state, block);
}

void BM_PipelinedAdderPlain(benchmark::State& state) {
    int const wl = static_cast<int>(state.range(0));
    std::vector<sc_fxval> const a = operands(wl, 1), b = operands(wl, 2);
    sc_fix x(wl, wl), y(wl, wl), carry(wl, wl);
    carry = 1;
    std::vector<sc_fix> sums(3, sc_fix(wl, wl));
    std::vector<sc_ufix> flags(3, sc_ufix(1, 1));
    std::size_t i = 0, stage = 0;
    for (auto _ : state) {
        x = a[i];
        y = b[i];
        sums[stage] = x + y + carry;
        flags[stage] = sums[stage].overflow_flag() ? 1 : 0;
        benchmark::DoNotOptimize(sums[(stage + 1) % 3]);
        benchmark::DoNotOptimize(flags[(stage + 1) % 3]);
        stage = (stage + 1) % 3;
        i = (i + 1) % operand_count;
    }
    report_steps(state);
}

}  // namespace

BENCHMARK(BM_MultiplierModel)->Arg(18)->Arg(64);
BENCHMARK(BM_MultiplierPlain)->Arg(18)->Arg(64);
BENCHMARK(BM_PipelinedAdderModel)->Arg(18)->Arg(64);
BENCHMARK(BM_PipelinedAdderPlain)->Arg(18)->Arg(64);
