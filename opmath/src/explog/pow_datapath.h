// What the power generators (opmath/explog/hw_fp_pow.h, hw_fp_powr.h)
// share: their two operands taken over from the unit's ports, and the
// datapath e^(y ln|x|) of a regular result.
//
// ln|x| is taken with wF + 10 fraction bits from the natural logarithm's
// two-bank tables (x in [1/2, 1) on the second bank), rounded half up from
// wF + 11 bits; its product with y, p, is reduced by ln 2 in fixed point as
// the exponential's datapath does at wF + 10 fraction bits, and e^r / 2
// comes from "eatxo2.cache" at the table parameters of wF + 10. The
// result's fraction is truncated.
#pragma once

#include "explog/explog_frame.h"
#include "opmath/framework/tabgenparams.h"

namespace opmath {
namespace explog {

// x (input 0, with the result's format from output 0) and y (input 1), the
// enable on input 2; subnormals count as zeros. Fails, from `sourceFile`,
// unless both inputs are IEEE or FPLib of the same widths.
struct PowOperands : SecondOperand {
    PowOperands(const Operand& xIn, const SecondOperand& yIn) : SecondOperand(yIn), x(xIn) {}
    Operand x;
};
PowOperands takePowOperands(CMathFunc* unit, const char* sourceFile, const char* formatMessage);

// The regular result 2^(expR - bias) 1.fracR of e^(y ln|x|) and the flags
// the special cases need; for y = +1 the fields of x, in range.
struct PowResult {
    Signal* expR;              // Unsigned(wE)
    Signal* fracR;             // Unsigned(wF)
    Signal* signProd;          // the sign of y ln|x|
    Signal* expOvfInitialExp;  // |y ln|x|| >= 2^(wE + 1)
    Signal* expUdf;            // the result's biased exponent is 0 or less
    Signal* expOvf;            // it is 2^wE - 1 or more
};
// With clampProductExponent (powr) a negative biased exponent of the
// product becomes 0 before the alignment.
PowResult powDatapath(const PowOperands& in, Signal* oFracY, bool clampProductExponent);

// |x| against 1, the exponent and fraction fields compared as one
// pattern, and what both generators' special cases read besides.
struct PowCompare {
    Signal* positiveX;   // not sX
    Signal* positiveY;   // not sY
    Signal* onePattern;  // the exponent and fraction fields of 1.0
    Signal* expFracX;    // x's
    Signal* below;       // |x| < 1
    Signal* above;       // |x| > 1
    Signal* equal;       // |x| = 1
    Signal* notOne;      // |x| != 1
    Signal* notOvfI;     // not expOvfInitialExp
};
PowCompare compareWithOne(const PowOperands& in, const PowResult& r);

// The table parameters: the logarithm's banks (tables H and I) and the
// exponential's (table J, called with wF + 10).
TabGenParams powLogBank0(int wF);
TabGenParams powLogBank1(int wF);
TabGenParams powExp(int a);

}  // namespace explog
}  // namespace opmath
