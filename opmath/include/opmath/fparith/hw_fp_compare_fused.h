// The six comparisons of two IEEE values of one format, chosen at run time
// by a three-bit select: 0 x < y, 1 x <= y, 2 x = y, 3 x >= y, 4 x > y,
// 5 x != y; 6 and 7 give 0. The comparisons follow DMFloatCompare
// (opmath/fparith/hw_fp_compare.h).
//
// The unit: inputs 0 x, 1 y, 2 the select (fixed point, its low three
// bits read, a narrower one zero-extended), 3 the enable; output 0 one bit, 1 for true. The widths come
// from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCompareFused : public DMInOutBase<4, 1> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatCompareFused(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // The comparison of the select in[2] (truncated): 1 for true, +0 for
    // false; +0 for other selects, marked don't-care above 5.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
