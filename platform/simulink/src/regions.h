// The stored integer of a value in its container, 32 bits at a time: the
// container is little-endian (region 0 least significant), and its bits
// above the word length hold the sign (or zero) extension of the word.
#pragma once

#include "datatypes.h"

#include <cstdint>

namespace slhost::detail {

// Region k of the word; regions above the word are its extension.
std::uint32_t getRegion(const DataType& type, const unsigned char* value, int region);
// Sets region k of the word (regions above it hold nothing) and restores
// the extension above the word length.
void setRegion(const DataType& type, unsigned char* value, std::uint32_t bits, int region);

}  // namespace slhost::detail
