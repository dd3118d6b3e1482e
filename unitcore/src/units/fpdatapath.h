// The floating-point add and multiply cells built as the datapaths they
// stand for, out of the primitive cells, so that scheduling pipelines them
// from the clock period, the resource estimate counts their logic, and the
// evaluator, the execution model and the HDL all run the same netlist.
//
// The adder decodes its operands, orders them by magnitude, aligns the
// smaller one (the bits shifted out kept as a sticky bit), adds or
// subtracts, normalises and rounds; the multiplier forms the product of
// the significands on multiplier blocks and rounds it. The product of two
// normal significands has at most one leading zero, so without subnormals
// it is rounded at both places its leading one can take and its top bit
// picks one; with subnormals it is normalised by a full shift. All round
// once, with the bits of unitcore/cells.h: the netlist equals the cell on
// every pattern.
#pragma once

class CCell;
class CModel;

namespace unitcore {

// Whether the cell is carried by the device's hard floating-point blocks:
// single precision throughout on a device that has them, with the model's
// options allowing them.
bool onHardFloatBlock(const CCell& cell, const CModel& model);

// Replaces each add and multiply cell of the model that no hard block
// carries by its datapath: the cell keeps no connected ports, and its
// output net is driven by the datapath, whose cells take the cell's enable.
void expandFloatCells(CModel& model);

}  // namespace unitcore
