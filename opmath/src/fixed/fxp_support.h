// Helpers of the fixed-point generators: table contents from MPFR values,
// and the start of a decomposition on fixed-point ports.
#pragma once

#include <mpfr.h>

#include <string>

#include <simulation/amath.h>
#include <unitcore/generator.h>
#include <unitcore/signal.h>

namespace opmath {
namespace fixed {

// The layer's instance of FixedPoint(width, fraction, isSigned).
inline const FixedPoint* fxp(int width, int fraction, bool isSigned = false) {
    return FixedPoint::get(width, fraction, isSigned);
}

// v rounded to nearest (ties to even) on the grid 2^-fraction, in place.
void roundToGrid(mpfr_ptr v, int fraction);

// round(v 2^scale) and floor(v 2^scale), v unchanged.
simulation::MPZ roundScaled(mpfr_srcptr v, int scale);
simulation::MPZ floorScaled(mpfr_srcptr v, int scale);

// 2^n - 1 and 2^n.
simulation::MPZ allOnes(int n);
simulation::MPZ power2(int n);

// An integer format of bitsForValue(|v|) + 1 bits (at least `atLeast`)
// that holds v (signed or not as asked).
const FixedPoint* integerHolding(SINT v, bool isSigned, int atLeast = 0);
// An integer constant's format: `type` when v fits it, else a wider signed
// one that holds v (the same value either way).
const FixedPoint* fitting(const FixedPoint* type, SINT v);

// x times the constant c as an n-bit result whose top bit is that of the
// largest magnitude max|x| |c|: floor(x c 2^f'). (The layer's product with a
// constant counts at least one integer bit, which a small product wastes.)
Signal* coveringConstantProduct(Signal* x, mpfr_srcptr c, int n, Signal* en, const std::string& name);

// v cut onto `type`'s grid (floor), saturated where its value lies beyond
// `type`'s range: the largest value above it, the smallest (the most
// negative, or 0 for an unsigned type) below it.
Signal* saturatedOnto(Signal* v, const FixedPoint* type, Signal* en, const std::string& name);
// v rounded half up onto `type`'s grid (unchanged when it has no finer
// bits), then saturated as above.
Signal* roundedOnto(Signal* v, const FixedPoint* type, Signal* en, const std::string& name);
// 1 where the value of v lies beyond `type`'s range, in the same terms.
Signal* beyondRange(Signal* v, const FixedPoint* type, Signal* en, const std::string& name);
// The largest and the most negative (0 unsigned) value of `type`.
Signal* largestOf(CModel* model, const FixedPoint* type, const std::string& name, const std::string& base);
Signal* smallestOf(CModel* model, const FixedPoint* type, const std::string& name, const std::string& base);

// The format of a fixed-point port (a failed check on another one).
FixedPoint portFormat(const CFuncUnit::Port& port);

// The data input `port` of the unit as a signal of `format` named `name`,
// on the port's old net.
Signal* takeInput(CMathFunc* unit, int port, const Type* format, const std::string& name);
// The unit's enable (its last input) as a one-bit signal "enableSignal".
Signal* takeEnable(CMathFunc* unit);

}  // namespace fixed
}  // namespace opmath
