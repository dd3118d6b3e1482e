// A fixed-point sine by a degree-2 piecewise polynomial: the top bits of x
// address a coefficient table of "sin.cache" (the record of the input and
// output widths decides the interval it covers; the committed records take
// x as a fraction in [0, 1)), the evaluator runs on the bits below. The
// result is the wOut fraction bits just below the evaluator's binary point:
// an unsigned fraction in [0, 1).
//
// The unit: input 0 x, input 1 the enable; output 0 the result. The ports'
// formats are not read; the output port keeps its format.
#pragma once

#include <unitcore/types.h>

#include "opmath/framework/generator.h"

class DMFxPSin : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPSin(const FixedPoint& in, const FixedPoint& out);

    // sin(in[0]) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    const FixedPoint& inFormat() const { return m_inFormat; }
    const FixedPoint& outFormat() const { return m_outFormat; }

private:
    FixedPoint m_inFormat;
    FixedPoint m_outFormat;
};
