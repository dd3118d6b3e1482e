// The sum x + y and the difference x - y of two floating-point inputs in
// one unit, sharing the operand swap, the exponent difference, the
// alignment shifter and the class flags; a magnitude adder and a magnitude
// subtracter, each normalised and rounded, serve the sum or the difference
// as the signs say.
//
// Both results are rounded to nearest, ties to even, or, when faithful,
// truncated from one guard bit (each result then lies within one unit in
// the last place of the exact one). Subnormal operands count as zeros, as
// do results below the normal range; beyond the format they are
// infinities. A NaN result is positive with fraction 1 on IEEE outputs.
// The sum of -0 and +0 and an exact cancellation are +0; a zero result of
// a subnormal operand takes its sign from the operands' order by their
// fields.
//
// The unit: inputs 0 x, 1 y (IEEE or FPLib of one widths), 2 the enable;
// output 0 the sum, output 1 the difference, each FPLib when its port is
// FPLib, else IEEE. The widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFusedAddSub : public DMInOutBase<3, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFusedAddSub(unsigned wE = opmath::defaults::kFloatFusedAddSub.wE,
                       unsigned wF = opmath::defaults::kFloatFusedAddSub.wF,
                       bool faithful = opmath::defaults::kFloatFusedAddSub.flag);

    // in[0] + in[1] at precisions[0] (+0 for -0 + +0) and in[0] - in[1] at
    // precisions[1], both rounded with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_faithful;
};
