// The floating-point quotient x / y of two inputs of one format (IEEE or
// FPLib, the two ports may differ in encoding).
//
// The quotient's mantissa is x's mantissa times an approximation of the
// reciprocal of y's, read from the polynomial cache ("inverse.cache",
// units "invTab" and "invPE"):
//   - correctly rounded (round to nearest): the product is kept to wF + 5
//     fraction bits, rounded to wF + 1 bits, and the last bit is decided by
//     one exact back multiplication (candidate times y against x);
//   - faithful, method 0: one truncated product with the table's guard bits;
//   - faithful, method 1 (wE = 11, wF = 52 only, "inv1o1pX.cache"): a
//     degree-2 seed refined by one Newton-Raphson step.
// Any other method means method 0; method 2 has no datapath of its own.
//
// Results: y = 0 with x a number gives an infinity of sign sx xor sy;
// 0/0, inf/inf and NaN operands give NaN (positive, fraction 1 on IEEE
// ports); a number or zero over infinity gives a signed zero; exponents
// beyond the format give infinities, below its normal range zeros.
// Subnormal operands count as zeros unless the model's options ask for
// subnormals, which the correctly rounded datapath on IEEE ports supports
// (gradual underflow, ties of a subnormal quotient to even); with
// subnormals, a faithful divider or an FPLib port is a failed check.
// Without subnormals, in a model whose options ask for the host's underflow
// (unitcore/modeloptions.h), a correctly rounded single or double quotient
// on IEEE ports is rounded onto the subnormal grid before it is flushed, as
// the host divides: one within half a subnormal step of the smallest normal
// becomes it.
//
// The unit: inputs 0 x, 1 y, 2 the enable; output 0 the quotient, FPLib
// when its port is FPLib, else IEEE. The widths come from port 0.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatDiv : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // method 1: polynomial seed and Newton-Raphson; 2: Newton-Raphson
    // alone; anything else: the polynomial alone.
    DMFloatDiv(unsigned wE = opmath::defaults::kFloatDiv.wE, unsigned wF = opmath::defaults::kFloatDiv.wF,
               bool correctRounding = opmath::defaults::kFloatDiv.correctRounding,
               int method = opmath::defaults::kFloatDiv.method);

    // x / y at precisions[0] with roundings[0] (and the format's subnormal
    // range when the model options ask for subnormals).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // Throws "Invalid choice of flags for the divider architecture" for a
    // faithful method 1 other than (11, 52) and for a faithful method 2.
    bool decompose(CMathFunc* unit) override;

    // The coefficient table of the correctly rounded datapath and of method
    // 0, for fraction width wF.
    static TabGenParams getTableParamsPolyApproxCR(int wF);
    static TabGenParams getTableParamsPolyApproxFR(int wF);

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool getCorrectRounding() const { return m_correctRounding; }
    int getMethod() const { return m_archPolyNewton ? 1 : m_archMethod2 ? 2 : 0; }

private:
    // Rounded onto the subnormal grid whether or not subnormals are kept:
    // a correctly rounded single or double quotient of a model whose
    // options ask for the host's underflow.
    bool hostRounding(const CModelOptions* options) const;

    unsigned m_wE;
    unsigned m_wF;
    bool m_correctRounding;
    bool m_archPolyNewton;
    bool m_archMethod2;
};
