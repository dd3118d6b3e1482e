// sqrt(x^2 + y^2 + z^2) of three IEEE values of one format, in that format.
//
// The unit: inputs 0, 1, 2 x, y, z, input 3 the enable; output 0 the
// result, IEEE, always positive. The widths are taken from the input ports
// when decomposing; all three must be IEEE of one format.
//
// The datapath is the two-value hypotenuse's (opmath/trig/hw_fp_hypot.h)
// with three squares ordered by their exponents, the two smaller ones
// aligned to the largest with two guard bits. Zeros give +0, as do roots
// below the normal range of regular inputs with no infinity; an infinity
// gives +infinity (also next to a NaN, as for two values and IEEE 754's
// hypot), a NaN with numbers NaN, a root beyond the range +infinity, and a
// root rounded to 2^(emax + 1) exactly, which the datapath cannot tell from
// one below the overflow threshold, the largest finite number.
// The result lies within 2 units in the last place of the exact value
// (tested as the two-value hypotenuse, with triples; measured: 1.54 at
// half, 1.21 at single, 1.35 at double).
//
// A second datapath serves single precision on devices with hard
// floating-point blocks: chosen for IEEE (8, 23), a device with
// single-precision multiply-adders (Device::SupportsSPMultAdd) and the
// options' hard floating point. It scales the inputs by 2^-64 when the
// largest exponent is that of 2^62 or more and by 2^64 when it is that of
// 2^-40 or less (inputs that fall below the normal range enter as zeros),
// sums the squares on the hard dot product (hardDotProduct in
// opmath/framework/builder_fp.h), takes the faithful square root
// (opmath/fparith/hw_fp_sqrt.h) and scales the root back.
// Special values as above. The result lies within 2.5 units in the last
// place: the chain of three fused multiply-adds rounds three times (1.5
// once halved by the root) and the root is faithful (1); measured: 1.61.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatHypot3d : public DMTernaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatHypot3d(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // sqrt(x^2 + y^2 + z^2) of in[0 .. 2] at precisions[0] with
    // roundings[0]: +infinity where one is infinite, else the squares and
    // their sum at 1000 bits to nearest.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, of the datapath the unit takes.
    double statedErrorUlps(CMathFunc* unit, int output) const override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The table of the root's two banks.
    static TabGenParams getTableParams(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
