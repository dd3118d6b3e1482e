// Reading MATLAB character arguments of the netlist commands.
#pragma once

#include "mex.h"

#include <string>

// The text of a character row: a buffer of its column count plus one,
// filled by the MATLAB string copy (empty for anything else).
std::string argumentText(const mxArray* array);
