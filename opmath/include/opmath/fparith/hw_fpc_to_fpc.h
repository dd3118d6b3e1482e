// FPC (E, M) to FPC (E, W') with a wider mantissa (opmath/fparith/fpc.h): the
// mantissa padded by (W' - M) / 2 zero bits on either side, which keeps the
// value; the exception passes through.
//
// The unit: input 0 the value, input 1 the exception, input 2 the enable
// (not used); output 0 the value, output 1 the exception. The input widths
// are taken from the value port when decomposing.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCastFPCtoFPC : public DMInOutBase<3, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    // A mantissa width of 0 means M; otherwise M or M plus an even number.
    DMFloatCastFPCtoFPC(unsigned wE = opmath::defaults::kFloatCastFPCtoFPC.wE,
                        unsigned wF = opmath::defaults::kFloatCastFPCtoFPC.wF,
                        unsigned mantissa = opmath::defaults::kFloatCastFPCtoFPC.option);

    // As DMFloatCastIEEEtoFPC's; the exception input is not read.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_fpcWF;
};
