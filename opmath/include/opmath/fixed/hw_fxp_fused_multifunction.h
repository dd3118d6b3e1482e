// One combinational unit for twenty operations on w-bit signed operands,
// chosen at run time by a 5-bit code; a w-bit result R and a one-bit flag F.
//
//   code  operation          R                         F
//    0    and                x & y & z                 0
//    1    or                 x | y | z                 0
//    2    xor                x ^ y                     0
//    3    nand               ~(x & y & z)              0
//    4    nor                ~(x | y | z)              0
//    5    xnor               ~(x ^ y)                  0
//    6    not                ~x                        0
//    7    reverse            x's bits reversed         0
//    8    equal              0                         x == y
//    9    not equal          0                         x != y
//   10    greater or equal   0                         x >= y
//   11    less               0                         x < y
//   12    minimum            min(x, y)                 0
//   13    maximum            max(x, y)                 0
//   14    negate             -x                        0
//   15    absolute value     |x|                       0
//   16    AND reduction      0                         all bits of x set
//   17    OR reduction       0                         any bit of x set
//   18    multiplexer        x, y, z, 0 for sel 0..3   0
//   19    bit extract        0                         bit y of x (0 outside 0..w-1)
//   20-31                    0                         0
// Comparisons, minimum and maximum are signed. For x = -2^(w-1) the netlist
// gives 2^(w-1) - 1 for codes 14 and 15 (the reference model -x and |x|).
//
// The unit: inputs x, y, z (Signed(w)), sel (2 bits), the code (5 bits) and
// the enable; outputs R ("RW_uid<N>") and F ("R1_uid<N>"). Of a wider sel
// or code the low bits are read; a narrower one is zero-extended.
#pragma once

#include "opmath/framework/generator.h"

class DMFxPFusedMultiFunction : public DMInOutBase<6, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFxPFusedMultiFunction(int w);

    // R at precisions[0] and F at precisions[1] (precisions[0] when there is
    // only one), from x, y, z read as integers (to nearest), sel and the code
    // (truncated).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    int getWidth() const { return m_w; }

private:
    int m_w;
};
