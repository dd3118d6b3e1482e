// sin(pi x) and cos(pi x) of a fixed-point x, for x read with its fraction
// bits: the bit of weight 1 picks the half period, those of weight 1/2 and
// 1/4 the quadrant and the octant, and the bits below fold into y in
// [0, 1/4]. Tables of sin(pi a) and cos(pi a) on the top wA bits a of y, an
// angle-sum correction for the rest z (none when wA covers y), with sin z
// and cos z to first order, or to second order with the terms of degree
// three to five the precision needs, and a selection of +-sin or +-cos of y
// per output.
//
// The outputs have the format (o, o - 2, signed) for an output width o; they
// are rounded to nearest after the correction and truncated when wA covers
// y. The selector: 0 both (sine on output 0, cosine on output 1), 1 the sine,
// 2 the cosine. Every result lies within one unit of its last place. The
// input's fraction must not exceed its width, and wA must lie in 1 .. f - 2;
// below f - 2 it must also keep z small enough that the series stop at the
// fifth degree (6 wA + 8 > max(f, o - 1)). An input of fewer than three
// fraction bits has no octant to fold: its outputs come from tables of x mod
// 2 (at most eight values, rounded to nearest), whatever wA.
//
// The unit: input 0 x, input 1 the enable; outputs "RSin_uid<N>" and
// "RCos_uid<N>".
#pragma once

#include <unitcore/types.h>

#include "opmath/framework/generator.h"

class DMFxPSinCosPiX : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPSinCosPiX(const FixedPoint& inFormat, const FixedPoint& outFormat, int wA, int selector);

    // sin(pi x) (selectors 0 and 1), then cos(pi x) (selectors 0 and 2), at
    // precisions[0], rounded to nearest: the sine NaN for an infinite or NaN
    // x and a zero of x's sign when x is zero or its binary exponent is at
    // least precisions[0] + 1.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    int countInputs() const override { return 2; }
    int countOutputs() const override { return m_selector == 0 ? 2 : 1; }
    bool decompose(CMathFunc* unit) override;

private:
    FixedPoint m_inFormat;
    FixedPoint m_outFormat;
    int m_wA;
    int m_selector;
};
