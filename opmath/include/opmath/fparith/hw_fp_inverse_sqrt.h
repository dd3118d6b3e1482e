// The reciprocal square root 1/sqrt(x) of an IEEE or FPLib value, faithful:
// the exponent halved and rebiased, the significand a piecewise polynomial
// of the fraction from one of two banks by the exponent's parity
// ("recipSqrtOdd.cache" for an odd unbiased exponent, 1/sqrt(2 (1 + y));
// "recipSqrtEven.cache" for an even one, 1/sqrt(1 + y)), truncated. The
// result lies within one unit in the last place of 1/sqrt(x), the exact
// powers of four included. Subnormal inputs count as zeros.
//
// Results: +0 gives +infinity, -0 -infinity; +infinity gives +0; negative
// numbers, -infinity and NaN give the NaN of sign 0, exponent all ones and
// fraction 1. Every other result is positive and normal.
//
// The unit: input 0 x, input 1 the enable; output 0 the result, IEEE for
// an IEEE x (the port's format left as it is), FPLib (the class code over
// the fields, the port typed FPLib) for an FPLib x. The widths come from
// the input port.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatInverseSqrt : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatInverseSqrt(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // mpfr_rec_sqrt at precisions[0] with roundings[0]; -0 gives -infinity.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    // The coefficient table of fraction width wF: (10, 11, 1) up to 10,
    // (17, 18, 2), (23, 24, 2), (26, 27, 2), (35, 36, 3), (44, 45, 4), and
    // (52, 53, 5) above 44.
    static TabGenParams getTableParams(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
