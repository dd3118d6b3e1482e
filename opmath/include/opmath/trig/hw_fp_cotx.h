// cot(x) of an IEEE x in radians, in the same format.
//
// The unit: input 0 x, input 1 the enable; output 0 the result, IEEE in
// x's format. The widths are taken from the input port when decomposing;
// an FPLib port is refused.
//
// The netlist reduces |x| once and computes the words of sin(x) and cos(x)
// as the sine and cosine do (opmath/trig/hw_fp_sinx.h,
// opmath/trig/hw_fp_cosx.h), each with its own polynomial, then divides
// cos(x) by sin(x) on a faithful divider (opmath/fparith/hw_fp_div.h). |x| < 2^(1-s), s = ceil((wF+1)/2),
// gives 1 / x, a zero an infinity of its sign; a cosine word of zero a
// zero.
// NaN and infinities give NaN (sign 0, exponent all ones, fraction 1).
// The result lies within 3 units in the last place of the exact value
// (accuracy()) and 2^(wF+1) A (1/|sin x| + 1/|cos x|) units more, A the
// words' absolute error (opmath/trig/hw_fp_sinx.h), which rules near the
// zeros and poles: away from them the largest error measured is 2.23
// (every half-precision pattern: 1.94; 10^6 random single and double
// operands: 2.23 and 2.20), and the margin 0.5. The worst alignment of the
// words' 2 ulp and the divider's unit would allow 9, as for tan(pi x).
// The divider refuses the model's subnormal support, so cot(x) is built
// without it.
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatCotX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc* unit, int) const override { return accuracy(unit->getInPort(0).getWF()).ulps; }
    explicit DMFloatCotX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // cot(in[0]) at precisions[0] with roundings[0], MPFR's special values
    // included (cot(+-0) = +-infinity, NaN for NaN and infinities).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    // The bound above away from the zeros and poles, in ulps of the exact
    // value; the words' absolute error is DMFloatSinX::accuracy(wF).absolute.
    static opmath::Accuracy accuracy(int wF);

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The table of the sine and cosine polynomials.
    static TabGenParams getTableParams(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
