// The minimum or the maximum of two IEEE values of one format, by value or
// by magnitude, fixed at construction. By value -0 ranks below +0; by
// magnitude the larger (maximum) or smaller (minimum) magnitude is chosen,
// of equal magnitudes the positive (maximum) or negative (minimum) one.
// NaNs as IEEE 754 minNum and maxNum: one NaN is ignored (the other input
// is the result, bit for bit), two give the NaN of sign 0, exponent all
// ones and fraction 1.
//
// The unit: inputs 0 x, 1 y, 2 the enable; output 0 the chosen value. The
// widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatMinMax : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatMinMax(unsigned wE = opmath::defaults::kFloatMinMax.wE, unsigned wF = opmath::defaults::kFloatMinMax.wF,
                  bool max = opmath::defaults::kFloatMinMax.first,
                  bool magnitude = opmath::defaults::kFloatMinMax.second);

    // The chosen input at precisions[0] (to nearest); roundings[0] rounds the
    // difference that orders the values.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_max;
    bool m_magnitude;
};

// The magnitude minimum and maximum.
class DMFloatMagMin : public DMFloatMinMax {
public:
    DMFloatMagMin(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : DMFloatMinMax(wE, wF, false, true) {}
};

class DMFloatMagMax : public DMFloatMinMax {
public:
    DMFloatMagMax(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : DMFloatMinMax(wE, wF, true, true) {}
};
