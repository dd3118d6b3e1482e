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
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

#include "opmath/framework/tabgenparams.h"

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

// Appends fn(pi x) at precision p with `rounding`: NaN for NaN and infinite
// x; where x is an integer or a half integer, the exact value onLattice
// sets (it returns false elsewhere); else fn(x pi), x pi rounded to nearest
// at `working` bits.
using LatticeValue = bool (*)(mpfr_ptr out, mpfr_srcptr x, const HalfLattice& at);
void appendOfPiTimes(std::vector<NumValue>& out, mpfr_srcptr x, unsigned p, mpfr_rnd_t rounding, mpfr_prec_t working,
                     int (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), LatticeValue onLattice);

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
    Signal* oFracX;  // 1.f as Unsigned(wF + 1)
    _ExceptionSignals exc;
    Signal* one;  // "o": Unsigned(1) 1
    Signal* cstAllOWE;
    Signal* cstAllZWF;
    Signal* cstBias;
    Signal* cstBiasPwF;
    Signal* biasM1;
    Signal* shiftBias;    // bias - s - 1: the exponent field of 2^-(s+1)
    Signal* evenInteger;  // |x| >= 2^(wF+1): x is an even integer
    Signal* notNumber;    // x is NaN or infinite
};

// The low wF + s + 2 bits of |x| in fixed point, the units bit at wF + s + 1
// and wF + s + 1 fraction bits below it, as Unsigned(wF + s + 2). The
// integer bits above the units bit are lost; the value is meaningless below
// 2^-(s+1).
Signal* fixedPointAbs(const Frame& f);

// Of z (wF + s bits, weights 2^-2 .. 2^-(wF+s+1)): the leading one and the
// wF bits after it, M as Unsigned(wF + 1), and the exponent field of
// sin(pi z) = M F 2^-lzc for M F < 1, bias - 1 - lzc, as Unsigned(wE).
struct NormalisedZ {
    Signal* significand;
    Signal* exponent;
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

// The result: the rounded value, or +-0 where isZero, +-1 where isOne, NaN
// where isNaN, with `sign`; it drives the unit's output net through a bit
// select named prefix + "_uid<N>". An FPLib result gets its class code
// (0 zero, 1 regular, 3 NaN).
void drive(const Frame& f, const Rounded& r, Signal* sign, Signal* isZero, Signal* isOne, Signal* isNaN,
           const char* prefix);

}  // namespace trigpi
}  // namespace opmath
