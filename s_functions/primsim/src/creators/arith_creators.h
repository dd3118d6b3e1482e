// The creators of the arithmetic, conversion, comparison and elementary-
// function primitives. Each checks the block's port layout, chooses the
// representation from a port's type (built-in single, built-in double, any
// other float format, else fixed point), builds the delegate over the
// primitive's functor and gives the vector work; a layout it does not
// simulate gives none and reports nothing.
//
// Fixed-point values reach the operators as raw integers at their binary
// point; the inputs take part in the factory's binary-point alignment
// unless a creator sets their flags.
#pragma once

#include "creators.h"

// Conversion with a float port (24).
PWorkPtr createConvertWork(SimStruct* S, PBlockPortInfo& blkParam);

// Trigonometry (64 to 74, 82, 83, 102 to 104).
PWorkPtr createSinWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCosWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createTanWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCotWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createASinWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createACosWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createATanWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createASinPiWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createACosPiWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createATanPiWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSinPiXWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCosPiXWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createTanPiXWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCotPiXWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSinCosWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSinCosPiXWork(SimStruct* S, PBlockPortInfo& blkParam);

// Cube root, logarithms and exponentials (61, 62, 75, 91 to 96).
PWorkPtr createCbrtWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLogWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLog2Work(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLog10Work(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLog1pWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createExpWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createExp2Work(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createExp10Work(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createExpm1Work(SimStruct* S, PBlockPortInfo& blkParam);

// Rounding, roots, reciprocal and exponent (26, 60, 76, 77, 85, 86, 88, 99,
// 106, 107).
PWorkPtr createRintWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createRoundWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createFloorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCeilWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createFracWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createReciprocalWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSqrtWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createRecipSqrtWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createILogBWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createLdExpWork(SimStruct* S, PBlockPortInfo& blkParam);

// Two-operand math (78 to 80, 87, 97, 98).
PWorkPtr createATan2Work(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createHypotWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createPowWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createPowrWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createModWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createHypot3dWork(SimStruct* S, PBlockPortInfo& blkParam);

// Subtract, selections, abs and negate (2, 7, 29 to 31, 81, 89, 90).
PWorkPtr createSubWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMaxWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMinWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMagMaxWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMagMinWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createDimWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createAbsWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createNegWork(SimStruct* S, PBlockPortInfo& blkParam);

// Comparisons (8 to 11, 34), controlled arithmetic and the conjugate (3,
// 33, 53).
PWorkPtr createCompareLTWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCompareGEWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCompareEQWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCompareNEWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createCompareCtrlWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createAddSubWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMinMaxCtrlWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createConjugateWork(SimStruct* S, PBlockPortInfo& blkParam);

// Add and sum, scalar product, multiply, divide, constant multiply (1, 4 to
// 6, 52, 63).
PWorkPtr createAddWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createScalarProductWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createMultWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createDivWork(SimStruct* S, PBlockPortInfo& blkParam);
// An empty constant: TYPE_UNSUPPORTED_ARRAY_INITIALIZE {block}.
PWorkPtr createConstMultWork(SimStruct* S, PBlockPortInfo& blkParam);
