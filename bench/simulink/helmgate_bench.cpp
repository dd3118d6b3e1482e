// The control block's start on synthetic models of 1,000 and 20,000 blocks:
// the model read through the block table, the block tree with its ports and
// wiring, the design and the design cache written (the feature
// DumpXMLAndExit stops the run there). Beside it xmllint reads the same
// design cache, and must accept it. A start that fails, or goes on past the
// design cache, fails the benchmark. Growth near linear: the 20,000-block
// start within 25 times the 1,000-block one (ControlBlockStartGrowth, the
// two timed alternately).
//
// Hardware generation through the control block, the model's whole run, of
// a chain of primitives (adders and sample delays between a general-purpose
// input and output): HardwareGenerationGrowth, 8,000 primitives beside
// 2,000 over 1,040 steps, "ratio_growth_x4" their processor seconds against
// its target (4.6; linear is 4), with the start's, the steps' and the
// end's own ratios beside it; HardwareGenerationGuard, the growth guard's
// (scripts/growth.sh), the start, the cost of a step and the end of 250
// and 1,000 primitives, each against its own target.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <sys/wait.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

typedef std::chrono::steady_clock Clock;

// A Signals block, the control block and `chains` device subsystems, each
// an input through a chain of sample delays (five blocks a chain with its
// ports), fed from one stimulus.
std::string syntheticModel(int blocks, const std::string& rtl) {
    std::string text =
        "model top FixedStep=1 StopTime=1\n"
        "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' clk='clk' freq='200' "
        "margin='0.1' rst='rst' rstactive='High' bus='bus' enbusclock='off' busfreq='100' bussync='off'\n"
        "block top/Control S-Function FunctionName='helmgate' MaskType='Fennick Advanced Blockset Control Block' "
        "ReferenceBlock='fenba_lib/Control' Parameters={'on','" +
        rtl +
        "','VHDL','off','off','off',0,0,'32','32','Little Endian','','',0,0,0,0,'0','0','0','','','off','off'}\n"
        "block top/A Stimulus OutType='sfix16_En15' Values=[0.5]\n";
    const int delays = 8;
    const int perChain = delays + 4;  // subsystem, device, ports and delays
    for (int c = 0; c * perChain < blocks; ++c) {
        const std::string s = "top/S" + std::to_string(c);
        text += "block " + s + " SubSystem\nblock " + s +
                "/Device SubSystem MaskType='Fennick Advanced Blockset Device Block' family='Opalon V' "
                "deviceMember='Opalon V GX' device='Auto' speed='fast'\nblock " +
                s + "/In1 Inport Port='1'\nblock " + s + "/Out1 Outport Port='1'\nline top/A:1 -> " + s + ":1\n";
        std::string from = s + "/In1";
        for (int d = 0; d < delays; ++d) {
            const std::string p = s + "/D" + std::to_string(d);
            text += "block " + p +
                    " S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
                    "Primitive='SampleDelay' ReferenceBlock='fenba_lib/SampleDelay' value='1' flexible='off' "
                    "Parameters={'SampleDelay',1,1,4,'','','Truncate','','None','',1}\nline " +
                    from + ":1 -> " + p + ":1\n";
            from = p;
        }
        text += "line " + from + ":1 -> " + s + "/Out1:1\n";
    }
    return text;
}

// Whether `xmllint --noout file` accepts the file.
bool lintAccepts(const std::string& file) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execlp("xmllint", "xmllint", "--noout", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char kDumped[] = "Simulation aborted to just dump XML";

// A model of `blocks` blocks whose start writes the design cache into a
// directory of its own and stops there.
class StartRun {
public:
    StartRun(mexhost::Host& host, int blocks)
        : mHost(host),
          mRtl((std::filesystem::temp_directory_path() /
                ("helmgate_bench_" + std::to_string(getpid()) + "_" + std::to_string(blocks)))
                   .string()),
          mText(syntheticModel(blocks, mRtl)) {
        mOptions.sfunctionPath = {SFUNCTION_DIR, PRIMSIM_DIR};
    }
    ~StartRun() {
        std::error_code ec;
        std::filesystem::remove_all(mRtl, ec);
    }
    StartRun(const StartRun&) = delete;
    StartRun& operator=(const StartRun&) = delete;

    const std::string& cache() const { return mCache; }

    // The seconds of one start, the model compiled outside the timing; the
    // start must end where the feature stops it, after the design cache,
    // else the text of what went wrong goes to `error`.
    double operator()(std::string& error) {
        std::filesystem::remove(mCache);
        std::unique_ptr<slhost::Model> model = slhost::parseModel(mHost, mText, mOptions);
        model->compile();
        const auto t0 = Clock::now();
        try {
            model->start();
            error = "the start went on past the design cache";
        } catch (const slhost::ModelError& e) {
            if (e.message() != kDumped) error = "the start failed: " + std::string(e.what());
        } catch (const std::exception& e) {
            error = "the start failed: " + std::string(e.what());
        }
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (error.empty() && !std::filesystem::exists(mCache)) error = "the start wrote no design cache";
        return t;
    }

private:
    mexhost::Host& mHost;
    std::string mRtl;
    std::string mCache = mRtl + "/top_simulink.xml";
    std::string mText;
    slhost::Options mOptions;
};

// The host the control block reads its features from: stop after the
// design cache, no progress bar.
void stopAfterTheCache(mexhost::Host& host) {
    const char* names[] = {"DumpXMLAndExit", "ShowProgressBar"};
    mxArray* features = mxCreateStructMatrix(1, 1, 2, names);
    mxSetField(features, 0, "DumpXMLAndExit", mxCreateLogicalScalar(true));
    mxSetField(features, 0, "ShowProgressBar", mxCreateLogicalScalar(false));
    host.base().put("FENBA_Features", mexhost::ArrayPtr(features));
}

// The control block's start is its mdlStart (with those of the
// primitives), beside xmllint reading the design cache it wrote.
void ControlBlockStart(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    mexhost::Host host;
    stopAfterTheCache(host);
    StartRun start(host, blocks);
    double startTotal = 0, lintTotal = 0;
    for (auto _ : state) {
        std::string error;
        const double t = start(error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        startTotal += t;
        state.SetIterationTime(t);
        const auto t1 = Clock::now();
        const bool accepted = lintAccepts(start.cache());
        lintTotal += std::chrono::duration<double>(Clock::now() - t1).count();
        if (!accepted) {
            state.SkipWithError("xmllint refused the design cache");
            return;
        }
    }
    state.counters["ratio_vs_xmllint"] = startTotal / lintTotal;
    state.SetItemsProcessed(state.iterations() * blocks);
}

// The 20,000-block start beside the 1,000-block one, timed alternately.
void ControlBlockStartGrowth(benchmark::State& state) {
    mexhost::Host host;
    stopAfterTheCache(host);
    StartRun small(host, 1000), large(host, 20000);
    state.counters["target_20000_vs_1000"] = 25;
    double smallTotal = 0, largeTotal = 0;
    for (auto _ : state) {
        std::string error;
        smallTotal += small(error);
        const double t = error.empty() ? large(error) : 0;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        largeTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio_20000_vs_1000"] = largeTotal / smallTotal;
}

// The chain of `primitives` in a device subsystem, fed from a stimulus; the
// control block generates hardware and its test bench into `rtl`.
std::string chainModel(int primitives, int steps, const std::string& rtl) {
    const std::string primitive = " S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' ";
    std::string text =
        "model top FixedStep=1 StopTime=" + std::to_string(steps) +
        "\n"
        "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' clk='clk' freq='200' "
        "margin='0.1' rst='rst' rstactive='High' bus='bus' enbusclock='off' busfreq='100' bussync='off'\n"
        "block top/Control S-Function FunctionName='helmgate' MaskType='Fennick Advanced Blockset Control Block' "
        "ReferenceBlock='fenba_lib/Control' Parameters={'on','" +
        rtl +
        "','VHDL','on','off','off',0,0,'32','32','Little Endian','','',0,0,0,0,'0','0','0','','','on','off'}\n"
        "block top/A Stimulus OutType='sfix16_En8' Values=[0.5 0.25 -0.5 0.125]\n"
        "block top/DUT SubSystem\n"
        "block top/DUT/Device SubSystem MaskType='Fennick Advanced Blockset Device Block' family='Opalon V' "
        "deviceMember='Opalon V GX' device='Auto' speed='fast'\n"
        "block top/DUT/In1 Inport Port='1'\nblock top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\n"
        "line top/A:1 -> top/DUT:1\nline top/DUT:1 -> top/R1:1\n"
        "block top/DUT/GPIn" +
        primitive +
        "Primitive='GPIn' ReferenceBlock='fenba_lib/GPIn' Parameters={'GPIn',1,1,4,'','','Truncate','','None','',[]}\n"
        "line top/DUT/In1:1 -> top/DUT/GPIn:1\n";
    std::string from = "top/DUT/GPIn";
    for (int k = 0; k < primitives; ++k) {
        const std::string b = "top/DUT/B" + std::to_string(k);
        if (k % 2 == 0)
            text += "block " + b + primitive +
                    "Primitive='Add' ReferenceBlock='fenba_lib/Add' nInputs='2' value='[2 1]' "
                    "Parameters={'Add',2,1,0,'sfix16_En8','','Truncate','','None','',[2 1]}\nline top/DUT/GPIn:1 -> " +
                    b + ":2\n";
        else
            text += "block " + b + primitive +
                    "Primitive='SampleDelay' ReferenceBlock='fenba_lib/SampleDelay' value='1' flexible='off' "
                    "Parameters={'SampleDelay',1,1,4,'','','Truncate','','None','',1}\n";
        text += "line " + from + ":1 -> " + b + ":1\n";
        from = b;
    }
    return text + "block top/DUT/GPOut" + primitive +
           "Primitive='GPOut' ReferenceBlock='fenba_lib/GPOut' "
           "Parameters={'GPOut',1,1,4,'','','Truncate','','None','',[]}"
           "\nline " +
           from + ":1 -> top/DUT/GPOut:1\nline top/DUT/GPOut:1 -> top/DUT/Out1:1\n";
}

// The processor seconds of a run of the chain, its files written into a
// folder of its own: the start (compile and start, where the control block
// generates the design and its test bench), the steps, and the end (where
// the records close and the design is let go) apart.
struct RunSeconds {
    double start = 0;
    double steps = 0;
    double end = 0;
    double whole() const { return start + steps + end; }
};

double processorSeconds(std::clock_t since) { return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC; }

// A run that fails, or writes no design, says so in `error`.
RunSeconds generationSeconds(mexhost::Host& host, int primitives, int steps, std::string& error) {
    const std::filesystem::path rtl = std::filesystem::temp_directory_path() /
                                      ("helmgate_chain_" + std::to_string(getpid()) + "_" + std::to_string(primitives));
    slhost::Options options;
    options.sfunctionPath = {SFUNCTION_DIR, PRIMSIM_DIR};
    RunSeconds seconds;
    try {
        std::unique_ptr<slhost::Model> model =
            slhost::parseModel(host, chainModel(primitives, steps, rtl.string()), options);
        std::clock_t since = std::clock();
        model->compile();
        model->start();
        seconds.start = processorSeconds(since);
        since = std::clock();
        while (model->step()) {
        }
        seconds.steps = processorSeconds(since);
        since = std::clock();
        model->terminate();
        seconds.end = processorSeconds(since);
        if (!std::filesystem::exists(rtl / "_top_DUT_" / "top_DUT.vhd")) error = "the run wrote no design";
    } catch (const std::exception& e) {
        error = "the run failed: " + std::string(e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(rtl, ec);
    return seconds;
}

// Arguments: the primitives of the larger chain, the steps. The larger chain
// beside the smaller (four times shorter), alternately, in processor
// seconds: the whole run against its target ("growth_x4"), and beside it
// the start, the steps and the end alone.
void HardwareGenerationGrowth(benchmark::State& state) {
    const int large = static_cast<int>(state.range(0)), small = large / 4, steps = static_cast<int>(state.range(1));
    mexhost::Host host;
    state.counters["target_growth_x4"] = 4.6;
    RunSeconds smallTotal, largeTotal;
    for (auto _ : state) {
        std::string error;
        const RunSeconds s = generationSeconds(host, small, steps, error);
        const RunSeconds l = error.empty() ? generationSeconds(host, large, steps, error) : RunSeconds();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto [total, run] : {std::pair{&smallTotal, &s}, std::pair{&largeTotal, &l}}) {
            total->start += run->start;
            total->steps += run->steps;
            total->end += run->end;
        }
        state.SetIterationTime(l.whole());
    }
    state.counters["ratio_growth_x4"] = largeTotal.whole() / smallTotal.whole();
    state.counters["start_growth_x4"] = largeTotal.start / smallTotal.start;
    state.counters["steps_growth_x4"] = largeTotal.steps / smallTotal.steps;
    state.counters["end_growth_x4"] = largeTotal.end / smallTotal.end;
}

// The growth guard's (scripts/growth.sh): chains of `small` and four times
// as many primitives (the argument), the smaller over four times as many
// steps, so that both sizes' steps take about the same processor seconds.
// Small chains: a step reads every primitive's structure, ports and work,
// some kilobytes each, and a chain much above a thousand outgrows the
// caches that others' load leaves it, which then sets its cost of a step
// more than its length does. Each repetition runs both sizes three times,
// alternately, and takes for each the least start, steps and end of its
// runs, as another process's load only ever adds to them.
// "ratio_start_growth_x4" and "ratio_end_growth_x4", the larger chain's over
// the smaller's, and "ratio_steps_growth_x4", the larger chain's cost of a
// step over the smaller's, each against 6.25: a cost per primitive that
// grows by 1.25 at each doubling.
void HardwareGenerationGuard(benchmark::State& state) {
    const int small = static_cast<int>(state.range(0)), sizes[] = {small, 4 * small};
    const int steps[] = {1200, 300};
    constexpr int kRuns = 3;
    mexhost::Host host;
    for (const char* phase : {"start", "steps", "end"})
        state.counters[std::string("target_") + phase + "_growth_x4"] = 6.25;
    RunSeconds least[2];
    for (auto _ : state) {
        for (int round = 0; round < kRuns; ++round)
            for (int k = 0; k < 2; ++k) {
                std::string error;
                const RunSeconds r = generationSeconds(host, sizes[k], steps[k], error);
                if (!error.empty()) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                RunSeconds& l = least[k];
                l.start = round == 0 ? r.start : std::min(l.start, r.start);
                l.steps = round == 0 ? r.steps : std::min(l.steps, r.steps);
                l.end = round == 0 ? r.end : std::min(l.end, r.end);
            }
        state.SetIterationTime(least[1].whole());
    }
    state.counters["ratio_start_growth_x4"] = least[1].start / least[0].start;
    state.counters["ratio_steps_growth_x4"] = (least[1].steps / steps[1]) / (least[0].steps / steps[0]);
    state.counters["ratio_end_growth_x4"] = least[1].end / least[0].end;
}

BENCHMARK(ControlBlockStart)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(ControlBlockStartGrowth)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(HardwareGenerationGrowth)
    ->Args({8000, 1040})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(HardwareGenerationGuard)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace
