// The steps the logarithms share (ln x, log10 x, log2 x, ln(1 + x)).
//
// x = 2^E (1 + z) is split into exponent and fraction; a table of two banks
// gives a polynomial P of z: bank 0 log_b(1 + z) / z (times a constant),
// bank 1, for x in [0.5, 1) where E log_b 2 and log_b(1 + z) would cancel,
// log_b((1 + z) / 2) / (z - 1). The sum E log_b 2 + z P, or (1 - z) P for
// the second bank, is made positive, normalised and rounded to nearest
// (ties away from zero) into the result's exponent and fraction.
#pragma once

#include <string>

#include "explog/explog_frame.h"
#include "opmath/framework/tabgenparams.h"

namespace opmath {
namespace explog {

// The polynomial of the two-bank table on the fraction z (Fraction(n)):
// "addr" = conc(bank, the top bits of z) selects the bank and the interval,
// the bits below feed the evaluator. Units and output are named by the
// caller; prints the address width.
struct LogTableNames {
    const char* tableUnit;
    const char* evaluatorUnit;
    const char* output;
};
Signal* twoBankPolynomial(const Operand& s, Signal* z, Signal* bank, const TabGenParams& bank0,
                          const TabGenParams& bank1, const char* cache0, const char* cache1,
                          const LogTableNames& names);

// |sum| normalised: the sign of the sum ("s"), the biased exponent of the
// leading one before rounding ("expRExt", bias + weight of the leading one)
// and the magnitude shifted up to it ("normVal").
struct Normalised {
    Signal* sign;
    Signal* expRExt;
    Signal* normVal;
};
Normalised normaliseMagnitude(const Operand& s, Signal* finalSum);

// The wF bits after the leading one of normVal rounded to nearest on their
// round bit, ties away from zero, a carry raising the exponent: Unsigned(wF)
// and the low wE bits of the exponent.
Fields roundNormalised(const Operand& s, Signal* expRExt, Signal* normVal);
// The same with the exponent's low bits in `exponent` (of its width).
Fields roundNormalised(const Operand& s, Signal* expRExt, Signal* normVal, const FixedPoint* exponent);

// The result classes of a logarithm of x: zero for x = +1 (the whole
// pattern compared), +infinity for +infinity, -infinity for +-0, NaN for NaN
// and every negative x but the zeros; and the result's sign from the sum's
// sign (`sumSign`), negative for x in [0.5, 1) (`secondBank`) and for zeros,
// positive for a NaN. `finite` is the class of x whose sum counts.
struct LogClass {
    Signal* code;
    Signal* sign;
};
LogClass logClass(const Operand& s, Signal* secondBank, Signal* sumSign, Signal* finite);

// The datapath of ln, log10 and log2 on x = 2^(eB - bias) (1 + z): what
// distinguishes them.
struct LogSpec {
    enum class Term { Ln2, Log10Of2, Integer };  // E ln 2, E log10 2 or E itself
    enum class Cut { Signed, Half, Unsigned };   // P from 2^1, P / 2 from 2^-1, P from 2^0
    Term term;
    Cut cut;
    bool twiceZ;  // bank 0 holds P / 2, so z P is 2z (P / 2)
    TabGenParams bank0, bank1;
    const char* cache0;
    const char* cache1;
    LogTableNames names;
};
struct LogResult {
    Fields fields;
    LogClass cls;
};
// `finite`: the class of x whose sum counts (normal, and subnormal where
// those are numbers).
LogResult logDatapath(const Operand& s, Signal* eB, Signal* z, Signal* finite, const LogSpec& spec);

// Refuses a format whose bias cannot hold the results closest to zero as
// normal numbers (|log_b x| down to 2^-(wF + extra)): the bias must exceed
// wF + extra. `generator` names the class in the message.
void requireLogRange(CMathFunc* unit, const char* sourceFile, const char* generator, int extra);

}  // namespace explog
}  // namespace opmath
