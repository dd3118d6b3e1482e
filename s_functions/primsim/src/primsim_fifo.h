// The FIFO primitive (P_FIFO): the check of its ports and settings before
// the simulation.
//
// Dialog parameter 10 is a matrix of R rows and 3 or 4 columns; row r
// describes every vector element e with e mod R == r: its depth in column
// 0, two further settings of the FIFO operator in columns 1 and 2.
#pragma once

#include "creators/creators.h"

// Ports: 3 or 4 inputs and 4 outputs (a failed check otherwise). Errors:
// INVALID_NUMBER_OF_FIFO_PARAMETERS {block} for other than 3 or 4 columns;
// FIFO_DEPTH_INVALID {block, row, depth} for a depth below 1 or no number,
// FIFO_DEPTH_TOO_LARGE {block, row, depth, limit} beyond kMaxFifoDepth;
// FIFO_SETTING_INVALID {block, row, column, value} for a threshold that is
// no number within 32 bits.
void validateFIFO(SimStruct* S, PBlockPortInfo& blkParam);

// The work: one FIFO per element (and part of a complex element). Its outputs
// come from its state alone (valid 0, data 1, fill 2, full 3); the inputs
// (write 0, data 1, read acknowledge 2 and, with 4 inputs, a synchronous
// clear 3) change the state in the update phase. None for other port
// counts.
PWorkPtr createFIFOWork(SimStruct* S, PBlockPortInfo& blkParam);

// The deepest FIFO: its state holds depth + 9 words per element.
constexpr int kMaxFifoDepth = (1 << 24) - 1;
