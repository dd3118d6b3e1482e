// The whole folding of FIR filters (constants, products, delays and the sum
// of the products; a tap gives seven operations of the folder's graph: its
// constant, its product, its delay's sample write and read and their
// storage, and an adder of the sum's tree), and the programming of a
// machine's ROMs.
//
//   BM_WholeFolding   filters of 10, 100 and 1,000 taps (68, 698 and 6,998
//                     operations; the rows name five times the taps) at
//                     folding factors 8 to 1,024: the preparation, then
//                     folder::Tdmshare, each timed itself. Counters:
//                     "preparation_s"; "graph_s", "generation_s" and
//                     "solver_s", the folder's own times of its graph
//                     stages, its generation (machine inference to the
//                     design file) and the solver calls among the graph
//                     stages; "solver_share" of the whole; "folded" (0 when
//                     the period is too short for the design); and
//                     "ratio_vs_type_inference", the whole over one global
//                     type inference of the same design, run beside it.
//   BM_FoldingGrowth  the filters of 100 and 1,000 taps (698 and 6,998
//                     operations) at 4,096 cycles a sample, folded one after
//                     the other in each repetition: "ratio_cost_per_op_growth",
//                     the cost per operation of the large one over that of
//                     the small one, against its target (at most 1.5, n log n
//                     at worst), and the large one's times and solver share.
//   BM_ConsoleFir     the console fsdkgen on a filter design file: the
//                     seconds of a run and its peak resident megabytes (the
//                     child's high-water mark), "ratio_seconds" and
//                     "ratio_peak_mb", against the row's targets: 160 taps at
//                     1,024 cycles a sample (10 s, 300 MB), 1,000 taps at 64
//                     (60 s) and 1,600 taps at 16,384, whose program runs past
//                     4,096 cycles (60 s, 2,048 MB).
//   BM_ConsoleGrowth  the console's whole path (preparation, folding, the
//                     generation passes, model generation and the files) on
//                     filters of 15, 143 and 1,429 taps (103, 999 and 9,999
//                     operations) at a factor of 64, 1,024 or 4,096, one
//                     after the other in each repetition. A run's work is the
//                     design's operations and the folded machine's blocks
//                     (at 64 the filters' longest paths nearly fill the
//                     period, and the machine grows about 28 times for 10
//                     times the operations). "ratio_cost_per_item_growth",
//                     the larger of the two decades' growth of the seconds
//                     per item of work, against its target (1.5);
//                     "ratio_peak_per_item_growth", the same of the peak
//                     resident size (the child's high-water mark), against
//                     its target (1.0: flat); each run's seconds, machine
//                     blocks and peak kilobytes per operation, and each
//                     decade's growth per operation ("op_growth_to_...",
//                     "op_peak_growth_to_...").
//   BM_ConsoleGrowthAtFactor  the same at 131,072 cycles a sample, where the
//                     scheduling programs are largest against the period:
//                     filters of 1,282 and 12,802 taps (8,972 and 89,612
//                     operations). It takes minutes;
//                     --benchmark_filter=AtFactor runs it alone.
//   BM_ConsoleGrowthGuard  the same at a factor of 64 on filters of 48 and
//                     480 taps (334 and 3,358 operations), in processor
//                     seconds over fifteen repetitions, each size's seconds
//                     the least of three samples of about the same length
//                     (ten runs of 48 taps a sample): the growth guard's
//                     (scripts/growth.sh) check of the small factors.
//   BM_RomProgramming 200 ROMs of P = 4,096 words (half of them zero-default,
//                     half sparse) specified word by word and written into
//                     their tables, beside the same tables built as kit
//                     tuples and set on the blocks directly
//                     ("ratio_vs_kit_tables"). Counters: "bytes" held by the
//                     ROMs and their tables, "xml_bytes" of the model as a
//                     design file.
//
// The benchmarks' main gives the verdict of every target from the median of
// the benchmark's repetitions, never from one run (bench_support.h).
#include <benchmark/benchmark.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/generate/tdmshare.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/typeinferpass.h>
#include <testsupport/tempdir.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/example_designs.h"

extern char** environ;

namespace {

using namespace foldertest;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A FIR filter of `taps` taps, marked for folding at `factor` cycles a
// sample.
void design(Kit& kit, int taps, int factor) {
    buildFir(kit, taps);
    Model& filt = *kit.design.getModel(kit.str("filt"));
    filt[kit.key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(1.0, kit.ctx);
    filt[kit.key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(static_cast<double>(factor), kit.ctx);
}

// The operations of the filter's graph: 7 a tap, less the first tap's delay.
int operationsOf(int taps) { return 7 * taps - 2; }

struct Folding {
    bool folded = false;
    int operations = 0;  // of the operation graph
    double preparation = 0;
    double folding = 0;  // the folder::Tdmshare run
    folder::Tdmshare::Times times;
    double whole() const { return preparation + folding; }
};

// One folding of a fresh filter, in the temporary folder the caller made
// current.
Folding foldFir(int taps, int factor) {
    Folding f;
    Kit kit;
    design(kit, taps, factor);
    auto start = Clock::now();
    folder::TdmsharePreparation::doPreProcessing(kit.design);
    f.preparation = since(start);
    Model* marked = nullptr;
    for (Model& model : kit.design)
        if (model[kit.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] == kit.key(A_TRUE)) marked = &model;
    PassScheduler scheduler;
    scheduler.requirePass(ModelTreePass::sName);
    const PassResults results = scheduler.apply(kit.design);
    std::vector<const Block*> chain;
    static_cast<const ModelTreePass&>(results.getPass(ModelTreePass::sName)).getRefChain(*marked, chain);
    f.operations = operationsOf(taps);
    start = Clock::now();
    try {
        folder::Tdmshare folding(kit.design, *marked, chain, factor, 1, factor, false, false);
        folding.generateFoldedModel();
        f.times = folding.times();
        f.folded = true;
    } catch (const folder::TdmshareException&) {
        f.folded = false;
    }
    f.folding = since(start);
    return f;
}

// One global type inference of a fresh filter, the cost every typed pass
// pays at least once.
double typeInference(int taps) {
    Kit kit;
    design(kit, taps, 64);
    const auto start = Clock::now();
    GlobalTypePass types;
    const Block& out = *kit.design.getModel(kit.str("top"))->getOutputBlock();
    for (const Port& port : out.ports()) benchmark::DoNotOptimize(types.getType(&port, {}));
    return since(start);
}

void BM_WholeFolding(benchmark::State& state) {
    const int taps = std::max(1, static_cast<int>(state.range(0)) / 5), factor = static_cast<int>(state.range(1));
    testsupport::TempDir dir(true);
    Folding f;
    double folding = 0, reference = 0;
    for (auto _ : state) {
        f = foldFir(taps, factor);
        state.SetIterationTime(f.whole());
        folding += f.whole();
        reference += typeInference(taps);
    }
    state.counters["operations"] = f.operations;
    state.counters["preparation_s"] = f.preparation;
    state.counters["graph_s"] = f.times.graph;
    state.counters["generation_s"] = f.times.generation;
    state.counters["solver_s"] = f.times.solver;
    state.counters["solver_share"] = f.folded ? f.times.solver / f.whole() : 0;
    state.counters["folded"] = f.folded;
    state.counters["ratio_vs_type_inference"] = folding / reference;
}

void BM_FoldingGrowth(benchmark::State& state) {
    testsupport::TempDir dir(true);
    const int smallTaps = 100, largeTaps = 1000, factor = 4096;
    Folding small, large;
    for (auto _ : state) {
        small = foldFir(smallTaps, factor);
        large = foldFir(largeTaps, factor);
        state.SetIterationTime(large.whole());
    }
    if (!small.folded || !large.folded) {
        state.SkipWithError("a filter did not fold");
        return;
    }
    state.counters["operations"] = large.operations;
    state.counters["ratio_cost_per_op_growth"] =
        (large.whole() / large.operations) / (small.whole() / small.operations);
    state.counters["target_cost_per_op_growth"] = 1.5;
    state.counters["whole_s"] = large.whole();
    state.counters["preparation_s"] = large.preparation;
    state.counters["graph_s"] = large.times.graph;
    state.counters["generation_s"] = large.times.generation;
    state.counters["solver_share"] = large.times.solver / large.whole();
}

// The console on a design file: its seconds, its processor seconds (user
// and system), its peak resident size and the blocks of the folded machine
// it wrote.
struct ConsoleRun {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    double megabytes = 0;
    int machineBlocks = 0;
};

// The blocks of the folded machine in an output folder: its design file's
// block elements.
int machineBlocksIn(const std::string& output) {
    const std::string text = testsupport::readFile(output + "/folded_model.xml");
    int blocks = 0;
    for (size_t at = text.find("<block "); at != std::string::npos; at = text.find("<block ", at + 1)) ++blocks;
    return blocks;
}

ConsoleRun runConsole(const std::string& design, const std::string& output) {
    ConsoleRun run;
    std::vector<std::string> args = {FSDKGEN, design, output};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        // The child's own high-water mark, read while it runs: the resource
        // usage of a spawned child counts this process's pages, which it
        // shares until the program starts.
        const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
        int status = 0;
        for (;;) {
            const std::string text = testsupport::readFile(statusFile);
            const size_t at = text.find("VmHWM:");
            if (at != std::string::npos)
                run.megabytes = std::max(run.megabytes, std::atof(text.c_str() + at + 6) / 1024.0);
            struct rusage usage {};
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid) {
                run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                break;
            }
            if (done < 0) return run;
            usleep(10000);
        }
        run.seconds = since(start);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The filter of `taps` taps folded at `factor` cycles a sample as a design
// file in the folder: one channel, a latency of at most a sample period.
std::string firFile(const testsupport::TempDir& dir, int taps, int factor) {
    Kit kit;
    design(kit, taps, factor);
    Model& filt = *kit.design.getModel(kit.str("filt"));
    filt[kit.key(A_FOLDING_MAX_LATENCY)] = kit.num(factor);
    filt[kit.key(A_FOLDING_NUM_CHANNELS)] = kit.num(1);
    filt[kit.key(A_SIMULINK_PATH)] = kit.str("top/filt");
    (*kit.design.getModel(kit.str("top")))[kit.key(A_SIMULINK_HAS_DEVICE_BLOCK)] = kit.key(A_TRUE);
    const std::string file = dir.file("fir" + std::to_string(taps) + "_" + std::to_string(factor) + ".xml");
    testsupport::writeFile(file, kit.xml());
    return file;
}

// `samples` samples of each file, the files in turn in each round; a
// sample of file k is the mean of `perSample[k]` console runs of it (its
// peak the largest of theirs). Each file's sample of the least `seconds`
// goes to `runs`, as another process's load only ever adds to a sample.
// Every run's seconds are the iteration's time; false, with the benchmark
// skipped, when a run fails.
bool timeEach(benchmark::State& state, const std::vector<std::string>& files, const std::vector<int>& perSample,
              double ConsoleRun::*seconds, int samples, std::vector<ConsoleRun>& runs) {
    double whole = 0;
    for (int sample = 0; sample < samples; ++sample)
        for (size_t k = 0; k < files.size(); ++k) {
            ConsoleRun mean;
            mean.status = 0;
            for (int r = 0; r < perSample[k]; ++r) {
                testsupport::TempDir output;
                const ConsoleRun run = runConsole(files[k], output.file("out"));
                if (run.status != 0) {
                    state.SkipWithError("fsdkgen failed");
                    return false;
                }
                mean.machineBlocks = machineBlocksIn(output.file("out"));
                mean.seconds += run.seconds / perSample[k];
                mean.cpuSeconds += run.cpuSeconds / perSample[k];
                mean.megabytes = std::max(mean.megabytes, run.megabytes);
                whole += run.seconds;
            }
            if (sample == 0 || mean.*seconds < runs[k].*seconds) runs[k] = mean;
        }
    state.SetIterationTime(whole);
    return true;
}

// Arguments: taps, factor, the target seconds and the target peak
// megabytes (0: none).
void BM_ConsoleFir(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0)), factor = static_cast<int>(state.range(1));
    testsupport::TempDir dir;
    const std::string file = firFile(dir, taps, factor);
    ConsoleRun run;
    for (auto _ : state) {
        testsupport::TempDir output;
        run = runConsole(file, output.file("out"));
        state.SetIterationTime(run.seconds);
    }
    if (run.status != 0) {
        state.SkipWithError("fsdkgen failed");
        return;
    }
    state.counters["ratio_seconds"] = run.seconds;
    state.counters["target_seconds"] = static_cast<double>(state.range(2));
    state.counters["ratio_peak_mb"] = run.megabytes;
    if (state.range(3) > 0) state.counters["target_peak_mb"] = static_cast<double>(state.range(3));
}

// The console on filters of `taps` (each ten times the one before) at
// `factor`, one after the other in each repetition. The console schedules
// the design's operations and builds the folded machine, and where the
// design's longest path nearly fills the period the machine grows faster
// than the design (its units approach one an operation): the work of a run
// is its operations and its machine's blocks together. Counters: each run's
// seconds (of the clock `seconds` names), machine blocks and peak resident
// kilobytes per operation; the growth from one size to the next of the
// seconds and of the peak per operation, and per item of work; and the
// larger of the growths per item, of the seconds and of the peak, against
// their targets. With `samples`, each size's run in a repetition is the
// least of that many samples, and a sample of a size as many runs as the
// largest size has times its taps: every sample then takes about the same
// seconds and meets the same load, where a short run may fall wholly into
// a quiet or a busy moment of the machine.
void consoleGrowth(benchmark::State& state, int factor, const std::vector<int>& taps,
                   double ConsoleRun::*seconds = &ConsoleRun::seconds, int samples = 0) {
    testsupport::TempDir dir;
    std::vector<std::string> files;
    std::vector<int> perSample;
    for (const int t : taps) {
        files.push_back(firFile(dir, t, factor));
        perSample.push_back(samples > 0 ? taps.back() / t : 1);
    }
    std::vector<ConsoleRun> runs(files.size());
    for (auto _ : state)
        if (!timeEach(state, files, perSample, seconds, std::max(samples, 1), runs)) return;
    double costGrowth = 0, peakGrowth = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
        const std::string size = std::to_string(taps[k]) + "_taps";
        const double ops = operationsOf(taps[k]), items = ops + runs[k].machineBlocks;
        state.counters["seconds_" + size] = runs[k].*seconds;
        state.counters["machine_blocks_" + size] = runs[k].machineBlocks;
        state.counters["peak_kb_per_op_" + size] = runs[k].megabytes * 1024 / ops;
        if (k == 0) continue;
        const double opsBefore = operationsOf(taps[k - 1]), itemsBefore = opsBefore + runs[k - 1].machineBlocks;
        const double secondsGrowth = runs[k].*seconds / runs[k - 1].*seconds;
        const double peakRise = runs[k].megabytes / runs[k - 1].megabytes;
        state.counters["op_growth_to_" + size] = secondsGrowth * opsBefore / ops;
        state.counters["op_peak_growth_to_" + size] = peakRise * opsBefore / ops;
        state.counters["growth_to_" + size] = secondsGrowth * itemsBefore / items;
        state.counters["peak_growth_to_" + size] = peakRise * itemsBefore / items;
        costGrowth = std::max(costGrowth, secondsGrowth * itemsBefore / items);
        peakGrowth = std::max(peakGrowth, peakRise * itemsBefore / items);
    }
    state.counters["ratio_cost_per_item_growth"] = costGrowth;
    state.counters["target_cost_per_item_growth"] = 1.5;
    state.counters["ratio_peak_per_item_growth"] = peakGrowth;
    state.counters["target_peak_per_item_growth"] = 1.0;
}

void BM_ConsoleGrowth(benchmark::State& state) {
    consoleGrowth(state, static_cast<int>(state.range(0)), {15, 143, 1429});
}

void BM_ConsoleGrowthAtFactor(benchmark::State& state) { consoleGrowth(state, 131072, {1282, 12802}); }

// The growth guard's form of BM_ConsoleGrowth: a factor of 64 on filters
// of 48 and 480 taps, in processor seconds, each size's the least of three
// samples in each repetition (ten runs of 48 taps a sample). On this
// machine, loaded by others, a run of 480 taps took 2.5 to 5.0 processor
// seconds and one of 48 taps 0.14 to 0.35.
void BM_ConsoleGrowthGuard(benchmark::State& state) { consoleGrowth(state, 64, {48, 480}, &ConsoleRun::cpuSeconds, 3); }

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
    double programming = 0, reference = 0;
    for (auto _ : state) {
        {
            Kit kit;
            Model& model = kit.model("machine");
            Block& pc = kit.block(model, "pc", A_CONST_BLOCK);
            const folder::MachineDescription md(folder::MachineComponentDatabase::createDatabase());
            folder::MachineImplementation machine(md, model);
            const size_t before = heapInUse();
            const auto start = Clock::now();
            for (const auto& description : descriptions)
                machine.addRom(folder::createRom(*description, model, kit.out(pc),
                                                 kit.block(model, "sink", A_TERMINAL_BLOCK), kit.num(0)));
            for (int r = 0; r < kRoms; ++r)
                for (int t = 0; t < kLength; ++t)
                    if (holds(r, t)) machine.getRoms()[static_cast<size_t>(r)]->specifyRomValue(t, word(r, t));
            for (const auto& rom : machine.getRoms()) rom->program();
            const double c = since(start);
            programming += c;
            state.SetIterationTime(c);
            bytes = heapInUse() - before;
            std::stringstream xml;
            XMLServices().toXML(xml, kit.design);
            xmlBytes = xml.str().size();
        }
        // The same tables as kit tuples, set on the blocks directly.
        Kit kit;
        Model& model = kit.model("machine");
        const auto start = Clock::now();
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
        reference += since(start);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["xml_bytes"] = static_cast<double>(xmlBytes);
    state.counters["ratio_vs_kit_tables"] = programming / reference;
}

void foldingArgs(benchmark::internal::Benchmark* b) {
    for (const int operations : {50, 500, 5000})
        for (const int factor : {8, 64, 256, 1024}) b->Args({operations, factor});
    b->ArgNames({"ops", "P"});
}

}  // namespace

BENCHMARK(BM_WholeFolding)->Apply(foldingArgs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldingGrowth)
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleFir)
    ->Args({160, 1024, 10, 300})
    ->Args({1000, 64, 60, 0})
    ->Args({1600, 16384, 60, 2048})
    ->ArgNames({"taps", "P", "s", "MB"})
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleGrowth)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(4096)
    ->ArgNames({"P"})
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleGrowthAtFactor)
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleGrowthGuard)->Iterations(1)->Repetitions(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RomProgramming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
