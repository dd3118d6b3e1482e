// Helpers of the HDL tests: a model generated into a directory of its own,
// simulated cycle by cycle while its test-bench records are written, and
// its VHDL run by GHDL.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support.h"
#include "unitcore/model.h"

namespace uctest {

struct RunResult {
    int status;
    std::string output;
};

// `command` run in `directory`, its standard output and error together.
inline RunResult runIn(const std::string& directory, const std::string& command) {
    const std::string log = directory + "/.log";
    const std::string line = "cd '" + directory + "' && " + command + " > '" + log + "' 2>&1";
    const int raw = std::system(line.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::readFile(log)};
    std::remove(log.c_str());
    return result;
}

// Analyses the package, the entity and its test bench, elaborates and runs
// the test bench in the model's directory.
inline RunResult ghdl(const CModel& model, const std::string& entity) {
    const std::string g = std::string(GHDL_EXECUTABLE) + " ";
    const std::string options = "--std=08 -frelaxed";
    return runIn(model.getModelDirectory(), g + "-a " + options + " fenba_cells.vhd " + entity + ".vhd " + entity +
                                                "_tb.vhd && " + g + "-e " + options + " " + entity + "_tb && " + g +
                                                "-r " + options + " " + entity + "_tb");
}

// Generates the model into `root`, writes its test bench, runs `cycles`
// cycles with `drive` setting the inputs of each before Execute and
// records them, then closes the records.
inline void generateAndRecord(CModel& model, const std::string& root, int cycles,
                              const std::function<void(int)>& drive) {
    model.setDestRootDirectory(root);
    model.Make();
    model.Generate();
    model.WriteAutomaticKintarTestBench();
    model.Reset();
    for (int n = 0; n < cycles; ++n) {
        drive(n);
        model.Execute();
        model.StepTestbench();
    }
    model.CloseTestbenchHandles();
}

}  // namespace uctest
