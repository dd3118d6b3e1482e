// e^x - 1 of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 e^x - 1, IEEE or FPLib
// in x's widths, which are taken from the input port when decomposing.
// Each port's format is its own (an untyped output port takes x's).
//
// Four branches. Far from zero e^x comes from the exponential's range
// reduction and the polynomial of "eatxo2.cache": for e^x >= 2 the one is
// subtracted from its significand (a decrement mask), for a negative x
// beyond -ln 2 the result is -(1 - e^x). Close to zero (0 < x with e^x < 2,
// -ln 2 <= x < 0) it is x p(|x|), p from a table of two banks selected by
// the sign: (e^t - 1) / (2t) ("eatxm1o2x.cache") and (1 - e^-t) / t
// ("eatmxm1omx.cache"). Fractions are truncated.
//
// Specials: zeros and subnormal x (always read as zeros) give zeros of x's
// sign, +infinity +infinity, -infinity -1, NaN NaN; a positive x with
// |x| >= 2^(wE+1) or a result beyond the format +infinity, a negative x far
// enough -1. A result below the normal range is a zero of x's sign.
//
// Accuracy: within 2.5 ulp of e^x - 1 (measured: 2.0 ulp).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatExpEM1 : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.5; }
    explicit DMFloatExpEM1(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // The table of e^y / 2 of the far branches: (bucket, bucket + 1,
    // degree) for wF.
    static TabGenParams getTableParamsCase1(int wF);
    // The close branches' table, both banks: table G.
    static TabGenParams getTableParamsCase2(int wF);

    // e^x - 1 at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
