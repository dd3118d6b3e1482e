// A normalised FPC (E, M) value back to IEEE (E - 2, M - explicitOne)
// (opmath/fparith/fpc.h): explicitOne is 1 for the FPC form, whose top mantissa bit
// is the leading one, and 0 for the FPC/IEEE form. The exception code
// becomes infinity, zero or NaN (exponent all ones, fraction 1); a number
// whose exponent is 0 or below becomes a zero, one above the IEEE range an
// infinity. The sign passes through. Nothing is rounded or normalised.
//
// The unit: input 0 the value, input 1 the exception, input 2 the enable;
// output 0 the IEEE value. The input widths are taken from the value port
// when decomposing.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatCastFPCToIEEE : public DMInOutBase<3, 1> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatCastFPCToIEEE(unsigned wE = opmath::defaults::kFloatCastFPCToIEEE.wE,
                         unsigned wF = opmath::defaults::kFloatCastFPCToIEEE.wF,
                         unsigned explicitOne = opmath::defaults::kFloatCastFPCToIEEE.option);

    // By the exception code in[1]: 4 an infinity and 2 a zero, with the sign
    // of in[0]; 1 NaN; else in[0] at precisions[0], rounded to nearest.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_outWE = 0;
    unsigned m_explicitOne;
};
