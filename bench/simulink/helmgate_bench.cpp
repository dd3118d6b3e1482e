// The control block's start on synthetic models of 1,000 and 20,000 blocks:
// the model read through the block table, the block tree with its ports and
// wiring, the design and the design cache written (the feature
// DumpXMLAndExit stops the run there). Beside it xmllint reads the same
// design cache. Growth near linear: the 20,000-block start within 25 times
// the 1,000-block one (compare the two runs' times).
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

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

int runXmllint(const std::string& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xmllint", "xmllint", "--noout", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void ControlBlockStart(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const std::string rtl =
        (std::filesystem::temp_directory_path() / ("helmgate_bench_" + std::to_string(getpid()))).string();
    mexhost::Host host;
    const char* names[] = {"DumpXMLAndExit", "ShowProgressBar"};
    mxArray* features = mxCreateStructMatrix(1, 1, 2, names);
    mxSetField(features, 0, "DumpXMLAndExit", mxCreateLogicalScalar(true));
    mxSetField(features, 0, "ShowProgressBar", mxCreateLogicalScalar(false));
    host.base().put("FENBA_Features", mexhost::ArrayPtr(features));
    const std::string text = syntheticModel(blocks, rtl);
    slhost::Options options;
    options.sfunctionPath = {SFUNCTION_DIR, PRIMSIM_DIR};
    // The model is compiled outside the timing: the control block's start
    // is its mdlStart (with those of the primitives), beside xmllint.
    typedef std::chrono::steady_clock Clock;
    double startTotal = 0, lintTotal = 0;
    const std::string cache = rtl + "/top_simulink.xml";
    for (auto _ : state) {
        std::unique_ptr<slhost::Model> model = slhost::parseModel(host, text, options);
        model->compile();
        const auto t0 = Clock::now();
        try {
            model->start();  // ends with "Simulation aborted to just dump XML"
        } catch (const std::exception&) {
        }
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        startTotal += t;
        state.SetIterationTime(t);
        model.reset();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(runXmllint(cache));
        lintTotal += std::chrono::duration<double>(Clock::now() - t1).count();
    }
    state.counters["ratio_vs_xmllint"] = startTotal / lintTotal;
    state.SetItemsProcessed(state.iterations() * blocks);
    std::filesystem::remove_all(rtl);
}

BENCHMARK(ControlBlockStart)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
