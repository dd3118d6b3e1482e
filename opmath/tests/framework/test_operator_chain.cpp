// A design of several floating-point operator blocks in a chain: x / y,
// delayed two samples, its sine, and the exponential of that. Generated
// through the kit and model generation, the model's results L cycles late
// must be those of the chain simulated here with each operator's netlist
// run alone; the model's VHDL test bench, on the records of that run, must
// pass in GHDL.
#include <gmpxx.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include "framework/block_rows.h"
#include "modelgen_support.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/framework/unit_factories.h"
#include "opmath/trig/hw_fp_sinx.h"

namespace {

using namespace fsdk;
using blocktest::AloneUnit;

const NumTypeSpec kSingle = NumTypeSpec::sfloatIEEE(23, 8);

// top: in 0 x, in 1 y; out 0 exp(sin(delay2(x / y))), out 1 x / y.
void buildChain(mgtest::DesignBuilder& d) {
    Model& top = *Model::create(d.design, "top");
    top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(300));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Wire& x = d.typedInput(top, *in, 0, kSingle);
    Wire& y = d.typedInput(top, *in, 1, kSingle);
    const PureValueRef out = A_PRIM_WIRE_OUT.get(d.ctx);
    Block* div = d.block(top, "div", A_DIVIDE_BLOCK);
    d.connect(x, *div, d.num(0));
    d.connect(y, *div, d.num(1));
    Block* delay = d.block(top, "delay", A_DELAY_BLOCK);
    delay->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(2));
    d.connect(d.wire(*div, out), *delay, d.num(0));
    Block* sin = d.block(top, "sin", A_SIN_BLOCK);
    d.connect(d.wire(*delay, out), *sin, d.num(0));
    Block* exp = d.block(top, "exp", A_EXP_BLOCK);
    d.connect(d.wire(*sin, out), *exp, d.num(0));
    Block* result = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*exp, out), *result, d.num(0));
    d.connect(d.wire(*div, out), *result, d.num(1));
}

// The chain, each operator's netlist run alone; the delay starts at +0.
class ChainSimulation {
public:
    std::vector<std::int64_t> operator()(const std::vector<std::int64_t>& in) {
        const mpz_class q = mDivider.run(
            {mpz_class(static_cast<unsigned long>(in[0])), mpz_class(static_cast<unsigned long>(in[1]))})[0];
        mDelay.push_back(q);
        const mpz_class delayed = mDelay.front();
        mDelay.pop_front();
        const mpz_class s = mSine.run({delayed})[0];
        const mpz_class e = mExp.run({s})[0];
        return {static_cast<std::int64_t>(e.get_ui()), static_cast<std::int64_t>(q.get_ui())};
    }

private:
    AloneUnit mDivider{std::make_unique<DMFloatDiv>(8, 23, true, 0), {kSingle, kSingle}, {kSingle}};
    AloneUnit mSine{std::make_unique<DMFloatSinX>(8, 23, false, false), {kSingle}, {kSingle}};
    AloneUnit mExp{std::make_unique<DMFloatExpE>(8, 23, true), {kSingle}, {kSingle}};
    std::deque<mpz_class> mDelay = std::deque<mpz_class>(2, 0);
};

// Operands of either sign between 2^-6 and 2^6.
void operands(std::vector<std::int64_t>& v, std::mt19937_64& random) {
    for (std::int64_t& x : v) {
        const std::uint64_t exponent = 121 + random() % 13, fraction = random() % (1u << 23);
        x = static_cast<std::int64_t>(((random() % 2) << 31) | (exponent << 23) | fraction);
    }
}

TEST(OperatorChain, MatchesItsSimulationAndItsTestBenchPasses) {
    requireMathematicalFunctions();
    mgtest::DesignBuilder d;
    buildChain(d);
    mgtest::Generated generated(d.design, nullptr,
                                {"DecomposeCompositePass", "DecomposeFloatPass", "FlattenExplicitPass"});
    CModel& model = generated.model("top");
    mgtest::Runner runner(model);
    ASSERT_EQ(2u, runner.in.size());
    ASSERT_EQ(2u, runner.out.size());
    const int latency = model.inputToOutputLatency(true);
    EXPECT_GT(latency, 0);  // pipelined at the model's clock

    std::mt19937_64 random(11);
    ChainSimulation simulation;
    mgtest::expectStream(
        runner, latency, 600, random, operands, [&](const std::vector<std::int64_t>& in) { return simulation(in); },
        "Execute");

#ifdef GHDL_EXECUTABLE
    // The test bench on a run of its own, from reset.
    testsupport::TempDir dir;
    model.setDestRootDirectory(dir.path());
    model.Generate();
    model.WriteAutomaticKintarTestBench();
    model.Reset();
    const int cycles = 300;
    for (int n = 0; n < cycles; ++n) {
        operands(runner.in, random);
        model.Execute();
        model.StepTestbench();
    }
    model.CloseTestbenchHandles();
    const testsupport::CommandResult run = testsupport::runGhdl(GHDL_EXECUTABLE, model.getModelDirectory(),
                                                                {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::to_string(cycles) + " cycles, 0 mismatches")) << run.output;
#endif
}

}  // namespace
