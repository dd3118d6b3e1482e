// The floating-point remainder x - trunc(x / y) y of two inputs of one
// widths, IEEE or FPLib, computed exactly: for every finite x and finite
// non-zero y it is the true remainder, of x's sign and below |y| in
// magnitude (never an infinity), whatever the quotient's size. Subnormal
// operands and results are numbers when the model's options ask for them;
// otherwise subnormal operands read as zeros and a remainder below the
// normal range is a zero of x's sign. A zero x is its own remainder, as
// every x below |y| is (-0 mod 3 = -0); an exact remainder of zero is the
// zero of x's sign (-6 mod 3 = -0), as C's fmod gives it. y = 0, x
// infinite and NaN inputs give NaN; y infinite with x finite gives x as
// read (-0 mod infinity = -0).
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

    // The true remainder (MPFR's) of the operands as the datapath reads them,
    // with the zeros and the subnormal rule above.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
};
