// sin(pi x) of an IEEE or FPLib value, in the same format.
//
// The unit: input 0 x, input 1 the enable; output 0 the result in x's
// format. The widths are taken from the input port when decomposing.
//
// The netlist reads subnormal inputs as zeros of their sign. It gives
// exact zeros with the sign of x at integers (and for every |x| of
// 2^(wF+1) or more), exactly +-1 at half integers, pi x for |x| below
// 2^-s (s = ceil((wF+1)/2)), and NaN (exponent all
// ones, fraction 1) for NaN and infinite x. Elsewhere it is within 2
// units in the last place of the exact value.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatSinPiX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.0; }
    explicit DMFloatSinPiX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // sin(pi x) at precisions[0] with roundings[0]: NaN for NaN and
    // infinities, zeros with the sign of x at integers, +-1 at half
    // integers.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    static TabGenParams getTableParams(int wF) { return opmath::selectPlusTwoTableParams(wF); }

    unsigned m_wE;
    unsigned m_wF;
};
