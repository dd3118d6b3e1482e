// Global type inference through the primitive block library on generated
// designs of 10^4 and 10^5 mixed primitives: a chain of cells, each a
// constant, an adder, a multiplier, a cast, a comparison, a negation, a
// multiplexer, a delay, a truncation and a bit join, fed by the cell before.
// Counters: "ns_per_block"; "vs_reference", the inference time over that of
// the same graph with every block typed by the stand-in widest-of-inputs
// handler (the cost of the primitive rules over the engine's own);
// "growth_x2", the time at this size over the time at half the size (2 is
// linear).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "fsdk/primblocks_names.h"
#include "inference_timing.h"
#include "typinghandlers.h"

namespace {

using namespace fsdk;

constexpr int kBlocksPerCell = 10;

// One design of `cells` cells; with `reference` every kind is the stand-in.
struct Built {
    Built(int cells, bool reference) : design(new Design(scope.context())) {
        Context* ctx = scope.context();
        // The stand-in source and sink, and every block of the reference.
        test::registerTyping(ctx);
        Model* top = Model::create(*design, "top");
        Block* x = test::addSource(*top, "src", NumTypeSpec::sfixed(12, 4).toValue(ctx));
        Wire::create(*x, StringValue::get("o", ctx));
        for (int i = 0; i < cells; ++i) x = cell(*top, i, *x, reference);
        Block* sink = test::addBlock(*top, "zsink", "widest");
        feed(*x, *sink, num(0));
        probe = sink->getPort(num(0));
        blockCount = static_cast<int>(top->size());
    }

    PureValueRef num(int n) const { return NumberValue::get(n, scope.context()); }

    // A block of the kind, or of the stand-in: a source for the constant,
    // the widest-of-inputs handler for the rest.
    Block* primitive(Model& model, const std::string& name, const StaticString& kind, bool reference) {
        const bool constant = &kind == &A_CONST_BLOCK;
        Block* block = test::addBlock(model, name, !reference ? kind.getString() : constant ? "source" : "widest");
        Wire::create(*block, reference ? StringValue::get("o", scope.context()) : A_PRIM_WIRE_OUT.get(scope.context()));
        return block;
    }

    void feed(Block& from, Block& to, const PureValueRef& key) { to.setParam(key, *from.begin()); }

    // One cell on the cast x of the cell before; returns its own cast.
    Block* cell(Model& model, int i, Block& x, bool reference) {
        Context* ctx = scope.context();
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "c%06d_", i);
        const auto make = [&](const char* role, const StaticString& kind) {
            return primitive(model, prefix + std::string(role), kind, reference);
        };
        Block* k = make("k", A_CONST_BLOCK);
        if (reference)
            (*k)[StringValue::get("sourceType", ctx)] = NumTypeSpec::sfixed(12, 4).toValue(ctx);
        else
            (*k)[A_CONST_VALUE] = num(3);
        Block* a = make("a", A_ADD_BLOCK);
        Block* m = make("m", A_MULT_BLOCK);
        Block* c = make("c", A_CAST_BLOCK);
        Block* g = make("g", A_CMP_GE_BLOCK);
        Block* n = make("n", A_NEG_BLOCK);
        Block* s = make("s", A_MUX_BLOCK);
        Block* d = make("d", A_DELAY_BLOCK);
        Block* t = make("t", A_TRUNCATE_BLOCK);
        Block* j = make("j", A_BIT_JOIN_BLOCK);
        if (!reference) {
            (*c)[A_CAST_OUTPUT_TYPE] = NumTypeSpec::sfixed(12, 4).toValue(ctx);
            (*t)[A_ROUND_BITS] = num(2);
        }
        feed(x, *a, num(0));
        feed(*k, *a, num(1));
        feed(*a, *m, num(0));
        feed(x, *m, num(1));
        feed(*m, *c, num(0));
        feed(*c, *g, num(0));
        feed(x, *g, num(1));
        feed(x, *n, num(0));
        feed(*c, *s, num(0));
        feed(*n, *s, num(1));
        feed(*g, *s, A_MUX_PORT_SELECT.get(ctx));
        feed(*s, *d, num(0));
        feed(*d, *t, num(0));
        feed(*t, *j, num(0));
        feed(*g, *j, num(1));
        return c;
    }

    ContextMgr scope;
    std::unique_ptr<Design> design;
    const Port* probe = nullptr;
    int blockCount = 0;
};

bool infer(const Built& built) { return bench::infer(*built.probe); }

void BM_InferPrimitives(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0)) / kBlocksPerCell;
    const Built built(cells, false);
    if (!infer(built)) {
        state.SkipWithError("the design did not type");
        return;
    }
    const double perRun = bench::secondsPerIteration(state, [&] { infer(built); });
    const int repeats = cells >= 10000 ? 2 : 5;
    double reference, half;
    {
        const Built stand(cells, true);
        if (!infer(stand)) state.SkipWithError("the reference design did not type");
        reference = bench::secondsOf([&] { infer(stand); }, repeats);
    }
    {
        const Built smaller(cells / 2, false);
        half = bench::secondsOf([&] { infer(smaller); }, repeats);
    }
    state.counters["blocks"] = built.blockCount;
    state.counters["ns_per_block"] = perRun * 1e9 / built.blockCount;
    state.counters["vs_reference"] = perRun / reference;
    state.counters["growth_x2"] = perRun / half;
}

BENCHMARK(BM_InferPrimitives)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
