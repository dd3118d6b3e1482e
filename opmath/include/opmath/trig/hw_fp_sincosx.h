// sin(x) and cos(x) of an IEEE x in radians, both in x's format.
//
// The unit: input 0 x, input 1 the enable; output 0 sin(x), output 1
// cos(x). The widths are taken from the input port when decomposing; an
// FPLib port is refused.
//
// One argument reduction and one fold serve both results, which then take
// the sine's and the cosine's datapaths (opmath/trig/hw_fp_sinx.h,
// opmath/trig/hw_fp_cosx.h), each with its own polynomial: their values,
// special cases and accuracy are those operators' for every x, except that
// NaN and infinities give the NaN of sign 0 on both outputs. There is no
// hard floating-point datapath and no subnormal support: subnormal inputs
// count as zeros.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatSinCosX : public DM1In2OutFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.0; }
    explicit DMFloatSinCosX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // sin(in[0]) at precisions[0] and cos(in[0]) at precisions[1] (at
    // precisions[0] when only one is given), both with roundings[0];
    // MPFR's special values (sin(+-0) = +-0, cos(+-0) = 1, NaN for NaN and
    // infinities). Both results are defined whatever the input's mark.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    static TabGenParams getTableParams(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
