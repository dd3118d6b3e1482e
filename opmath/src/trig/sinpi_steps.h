// The steps that sin(pi x), cos(pi x), sin(x) and cos(x) share on their way
// to sin(pi z): the argument's significand in fixed point, the product of
// the two factors of sin(pi z) brought to wF + 1 bits below its leading one,
// and that fraction rounded together with its exponent.
#pragma once

#include <unitcore/signalops.h>

namespace opmath {
namespace sinpi {

// The names of fixedPoint's signals.
struct FixedPointNames {
    const char* shift;      // exponent - shiftBase
    const char* shiftBits;  // its low bits, the shifter's amount
    const char* pad;        // the zeros above the significand
    const char* extended;   // the significand under them
    const char* result;
};

// The significand with `pad` zero bits above it, shifted left by exponent -
// shiftBase (at most maxShift: the amount takes bitsForValue(maxShift) bits
// of the difference), its top bits lost. The pad is a constant under the
// exponent's base name.
Signal* fixedPoint(Signal* exponent, Signal* shiftBase, Signal* significand, int pad, int maxShift, Signal* en,
                   const FixedPointNames& names);

// Of a product whose value lies in [1/2, 2), its binary point after its top
// bit: whether its leading one is its top bit, and the wF + 1 bits below
// that one (wF fraction bits and a rounding bit).
struct ProductBits {
    Signal* normBit;
    Signal* fraction;  // Fraction(wF + 1)
};
ProductBits productBits(Signal* product, int wF, Signal* en);

// The names of roundWithExponent's three sums and of its rounding bit.
struct RoundingNames {
    const char* joined;       // the exponent plus the fraction
    const char* roundingBit;  // a unit in the fraction's last place
    const char* update;       // the normalisation plus the rounding bit
    const char* sum;          // the result
};

// expP + fraction + normUpdate + half a unit of the kept fraction: the
// fraction's last bit dropped, this rounds to nearest, ties away from zero,
// a carry out of the fraction raising the exponent. Bits wF .. 1 of the sum
// are the fraction, those from wF + 1 up the exponent.
Signal* roundWithExponent(Signal* expP, Signal* fraction, Signal* normUpdate, Signal* en, const RoundingNames& names);

}  // namespace sinpi
}  // namespace opmath
