// Adds or subtracts two FPC values of the explicit-mantissa form (E, M)
// (opmath/fparith/fpc.h) without normalising or rounding: the smaller operand is
// aligned to the larger one's exponent, truncated two bits below the
// operands' lsb, and the result (E, M + 2) keeps the larger exponent with
// one more bit of headroom. A sum that cancels to zero stays a number with
// a zero mantissa, which the normaliser flags. The rounding type (0 to 3,
// as for the normaliser) only gives the sign of an exact zero sum.
//
// The unit: inputs 0 and 1 x (value, exception), 2 and 3 y, 4 the
// operation select (1 subtracts y), 5 the enable; output 0 the value,
// output 1 the exception. The widths are taken from the value ports.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCALU : public DMInOutBase<6, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFPCALU(unsigned wE = opmath::defaults::kFloatFPCALU.wE, unsigned wF = opmath::defaults::kFloatFPCALU.wF,
                  int roundingType = opmath::defaults::kFloatFPCALU.option);

    // in[0] + in[1], or in[0] - in[1] when the select in[2] is 1, each
    // further element added or subtracted alike, at precisions[0] rounded
    // with roundings[0]; the value only.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_roundingType;
};
