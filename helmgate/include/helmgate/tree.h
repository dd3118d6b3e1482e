// The block tree of a model, built from the table that
// getBlocksAndParametersForKintar returns for the model root: one row per
// block and 12 columns (path, row type, block type, second library
// reference, mask type, library reference, primitive name, port
// connectivity, handle, compiled widths, data types and complexity).
#pragma once

#include "simstruc.h"

#include <string>
#include <unordered_map>

using BlockPathByHandle = std::unordered_map<double, std::string>;

// Creates a block per row through the factory registry, with the compiled
// ports, and makes the root the control's top block; fills `paths`.
// Returns 0, or -1 when a block inside a Device Block subsystem has a
// floating-point port type that cannot be generated. User errors are raised.
int CreateBlocks(SimStruct* S, const mxArray* cellArray, BlockPathByHandle& paths);

// Connects the tree's ports from the port connectivity column. The control
// is the one in pointer work element 0 of S.
void CreatePorts(SimStruct* S, const mxArray* cellArray, const BlockPathByHandle& paths);
