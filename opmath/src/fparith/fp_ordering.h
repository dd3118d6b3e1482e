// The ordering of IEEE values that the comparators, the min/max operators
// and the multifunction unit share: by sign first, then by the unsigned
// word of exponent and fraction, reversed for negative values. For the
// comparisons +0 and -0 are equal and a NaN makes every comparison false;
// for minimum and maximum -0 ranks below +0, a single NaN is ignored and
// two NaNs give the NaN word (sign 0, exponent all ones, fraction 1).
#pragma once

#include <mpfr.h>

#include <string>
#include <vector>

#include "fparith/ieee_inputs.h"

class CModel;
class Signal;

namespace opmath {

// The exponent and fraction of v as one Unsigned(wE + wF) word, named
// "expFrac<tag>" and "expFrac<tag>R".
Signal* magnitudeOf(Signal* v, int wE, int wF, const std::string& tag);

// The comparison indices, in the order of the fused comparator's select.
enum Comparison { kLT = 0, kLE, kEQ, kGE, kGT, kNEQ, kComparisons };

// What the comparisons of x and y are built from: the operands, their
// signs and zero flags (subnormals not flushed), the four magnitude
// relations of their exponent-fraction words.
struct CompareOperands {
    CModel* model;
    std::string base;
    Signal* en;
    int wE, wF;
    Signal *x, *y, *sx, *sy, *zX, *zY, *nX, *nY;
    Signal *efx, *efy;
    Signal *gt, *lt, *gte, *lte;  // efx > efy, efx < efy, efx >= efy, efx <= efy
};

// The comparison operands of the inputs; with `fourComparators` each
// magnitude relation has its comparator, else the strict ones are the
// inverses of the others.
CompareOperands compareOperands(const IEEEPair& in, Signal* en, bool fourComparators);

// What minimum and maximum order the inputs by: their NaN flags, magnitude
// words and signs.
struct MinMaxOperands {
    Signal *nX, *nY, *efx, *efy, *sx, *sy;
};
MinMaxOperands minMaxOperands(const IEEEPair& in, Signal* en);

// The comparisons of `which`, in that order, each 1 for true; a NaN is
// not looked at (the caller forces 0 for one).
std::vector<Signal*> comparisons(const CompareOperands& c, const std::vector<Comparison>& which);

// The comparison of MPFR values (false with a NaN; +0 = -0).
bool compareValues(Comparison which, mpfr_srcptr x, mpfr_srcptr y);

// x ranks above y by value: x's sign clear and y's set (+0 above -0), or
// both positive with x's magnitude larger, or both negative with x's
// magnitude not larger.
Signal* ranksAbove(Signal* sx, Signal* sy, Signal* magnitudeGreater, Signal* en, const std::string& suffix = "");
// x is the magnitude maximum (the larger magnitude, of equal ones the
// positive) or minimum (the smaller, of equal ones the negative).
Signal* magnitudeMaxSelectsX(Signal* gt, Signal* eq, Signal* sx, Signal* en, const std::string& name);
Signal* magnitudeMinSelectsX(Signal* lt, Signal* eq, Signal* sx, Signal* en, const std::string& name);

// r under the NaN rules of minimum and maximum on operands x and y of NaN
// flags nX and nY (all IEEE (wE, wF)): two NaNs the NaN word, one NaN the
// other operand, else r. Signals are named with `suffix`.
struct NaNRule {
    Signal* result;
    Signal* bothNaN;
};
NaNRule minMaxNaNRule(CModel* model, const std::string& base, int wE, int wF, Signal* r, Signal* x, Signal* nX,
                      Signal* y, Signal* nY, Signal* en, const std::string& suffix = "");

// The reference of minimum and maximum: the chosen operand copied to out
// (rounded to nearest), or NaN for two NaNs. `rounding` rounds the
// difference that orders values.
void minMaxReference(mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y, bool max, bool magnitude, mpfr_rnd_t rounding);

}  // namespace opmath
