// ln(x) of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 ln x, IEEE or FPLib in
// x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// x = 2^E (1 + z): the sum E ln 2 + z P(z), P approximating ln(1 + z) / z
// ("log1pxox.cache"), or for x in [0.5, 1) (1 - z) P(z) with P of
// ln((1 + z) / 2) / (z - 1) ("log1pxo2oxm1.cache"), normalised and rounded
// to nearest, ties away from zero. Specials: ln(+1) = +0, ln(+-0) =
// -infinity, ln(+infinity) = +infinity; NaN, -infinity and negative x give
// NaN (positive). With the model options' subnormal support x must be IEEE
// and subnormal x are numbers; without it they are zeros. Formats whose
// bias does not exceed wF + 1 cannot hold the results closest to zero and
// are refused.
//
// Accuracy (accuracy()): within 2.5 ulp of ln x, P being read to wF + 1
// fraction bits, a width this datapath fixes: its truncation costs up to an
// ulp where z P(z) carries the result (measured: 2.04 ulp on every
// half-precision pattern, 2.16 and 1.80 on 10^6 random single and double
// operands). The fused unit (opmath/explog/hw_fp_div_exp_ln.h) reads the
// same polynomial to wF + 3 bits and is within 1.5.
//
// A second datapath serves single precision on the device's hard
// floating-point cells: chosen for IEEE (8, 23) on a device with
// single-precision multiply-adders (Device::SupportsSPMultAdd) when the
// model options ask for hard floating point and not for subnormals; a
// table of reciprocals reduces x to 1 + z, z below 2^-7.5, and a cubic of z
// on the cells gives ln(1 + z); NaN results are positive. Accuracy: within
// 2 ulp (measured 1.2).
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatLoge : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The flag is kept and not consulted.
    DMFloatLoge(unsigned wE = opmath::defaults::kFloatLoge.wE, unsigned wF = opmath::defaults::kFloatLoge.wF,
                bool flag = opmath::defaults::kFloatLoge.flag);

    // Both banks' tables: table D.
    static TabGenParams getTableParamsCase1(int wF);
    static TabGenParams getTableParamsCase2(int wF);

    // ln x at precisions[0] with roundings[0], brought onto the subnormal
    // grid when the model options ask for subnormals.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, of the datapath the unit takes.
    double statedErrorUlps(CMathFunc* unit, int output) const override;

    // The general datapath's bound above, in ulps of ln x.
    static opmath::Accuracy accuracy(int wF);

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool getFlag() const { return m_flag; }

private:
    unsigned m_wE;
    unsigned m_wF;
    bool m_flag;
};
