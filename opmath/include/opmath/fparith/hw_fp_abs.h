// |x| of an IEEE or FPLib value: the sign cleared, everything else (an
// FPLib class code, a NaN's payload) kept.
//
// The unit: input 0 x, input 1 the enable (not used); output 0 |x| in x's
// format. The widths are taken from the input port when decomposing.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatAbs : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatAbs() = default;

    // x with a positive sign, at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE = opmath::defaults::kSingle.wE;
    unsigned m_wF = opmath::defaults::kSingle.wF;
};
