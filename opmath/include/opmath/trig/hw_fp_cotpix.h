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
// Elsewhere the result lies within 9 units in the last place of the exact
// value: the relative errors of the two 2-ulp values, 2^-(wF-1) each, times
// |q| / ulp(q) < 2^(wF+1), and the divider's unit (measured: 3.00 at half
// precision, 2.49 at single, 2.61 at double).
// The divider refuses the model's subnormal support, so cot(pi x) is built
// without it.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCotPiX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 9.0; }
    explicit DMFloatCotPiX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // cot(pi x) at precisions[0] with roundings[0]: NaN for NaN and
    // infinities; at an integer k an infinity, negative when x is negative
    // (-0 included) or k odd but not both; +0 at k + 1/2; elsewhere cot of
    // pi x at 2000 bits.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
