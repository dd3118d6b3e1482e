// Global type inference on designs of 10^3, 10^4 and 10^5 blocks spread over
// 100 instances of one sub-model, whose body is a chain or a mesh of
// widest-of-inputs blocks. Counters: "ns_per_block"; "vs_reference", the
// inference time over that of a plain forward walk that types every block
// once in topological order; "growth_x2", the time at this size over the
// time at half the size (2 is linear).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "inference_timing.h"
#include "typinghandlers.h"

namespace {

using namespace fsdk;

constexpr int kInstances = 100;

enum class Kind { Chain, Mesh };

// One design: top: src -> ref0 -> ... -> ref99 -> sink, each ref an
// instance of "stage": in.x -> body -> out.y.
struct Built {
    Built(Kind kind, int blocks) : design(new Design(scope.context())) {
        Context* ctx = scope.context();
        test::registerTyping(ctx);
        Model* stage = Model::create(*design, "stage");
        Block* in = test::addBlock(*stage, "in", A_INPUT_BLOCK.getString());
        Block* out = test::addBlock(*stage, "out", A_OUTPUT_BLOCK.getString());
        Block* last = buildBody(*stage, *in, kind, blocks / kInstances - 3);
        test::connect(*last, "o", *out, "y");

        Model* top = Model::create(*design, "top");
        Block* previous = test::addSource(*top, "src", NumTypeSpec::ufixed(8, 0).toValue(ctx));
        const char* previousWire = "o";
        for (int i = 0; i < kInstances; ++i) {
            Block* ref = test::addModelRef(*top, "ref" + std::to_string(i), *stage);
            test::connect(*previous, previousWire, *ref, "x");
            previous = ref;
            previousWire = "y";
        }
        Block* sink = test::addBlock(*top, "sink", "widest");
        probe = &test::connect(*previous, previousWire, *sink, "a");
        // Blocks as typed: the stage once per instance.
        blockCount = static_cast<int>(kInstances * stage->size() + top->size());
    }

    // The body in topological order; returns the block that feeds the output.
    Block* buildBody(Model& stage, Block& in, Kind kind, int count) {
        if (kind == Kind::Chain) {
            Block* previous = &in;
            const char* wire = "x";
            for (int i = 0; i < count; ++i) {
                Block* b = test::addBlock(stage, "b" + std::to_string(i), "widest");
                test::connect(*previous, wire, *b, "a");
                order.push_back(b);
                previous = b;
                wire = "o";
            }
            return previous;
        }
        // Mesh: each block takes its left and upper neighbours (the input at
        // the borders).
        const int columns = std::max(1, static_cast<int>(std::sqrt(count)));
        const int rows = std::max(1, count / columns);
        std::vector<Block*> grid(rows * columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                Block* b = test::addBlock(stage, "m" + std::to_string(r) + "_" + std::to_string(c), "widest");
                test::connect(c ? *grid[r * columns + c - 1] : in, c ? "o" : "x", *b, "a");
                test::connect(r ? *grid[(r - 1) * columns + c] : in, r ? "o" : "x", *b, "b");
                grid[r * columns + c] = b;
                order.push_back(b);
            }
        return grid.back();
    }

    ContextMgr scope;
    std::unique_ptr<Design> design;
    std::vector<Block*> order;  // the stage's body, topologically
    const Port* probe = nullptr;
    int blockCount = 0;
};

bool infer(const Built& built) { return bench::infer(*built.probe); }

// The plain walk: every body block of every instance typed once from its
// inputs' types, in topological order.
void referenceWalk(const Built& built) {
    Context* ctx = built.scope.context();
    PureValueRef instanceInput = NumTypeSpec::ufixed(8, 0).toValue(ctx);
    std::unordered_map<const Wire*, PureValueRef> wireTypes;
    const Wire* inWire = built.order.front()
                             ->getPort(StringValue::get("a", ctx))
                             ->getWire()
                             .getBlock()
                             .getWire(StringValue::get("x", ctx));
    for (int i = 0; i < kInstances; ++i) {
        wireTypes.clear();
        wireTypes[inWire] = instanceInput;
        for (const Block* block : built.order) {
            NumTypeSpec result;
            bool first = true;
            for (const Port& port : block->ports()) {
                const NumTypeSpec input(wireTypes[&port.getWire()], ctx);
                result = first ? input : NumTypeSpec::typeOp(result, input, NumTypeSpec::Widest);
                first = false;
            }
            for (const Wire& wire : *block) wireTypes[&wire] = result.toValue(ctx);
        }
        instanceInput = wireTypes[&*built.order.back()->begin()];
    }
    benchmark::DoNotOptimize(instanceInput.get_ptr());
}

void inference(benchmark::State& state, Kind kind) {
    const int blocks = static_cast<int>(state.range(0));
    const Built built(kind, blocks);
    if (!infer(built)) {
        state.SkipWithError("the design did not type");
        return;
    }
    const double perRun = bench::secondsPerIteration(state, [&] { infer(built); });
    const int repeats = blocks >= 100000 ? 1 : 5;
    const double reference = bench::secondsOf([&] { referenceWalk(built); }, repeats);
    double half;
    {
        const Built smaller(kind, blocks / 2);
        half = bench::secondsOf([&] { infer(smaller); }, repeats);
    }
    state.counters["blocks"] = built.blockCount;
    state.counters["ns_per_block"] = perRun * 1e9 / built.blockCount;
    state.counters["vs_reference"] = perRun / reference;
    state.counters["growth_x2"] = perRun / half;
}

void BM_InferChain(benchmark::State& state) { inference(state, Kind::Chain); }
void BM_InferMesh(benchmark::State& state) { inference(state, Kind::Mesh); }

BENCHMARK(BM_InferChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InferMesh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
