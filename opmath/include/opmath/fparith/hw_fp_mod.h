// The floating-point remainder x - trunc(x / y) y of two inputs of one
// widths, IEEE or FPLib: a correctly rounded divider, an absolute value and
// a floor unit, then the layer's rounded multiplication and subtraction,
// each result rounded to nearest in the format (subnormals flushed unless
// the model's options ask for them). The result is the true remainder while
// trunc(x / y) and its product with y are exact in the format (|x / y|
// below 2^(wF + 1)); beyond, it is x - q y of the rounded q y. An exact zero
// result is +0 (-6 mod 3 = +0). y = 0, x infinite and NaN inputs give NaN;
// y infinite with x finite gives x.
//
// The unit: inputs 0 x, 1 y, 2 the enable; output 0 the remainder, in x's
// format. The widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatMod : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatMod(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF);

    // The same steps on MPFR values, each fitted to (wE, wF) (to nearest,
    // zeros below the normal range, infinities beyond it); the quotient at
    // precisions[0] first. y infinite with x finite gives x.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
