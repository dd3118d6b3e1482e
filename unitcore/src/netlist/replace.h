// A cell built out into other cells: its output net is driven from there.
#pragma once

class CCell;
class CModel;
class CNet;

namespace unitcore {

// Disconnects every port of `cell` and drives its former output net from
// `result` through a bit selection, which keeps the cell's cycle timing.
void replaceCellOutput(CModel& model, CCell& cell, CNet* result);

}  // namespace unitcore
