// The fixed-point divider x / y, for two signed or two unsigned inputs.
//
// The divisor's magnitude is normalised to 1 + t (t in [0, 1)) by its
// leading zeros; 1 / (1 + t) comes from a direct table for divisors of up
// to 12 bits and from a piecewise polynomial ("inv1o1pX.cache") beyond, is
// exactly 1 for a power of two, and multiplies the dividend (negated when
// a signed divisor is negative); the product is shifted back by the leading
// zeros and rounded to nearest with ties upward. The quotient is the top of
// that product. Two readings of the formats:
//   Quotient::Raw (the primitive divide block's, which the design kit's
//     simulation shares): the quotient's raw value is X 2^(wR - wX - s) / Y
//     for the raw inputs X and Y, wR and wX the widths of the quotient and
//     x, s 1 for signed inputs; the fraction counts take no part, and the
//     quotient always fits.
//   Quotient::Value: the quotient is x / y in its own format (raw value
//     (X / Y) 2^(fR + fY - fX)), saturated at the format's ends.
// Both round to nearest with ties upward, within one unit of the last
// place. Division by zero gives all ones (unsigned), and the largest
// positive or the most negative value by the sign of x (signed).
//
// The unit: input 0 x, input 1 y, input 2 the enable; output 0 the quotient.
// The formats are read from the ports when decomposing (the quotient's
// from a fixed-point output port; the output port keeps its format).
#pragma once

#include <unitcore/types.h>

#include "opmath/framework/generator.h"

class Signal;

class DMFxPDiv : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    enum class Quotient { Raw, Value };

    DMFxPDiv(const FixedPoint& x, const FixedPoint& y, const FixedPoint& result, Quotient quotient = Quotient::Raw);

    // x / y at precisions[0] with roundings[0]; +infinity for a zero y when
    // x >= 0, -infinity when x < 0.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    const FixedPoint& xFormat() const { return m_xFormat; }
    const FixedPoint& yFormat() const { return m_yFormat; }
    const FixedPoint& outFormat() const { return m_outFormat; }

    Quotient quotient() const { return m_quotient; }

private:
    // The quotient of each reading from the product of x (signed by y) and
    // 1 / (1 + t), and the divisor's leading zeros.
    Signal* rawQuotient(Signal* prod, Signal* zCount, Signal* en) const;
    int inverseFraction() const;
    Signal* valueQuotient(Signal* prod, Signal* zCount, Signal* en) const;

    FixedPoint m_xFormat;
    FixedPoint m_yFormat;
    FixedPoint m_outFormat;
    Quotient m_quotient;
};
