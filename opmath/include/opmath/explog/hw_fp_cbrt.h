// The cube root of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 cbrt(x), IEEE or FPLib
// in x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// For x = 2^e (1 + f), two tables on the exponent give q = floor(e / 3) and
// r = e - 3q; the table of three banks, chosen by r ("cbrt1pxo2.cache",
// "cbrt2p2xo2.cache", "cbrt4p4xo2.cache"), gives cbrt(2^r (1 + f)) / 2 on
// the fraction, whose double is the result's significand (truncated) with
// the exponent q and the sign of x. Specials: +-0, +-infinity and NaN give
// themselves (NaN of fraction 1, with x's sign); subnormal x are zeros.
//
// Accuracy: faithful (under one ulp of cbrt(x)).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatCbrt : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatCbrt(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // The three banks' table: two guard bits (the selector of sin(pi x)).
    static TabGenParams getTableParams(int wF) { return opmath::selectPlusTwoTableParams(wF); }

    // cbrt(x) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
