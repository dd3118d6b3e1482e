// tan(pi x) of an IEEE value, in the same format.
//
// The unit: input 0 x, input 1 the enable; output 0 the result, IEEE in
// x's format. The widths are taken from the input port when decomposing;
// an FPLib port is refused (the quotient is built on IEEE words only).
//
// The netlist divides sin(pi x) by cos(pi x) (opmath/trig/hw_fp_sinpix.h,
// opmath/trig/hw_fp_cospix.h) on a faithful divider
// (opmath/fparith/hw_fp_div.h). A zero, or a subnormal, read as a zero,
// gives a zero of its sign; |x| < 2^-(s+1), s = ceil((wF+1)/2), gives pi x
// rounded to nearest, ties away from zero. Half integers give infinities
// (the divider's x / +0), integers zeros, NaN and infinities NaN.
// Elsewhere the result lies within 3.6 units in the last place of the
// exact value (accuracy()): the largest error measured, 3.09 (every
// half-precision pattern: 3.09; 10^6 random single and double operands:
// 3.01 and 3.07), and a margin of 0.5. The worst alignment of the errors
// would allow 9: the relative errors of the two 2-ulp values, 2^-(wF-1)
// each, times |q| / ulp(q) < 2^(wF+1), and the divider's unit.
// The divider refuses the model's subnormal support, so tan(pi x) is built
// without it.
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatTanPiX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc* unit, int) const override { return accuracy(unit->getInPort(0).getWF()).ulps; }
    explicit DMFloatTanPiX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // tan(pi x) at precisions[0] with roundings[0]: NaN for NaN and
    // infinities, +0 at integers, at k + 1/2 +infinity for an even floor
    // k and -infinity for an odd one; elsewhere tan of pi x at 1000 bits.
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
