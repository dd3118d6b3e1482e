// Normalises an FPC (E, M) value (opmath/fparith/fpc.h) whose leading one may sit
// anywhere to the normalised FPC form (E, M'): the leading one explicit in
// the top mantissa bit, h = 0, rounded with one of the rounding types (0 to
// nearest, ties to even; 1 toward minus infinity; 2 toward plus infinity;
// 3 toward zero). It rounds its input: after the adders' cut
// (opmath/fparith/hw_fpc_alu.h) that is not the exact sum, and to nearest
// the result may lie up to one unit in the last place from the exact sum.
// The input's headroom h must be (M - M') / 2, which holds
// for M' = wF + 1 of the fraction width wF the value came from. A number
// whose mantissa cancelled to zero leaves as a zero, +0, or -0 rounding
// toward minus infinity (IEEE's sign of an exact zero sum); the exponent
// range is left to the cast back to IEEE.
//
// The unit: input 0 the value, input 1 the exception, input 2 the enable;
// output 0 the value, output 1 the exception. E and M are taken from the
// value input's port and M' from the value output's port, which must be
// typed before decomposing. There is no reference model.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCNorm : public DMInOutBase<3, 2> {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFPCNorm(unsigned wE = opmath::defaults::kFloatFPCNorm.wE, unsigned wF = opmath::defaults::kFloatFPCNorm.wF,
                   unsigned outWF = opmath::defaults::kFloatFPCNorm.extraWidth,
                   int roundingType = opmath::defaults::kFloatFPCNorm.rounding);

    // Always a failed check: the normaliser has no reference model.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    unsigned m_outWF;
    int m_roundingType;
};
