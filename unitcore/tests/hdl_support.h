// Helpers of the HDL tests: a model generated into a directory of its own,
// simulated cycle by cycle while its test-bench records are written, and
// its VHDL run by GHDL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <testsupport/hdl.h>
#include <testsupport/process.h>

#include "unitcore/model.h"

namespace uctest {

// Analyses the cell package, the entity and its test bench, elaborates and
// runs the test bench in the model's directory.
inline testsupport::CommandResult ghdl(const CModel& model, const std::string& entity) {
    return testsupport::runGhdl(GHDL_EXECUTABLE, model.getModelDirectory(),
                                {"fenba_cells.vhd", entity + ".vhd", entity + "_tb.vhd"}, entity + "_tb");
}

// The same test bench run against the entity's netlist, as GHDL's
// synthesis reads the VHDL.
inline testsupport::CommandResult ghdlNetlist(const CModel& model, const std::string& entity) {
    return testsupport::runGhdlNetlist(
        GHDL_EXECUTABLE, model.getModelDirectory(),
        {{"fenba_cells.vhd", entity + ".vhd"}, entity, {entity + "_tb.vhd"}, entity + "_tb"});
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
