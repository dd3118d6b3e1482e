// 2^x of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 2^x, IEEE or FPLib in
// x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// x aligned to a two's complement fixed-point number of wF fraction bits
// splits into its integer part E, the result's exponent, and its fraction
// y, which addresses the piecewise polynomial of 2^y / 2 ("twoatxo2.cache");
// the result is 2^E (2 p), its fraction truncated. Specials: +infinity
// gives +infinity, -infinity +0, NaN NaN; |x| >= 2^(wE+1) and results beyond
// the format give +infinity or +0; |x| < 2^-(wF + 1), zeros and subnormal x
// (always read as zeros) give exactly 1, and integers their power of two
// exactly. No subnormal results.
//
// Accuracy: within 2.5 ulp of 2^x, x's bits below 2^-wF being dropped
// (measured: 2.3 ulp).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatExp2 : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.5; }
    explicit DMFloatExp2(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // The table of 2^y / 2: (bucket, bucket + 1, degree) for wF.
    static TabGenParams getTableParamsCase1(int wF);
    // Exported, not used here: table D.
    static TabGenParams getTableParamsCase2(int wF);

    // 2^x at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
