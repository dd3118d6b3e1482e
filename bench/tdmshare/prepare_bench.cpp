// The folding preparation on generated subsystems of about 100, 1,000 and
// 10,000 blocks: a filter of delays, constants and products whose products
// an adder tree of eight-input adders sums, with comparisons and
// multiplexers on every eighth tap, in a subsystem between Channel In and
// Channel Out blocks. Each pass of the
// preparation runs on its own (with the prerequisites it declares), as the
// schedules run them. Counters: the seconds of each pass ("t_<pass>"), the
// whole ("total_s", "us_per_block"), the model-generation runs of the latency
// determination ("modelgen_runs") and the kinds of blocks it measured
// ("latency_kinds") among the blocks it measured ("measured_blocks"), and
// at the largest size "growth_x10", the time over that at a tenth of the
// size (10 is linear; the target is at most 12).
//
// The comparisons and multiplexers become the kit's fixed-point function
// unit, which the model generator builds with the operator library.
//
// Reference: BM_TypeInference, one global type inference of the same design
// by the kit, the cost every typed pass pays at least once.
#include <benchmark/benchmark.h>

#include <tdmshare/common/init_passes.h>
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/block_analysis_pass.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>
#include <unitcore/modelgenpass.h>

#include "support/fused_unit.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace fsdk;

class QuietLog final : public ContextListener {
public:
    void notifyLog(int, const std::string&, const log::LogParams&) override {}
};

int generationRuns = 0;

void countGeneration(CModelGenPass*) { ++generationRuns; }

struct Subsystem {
    ContextMgr scope;
    Context* ctx = scope.context();
    QuietLog log;
    std::unique_ptr<Design> design{new Design(ctx)};

    PureValueRef num(int n) { return NumberValue::get(n, ctx); }
    Block& block(Model& m, const std::string& name, const StaticString& kind) {
        Block* b = Block::create(m, name);
        b->setParam(A_BLOCK_TYPE.get(ctx), kind.get(ctx));
        return *b;
    }
    Wire& out(Block& b) {
        Wire* w = b.getWire(A_PRIM_WIRE_OUT.get(ctx));
        return w ? *w : *Wire::create(b, A_PRIM_WIRE_OUT.get(ctx));
    }
    void pin(Model& m, Wire& w, const NumTypeSpec& type, const std::string& name) {
        Block& p = block(m, name, A_TYPE_PIN_BLOCK);
        p.setParam(A_TYPE_PIN_TYPE.get(ctx), type.toValue(ctx));
        p.setParam(num(0), w);
    }

    explicit Subsystem(int blocks) {
        ctx->setListener(&log);
        init_tdmshare_passes(ctx);
        Model& top = *Model::create(*design, "top");
        Model& filt = *Model::create(*design, "filt");
        top[A_SYNTH_OUTPUT_MODE] = A_SYNTH_OUTPUT_HDL_ROOT.get(ctx);
        top[A_SYNTH_CLOCK_FREQ] = num(400);
        filt[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_TRUE.get(ctx);
        Block& topIn = block(top, "in", A_INPUT_BLOCK);
        Block& ref = block(top, "ref", A_MODEL_BLOCK);
        ref.setParam(A_MODEL_NODE.get(ctx), filt);
        Block& in = block(filt, "in", A_INPUT_BLOCK);
        Block& cin = block(filt, "cin", A_CHANNEL_IN_BLOCK);
        Block& cout = block(filt, "cout", A_CHANNEL_OUT_BLOCK);
        const NumTypeSpec types[] = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), NumTypeSpec::sfixed(4, 12)};
        const PureValueRef ports[] = {A_PORT_VALID.get(ctx), A_PORT_CHANNEL.get(ctx), num(0)};
        for (int k = 0; k < 3; ++k) {
            Wire& outer = *Wire::create(topIn, num(k));
            pin(top, outer, types[k], "pin" + std::to_string(k));
            ref.setParam(num(k), outer);
            cin.setParam(ports[k], *Wire::create(in, num(k)));
        }
        cout.setParam(A_PORT_VALID.get(ctx), *Wire::create(cin, A_WIRE_VALID.get(ctx)));
        cout.setParam(A_PORT_CHANNEL.get(ctx), *Wire::create(cin, A_WIRE_CHANNEL.get(ctx)));
        Wire* tap = Wire::create(cin, num(0));
        std::vector<Wire*> products;
        int outputs = 0;
        // Three blocks a tap, and two more on every eighth.
        const int taps = blocks / 3;
        for (int k = 0; k < taps; ++k) {
            const std::string n = std::to_string(k);
            if (k > 0) {
                Block& delay = block(filt, "z" + n, A_DELAY_BLOCK);
                delay.setParam(A_DELAY_LENGTH.get(ctx), num(1));
                delay.setParam(num(0), *tap);
                tap = &out(delay);
            }
            Block& c = block(filt, "c" + n, A_CONST_BLOCK);
            c.setParam(A_CONST_VALUE.get(ctx), NumberValue::fromInt64(k % 61 - 30, 6, ctx));
            c.setParam(A_CONST_TYPE.get(ctx), NumTypeSpec::sfixed(4, 6).toValue(ctx));
            Block& product = block(filt, "p" + n, A_MULT_BLOCK);
            product.setParam(num(0), *tap);
            product.setParam(num(1), out(c));
            products.push_back(&out(product));
            if (k % 8 == 7) {
                Block& cmp = block(filt, "lt" + n, A_CMP_LT_BLOCK);
                cmp.setParam(num(0), *tap);
                cmp.setParam(num(1), out(product));
                Block& mux = block(filt, "sel" + n, A_MUX_BLOCK);
                mux.setParam(A_MUX_PORT_SELECT.get(ctx), out(cmp));
                mux.setParam(num(0), *tap);
                mux.setParam(num(1), out(c));
                cout.setParam(num(outputs++), out(mux));
            }
        }
        // Eight terms an adder, level by level.
        for (int level = 0; products.size() > 1; ++level) {
            std::vector<Wire*> sums;
            for (size_t k = 0; k < products.size(); k += 8) {
                Block& sum = block(filt, "sum" + std::to_string(level) + "_" + std::to_string(k / 8), A_ADD_BLOCK);
                for (size_t j = k; j < std::min(products.size(), k + 8); ++j)
                    sum.setParam(num(static_cast<int>(j - k)), *products[j]);
                sums.push_back(&out(sum));
            }
            products.swap(sums);
        }
        cout.setParam(num(outputs++), *products.front());
        Block& filtOut = block(filt, "out", A_OUTPUT_BLOCK);
        Block& topOut = block(top, "out", A_OUTPUT_BLOCK);
        std::vector<PureValueRef> keys = {A_WIRE_VALID.get(ctx), A_WIRE_CHANNEL.get(ctx)};
        for (int k = 0; k < outputs; ++k) keys.push_back(num(k));
        for (size_t k = 0; k < keys.size(); ++k) {
            filtOut.setParam(num(static_cast<int>(k)), *Wire::create(cout, keys[k]));
            topOut.setParam(num(static_cast<int>(k)), *Wire::create(ref, num(static_cast<int>(k))));
        }
    }

    int blockCount() const {
        int count = 0;
        for (const Model& model : *design) count += static_cast<int>(model.size());
        return count;
    }

    void run(const std::string& pass) {
        PassScheduler scheduler;
        scheduler.addPass(pass);
        scheduler.apply(*design);
    }
};

std::map<int, double> gTotals;

// The preparation's schedules, one pass at a time.
void BM_Preparation(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    CModelGenPass::declareConfigCallBack(countGeneration);
    foldertest::useFusedUnitFactory();
    std::map<std::string, double> seconds;
    double total = 0;
    int built = 0, runs = 0;
    std::set<std::string> kinds;
    int measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Subsystem s(blocks);
        built = s.blockCount();
        internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
        std::vector<std::string> passes = {"SetFoldingHierToplevelFlagPass", "FolderInputCheckingPass",
                                           "PropagateFoldingOptionsPass"};
        for (const std::string& pass : folder::TdmsharePreparation::mainSchedule(false))
            if (internal::findPass(pass)) passes.push_back(pass);
        state.ResumeTiming();
        for (const std::string& pass : passes) {
            if (pass == "LatencyDeterminePass") generationRuns = 0;
            const auto start = std::chrono::steady_clock::now();
            s.run(pass);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds[pass] += t;
            total += t;
            if (pass == "LatencyDeterminePass") runs = generationRuns;
        }
        state.PauseTiming();
        // The kinds the latency determination measured in the wide model.
        GlobalTypePass types;
        const PureValueRef latency = folder::A_LATENCY_OF_BLOCK.get(s.ctx);
        for (const Model& model : *s.design) {
            if (model.getParam(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(s.ctx)) != A_TRUE.get(s.ctx)) continue;
            for (const Block& block : model) {
                if (block.port_size() == 0 || block.size() == 0 || !block.getParam(latency).valid()) continue;
                const std::string type = block.getParam(A_BLOCK_TYPE.get(s.ctx))->toString();
                if (type == "inputBlock" || type == "outputBlock" || type == "typePinBlock") continue;
                ++measured;
                kinds.insert(folder::BlockAnalysisPassImpl::BlockDossier(block, types, {}, {latency})
                                 .constructKey()
                                 ->toString());
            }
        }
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    for (const auto& pass : seconds) state.counters["t_" + pass.first] = pass.second / iterations;
    state.counters["total_s"] = total / iterations;
    state.counters["us_per_block"] = 1e6 * total / iterations / built;
    state.counters["blocks"] = built;
    state.counters["modelgen_runs"] = runs;
    state.counters["latency_kinds"] = static_cast<double>(kinds.size());
    state.counters["measured_blocks"] = measured / iterations;
    gTotals[blocks] = total / iterations;
    if (gTotals.count(blocks / 10)) state.counters["growth_x10"] = gTotals[blocks] / gTotals[blocks / 10];
}
BENCHMARK(BM_Preparation)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reference: the kit's type inference of the same design, once.
void BM_TypeInference(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Subsystem s(blocks);
        state.ResumeTiming();
        GlobalTypePass types;
        const Model& top = *s.design->getModel(StringValue::get("top", s.ctx));
        benchmark::DoNotOptimize(types.getType(top.getOutputBlock()->getPort(s.num(0)), {}));
    }
}
BENCHMARK(BM_TypeInference)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
