// The FIFO primitive (P_FIFO): the check of its ports and settings before
// the simulation.
//
// Dialog parameter 10 is a matrix of R rows and 3 or 4 columns; row r
// describes every vector element e with e mod R == r: its depth in column
// 0, two further settings of the FIFO operator in columns 1 and 2.
#pragma once

#include "work/pwork.h"

// Ports: 3 or 4 inputs and 4 outputs (a failed check otherwise). Errors:
// INVALID_NUMBER_OF_FIFO_PARAMETERS {block} for other than 3 or 4 columns;
// FIFO_DEPTH_INVALID {block, row, depth} for a depth that is negative or no
// number.
void validateFIFO(SimStruct* S, PBlockPortInfo& blkParam);
