// IEEE (wE, wF) into FPC (wE + 2, W) (opmath/fparith/fpc.h): W = wF gives the
// FPC/IEEE form, W = wF + 2h + 1 the explicit mantissa with h bits of
// headroom. Subnormals enter as zeros.
//
// The unit: input 0 x (IEEE), input 1 the enable; output 0 the value,
// output 1 the exception. The input widths are taken from the port when
// decomposing.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCastIEEEtoFPC : public DMInOutBase<2, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    // A mantissa width of 0 means wF.
    DMFloatCastIEEEtoFPC(unsigned wE = opmath::defaults::kFloatCastIEEEtoFPC.wE,
                         unsigned wF = opmath::defaults::kFloatCastIEEEtoFPC.wF,
                         unsigned mantissa = opmath::defaults::kFloatCastIEEEtoFPC.option);

    // x at precisions[0], rounded to nearest, and its exception code (1 NaN,
    // 2 zero, 4 infinity, else 0) at precision 4.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_fpcWE = 0;
    unsigned m_fpcWF;
};
