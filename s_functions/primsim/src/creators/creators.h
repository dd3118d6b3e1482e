// The creators and validators of the control primitives: bit-level logic,
// selection, constants and tables, memories, counters and loop controllers.
//
// A creator builds the block's work, or gives none when it does not handle
// the block's port layout (the factory then decides). A validator reports
// the first problem of the block's dialog as the user's error; every report
// names the block ("block").
//
// Control inputs are read as signed 32-bit integers at the element (a
// scalar one serves every element, its real part both parts); control
// outputs are written as integers. The data of these primitives are raw
// words: fixed-point integers, or the packed bits of a float.
#pragma once

#include "../work/pwork.h"

#include <memory>

using PWorkPtr = std::unique_ptr<PWork>;

// Bitwise logic (13 to 19), bit reverse (51), bit combine (23), bit extract
// (21) and choose bits (22).
PWorkPtr createAndWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createNandWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createOrWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createNorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createXorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createXnorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createNotWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createBitReverseWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createBitCombineWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createBitExtractWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createChooseBitsWork(SimStruct* S, PBlockPortInfo& blkParam);
// MISSING_INITIALIZATION_BITEXTRACT {block}, BITEXTRACT_OUT_OF_RANGE {block,
// pos, msb}.
void validateBitExtract(SimStruct* S, PBlockPortInfo& blkParam);
// MISSING_INITIALIZATION_CHOOSEBITS {block}, CHOOSEBITS_OUT_OF_RANGE {block,
// pos, msb}.
void validateChooseBits(SimStruct* S, PBlockPortInfo& blkParam);

// Multiplexer (12), selector (40), constant (38, 113), look-up table (35).
PWorkPtr createMuxWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSelectorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createConstWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLookupTableWork(SimStruct* S, PBlockPortInfo& blkParam);
// MUX_SELECT_VECTOR_MISMATCH {block}, MUX_SELECT_COMPLEX {block}.
void validateMux(SimStruct* S, PBlockPortInfo& blkParam);
// INVALID_INIT_DIMENSIONS {block}, DUALMEM_INIT_DIMENSIONS_MISMATCH {block,
// vecsize, initcols}, ZERO_SIZE_DUALMEM_LUT {block}.
void validateLookupTable(SimStruct* S, PBlockPortInfo& blkParam);

// Dual memory (28), counter (46), sequencer (41), loadable counter (112),
// the for-loop controllers (57, 58) and nested loops (56).
PWorkPtr createDualMemWork(SimStruct* S, PBlockPortInfo& blkParam);
template <class Op>
PWorkPtr createSeqCountWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createForLoopA(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createForLoopB(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createNestedLoopsWork(SimStruct* S, PBlockPortInfo& blkParam);
// As the look-up table's, without the port checks.
void validateDualMem(SimStruct* S, PBlockPortInfo& blkParam);
// SEQCOUNT_WRONG_NUMBER_INITVALUES {block}, COUNTER_ZERO_MODULUS {block},
// SEQUENCER_ZERO_MODULUS {block}, SEQCOUNT_PARAMETER_RANGE_VIOLATION {block,
// ptype, pname, val, min, max}.
void validateSeqCount(SimStruct* S, PBlockPortInfo& blkParam);

// The FIFO (55).
PWorkPtr createFIFOWork(SimStruct* S, PBlockPortInfo& blkParam);
