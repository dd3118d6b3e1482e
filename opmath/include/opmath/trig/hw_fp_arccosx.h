// arccos x of an IEEE value.
//
// The unit: input 0 x, input 1 the enable; output 0 arccos x. The widths are
// taken from the input port when decomposing. For |x| < 1/2 the netlist
// reads acos(|x|)/2 from a table (pi minus it for negative x); for
// 1/2 <= |x| < 1 it computes 2 asin(s) = s * (2 asin(s)/s), s =
// sqrt((1 - |x|)/2), from a second table, a square-root unit and a
// multiplier (pi minus it for negative x). These values are cut, not
// rounded, to wF bits, except the positive case of the square-root path,
// which the multiplier rounds. The result lies within 3 units in the last
// place of arccos x for |x| < 1/2 and within 3.5 beyond (measured: 3.27,
// in the square-root path, whose faithful root and cut factor each cost up
// to one unit relative to the result's significand). arccos(1) = +0, arccos(-1) = pi cut to wF
// bits; a zero or a subnormal gives pi/2; NaN, infinities and |x| > 1 give
// NaN (sign 0, exponent all ones, fraction 1). Every result is positive.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatArcCosX : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 3.5; }
    explicit DMFloatArcCosX(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // acos of in[0] at precisions[0] with roundings[0], subnormalised (in
    // the caller's exponent range) when the model options ask for
    // subnormals.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The acos(t)/2 table (t below 1/2) and the asin(t)/(2t) table.
    static TabGenParams getTableParamsAcos(int wF);
    static TabGenParams getTableParamsAsin(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
