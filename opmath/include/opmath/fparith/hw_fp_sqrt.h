// The square root of an IEEE value, correctly rounded to nearest or
// faithful.
//
// The root's mantissa is a piecewise polynomial of x's fraction read from
// two banks of the polynomial cache, "sqrt1pxo2.cache" (sqrt(1 + t) / 2,
// even unbiased exponents) and "sqrt2p2xo2.cache" (sqrt(2 + 2t) / 2, odd
// ones), the parity being the table's top address bit; the exponent is
// halved apart. The correctly rounded root evaluates one bit more, squares
// that candidate and compares it with x's mantissa (twice it for an odd
// exponent) to settle the last bit. With the model's subnormal support a
// subnormal x is normalised first; the result is never subnormal.
//
// Specials: sqrt(+-0) = +-0, sqrt(+inf) = +inf; NaN, -inf and negative
// numbers give the NaN of positive sign with fraction 1.
//
// The unit: input 0 x (IEEE), input 1 the enable; output 0 the root, IEEE
// in x's widths, which are taken from the input port when decomposing.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatSqrt : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatSqrt(unsigned wE = opmath::defaults::kFloatSqrt.wE, unsigned wF = opmath::defaults::kFloatSqrt.wF,
                bool correctRounding = opmath::defaults::kFloatSqrt.flag);

    // The table parameters for a fraction of wF bits: (bucket, bucket + 1,
    // degree) for the faithful root, (bucket, bucket + 2, degree) for the
    // correctly rounded one.
    static TabGenParams getTableParams(int wF);
    static TabGenParams getTableParamsCR(int wF);

    // sqrt(x) at precisions[0] with roundings[0], then brought onto the
    // subnormal grid of MPFR's exponent range when the model options ask
    // for subnormals.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool isCorrectlyRounded() const { return m_correctRounding; }

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_correctRounding;
};
