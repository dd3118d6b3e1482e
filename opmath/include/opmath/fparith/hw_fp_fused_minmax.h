// The minimum or the maximum of two IEEE values of one format, chosen at
// run time by a one-bit select (0 minimum, 1 maximum); by value or by
// magnitude as fixed at construction. The orderings and NaN rules are those
// of DMFloatMinMax (opmath/fparith/hw_fp_minmax.h).
//
// The unit: inputs 0 x, 1 y, 2 the select (bit 0 read), 3 the enable;
// output 0 the chosen value. The widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFusedMinMax : public DMInOutBase<4, 1> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFusedMinMax(unsigned wE = opmath::defaults::kFloatFusedMinMax.wE,
                       unsigned wF = opmath::defaults::kFloatFusedMinMax.wF,
                       bool magnitude = opmath::defaults::kFloatFusedMinMax.flag);

    // As DMFloatMinMax::Function, the maximum unless the select in[2]
    // (truncated) is 0.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_magnitude;
};

// The magnitude minimum or maximum chosen at run time.
class DMFloatMagMinMaxFused : public DMFloatFusedMinMax {
public:
    DMFloatMagMinMaxFused(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : DMFloatFusedMinMax(wE, wF, true) {}
};
