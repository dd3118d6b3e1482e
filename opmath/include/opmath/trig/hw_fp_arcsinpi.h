// arcsin(x)/pi of an IEEE value.
//
// The unit: input 0 x, input 1 the enable; output 0 the result, IEEE in x's
// format. The widths are taken from the input port when decomposing. The
// netlist computes arcsin x with a DMFloatArcSinX (opmath/trig/hw_fp_arcsinx.h) sub-unit
// and multiplies it by 2/pi (the wF + 1 leading bits of 1/pi, cut) on a
// floating-point multiplier, rounded to nearest, ties to even, then halves
// the product: a result below the normal range within 6 ulps of the
// smallest normal number is the smallest normal, one further down a zero
// of its sign, so no result from the smallest normal up is a zero. Special
// values follow the inner operator: NaN stays NaN, its constant results
// are scaled like every other.
// The result lies within 3.1 units in the last place of the exact value
// (accuracy()): the largest error measured, 2.58 (every half-precision
// pattern; 2.18 and 2.52 on 10^6 random single and double operands), and a
// margin of 0.5. The worst alignment of the errors would allow 4.7: the
// arcsine's 2 scaled by at most 4/pi into the result's binade, 1.6 from the
// cut constant and 0.5 from the multiplier.
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatArcSinPi : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc* unit, int) const override { return accuracy(unit->getInPort(0).getWF()).ulps; }
    explicit DMFloatArcSinPi(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // arcsin(in[0]) / pi at precisions[0] with roundings[0], through 100-bit
    // intermediates rounded to nearest.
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
