// The positive difference fdim(x, y) of two IEEE values of one format:
// x - y (the layer's rounded floating-point subtraction, fpSub) when it is
// positive, +0 when it is negative or zero and for infinities of one sign;
// a NaN input gives a NaN.
//
// The unit: inputs 0 x, 1 y, 2 the enable; output 0 the difference. The
// widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatDim : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatDim(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // mpfr_dim at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
