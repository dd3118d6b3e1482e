// The fixed-point multi-function unit's twenty operations by their
// definition, for tests of the unit and of the cores built on it: w-bit two's
// complement operands x, y, z, a select of x, y, z or 0 and a 5-bit code; a
// w-bit result R and a flag F.
//
//   code  R                                 F
//    0-6  x & y & z, x | y | z, x ^ y, their complements, ~x
//    7    x's w bits reversed
//    8-11                                   x == y, x != y, x >= y, x < y
//   12-13 min(x, y), max(x, y)
//   14-15 -x, |x|, at most 2^(w-1) - 1
//   16-17                                   all bits of x set, any set
//   18    x, y, z or 0 by the select
//   19                                      bit y of x (0 outside 0..w-1)
//   20-31 0                                 0
#pragma once

#include <cstdint>

namespace testsupport {

struct MultiFunctionResult {
    std::int64_t result;  // as a w-bit two's complement value
    bool flag;
};

// The operations for widths of 1 to 62 bits.
MultiFunctionResult fixedMultiFunction(int w, std::int64_t x, std::int64_t y, std::int64_t z, int select, int code);

}  // namespace testsupport
