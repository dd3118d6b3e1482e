// The steps of the exponentials' general datapath (e^x, 10^x, e^x - 1 and
// 2^x): x aligned as a two's complement fixed-point number, the integer
// E = floor(x / log_b 2) from a product of x's significand with a constant,
// the reduced argument y = x - E log_b 2, and the piecewise polynomial of a
// function of y read from the polynomial cache.
//
// With x = +-1.f 2^e, every alignment shifts right by d = bias + wE - expX
// = wE - e, saturated at wF + wE + 2 (below that x vanishes, leaving 0 or,
// for a negative x, the last unit below zero). A negative d means
// |x| >= 2^(wE + 1), beyond the range of every result.
#pragma once

#include <mpfr.h>

#include <string>

#include <simulation/amath.h>

#include "explog/explog_frame.h"
#include "opmath/framework/tabgenparams.h"

namespace opmath {
namespace explog {

struct Alignment {
    Signal* shift;     // d saturated, Unsigned(bitsForValue(wF + wE + 2))
    Signal* overflow;  // d < 0: |x| >= 2^(wE + 1)
};

// The shift, its signals named "shiftValuePreSat", "shiftUdf",
// "shiftValuePreSatRed" and "shiftVal" followed by `suffix`, the overflow
// "expOvfInitial" + suffix.
Alignment alignmentShift(const Operand& s, const std::string& suffix);

// +-1.f, negated when `negative` is 1: (wF + 2, wF, signed), "fxpInPreAlign".
Signal* signedSignificand(const Operand& s, Signal* negative, const char* name);

// E = floor(x c) for the signed significand m (+-1.f) of x, from below:
// the product m c (fxpCstMult to wF + 6 bits, c given at wF + 6 bits) less
// one unit of its last place, shifted by the alignment and cut to its
// integer part, Signed(wE + 3) for c < 2 and Signed(wE + 4) for c < 4. The
// unit taken off outweighs the constant's rounding, so E never exceeds
// floor(x / log_b 2) and y is not below 0; it may fall short by one, y then
// overshooting log_b 2 a little. The product's signals are named after
// `productName` ("<productName>Ext", "<productName>Red").
Signal* integerPart(const Operand& s, Signal* m, mpfr_srcptr c, const Alignment& a, const std::string& productName);

// x (|x| for a non-negative m) as (wF + wE + 3, wF + 1, signed), truncated
// towards minus infinity: "fxpInPostAlignR_X".
Signal* alignedOperand(const Operand& s, Signal* m, const Alignment& a);

// x - E log_b 2: E times log_b 2 (given at wF + 11 bits) as
// (wF + wE + 12, wF + 9, signed), named "<productName>" and
// "<productName>Reint", subtracted from the aligned x into "yExt".
Signal* reducedArgument(const Operand& s, Signal* alignedX, Signal* E, mpfr_srcptr logb2,
                        const std::string& productName);
// The same with a product of `productBits` bits.
Signal* reducedArgument(const Operand& s, Signal* alignedX, Signal* E, mpfr_srcptr logb2,
                        const std::string& productName, int productBits);

// The reduced argument's bits from weight 2^-top down, wF + 3 of them, as
// Fraction(wF + 3) ("yRed"), and zero where it came out negative (the
// estimate of E one too large): "yRedPostMux".
Signal* reducedFraction(const Operand& s, Signal* yExt, int top);
// The same with `bits` bits.
Signal* reducedFraction(const Operand& s, Signal* yExt, int top, int bits);

// p(t) of the table of `params` in `cache` on t (a Fraction): a table
// unit `tableUnit` addressed by t's top bits ("addr"), and an evaluator
// unit `evaluatorUnit` on the rest ("yPPolyEval"), its result named
// `output`. Prints the address width.
Signal* tablePolynomial(const Operand& s, Signal* t, const TabGenParams& params, const char* cache,
                        const char* tableUnit, const char* evaluatorUnit, const char* output);

// 2p of the polynomial's value p in [1/2, 1 + 2^-8): the `bits` bits
// below its leading one ("peOR", as `type`) and the carry into the exponent
// ("peORExpInc"), set when p reached 1 (the reduced argument may overshoot
// log_b 2 a little, where p exceeds 1).
struct Mantissa {
    Signal* fraction;
    Signal* inc;
};
Mantissa mantissaOfTwice(const Operand& s, Signal* p, int bits, const FixedPoint* type);

// The constants of base e or 10: 1/log_b 2 for integerPart (log_b 2
// rounded to nearest at wF + 6 bits, its reciprocal at wF + 6 bits) and
// log_b 2 for reducedArgument (at wF + 11 bits).
enum class Base { E, Ten };
struct LogConstants {
    simulation::MPFR inverse;
    simulation::MPFR log;
};
LogConstants logConstants(Base base, int wF);

// The class code of a result 2^E' m (m in [1, 2), E' + bias the biased
// exponent e_R) of an exponential: +0 for -infinity, a negative x beyond
// the range and an e_R of 0 or less; +infinity for +infinity, a positive x
// beyond the range and an e_R of 2^wE - 1 or more; NaN for NaN.
// `overflowInitial` is set for |x| >= 2^(wE + 1), when e_R means nothing.
Signal* exponentialClass(const Operand& s, Signal* overflowInitial, Signal* expUdf, Signal* expOvf);

// e^x on the datapath above: E from 1/ln 2, y from ln 2, e^y / 2 from
// "eatxo2.cache" with `params`, the units named `names` (table, evaluator,
// its output); the class code of exponentialClass and the fields, exactly 1
// for |x| < 2^-(wF + 1) (the datapath would give 2^-1 2p(y) for the E = -1
// that a tiny negative x aligns to).
struct ExpNames {
    const char* tableUnit;
    const char* evaluatorUnit;
    const char* output;
};
struct ExpResult {
    Signal* code;
    Fields fields;
};
ExpResult expDatapath(const Operand& s, const TabGenParams& params, const ExpNames& names);

// The biased exponent E + bias + inc of E and a one-bit increment.
Signal* biasedExponent(const Operand& s, Signal* E, Signal* inc);

}  // namespace explog
}  // namespace opmath
