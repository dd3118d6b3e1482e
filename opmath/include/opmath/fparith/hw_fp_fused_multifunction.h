// One unit of several selection operations on IEEE values, chosen at run
// time by a four-bit operation code: 0 minimum, 1 maximum, 2 magnitude
// minimum, 3 magnitude maximum (as DMFloatMinMax,
// opmath/fparith/hw_fp_minmax.h); 4 x < y, 5 x <= y, 6 x = y, 7 x >= y,
// 8 x > y, 9 x != y (as DMFloatCompare, opmath/fparith/hw_fp_compare.h);
// 10 the 3:1 multiplexer (select 0 x, 1 y, 2 z, 3 +0); 11 saturation,
// min(max(x, y), z); 12 to 15 nothing. Output 0 carries the value result
// (+0 for the comparisons and codes 12 to 15), output 1 the comparison
// result (0 for the other codes).
//
// The unit: inputs 0 x, 1 y (IEEE of one widths), 2 z (IEEE), 3 the
// multiplexer select (two bits), 4 the operation code (four bits), 5 the
// enable. The widths come from port 0. Of a wider select or code the low
// bits are read; a narrower one is zero-extended.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFusedMultiFunction : public DMInOutBase<6, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFusedMultiFunction(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // Output 0 at precisions[0], output 1 at precisions[1]; the output the
    // operation does not drive is a +0 marked don't-care. The code and the
    // select are in[4] and in[3], truncated.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
