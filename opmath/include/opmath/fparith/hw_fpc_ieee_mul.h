// Multiplies two IEEE (wE, wF) values into the FPC/IEEE form (wE + 2, wF)
// (opmath/fparith/fpc.h): as DMFloatFPCMul, the mantissa without its leading one.
//
// The unit: input 0 x, input 1 y (IEEE, of the same widths), input 2 the
// enable; output 0 the value, output 1 the exception.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCIEEEMul : public DMInOutBase<3, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFPCIEEEMul(unsigned wE = opmath::defaults::kFloatFPCIEEEMul.wE,
                      unsigned wF = opmath::defaults::kFloatFPCIEEEMul.wF,
                      int roundingType = opmath::defaults::kFloatFPCIEEEMul.option);

    // As DMFloatFPCMul::Function.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_fpcWE = 0;
    int m_roundingType;
};
