// atan2(y, x) of two floating-point values of one format, in that format.
//
// The unit: input 0 y, input 1 x, input 2 the enable; output 0 the angle,
// IEEE. The widths are taken from the input ports when decomposing; both
// ports are IEEE or FPLib of one format with wF >= 4. The quotient and its
// reciprocal are built on IEEE words only, so an FPLib input is read as the
// IEEE value its class code stands for (fields of 0 for a zero, all ones
// for an infinity or a NaN), as the remainder does.
//
// The netlist divides y by x on a faithful divider
// (opmath/fparith/hw_fp_div.h) and takes arctan |q| of the quotient as the
// arctangent does (opmath/trig/hw_fp_arctanx.h): q itself for a tiny
// quotient, a table for |q| < 1, pi/2 less the table's value of 1/|q| for
// |q| > 1, pi/4 cut at |q| = 1 (and for two infinities), pi/2 cut for an
// infinite quotient. For x <= 0 (-0 included) the result is pi less that,
// cut to wF bits; a zero y there gives pi to within an ulp. The result
// takes y's sign. y = +-0 with x = +0, and a zero quotient with y and x
// not negative, give +-0; a NaN in x or y gives NaN (sign 0, exponent all
// ones, fraction 1). Subnormal inputs count as zeros.
// The result lies within 3 units in the last place of atan2(y, x)
// (tested on every pair of special values, 10^6 random pairs at half
// precision and random pairs at single and double; measured: 2.05 at half,
// 1.54 at single, 2.31 at double).
// The divider refuses the model's subnormal support, so atan2 is built
// without it.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatArcTan2 : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 3.0; }
    explicit DMFloatArcTan2(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // atan2(in[0], in[1]) (y, x) at precisions[0] with roundings[0], with
    // MPFR's special values.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The atan(v)/v table.
    static TabGenParams getTableParamsAtanxOx(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
