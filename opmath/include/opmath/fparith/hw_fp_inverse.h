// The reciprocal 1/x of an IEEE or FPLib value, correctly rounded to
// nearest or faithful.
//
// The significand's reciprocal 1/(1 + y), y the fraction, is a piecewise
// polynomial from the polynomial cache "inverse.cache", addressed by the
// leading bits of y; the correctly rounded form evaluates one bit more and
// raises it by one unit when r (1 + y) < 1 before dropping that bit. A
// power of two takes its exact reciprocal. With the model's subnormal
// support (IEEE ports and correct rounding only) a subnormal x is
// normalised first and subnormal results are rounded on their own grid;
// without it a subnormal x counts as zero and a result below the normal
// range is a zero of x's sign.
//
// Specials: 1/(+-0) = +-inf, 1/(+-inf) = +-0; a NaN gives the NaN of
// positive sign with fraction 1 (IEEE) or class code 3 (FPLib).
//
// The unit: input 0 x, input 1 the enable; output 0 1/x in x's widths
// (taken from the input port when decomposing), IEEE or FPLib as the output
// port is typed, which must be one of the two.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatInverse : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatInverse(unsigned wE = opmath::defaults::kFloatInverse.wE, unsigned wF = opmath::defaults::kFloatInverse.wF,
                   bool correctRounding = opmath::defaults::kFloatInverse.flag);

    // The table parameters for a fraction of wF bits: (bucket, bucket + 1,
    // degree) for the faithful reciprocal, whose degree at wF 45 to 52 is 4
    // instead of 5 on the devices of code 7 and 11; (bucket, bucket + 2,
    // degree) for the correctly rounded one.
    TabGenParams getTableParams(int wF) const;
    static TabGenParams getTableParamsCR(int wF);

    // 1/x at precisions[0] with roundings[0], then brought onto the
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
