// The whole folding of FIR filters (constants, products, delays and the sum
// of the products) of about 50, 500 and 5,000 operations (a tap gives about
// five: its constant, its product, its delay's sample write and read, and an
// adder) at folding factors 8 to 1,024, and the programming of a machine's
// ROMs.
//
//   BM_WholeFolding   preparation, then folder::Tdmshare. Counters:
//                     "preparation_s"; "scheduling_s", the graph stages
//                     alone (unconstrained schedule, unit and storage
//                     searches, storage binding) on the prepared design;
//                     "generation_s", the rest of the folding (inference,
//                     machine generation, programming, clean-up, model
//                     replacement, the design file); "folded" (0 when the
//                     period is too short for the design).
//   BM_RomProgramming 200 ROMs of P = 4,096 words (half of them zero-default,
//                     half sparse) specified word by word and written into
//                     their tables. Counters: "bytes" held by the ROMs and
//                     their tables, "xml_bytes" of the model as a design
//                     file.
//
// References, in the same program: BM_TypeInference, one global type
// inference of the same design by the kit (what every typed pass costs at
// least once); BM_KitTables, the same 200 tables built as kit tuples and
// set on the blocks directly.
#include <benchmark/benchmark.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/generate/tdmshare.h>
#include <tdmshare/graph/outputs_and_state_handler.h>
#include <tdmshare/graph/sample_delay_splitter.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/typeinferpass.h>
#include <testsupport/tempdir.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "fold_flow.h"
#include "support/example_designs.h"

namespace {

using namespace foldertest;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void design(Kit& kit, int operations, int factor) {
    buildFir(kit, std::max(1, operations / 5));
    Model& filt = *kit.design.getModel(kit.str("filt"));
    filt[kit.key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(1.0, kit.ctx);
    filt[kit.key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(static_cast<double>(factor), kit.ctx);
}

void BM_WholeFolding(benchmark::State& state) {
    const int operations = static_cast<int>(state.range(0)), factor = static_cast<int>(state.range(1));
    testsupport::TempDir dir(true);
    double preparation = 0, scheduling = 0, generation = 0;
    bool folded = false;
    int graphOperations = 0;
    for (auto _ : state) {
        Kit kit;
        design(kit, operations, factor);
        auto start = Clock::now();
        folder::TdmsharePreparation::doPreProcessing(kit.design);
        preparation = since(start);
        Model* marked = nullptr;
        for (Model& model : kit.design)
            if (model[kit.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] == kit.key(A_TRUE)) marked = &model;
        PassScheduler scheduler;
        scheduler.requirePass(ModelTreePass::sName);
        scheduler.requirePass(GlobalTypePass::sName);
        const PassResults results = scheduler.apply(kit.design);
        std::vector<const Block*> chain;
        static_cast<const ModelTreePass&>(results.getPass(ModelTreePass::sName)).getRefChain(*marked, chain);
        auto& types = static_cast<GlobalTypePass&>(results.getPass(GlobalTypePass::sName));

        // The graph stages on their own, the log of a folding open.
        folder::FolderLog log(dir.file("stages.log"), folder::FolderLog::LOG_ESSENTIAL);
        folder::g_folderLog = &log;
        start = Clock::now();
        std::unique_ptr<folder::InputDescription> graph =
            folder::InputDescription::newFromFSDK(*marked, chain, 1, types, false, {});
        folder::SampleDelaySplitter().splitSampleDelays(*graph);
        folder::OutputsAndStateHandler::dechanneliseStatefulOperations(*graph);
        graphOperations = static_cast<int>(graph->getOperationsConst().size());
        try {
            folder::test::foldGraph(*graph, factor, 1, factor);
            folded = true;
        } catch (const folder::TdmshareException&) {
            folded = false;
        }
        scheduling = since(start);
        folder::g_folderLog = nullptr;
        if (!folded) continue;

        start = Clock::now();
        try {
            folder::Tdmshare folding(kit.design, *marked, chain, factor, 1, factor, false, false);
            folding.generateFoldedModel();
        } catch (const folder::TdmshareException&) {
            folded = false;
        }
        generation = since(start) - scheduling;
    }
    state.counters["operations"] = graphOperations;
    state.counters["preparation_s"] = preparation;
    state.counters["scheduling_s"] = scheduling;
    state.counters["generation_s"] = folded ? generation : 0;
    state.counters["folded"] = folded;
}

void BM_TypeInference(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Kit kit;
        design(kit, static_cast<int>(state.range(0)), 64);
        state.ResumeTiming();
        GlobalTypePass types;
        const Block& out = *kit.design.getModel(kit.str("top"))->getOutputBlock();
        for (const Port& port : out.ports()) benchmark::DoNotOptimize(types.getType(&port, {}));
    }
}

const int kRoms = 200;
const int kLength = 4096;

size_t heapInUse() { return mallinfo2().uordblks; }

// The ROM's word at a timestep: every word of a zero-default ROM, every
// third of a sparse one.
bool holds(int rom, int timestep) { return rom % 2 == 0 || timestep % 3 == 0; }
int word(int rom, int timestep) { return (rom * 7 + timestep) % 16; }

std::vector<std::unique_ptr<folder::RomDescription>> romDescriptions() {
    std::vector<std::unique_ptr<folder::RomDescription>> roms;
    for (int r = 0; r < kRoms; ++r)
        roms.push_back(std::make_unique<folder::RomDescription>(
            kLength, 4, r % 2 == 0 ? folder::RomDescription::DEFAULT_ZERO : folder::RomDescription::DEFAULT_DONT_CARE));
    return roms;
}

void BM_RomProgramming(benchmark::State& state) {
    const auto descriptions = romDescriptions();
    size_t bytes = 0, xmlBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Kit kit;
        Model& model = kit.model("machine");
        Block& pc = kit.block(model, "pc", A_CONST_BLOCK);
        const folder::MachineDescription md(folder::MachineComponentDatabase::createDatabase());
        folder::MachineImplementation machine(md, model);
        const size_t before = heapInUse();
        state.ResumeTiming();
        for (const auto& description : descriptions)
            machine.addRom(folder::createRom(*description, model, kit.out(pc),
                                             kit.block(model, "sink", A_TERMINAL_BLOCK), kit.num(0)));
        for (int r = 0; r < kRoms; ++r)
            for (int t = 0; t < kLength; ++t)
                if (holds(r, t)) machine.getRoms()[static_cast<size_t>(r)]->specifyRomValue(t, word(r, t));
        for (const auto& rom : machine.getRoms()) rom->program();
        state.PauseTiming();
        bytes = heapInUse() - before;
        std::stringstream xml;
        XMLServices().toXML(xml, kit.design);
        xmlBytes = xml.str().size();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["xml_bytes"] = static_cast<double>(xmlBytes);
}

void BM_KitTables(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Kit kit;
        Model& model = kit.model("machine");
        state.ResumeTiming();
        for (int r = 0; r < kRoms; ++r) {
            Block& table = kit.block(model, "romBlock", A_LUT_BLOCK);
            TupleValue::Elements addresses, data;
            for (int t = 0; t < kLength; ++t)
                if (holds(r, t)) {
                    addresses.push_back(NumberValue::get(t, kit.ctx));
                    data.push_back(NumberValue::get(word(r, t), kit.ctx));
                }
            table.setParam(kit.key(A_LUT_ADDRESSES), TupleValue::get(addresses, kit.ctx));
            table.setParam(kit.key(A_LUT_DATA), TupleValue::get(data, kit.ctx));
        }
    }
}

void foldingArgs(benchmark::internal::Benchmark* b) {
    for (const int operations : {50, 500, 5000})
        for (const int factor : {8, 64, 256, 1024}) b->Args({operations, factor});
}

}  // namespace

BENCHMARK(BM_WholeFolding)->Apply(foldingArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInference)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RomProgramming)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitTables)->Iterations(3)->Unit(benchmark::kMillisecond);
