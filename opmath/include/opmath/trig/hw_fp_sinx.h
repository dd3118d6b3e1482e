// sin(x) of an IEEE x in radians.
//
// The unit: input 0 x (IEEE (wE, wF)), input 1 the enable; output 0 sin(x)
// in x's format. The widths are taken from the input port when decomposing.
//
// The datapath reduces |x| to t = frac(|x| / 2pi) (fpRangeReduction),
// folds 2t onto z = min(y, 1 - y) in [0, 1/2) with y = frac(|x| / pi),
// evaluates sin(pi z) by the piecewise polynomial of "sinpixo2o2x.cache"
// and rounds once to nearest, ties away from zero. With
// G = ceil((wF + 1) / 2): x with exponent E <= -G gives x itself, and a turn
// t < 2^-(G + 1) gives 2pi t. Zeros give themselves, infinities and NaN the
// NaN of exponent all ones and fraction 1 with x's sign; results below the
// normal range become zeros of their sign. Subnormal x count as zeros
// unless the model options support subnormals, when they give x.
//
// Accuracy (accuracy()): within 2 ulp of sin(x) and
// A = 2pi (2^-(2 wF + 8) + 2^-(wR + 1)) absolute, the reduction's error
// times 2pi: the reduction is within 2^-(2 wF + 8) of the turn and its
// result keeps wR = 2 wF + k bits below the leading one (k = 6, 9, 7, 3 for
// wF up to 10, 17, 23 and beyond; see fpRangeReduction), a width fixed
// there. So A lies below 2^-(2 wF + 3.7), 2^-(2 wF + 5), 2^-(2 wF + 4.3)
// and 2^-(2 wF + 1.2) in those ranges (2^-105.2 at double precision), for
// every x, and near the zeros of sin(x) it rules: the doubles closest to
// multiples of pi are up to 91 ulp off (sin(0x4056c6cbc45dc8de), close to
// 29pi); at single precision the largest found is 2.3 ulp. Measured on
// random operands: at most 1.15 ulp at half precision, 1.29 at single, 1.13
// at double; the largest found at single is 1.53, at 0x458971d8 (close to
// 1400pi), and 1.58 among the patterns nearest k pi/2 for every k up to
// 10^6 (at double the 91 above).
//
// A second datapath serves single precision on devices with hard
// floating-point blocks: chosen for IEEE (8, 23) with noRangeReduction, a
// device with single-precision multiply-adders (Device::SupportsSPMultAdd)
// and the options' hard floating point, else the datapath above is built.
// For x in [-2pi, 2pi] (outside, the result means nothing) it subtracts pi
// or 2pi as a two-part constant on the floating-point cells and sums
// table values of a 2^-6 grid with short Taylor terms (128 entries, or 512
// with useMemoryBlocks). Accuracy: within 3 ulp and 2^-45 absolute (the
// constants' error, near the zeros); measured 2.4 ulp away from them.
// Zeros give themselves; NaN and infinities pass through the cells.
#pragma once

#include "opmath/framework/generator_defaults.h"
#include "opmath/trig/trig_generator.h"

class DMFloatSinX : public DMFloatTrigXBase {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The flags as DMFloatTrigXBase's.
    explicit DMFloatSinX(unsigned wE = opmath::defaults::kFloatSinX.wE, unsigned wF = opmath::defaults::kFloatSinX.wF,
                         bool skipReduction = opmath::defaults::kFloatSinX.first,
                         bool memoryBlocks = opmath::defaults::kFloatSinX.second)
        : DMFloatTrigXBase(wE, wF, skipReduction, memoryBlocks) {}

    // sin(x) at precisions[0] with roundings[0]; NaN and infinities give
    // NaN, zeros themselves; rounded into the subnormal range of (wE,
    // precisions[0] - 1) when the model options support subnormals. An
    // undefined input gives +0, undefined.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, of the datapath the unit takes.
    double statedErrorUlps(CMathFunc* unit, int output) const override;
};
