// cot(pi x) of an IEEE value, in the same format.
//
// The unit: input 0 x, input 1 the enable; output 0 the result, IEEE in
// x's format. The widths are taken from the input port when decomposing;
// an FPLib port is refused.
//
// The netlist divides cos(pi x) by sin(pi x) (opmath/trig/hw_fp_cospix.h,
// opmath/trig/hw_fp_sinpix.h) on a faithful divider
// (opmath/fparith/hw_fp_div.h), with no logic of its own: integers give
// infinities (the divider's +-1 / +-0, a zero of x's sign), half integers
// zeros, NaN and infinities NaN.
// Elsewhere the result lies within 3.8 units in the last place of the
// exact value (accuracy()): the largest error measured, 3.30 (every
// half-precision pattern: 3.00; 10^6 random single and double operands:
// 3.30 and 3.02), and a margin of 0.5. The worst alignment of the errors
// would allow 9: the relative errors of the two 2-ulp values, 2^-(wF-1)
// each, times |q| / ulp(q) < 2^(wF+1), and the divider's unit.
// The divider refuses the model's subnormal support, so cot(pi x) is built
// without it.
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCotPiX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc* unit, int) const override { return accuracy(unit->getInPort(0).getWF()).ulps; }
    explicit DMFloatCotPiX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // cot(pi x) at precisions[0] with roundings[0]: NaN for NaN and
    // infinities; at an integer k an infinity, negative when x is negative
    // (-0 included) or k odd but not both; +0 at k + 1/2; elsewhere cot of
    // pi x at 2000 bits.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    // The bound above, in ulps of the exact value.
    static opmath::Accuracy accuracy(int wF);

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
