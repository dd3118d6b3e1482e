// Adds or subtracts two FPC values of the explicit-mantissa form (E, M)
// (opmath/fparith/fpc.h) without normalising or rounding: the smaller operand is
// aligned to the larger one's exponent and cut two bits below the
// operands' last place u, and the sum's magnitude is cut one bit below it:
// the result (E, M + 2) keeps the larger exponent with one more bit of
// headroom, its last place u/2, and lies within u/2 of the exact sum (no
// sticky bit is kept). Normalised to nearest (opmath/fparith/hw_fpc_norm.h),
// one such sum of two cast IEEE values is therefore within one unit in the
// last place of the exact sum, not half: at half precision 0x0c1e + 0x1c01
// gives 0x1c42 where the nearest is 0x1c43 (0.9995 ulp). A sum that cancels
// to zero stays a number with a zero mantissa and the larger operand's
// exponent, which the normaliser turns into a zero of the rounding type's
// sign.
// The rounding type (0 to 3, as for the normaliser) only gives the sign of
// an exact zero sum.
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
