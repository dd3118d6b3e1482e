// The fractional part of an IEEE value, x - trunc(x) with the sign of x,
// exact: frac(2.25) = 0.25, frac(-2.25) = -0.25. Values below one in
// magnitude pass unchanged; integral values and infinities give a zero of
// x's sign; a NaN gives sign 0, exponent all ones and fraction 1.
// Subnormal inputs count as zeros of their sign (the reference model,
// mpfr_frac, returns them unchanged).
//
// The unit: input 0 x (IEEE), input 1 the enable; output 0 the result, in
// the format its port already has (FPLib: the class code over the fields),
// else IEEE. The widths come from the input port.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFrac : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFrac(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // mpfr_frac of x at precisions[0], to nearest.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
