// A cell built out into other cells: those cells take its name, enable and
// cycle timing, and its output net is driven from there.
#pragma once

#include <vector>

#include "unitcore/cells.h"

class CModel;
class CNet;

namespace unitcore {

// The output of a new cell built in `cell`'s place, named after it and
// `part`, with its enable and cycle timing.
CNet* buildInPlaceOf(CModel& model, const CCell& cell, CellKind kind, CellParams params,
                     const std::vector<CNet*>& inputs, int width, const char* part);

// Disconnects every port of `cell` and drives its former output net from
// `result` through a bit selection, which keeps the cell's cycle timing.
void replaceCellOutput(CModel& model, CCell& cell, CNet* result);

}  // namespace unitcore
