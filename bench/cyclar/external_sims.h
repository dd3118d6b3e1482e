// Runs a generated netlist, as Verilog, in the reference simulators of this
// machine: Icarus Verilog (vvp) and Verilator. Both get the benchmark's
// stimulus for a given number of clock edges from reset and answer the
// design output after the last edge and their speed.
#pragma once

#include "netlist_gen.h"

#include <cstdint>
#include <string>

namespace netgen {

struct ExternalRun {
    bool ran = false;
    std::string error;  // why there is no result
    uint32_t result = 0;
    double cyclesPerSecond = 0;
};

// Simulation time only: Icarus's start-up is measured by a run without
// edges and taken off; Verilator's build is not counted, and of several runs
// from reset the fastest counts.
ExternalRun RunIcarus(const Netlist& netlist, int64_t edges);
ExternalRun RunVerilator(const Netlist& netlist, int64_t edges);

}  // namespace netgen
