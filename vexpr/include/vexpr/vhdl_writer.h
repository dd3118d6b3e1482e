// VHDL form of the balanced graph: entity vgen with a clock, an input port
// per input variable and an output port per output variable; architecture
// gen with a register per input and operator result, delay lines that align
// operands, and library components for multipliers, shifters, float
// operators and type conversions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vexpr/graph.h"

namespace vexpr {

// Writes the design file to `file`; returns the size estimate in ZLUTs.
// A cast from a float port straight to a fixed-point type ends the run.
int32_t writeVhdl(const Graph& graph, std::FILE* file);

}  // namespace vexpr
