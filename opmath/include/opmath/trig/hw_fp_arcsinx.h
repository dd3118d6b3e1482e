// arcsin x of an IEEE or FPLib value, the result in IEEE form.
//
// The unit: input 0 x, input 1 the enable; output 0 arcsin x. The widths are
// taken from the input port when decomposing. The netlist chooses between
// four values: x itself where |x| < 2^(1-k) (k = ceil((wF + 1) / 2)), which
// is arcsin x to within an ulp; 2|x| asin(y)/(2y) from a table for
// |x| < 1/2; pi/2 - 2 asin(s), s = sqrt((1 - |x|)/2), from a second table
// and a square-root unit for 1/2 <= |x| < 1; pi/2 cut to wF bits at
// |x| = 1. The two table values are rounded to nearest, ties away from
// zero, from wF + 1 bits. The result lies within 1 unit in the last place
// of arcsin x for |x| < 1/2 and within 2 beyond (the faithful square root
// costs up to about 1.2 of them near |x| = 1/2; measured: 1.52). A zero
// keeps its sign; NaN, infinities and |x| > 1 give NaN
// (sign 0, exponent all ones, fraction 1). With the model's subnormal
// support a subnormal x is returned unchanged; without it, it counts as a
// zero. Subnormal support needs an IEEE input port.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatArcSinX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.0; }
    explicit DMFloatArcSinX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // asin of in[0] at precisions[0] with roundings[0], subnormalised (in
    // the caller's exponent range) when the model options ask for
    // subnormals.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The asin(t) table (t up to 1/2) and the asin(t)/(2t) table.
    static TabGenParams getTableParams(int wF);
    static TabGenParams getTableParamsArcsinxo2x(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
