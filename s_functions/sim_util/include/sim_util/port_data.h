// Exact conversion between Simulink port data and wide values.
//
// Inside the simulation every element is a simulation::WideTypedFormat: for
// fixed point the stored integer in two's complement (negative for signed
// types; the binary point stays with the type), for a float its bit pattern.
// A port of width n carries n values, a complex port 2n in Simulink's order
// (real, imaginary, element after element).
//
// The rule is chosen by the port's data type:
//  - a float precision (custom type) or a wide fixed-point type: words of
//    32 bits, ceil(W / 32) per element, least significant first; W is the
//    type's own width; a signed wide element is two's complement,
//    sign-extended to whole words on output;
//  - any other type by its storage container: double and single hold the
//    bit patterns; the 8, 16 and 32-bit integers are masked (unsigned) or
//    sign-extended (signed) at the caller's bit width; the multiword
//    containers (up to 128 bits) are read and written in 32-bit regions.
// Values are never rounded or saturated. On output a value wider than the
// port's width is cut to that width (and sign-extended from its top bit for
// signed types), so a container never holds bits its type does not have.
//
// The type of each id is looked up once and cached until the cache is
// marked stale (every block's size initialisation does so), so a step costs
// no name lookups and no allocations once the values have grown to their
// widths.
#pragma once

#include "simstruc.h"

#include <simulation/amath_types.h>

#include <cstdint>

// Fills `values` from input `port`; the number of values written (the port
// width, doubled for a complex port). An unsupported storage sets the error
// status "This data type is not supported by this sfunction." and writes
// nothing more.
int setInputWide(SimStruct* S, int port, int bitWidth, bool isSigned, simulation::WideTypedFormat* values);
// Writes output `port` from `values`; the number of values read, as above,
// or 0 (nothing written) when the S-function's error status is already set.
int setOutputWide(SimStruct* S, int port, int bitWidth, bool isSigned, const simulation::WideTypedFormat* values);

// Ports to and from signed 64-bit integers, for blocks whose models take
// plain integers. A port of width n gives n integers, a complex port 2n
// (real, imaginary, element after element); they must fit `count`, else
// the error status says so and nothing is moved. Only the integer
// containers (8, 16 and 32 bits; multiword up to 128 bits) are read, and
// the floats as well are written; any other storage sets the error status
// "This data type is not supported by this sfunction.".
//
// Reading widens by the container's signedness, a multiword value by its
// type's (its low 64 bits); the result is true when the port is complex.
bool setInput(SimStruct* S, int port, std::int64_t* values, int count);
// Writing gives a double or single port each value as a number, a boolean
// port 1 for non-zero, and any other port the value in two's complement cut
// to its type's width. Nothing is written once the error status is set.
void setOutput(SimStruct* S, int port, const std::int64_t* values, int count);

// Resets the cache if it is stale.
void initDataConversionCache();
// Marks the cache stale: the next conversion looks every type up afresh.
void invalidateDataConversionCache();

// One shared fixed-point zero, for callers that need a zero input.
const simulation::WideTypedFormat& zeroWide();
