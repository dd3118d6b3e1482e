// The fixed-point multi-function unit's operations by their definition.
#include "testsupport/fixed_multifunction.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {

// Each code sets either r or flag; the other keeps its start value, 0 or false, and an unknown
// code leaves both so. The operands are taken as already sign-extended: comparisons, minimum and
// maximum use them whole. w runs from 1 to 62, since 2^w must fit std::int64_t.
MultiFunctionResult fixedMultiFunction(int w, std::int64_t x, std::int64_t y, std::int64_t z, int select, int code) {
    const std::int64_t ones = (std::int64_t{1} << w) - 1, largest = (std::int64_t{1} << (w - 1)) - 1;
    const auto bit = [&](std::int64_t v, std::int64_t i) { return ((v & ones) >> i) & 1; };
    std::int64_t r = 0;
    bool flag = false;
    switch (code) {
        case 0:
            r = x & y & z;
            break;
        case 1:
            r = x | y | z;
            break;
        case 2:
            r = x ^ y;
            break;
        case 3:
            r = ~(x & y & z);
            break;
        case 4:
            r = ~(x | y | z);
            break;
        case 5:
            r = ~(x ^ y);
            break;
        case 6:
            r = ~x;
            break;
        case 7:
            // With w = 4 and x = 1, bit 0 lands at position 3: r = 8, which the last lines turn
            // into -8.
            for (int i = 0; i < w; ++i) r |= bit(x, i) << (w - 1 - i);
            break;
        case 8:
            flag = x == y;
            break;
        case 9:
            flag = x != y;
            break;
        case 10:
            flag = x >= y;
            break;
        case 11:
            flag = x < y;
            break;
        case 12:
            r = std::min(x, y);
            break;
        case 13:
            r = std::max(x, y);
            break;
        case 14:
            r = std::min(-x, largest);
            break;  // -(-2^(w-1)) saturates
        case 15:
            r = std::min(std::abs(x), largest);
            break;
        case 16:
            flag = (x & ones) == ones;
            break;
        case 17:
            flag = (x & ones) != 0;
            break;
        case 18:
            r = select == 0 ? x : select == 1 ? y : select == 2 ? z : 0;
            break;
        case 19:
            // The range test comes first and keeps bit from shifting by a negative or too large y.
            flag = y >= 0 && y < w && bit(x, y) != 0;
            break;
        default:
            break;
    }
    // Back into w bits, read as two's complement.
    r &= ones;
    // With w = 4, r = 8 has bit 3 set and becomes 8 - 16 = -8; 7 stays 7.
    if (bit(r, w - 1)) r -= ones + 1;
    return {r, flag};
}

}  // namespace testsupport
