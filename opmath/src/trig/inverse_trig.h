// Steps shared by the arcsine, arccosine and arctangent decompositions: the
// operand's fields and classes, the table-and-polynomial approximations on a
// fraction in [0, 1), normalising and rounding a fixed-point result into
// IEEE fields, and the final path and exception choice.
//
// Every signal carries the unit's name as its base name and every operation
// that takes an enable gets the unit's enable.
#pragma once

#include <mpfr.h>

#include <string>
#include <utility>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

#include "opmath/framework/tabgenparams.h"

namespace opmath::invtrig {

// The reference model of a one-argument function f: f(in[0]) at
// precisions[0] with roundings[0], put on the subnormal grid (with f's
// ternary value and the same rounding) when `subnormalize` is given and its
// options ask for subnormals.
void reference(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const DecomposeMathFunc* subnormalize,
               std::vector<NumValue>& out, const std::vector<NumValue>& in, const std::vector<unsigned>& precisions,
               const std::vector<mpfr_rnd_t>& roundings);

// The operand of a decomposition: its ports read and released, its fields
// and classes. k = ceil((wF + 1) / 2) sets the small-argument thresholds.
struct Operand {
    CMathFunc* unit;
    CModel* model;
    std::string base;
    int wE, wF, bias, k;
    Signal* x;
    Signal* en;
    Signal* expX;
    Signal* fracX;
    Signal* signX;
    _ExceptionSignals classes;

    // The unsigned constant `value` of `width` bits.
    Signal* cst(int width, long value, const std::string& name) const;
};
// Input 0 as IEEE (or FPLib when `ieee` is false), the enable, and the
// classes with subnormals flushed to zero when `flush`.
Operand openOperand(CMathFunc* unit, bool ieee, bool flush);

// One table and its evaluator on the fraction y (Fraction(W)): the table
// of `cache` for `params`, named `tableName`, addressed by the top a bits
// of y; the evaluator, named `evalName`, on y's next bits down to weight
// 2^-argFraction (FixedPoint(argFraction - a, argFraction)). The result
// `outName` has the evaluator's format; g is the table's guarded precision.
struct Approximation {
    Signal* value;
    int g;
};
Approximation approximate(const Operand& op, Signal* y, const TabGenParams& params, const char* cache,
                          const char* tableName, const char* evalName, const char* outName, int argFraction);

// The n bits of v just below its bit `top` (top - 1 down to top - n), in
// `type`.
Signal* bitsBelow(Signal* v, int top, int n, const Type* type, const std::string& name);

// A non-negative v below twice the weight of its bit `lead`, normalised:
// `norm` is that bit, and `fraction` the n bits below it when it is set,
// else the n bits below the next lower bit (Fraction(n), cut).
struct Normalised {
    Signal* norm;
    Signal* fraction;
};
Normalised normalise(const Operand& op, Signal* v, int lead, int n, const std::string& name);

// Exponent and a fraction of wF + 1 bits (the last one below the kept
// ones) rounded to nearest, ties away from zero, a carry raising the
// exponent: the low wE bits of the exponent and wF fraction bits.
struct Fields {
    Signal* exp;
    Signal* frac;
};
Fields roundFields(const Operand& op, Signal* exponent, Signal* fraction, const std::string& name);

// s = sqrt((1 - y) / 2) for a fraction y in [1/2, 1), through a faithful
// square root of (1 - y) / 2 in the operand's format (exact there).
Signal* halfComplementSqrt(const Operand& op, Signal* y);

// The significand 1.f of the floating-point v, with `zeros` zero bits
// appended, shifted right by r - e (r the value of `reference`, e v's
// biased exponent, e <= r), the bits shifted out lost: read with its top
// bit of weight 2^(r - bias), the pattern is v, cut.
Signal* alignSignificand(const Operand& op, Signal* v, Signal* reference, int zeros, const std::string& name);

// arctan |q| of the operand q (op's x) in the parts a final selection
// chooses from: u = q for |q| < 1, else u = 1/q (a faithful reciprocal
// unit); u itself where |u| < 2^(1-k); |u| atan(y)/y from the table
// "arctanxox" of `params` (rounded to nearest, ties away); pi/2 less that
// value unrounded for |q| > 1 (rounded again); pi/4 and pi/2 cut to wF
// bits at |q| = 1 and for an infinite q.
struct ArctanPaths {
    Signal* isConst;  // |q| = 1 or q infinite
    Signal* uIsU;     // |u| < 2^(1-k)
    Signal* path2;    // |q| >= 1
    // The four candidates in the order of kArctanPaths' codes: q itself,
    // pi/2 - arctan(1/|q|), the table's value, the constant.
    std::vector<Signal*> fracs;
    std::vector<Signal*> exps;
};
ArctanPaths arctanPaths(const Operand& op, const TabGenParams& params);
// The selection of those candidates by (isConst, uIsU, path2), isConst
// most significant.
extern const std::vector<SINT> kArctanPaths;

// The computed fields chosen by `pathBits` through the table `paths` (four
// candidates each), then the exceptions: a zero when `zeroFlag`, NaN (sign
// 0, exponent all ones, fraction 1) when `nan`. The result (sign, exponent,
// fraction) drives output 0 through a select named after `prefix`.
void finish(const Operand& op, Signal* pathBits, const std::vector<SINT>& paths, const std::vector<Signal*>& fracs,
            const std::vector<Signal*>& exps, Signal* nan, Signal* zeroFlag, Signal* sign, const char* prefix);
// Its two halves: the choice of the computed fields, and the exceptions
// and output on given fields.
Fields choosePath(const Operand& op, Signal* pathBits, const std::vector<SINT>& paths,
                  const std::vector<Signal*>& fracs, const std::vector<Signal*>& exps);
void finishFields(const Operand& op, const Fields& computed, Signal* nan, Signal* zeroFlag, Signal* sign,
                  const char* prefix);

// --- The inverse functions over pi.

// f(in[0]) / pi at precisions[0] with roundings[0], correctly rounded by
// MPFR's function over pi `fOverPi` (asinpi, acospi, atanpi): a quotient
// of fixed working precision loses arctan(x) / pi = 1/2 - 1/(pi x) + ... to
// 1/2 for large x.
void referenceOverPi(int (*fOverPi)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), std::vector<NumValue>& out,
                     const std::vector<NumValue>& in, const std::vector<unsigned>& precisions,
                     const std::vector<mpfr_rnd_t>& roundings);

// What names one of them.
struct OverPi {
    Signal* (*inner)(Signal* x, Signal* en, std::string name);  // the builder of the plain function
    const char* innerName;                                      // its unit
    const char* productName;                                    // the multiplier
    const char* prefix;                                         // the output's select
};
// The plain function of the unit's IEEE x in a sub-unit, times 2/pi in x's
// format (the wF + 1 leading bits of 1/pi, cut, one binade up) on a
// floating-point multiplier (to nearest, ties to even), halved, drives
// output 0: a result below the normal range within 6 ulps of the smallest
// normal is the smallest normal, one further down a zero of its sign. The
// caller checked the port; returns the widths (wE, wF) read from it.
std::pair<int, int> decomposeOverPi(CMathFunc* unit, const OverPi& how);

}  // namespace opmath::invtrig
