// What the RAM S-functions (single-port and external) share: reading their
// numeric dialog parameters, the checks of the memory's geometry and timing,
// and the words on their data ports, doubles up to 32 bits and bytes through
// the 32-bit regions of a fixed-point value above.
#pragma once

#include "fixedpoint.h"
#include "simstruc.h"

#include <cstdint>

namespace memblock {

// A number truncated toward zero and taken as an unsigned 32-bit number: a
// negative value wraps and so fails every range.
std::uint32_t asUnsigned(double value);

// Dialog parameter `index`'s first element as such a number.
std::uint32_t param(SimStruct* S, int index);

// The first of `count` parameters without numeric data, reported as
// "Error!  Parameter was not defined : <name>"; false when there is one.
bool parametersDefined(SimStruct* S, char const* const* names, int count);

// The six parameters from `first` on: data width, address width, wait states
// per write, maximum latency, size and offset, in that order. The first
// failed check is the error status (the data width's with `widthMessage`);
// false when one failed.
bool checkGeometry(SimStruct* S, int first, char const* widthMessage);

enum class Form { Doubles, Bytes, Unsupported };

// Doubles for double ports; bytes for multiword, chunk-array and single-word
// fixed-point ports.
Form formOf(SimStruct* S, DTypeId id);

// A word of `bytes` bytes (8 or 16), least significant first, from input
// port `port` or into output port `port` through its 32-bit regions, region
// 0 the least significant.
void readWord(SimStruct* S, int_T port, unsigned char* word, std::uint32_t bytes);
void writeWord(SimStruct* S, int_T port, unsigned char const* word, std::uint32_t bytes);

} // namespace memblock
