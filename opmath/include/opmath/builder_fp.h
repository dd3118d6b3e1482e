// Builders of operator units inside another generator's decomposition.
//
// A builder creates, in the model of its first operand, the unit of one
// operation with a new generator, wires it between the caller's signals,
// types its ports and returns new signals on its output nets; the unit is
// decomposed later like every other. Where a builder takes an enable, a null
// one means the model's constant-one net.
#pragma once

#include <string>

class Signal;

// 1/(1 + y) for a 52-bit fraction y in [0, 1), as a 53-bit fraction: a
// degree-2 table approximation r of 29 bits ("inv1o1pX.cache", key
// (28, 29, 2)), then one Newton step 2r - (1 + y) r^2 whose square of r
// needs one 27-bit multiplier. The units are named "invTab" and "invPE",
// the result "invYDP". x must be a fixed-point signal of 52 bits.
Signal* fxpRecip(Signal* x, Signal* en, std::string name);
