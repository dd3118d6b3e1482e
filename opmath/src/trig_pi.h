// What sin(pi x) and cos(pi x) share in their netlists.
//
// Both turn |x| into a fixed-point number whose fractional part y they
// reduce to a z in [0, 1/2), evaluate F(t) = sin(pi t / 2) / (2t) at t = 2z
// from the "sinpixo2o2x" table, multiply F by the significand of z (or, for
// a small sin argument, pi by that of x), normalise and round to nearest
// with ties away from zero. The widths: wF the fraction, s = ceil((wF+1)/2)
// (the small-argument threshold's exponent), g the table's result bits.
#pragma once

#include <mpfr.h>

#include <string>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

#include "opmath/tabgenparams.h"

namespace opmath {
namespace trigpi {

// --- The reference models.

// Where sin(pi x) and cos(pi x) are exact: x an integer or a half integer
// (k + 1/2), with the parity of floor(x). x is a number.
struct HalfLattice {
    bool integer;
    bool half;
    bool oddFloor;
};
HalfLattice onHalfLattice(mpfr_srcptr x);

// out = fn(x pi), x pi rounded to nearest at `precision` bits.
void ofPiTimes(mpfr_ptr out, mpfr_srcptr x, mpfr_prec_t precision, mpfr_rnd_t rounding,
               int (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t));

// --- The netlists.

// The argument's fields and the values every step names. Building one
// disconnects the unit's input ports; the format check is the caller's.
struct Frame {
    explicit Frame(CMathFunc* unit);

    // An unsigned constant of `width` bits.
    Signal* unsignedConstant(int width, SINT value, const std::string& name) const;

    CMathFunc* unit;
    CModel* model;
    std::string base;
    bool ieee;
    int wE, wF, s, bias;
    Signal* x;
    Signal* en;
    Signal* expX;
    Signal* fracX;
    _ExceptionSignals exc;
    Signal* one;  // "o": Unsigned(1) 1
    Signal* cstAllOWE;
    Signal* cstAllZWF;
    Signal* cstBias;
    Signal* cstBiasPwF;
};

// The low wF + s + 2 bits of |x| in fixed point, the units bit at wF + s + 1
// and wF + s + 1 fraction bits below it, as Unsigned(wF + s + 2); shiftBias
// is the exponent field that gives a shift of 0 (bias - s - 1). The integer
// bits above the units bit are lost; the value is meaningless below
// 2^-(s+1).
Signal* fixedPointAbs(const Frame& f, Signal* oFracX, Signal* shiftBias);

// z (wF + s bits, weights 2^-2 .. 2^-(wF+s+1)) shifted to its leading one,
// and the number of leading zeros.
struct NormalisedZ {
    Signal* aligned;
    Signal* lzc;
};
NormalisedZ normalise(const Frame& f, Signal* z);

// F(t) for t = z read as a fraction of wF + s bits: its g leading fraction
// bits as Unsigned(g) (F lies in [1/2, pi/4]).
Signal* sinPiOverTwoT(const Frame& f, Signal* z, const TabGenParams& params);

// The rounded result fields of a product that holds M F in [1/2, 2) with its
// binary point after its top bit, and of expP, the exponent field for
// M F < 1: the fraction (Unsigned(wF)) and the exponent (Unsigned(wE)).
struct Rounded {
    Signal* fraction;
    Signal* exponent;
};
Rounded roundProduct(const Frame& f, Signal* product, Signal* expP);

// The result word from its fields (and, for FPLib, its class code), driving
// the unit's output net through a bit select named prefix + "_uid<N>".
void drive(const Frame& f, Signal* fraction, Signal* exponent, Signal* sign, Signal* code, const char* prefix);

// The FPLib class code for a value that is NaN, zero, or regular.
Signal* classCode(const Frame& f, Signal* nan, Signal* zero);

}  // namespace trigpi
}  // namespace opmath
