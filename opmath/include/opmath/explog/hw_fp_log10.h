// log10(x) of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 log10 x, IEEE or FPLib
// in x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// x = 2^E (1 + z): the sum E log10 2 + z P(z), P approximating
// log10(1 + z) / z (twice it in "tlog101pxox.cache"), or for x in [0.5, 1)
// (1 - z) P(z) with P of log10((1 + z) / 2) / (z - 1) (twice it in
// "tlog101pxo2ox.cache"), normalised and rounded to nearest, ties away from
// zero. Specials: log10(+1) = +0, log10(+-0) = -infinity, log10(+infinity) =
// +infinity; NaN, -infinity and negative x give NaN (positive); subnormal x
// are zeros. Formats whose bias does not exceed wF + 2 cannot hold the
// results closest to zero and are refused.
//
// Accuracy: within 1.5 ulp of log10 x (measured: 1.3).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatLog10 : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 1.5; }
    explicit DMFloatLog10(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // Bank 0: table F (two guard bits); bank 1: table D.
    static TabGenParams getTableParamsCase1(int wF);
    static TabGenParams getTableParamsCase2(int wF);

    // log10 x at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
