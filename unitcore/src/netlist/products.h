// Products by a constant that synthesis builds without a multiplier: a
// factor of 0 gives 0, one of +-2^k a shift of the other factor (negated
// for -2^k). Made models carry them as those cells, so that scheduling
// gives them no multiplier's cycles, the resource estimate charges what is
// built, and the VHDL holds no product for synthesis to undo.
#pragma once

class CModel;

namespace unitcore {

// Replaces each product cell one of whose factors is such a constant (a
// constant cell, seen through slices and concatenations) by its shift: the
// cell keeps no connected ports, and its output net is driven by the shift,
// whose cells take the cell's enable.
void reduceConstantProducts(CModel& model);

}  // namespace unitcore
