// Conversion between IEEE floating-point formats (wEi, wFi) -> (wEo, wFo):
// the exponent rebiased, the fraction rounded to nearest with ties to even
// (a carry raises the exponent) or zero-extended. Results whose exponent
// falls to 0 or below become a zero of the input's sign (no subnormals),
// those that reach all ones an infinity; a NaN becomes exponent all ones
// with fraction 1, its sign kept; a subnormal input counts as zero. Equal
// formats are a wire.
//
// The unit: input 0 x, input 1 the enable; output 0 the result. Both ports
// must be IEEE; their widths decide the netlist.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFPIEEEToFPIEEE : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFPIEEEToFPIEEE(unsigned wEIn = opmath::defaults::kFPIEEEToFPIEEE.wEIn,
                     unsigned wFIn = opmath::defaults::kFPIEEEToFPIEEE.wFIn,
                     unsigned wEOut = opmath::defaults::kFPIEEEToFPIEEE.wEOut,
                     unsigned wFOut = opmath::defaults::kFPIEEEToFPIEEE.wFOut);

    // in[0] rounded to precisions[0], to nearest (ties to even); the target
    // format's exponent range is not modelled.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wEIn;
    unsigned m_wFIn;
    unsigned m_wEOut;
    unsigned m_wFOut;
};
