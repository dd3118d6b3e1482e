// Multiplies two IEEE (wE, wF) values into the normalised FPC form
// (wE + 2, wF + 1) (opmath/fparith/fpc.h): the product rounded to wF + 1 bits with
// one of the rounding types (0 to nearest, ties to even; 1 toward minus
// infinity; 2 toward plus infinity; 3 toward zero), its leading one
// explicit. Subnormal operands count as zeros; the exponent range is left
// to the cast back to IEEE.
//
// The unit: input 0 x, input 1 y (IEEE, of the same widths), input 2 the
// enable; output 0 the value, output 1 the exception. The widths are taken
// from the x port.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCMul : public DMInOutBase<3, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFPCMul(unsigned wE = opmath::defaults::kFloatFPCMul.wE, unsigned wF = opmath::defaults::kFloatFPCMul.wF,
                  int roundingType = opmath::defaults::kFloatFPCMul.option);

    // in[0] * in[1] at precisions[0] rounded with roundings[0]; the value
    // only.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_fpcWE = 0;
    unsigned m_fpcWF = 0;
    int m_roundingType;
};
