// e^x of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 e^x, IEEE or FPLib in
// x's widths, which are taken from the input port when decomposing. Each
// port's format is its own: the output port's decides the encoding of the
// result (with an untyped output port, x's format is used).
//
// The general datapath reduces x by ln 2 in fixed point: E = floor(x / ln 2)
// from the product of x's significand with 1/ln 2, y = x - E ln 2 cut to
// wF + 3 fraction bits, and e^y / 2 from the piecewise polynomial of
// "eatxo2.cache"; the result is 2^E (2 p), its fraction truncated.
// Specials: +infinity gives +infinity, -infinity +0, NaN NaN; |x| >= 2^(wE+1)
// and results beyond the format give +infinity or +0; zeros and subnormal x
// give exactly 1. No subnormal results. With the model options' subnormal
// support x must be IEEE (a subnormal x gives 1 all the same).
//
// Accuracy: within 2.5 ulp of e^x: the polynomial's value is faithful and
// truncated, x is read to wF + 1 fraction bits and y to wF + 3 (measured:
// 2.1 ulp, the largest for small negative x).
//
// A second datapath serves single precision on the device's hard
// floating-point cells: chosen for IEEE (8, 23) on a device with
// single-precision multiply-adders (Device::SupportsSPMultAdd) when the
// model options ask for hard floating point: a Cody-Waite reduction by
// ln 2 on the floating-point cells, a table of e^A on a 2^-8 grid and
// e^B = 1 + B + B^2/2. Its results below the normal range (x up to about
// -87.34) are +0. Accuracy: within 2.5 ulp (measured 2.1).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatExpE : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.5; }
    // The flag is kept and not consulted.
    DMFloatExpE(unsigned wE = opmath::defaults::kFloatExpE.wE, unsigned wF = opmath::defaults::kFloatExpE.wF,
                bool flag = opmath::defaults::kFloatExpE.flag);

    // The table of e^y / 2: (bucket, bucket + 1, degree) for wF.
    static TabGenParams getTableParamsCase1(int wF);
    // Exported, not used here: table D.
    static TabGenParams getTableParamsCase2(int wF);

    // e^x at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool getFlag() const { return m_flag; }

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_flag;
};
