// One unit for the quotient x / y or the square root of x of IEEE values,
// chosen per operation by a one-bit select (0 divides, 1 takes the root).
// Both share one coefficient table of three banks ("inverse.cache" for
// 1/(1 + f) in the lower half of its address space, "sqrt1pxo2.cache" and
// "sqrt2p2xo2.cache" for the root of an even and an odd unbiased exponent
// above it), one polynomial evaluator, one truncated multiplier (by 1.fx
// for a quotient, by 1 for a root) and one rounding adder. Results are
// faithful: the approximate mantissa rounded to nearest, each result one of
// the two neighbours of the exact one (within one unit in its last place);
// a divisor of fraction 0 gives x's mantissa exactly. Subnormal inputs count as zeros,
// results below the normal range are zeros and beyond it infinities.
//
// Division: x / 0 is an infinity and 0 / 0, inf / inf and NaNs give NaN,
// x / inf a zero, each with the sign sx xor sy (NaN included). Square root:
// sqrt(-0) = -0, sqrt(+inf) = +inf; NaN, -inf and negative numbers give
// the positive NaN. A NaN has exponent all ones and fraction 1.
//
// The unit: inputs 0 x, 1 y (IEEE of one widths; y unused by the root),
// 2 the select, 3 the enable; output 0 the result, IEEE. The widths come
// from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatDivSqrt : public DMInOutBase<4, 1> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatDivSqrt(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF);

    // sqrt(in[0]) when the select in[2] is not zero (or not a number), else
    // in[0] / in[1], at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    // The reciprocal bank's table: the faithful divider's. The root banks':
    // the faithful square root's.
    static TabGenParams getTableParamsINVERSE(int wF);
    static TabGenParams getTableParamsSQRT(int wF);

private:
    unsigned m_wE;
    unsigned m_wF;
};
