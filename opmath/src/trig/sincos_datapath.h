// The datapath the sine and the cosine share: the argument reduced to a
// turn, folded onto the half turn, the sine of pi z by the polynomial of
// "sinpixo2o2x.cache", and the product rounded with its exponent.
//
// With t = frac(|x| / 2pi) and |x| / pi = n + y (n an integer, y in [0, 1)),
// sin(|x|) = (-1)^n sin(pi y) and cos(|x|) = (-1)^n cos(pi y); both become
// sin(pi z) for a z in [0, 1/2), min(y, 1 - y) for the sine and |y - 1/2|
// for the cosine. The cached polynomial P on w = 2z in [0, 1) is
// sin(pi w / 2) / (2w), so sin(pi z) = 2w P(w).
#pragma once

#include <string>
#include <utility>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

#include "opmath/framework/tabgenparams.h"
#include "trig/sinpi_steps.h"

namespace opmath {
namespace sincos {

// The unit's input taken over, with its fields and classes.
struct Start {
    CModel* model;
    std::string base;  // the unit's name: every signal is made under it
    Signal* en;
    int wE;
    int wF;
    long bias;
    int G;  // ceil((wF + 1) / 2): below 2^-G the result is x (sine) or 1 (cosine)
    Signal* x;
    Signal* expX;
    Signal* fracX;
    Signal* signX;
    _ExceptionSignals exc;  // subnormals count as zero unless `subnormals`
};

// After the caller checked that input port 0 is IEEE; `subnormals`: the
// classes leave subnormal inputs apart (by default as the model's options
// say).
Start start(CMathFunc* unit);
Start start(CMathFunc* unit, bool subnormals);

// The single-precision hard floating-point datapath is asked for: IEEE
// (8, 23), a device with single-precision multiply-adders, the options'
// hard floating point, and no range reduction wanted.
bool hardFloatingPointAsked(CMathFunc* unit, bool noRangeReduction);

// The reduced argument and its fold.
struct Fold {
    Signal* shiftBase;        // the exponent field of 2^-(G + 3), Unsigned(wE)
    int wRR;                  // the reduced argument's fraction width
    Signal* expXRR;           // its exponent, Signed(wE)
    Signal* oFracXRR;         // 1.f of it, (wRR + 1, wRR)
    Signal* intXParity;       // n modulo 2
    Signal* y;                // Fraction(wRR + G + 1)
    Signal* cmpYToOneMinusY;  // y > 1 - y
    Signal* yBottom;          // y below its half bit: y - 1/2 when y >= 1/2
    Signal* oMyBottom;        // 1 - y below its half bit: 1/2 - y when y < 1/2
};

// t of |x| by fpRangeReduction (a subnormal t renormalised, its exponent
// field negative), 2t in fixed point (1.f of t shifted left by its exponent
// less that of 2^-(G + 3)), then n modulo 2 and y. Valid while t is at least
// 2^-(G + 3).
Fold reduceAndFold(const Start& s);

// z (wRR + G bits, read as w = 2z) normalised: its leading zeros and the
// top wF + 3 bits from its leading one.
struct Normalised {
    Signal* lzcZ;
    Signal* pHigh;  // Unsigned(wF + 3)
};
Normalised normalise(const Start& s, Signal* z);

// P(w) on the table of `params` addressed by w's top bits and the
// polynomial on its next bits down to 2^-(wF + 3): the top q fraction bits
// as Fraction(q), q = params.wOut.
Signal* sinPiPolynomial(const Start& s, Signal* z, const TabGenParams& params);

// p (wF + 3 bits) times the second operand (a fraction), and the wF + 1
// bits below the product's leading one (at its top bit or the next).
using Product = sinpi::ProductBits;
Product product(const Start& s, Signal* p, Signal* second);

// expP + the fraction + normUpdate, rounded to nearest (ties up) at the
// fraction's last bit but one, the exponent carried: the sum, whose bits
// wF .. 1 are the fraction and whose bits from wF + 1 up the exponent
// (sinpi::roundWithExponent under the sine's and cosine's names).
Signal* roundWithExponent(const Start& s, Signal* expP, const Product& prod, Signal* normUpdate);

// The words of 2^scale sin(x) and 2^scale cos(x) on one fold, IEEE
// patterns in x's format (opmath/trig/hw_fp_sinx.h and
// opmath/trig/hw_fp_cosx.h tell their values for scale 0; scale is 0 to 3,
// and a word falls below the normal range only below 2^(1 - bias)), each
// with its own polynomial on the table of `params`.
Signal* sineWord(const Start& s, const Fold& f, const TabGenParams& params, int scale);
Signal* cosineWord(const Start& s, const Fold& f, const TabGenParams& params, int scale);

// The quotient of the two words of the unit's IEEE x, sin / cos, or cos /
// sin when `cotangent`, on a faithful divider; it drives output 0 through
// a select named "tanXR_uid<N>". Both words are of four times the sine and
// cosine, which leaves the quotient unchanged while keeping either of them
// in the normal range down to 2^-(bias + 1). Returns the widths read from
// the port.
std::pair<int, int> decomposeQuotient(CMathFunc* unit, bool cotangent, const TabGenParams& params);

}  // namespace sincos
}  // namespace opmath
