// Adds or subtracts two FPC values of the FPC/IEEE form (E, wF)
// (opmath/fparith/fpc.h): a complete floating-point adder that aligns with a sticky
// bit, normalises and rounds with one of the rounding types (0 to nearest,
// ties to even; 1 toward minus infinity; 2 toward plus infinity; 3 toward
// zero) into the same form. An exact cancellation gives +0, or -0 when
// rounding toward minus infinity. The exponent range is left to the cast
// back to IEEE.
//
// The unit: inputs 0 and 1 x (value, exception), 2 and 3 y, 4 the
// operation select (1 subtracts y), 5 the enable; output 0 the value,
// output 1 the exception. The widths are taken from the value ports.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCIEEEALU : public DMInOutBase<6, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFPCIEEEALU(unsigned wE = opmath::defaults::kFloatFPCIEEEALU.wE,
                      unsigned wF = opmath::defaults::kFloatFPCIEEEALU.wF,
                      int roundingType = opmath::defaults::kFloatFPCIEEEALU.option);

    // As DMFloatFPCALU::Function.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_roundingType;
};
