// The graph transformation passes, in the generation order, on generated
// designs of 10^4, 2·10^4 and 4·10^4 blocks: a top model referencing one
// subsystem per cell, each subsystem holding a nested subsystem to flatten,
// goto/from pairs across the boundary, terminals, dead chains, raw shifts,
// requested precisions, a saturation, and single-precision arithmetic that
// the constant-multiplier, fusion and floating-point decomposition passes
// rewrite. Counters: "ns_per_block"; "growth_x2", the time at this size
// over the time at half the size (2 is linear); "ratio_per_block_growth_x2",
// the cost per block at this size over that at half the size, against its
// target (1.25).
//
// The passes that rewrite typed blocks one at a time (constant multipliers,
// composite decomposition, the fusions) ask the type store after each
// rewrite. The store then infers again the changed subsystem's instance
// and, when the types it sends out change (as the multiply-add fusion's do
// once per subsystem), what read them in the top model.
// BM_StructuralPasses runs the sequence without them, BM_WholeSequence all
// of it. BM_WholeSequenceAtScale (apart: --benchmark_filter=AtScale) runs
// all of it on 10^5 blocks beside a run on 10^4, three times, with the
// counter "ratio_per_block_vs_1e4", its cost per block over the smaller
// run's, and its target. BM_WholeSequenceGuard, the growth guard's
// (scripts/growth.sh): all of it on 10,000 to 40,000 blocks, the cost per
// block at each doubling of the size against 1.25.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "fsdk/context.h"
#include "fsdk/design.h"
#include "fsdk/flattenpass.h"
#include "fsdk/globals.h"
#include "fsdk/pass.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"

namespace {

using namespace fsdk;

// Messages of the run are counted, not printed.
class CountingLog final : public ContextListener {
public:
    void notifyLog(int, const std::string&, const log::LogParams&) override { ++messages; }
    int messages = 0;
};

const std::vector<std::string> kSequence = {
    "ElideFromGotoPass",  "AggressiveDeadBlockPass",     "ElideTerminalPass",
    "DeadModelPass",      "FlattenSimulinkPass",         "DeadModelPass",
    "ElideUnpackPass",    "PrecisionAdjustmentPass",     "ElideConstShiftsPass",
    "ConstMultPass",      "AggressiveDeadBlockLatePass", "DeadModelPass",
    "PrepareTierPass",    "DecomposeCompositePass",      "FuseFloatSplitPass",
    "FuseFloatNegPass",   "FuseFloatJoinPass",           "FuseFloatNegPass",
    "DecomposeFloatPass", "FlattenExplicitPass",         "FlattenEverythingPass",
    "DeadBlockPass",      "DeadBlockLatePass",
};

struct Built {
    explicit Built(int cells) : design(new Design(scope.context())) {
        ctx = scope.context();
        ctx->setListener(&log);
        top = Model::create(*design, "top");
        (*top)[A_SYNTH_OUTPUT_MODE] = A_SYNTH_OUTPUT_HDL_ROOT.get(ctx);
        (*top)[A_SYNTH_CIRCUIT_TIMED] = A_TRUE.get(ctx);
        topOut = block(*top, "out", A_OUTPUT_BLOCK, {}, nullptr);
        for (int i = 0; i < cells; ++i) cell(i);
        blockCount = 0;
        for (const Model& model : *design) blockCount += static_cast<int>(model.size());
    }
    ~Built() { ctx->setListener(nullptr); }

    PureValueRef num(int n) const { return NumberValue::get(n, ctx); }
    PureValueRef str(const std::string& text) const { return StringValue::get(text, ctx); }

    Block* block(Model& model, const std::string& name, const StaticString& kind, std::vector<Wire*> inputs = {},
                 const char* wire = "primWireOut") {
        Block* b = Block::create(model, name);
        (*b)[A_BLOCK_TYPE] = kind.get(ctx);
        for (std::size_t k = 0; k < inputs.size(); ++k) b->setParam(num(static_cast<int>(k)), *inputs[k]);
        if (wire) Wire::create(*b, wire);
        return b;
    }
    static Wire* out(Block* b) { return &*b->begin(); }
    Wire* constant(Model& model, const std::string& name, const NumTypeSpec& type, double value) {
        Block* b = block(model, name, A_CONST_BLOCK);
        (*b)[A_CONST_TYPE] = type.toValue(ctx);
        (*b)[A_CONST_VALUE] = NumberValue::get(value, ctx);
        return out(b);
    }
    Block* goTo(Model& model, const std::string& name, const std::string& tag, const StaticString& scope_, Wire* in) {
        Block* g = block(model, name, A_GOTO_BLOCK, {}, nullptr);
        g->setParam(A_GOTO_PORT_IN.get(ctx), *in);
        (*g)[A_GOTO_TAG] = str(tag);
        (*g)[A_GOTO_TAG_TYPE] = scope_.get(ctx);
        return g;
    }
    Wire* from(Model& model, const std::string& name, const std::string& tag) {
        Block* f = block(model, name, A_FROM_BLOCK, {}, nullptr);
        (*f)[A_GOTO_TAG] = str(tag);
        return Wire::create(*f, A_FROM_WIRE_OUT.get(ctx));
    }

    // top: two sources into r<i>, its result an output of top. sub<i> (a tier from
    // Simulink): channel in, its cell, channel out; inner<i>: the nested
    // part, flattened into sub<i>.
    void cell(int i) {
        char id[16];
        std::snprintf(id, sizeof id, "%05d", i);
        const NumTypeSpec single = NumTypeSpec::sfloatIEEE(23, 8), fixed = NumTypeSpec::sfixed(12, 4);
        Model& sub = *Model::create(*design, std::string("sub") + id);
        Model& inner = *Model::create(*design, std::string("inner") + id);
        for (Model* m : {&sub, &inner}) (*m)[A_SIMULINK_PATH] = str(m->getName()->toString());
        sub[A_SYNTH_SCHEDULE_TIER] = A_TRUE.get(ctx);
        sub[A_SYNTH_DEVICE_FAMILY] = A_DEVICE_FAMILY_OPALON_10.get(ctx);

        Block* ref = block(*top, std::string("r") + id, A_MODEL_BLOCK, {}, "y");
        (*ref)[A_MODEL_NODE] = sub;
        ref->setParam(str("x"), *constant(*top, std::string("x") + id, single, 1.5));
        ref->setParam(str("p"), *constant(*top, std::string("p") + id, fixed, 3));
        topOut->setParam(str(std::string("y") + id), *ref->getWire(str("y")));

        Block* in = block(sub, "in", A_INPUT_BLOCK, {}, "x");
        Wire* p = Wire::create(*in, "p");
        Block* ci = block(sub, "ci", A_CHANNEL_IN_BLOCK, {in->getWire(str("x")), p}, nullptr);
        Wire::create(*ci, num(0));
        Wire::create(*ci, num(1));
        Wire* x = ci->getWire(num(0));
        Wire* q = ci->getWire(num(1));

        // The nested part: x in, a negation folded into a subtraction and
        // a product joined with the sum, sent home under a global tag.
        Block* innerRef = block(sub, "inner", A_MODEL_BLOCK, {}, nullptr);
        (*innerRef)[A_MODEL_NODE] = inner;
        innerRef->setParam(str("x"), *x);
        Block* innerIn = block(inner, "in", A_INPUT_BLOCK, {}, "x");
        Wire* ix = innerIn->getWire(str("x"));
        Wire* neg = out(block(inner, "neg", A_NEG_BLOCK, {ix}));
        Wire* diff = out(block(inner, "sum", A_ADD_BLOCK, {ix, neg}));
        Wire* product = out(block(inner, "prod", A_MULT_BLOCK, {ix, ix}));
        Wire* joined = out(block(inner, "madd", A_ADD_BLOCK, {product, diff}));
        goTo(inner, "g", std::string("T") + id, A_GOTO_TAG_TYPE_GLOBAL, joined);

        // The subsystem: a scaling by a power of two, a run-time chosen
        // add/subtract, a saturation, a raw shift, a terminal and a dead
        // chain.
        Wire* fromInner = from(sub, "f", std::string("T") + id);
        Wire* quarter = constant(sub, "quarter", single, 0.25);
        Wire* scaled = out(block(sub, "scale", A_MULT_BLOCK, {fromInner, quarter}));
        Wire* choice = out(block(sub, "ge", A_CMP_GE_BLOCK, {x, scaled}));
        Block* addSub = block(sub, "as", A_ADDSUB_BLOCK, {scaled, x});
        addSub->setParam(A_ADDSUB_PORT_SELECT.get(ctx), *choice);
        Wire* through = out(block(sub, "t", A_TERMINAL_BLOCK, {out(addSub)}, "o"));
        Block* sat =
            block(sub, "sat", A_SATURATE_BLOCK, {q, constant(sub, "hi", fixed, 100), constant(sub, "lo", fixed, -100)});
        (*sat)[A_OUTPUT_PRECISION] = TupleValue::get(A_TYPE_SPECIFIED.get(ctx), fixed.toValue(ctx), ctx);
        Block* shift = block(sub, "shift", A_RAW_SHIFT_BLOCK, {out(sat)});
        (*shift)[A_RAW_SHIFT_MODE] = A_RAW_SHIFT_MODE_LEFT.get(ctx);
        (*shift)[A_RAW_SHIFT_VALUE] = num(-2);
        Wire* dead = out(block(sub, "d1", A_NEG_BLOCK, {x}));
        block(sub, "d2", A_NEG_BLOCK, {out(block(sub, "d3", A_NEG_BLOCK, {dead}))});
        Block* co = block(sub, "co", A_CHANNEL_OUT_BLOCK, {through, out(shift)}, nullptr);
        Wire::create(*co, num(0));
        Block* outBlock = block(sub, "out", A_OUTPUT_BLOCK, {}, nullptr);
        outBlock->setParam(str("y"), *co->getWire(num(0)));
    }

    ContextMgr scope;
    Context* ctx;
    CountingLog log;
    std::unique_ptr<Design> design;
    Model* top;
    Block* topOut;
    int blockCount;
};

const std::vector<std::string> kTypedRewrites = {"ConstMultPass", "DecomposeCompositePass", "FuseFloatSplitPass",
                                                 "FuseFloatNegPass", "FuseFloatJoinPass"};

// The seconds of one run of the sequence on a fresh design of the cells;
// the design's blocks and the messages of the run go to `run`.
struct Run {
    int blocks = 0;
    int messages = 0;
    double cpuSeconds = 0;  // the process's processor time, which others' load changes least
};
double secondsOfRun(int cells, bool typedRewrites, Run& run) {
    Built built(cells);
    run.blocks = built.blockCount;
    PassScheduler scheduler;
    for (const std::string& pass : kSequence)
        if (typedRewrites || std::find(kTypedRewrites.begin(), kTypedRewrites.end(), pass) == kTypedRewrites.end())
            scheduler.addPass(pass);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    scheduler.apply(*built.design);
    run.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.messages = built.log.messages;
    return seconds;
}

constexpr int kBlocksPerCell = 27;

// The mean seconds of the benchmark's runs on the size it is given; the
// last run's blocks and messages go to `run`.
double secondsPerRun(benchmark::State& state, bool typedRewrites, Run& run) {
    const int cells = static_cast<int>(state.range(0)) / kBlocksPerCell;
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        seconds += secondsOfRun(cells, typedRewrites, run);
        ++runs;
    }
    return seconds / runs;
}

// The cost per block may grow by this much when the blocks double.
constexpr double kPerBlockGrowthX2 = 1.25;

void measure(benchmark::State& state, bool typedRewrites) {
    Run run;
    const double perRun = secondsPerRun(state, typedRewrites, run);
    Run smaller;
    const double half = secondsOfRun(static_cast<int>(state.range(0)) / kBlocksPerCell / 2, typedRewrites, smaller);
    state.counters["blocks"] = run.blocks;
    state.counters["ns_per_block"] = perRun * 1e9 / run.blocks;
    state.counters["growth_x2"] = perRun / half;
    state.counters["ratio_per_block_growth_x2"] = (perRun / run.blocks) / (half / smaller.blocks);
    state.counters["target_per_block_growth_x2"] = kPerBlockGrowthX2;
    // Nothing in the generated designs is reported.
    state.counters["messages"] = run.messages;
}

void BM_StructuralPasses(benchmark::State& state) { measure(state, false); }
void BM_WholeSequence(benchmark::State& state) { measure(state, true); }

// The whole sequence on the size beside a run on 10^4 blocks, the smaller
// run first in every iteration: each size then meets the heap the other
// left, not the smaller ones alone the heap of all the large ones.
void BM_WholeSequenceAtScale(benchmark::State& state) {
    state.counters["target_per_block_vs_1e4"] = 1.3;
    const int cells = static_cast<int>(state.range(0)) / kBlocksPerCell;
    Run run, reference;
    double seconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        referenceSeconds += secondsOfRun(10000 / kBlocksPerCell, true, reference);
        seconds += secondsOfRun(cells, true, run);
    }
    const double runs = static_cast<double>(state.iterations());
    const double perBlock = seconds / runs / run.blocks;
    const double referencePerBlock = referenceSeconds / runs / reference.blocks;
    state.counters["blocks"] = run.blocks;
    state.counters["ns_per_block"] = perBlock * 1e9;
    state.counters["ns_per_block_1e4"] = referencePerBlock * 1e9;
    state.counters["ratio_per_block_vs_1e4"] = perBlock / referencePerBlock;
    state.counters["messages"] = run.messages;
}

// Small enough for every test run: the sizes of the growth guard, each
// twice the one before. A cost per block that grows with the size shows in
// the doubling it grows most at, not spread over all of them, and a step
// whose cost grows with the blocks shows most at the largest size. From
// 10,000 blocks up: a smaller design still fits the caches that others'
// load leaves it, and from 2,500 to 5,000 blocks the cost per block rose by
// up to 1.27 on a loaded machine with the code unchanged.
constexpr int kGuardSizes[] = {10000, 20000, 40000};
constexpr int kGuardLargest = kGuardSizes[std::size(kGuardSizes) - 1];

// A sample of a size is the cost per block of as many runs on fresh designs
// as it is smaller than the largest, so that every sample takes about the
// same processor seconds. Each repetition takes two samples of every size,
// interleaved, and keeps each size's lesser one, as another process's load
// only ever adds to a sample. The counters
// "ratio_per_block_growth_x2_<n>", the cost per block at 2n blocks over that
// at n, each against 1.25.
void BM_WholeSequenceGuard(benchmark::State& state) {
    constexpr std::size_t kSizes = std::size(kGuardSizes);
    constexpr int kSamples = 2;
    const auto name = [](std::size_t k) { return "per_block_growth_x2_" + std::to_string(kGuardSizes[k]); };
    for (std::size_t k = 0; k + 1 < kSizes; ++k) state.counters["target_" + name(k)] = kPerBlockGrowthX2;
    std::vector<double> least(kSizes);
    for (auto _ : state) {
        for (int sample = 0; sample < kSamples; ++sample)
            for (std::size_t k = 0; k < kSizes; ++k) {
                double seconds = 0, blocks = 0;
                for (int r = 0; r < kGuardLargest / kGuardSizes[k]; ++r) {
                    Run run;
                    secondsOfRun(kGuardSizes[k] / kBlocksPerCell, true, run);
                    seconds += run.cpuSeconds;
                    blocks += run.blocks;
                }
                least[k] = sample == 0 ? seconds / blocks : std::min(least[k], seconds / blocks);
            }
    }
    for (std::size_t k = 0; k + 1 < kSizes; ++k) state.counters["ratio_" + name(k)] = least[k + 1] / least[k];
}

BENCHMARK(BM_StructuralPasses)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeSequence)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WholeSequenceAtScale)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_WholeSequenceGuard)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
