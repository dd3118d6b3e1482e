// cos(x) of an IEEE x in radians.
//
// The unit: input 0 x (IEEE (wE, wF)), input 1 the enable; output 0 cos(x)
// in x's format. The widths are taken from the input port when decomposing.
//
// The datapath is the sine's (opmath/trig/hw_fp_sinx.h) with the fold
// z = |y - 1/2|, y = frac(|x| / pi), since cos(pi y) = +-sin(pi z). With
// G = ceil((wF + 1) / 2): x with exponent E <= -G, zeros and a turn
// t < 2^-(G + 2) give +1; y = 1/2 gives a zero; infinities and NaN the NaN
// of exponent all ones, fraction 1 and sign 0; results below the normal
// range become zeros. The sign of x is not used.
//
// Accuracy (accuracy()): as the sine's, within 2 ulp of cos(x) and the same
// absolute error A (opmath/trig/hw_fp_sinx.h) for every x, which rules near
// the zeros of cos(x): cos(0x4046c6cbc45dc8de), close to 29pi/2, is 91 ulp
// off at double precision, cos(0x7506ac5b262ca1ff), the double closest to
// a multiple of pi/2, 33; at single precision the largest found is 2.3 ulp
// (cos(0x6f79be45)). Measured on random operands: just under 2 ulp for odd
// wF, where the shortcut to 1 for E <= -G drops up to x^2 / 2 < 2^-wF;
// about 1.1 ulp elsewhere.
//
// The single-precision hard floating-point datapath is chosen as for the
// sine (opmath/trig/hw_fp_sinx.h), with the constants pi/2 and 3pi/2, at the
// same accuracy on [-2pi, 2pi]; zeros give 1.
#pragma once

#include "opmath/framework/generator_defaults.h"
#include "opmath/trig/trig_generator.h"

class DMFloatCosX : public DMFloatTrigXBase {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The flags as DMFloatTrigXBase's.
    explicit DMFloatCosX(unsigned wE = opmath::defaults::kFloatCosX.wE, unsigned wF = opmath::defaults::kFloatCosX.wF,
                         bool skipReduction = opmath::defaults::kFloatCosX.first,
                         bool memoryBlocks = opmath::defaults::kFloatCosX.second)
        : DMFloatTrigXBase(wE, wF, skipReduction, memoryBlocks) {}

    // cos(x) at precisions[0] with roundings[0] (NaN for NaN and
    // infinities). With noRangeReduction the result is marked undefined
    // when |x| > 2pi. An undefined input gives +0, undefined.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, of the datapath the unit takes.
    double statedErrorUlps(CMathFunc* unit, int output) const override;
};
