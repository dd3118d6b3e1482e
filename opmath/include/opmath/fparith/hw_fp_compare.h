// One comparison of two IEEE values of one format, fixed at construction:
// code -2 x < y, -1 x <= y, 0 x = y, 1 x >= y, 2 x > y, 3 x != y. A NaN on
// either input makes every comparison false (x != NaN too); +0 and -0 are
// equal; subnormals order by their bits like every other value.
//
// The unit: inputs 0 x, 1 y, 2 the enable; output 0 one bit, 1 for true.
// The widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCompare : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // A code outside -2 to 3 is a failed check.
    DMFloatCompare(unsigned wE = opmath::defaults::kFloatCompare.wE, unsigned wF = opmath::defaults::kFloatCompare.wF,
                   int type = opmath::defaults::kFloatCompare.option);

    // 1 for true, +0 for false, at precisions[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_type;
};
