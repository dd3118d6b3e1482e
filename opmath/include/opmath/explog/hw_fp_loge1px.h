// ln(1 + x) of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 ln(1 + x), IEEE or FPLib
// in x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// B = 1 + x is formed exactly in four ranges (x itself from 2^(wF + 1) on,
// 1.f + 2^-E for x >= 1, and 1 + x, 1 - |x| below 1), ln B = E_B ln 2 +
// z P(z) with the tables of the natural logarithm ("log1pxox.cache",
// "log1pxo2oxm1.cache"); for x in [2^-(wF + 1), 1), and for x in
// (-0.5, -2^-(wF + 1)] on the second bank, P is multiplied by x's own
// significand, so that small results keep their relative accuracy. The
// magnitude is rounded to nearest, ties away from zero. |x| < 2^-(wF + 1)
// gives x. Specials: +-0 and subnormal x (read as zeros) give zeros of their
// sign, -1 gives -infinity, +infinity +infinity; x < -1, -infinity and NaN
// give NaN (positive).
//
// Accuracy: within 2 ulp of ln(1 + x) (measured: 1.6).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatLoge1px : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.0; }
    explicit DMFloatLoge1px(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // Both banks: table D.
    static TabGenParams getTableParamsCase1(int wF);
    static TabGenParams getTableParamsCase2(int wF);

    // ln(1 + x) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
