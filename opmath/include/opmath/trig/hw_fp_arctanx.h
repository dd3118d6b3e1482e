// arctan x of an IEEE value.
//
// The unit: input 0 x, input 1 the enable; output 0 arctan x. The widths are
// taken from the input port when decomposing. With u = x for |x| < 1 and
// u = 1/x (a faithful reciprocal unit) for |x| >= 1, the netlist takes
// arctan u as u where |u| < 2^(1-k) (k = ceil((wF + 1) / 2)) and as
// |u| atan(y)/y from a table otherwise, and gives arctan u for |x| < 1 and
// pi/2 - arctan u for |x| > 1, rounded to nearest, ties away from zero,
// from wF + 1 bits, with the sign of x. The result lies within 1 unit in
// the last place of arctan x for 2^(1-k) <= |x| < 1, within 1.5 below that
// (the cubic term that taking u for arctan u leaves out), and within 2.5 for
// |x| > 1 (the faithful reciprocal, and arctan u kept to wF + 1 fraction
// bits before its difference from pi/2; measured: 2.09). arctan(+-1) = +-pi/4 and
// arctan(+-inf) = +-pi/2, both cut to wF bits; a zero or a subnormal gives a
// zero of its sign; NaN gives NaN (sign 0, exponent all ones, fraction 1).
// The reciprocal refuses the model's subnormal support, so the arctangent is
// built without it.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatArcTanX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.5; }
    explicit DMFloatArcTanX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // atan of in[0] at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The atan(t)/t table.
    static TabGenParams getTableParamsAtanxOx(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
