// pow(x, y) of IEEE or FPLib x and y, with the special values of C99 and
// IEEE 754-2008 pow: a negative x with an integer y, the sign of odd
// integer powers, x^(+-0) = 1 for every x, 1^y = 1 for every y, NaN
// included, and (-1)^(+-infinity) = 1.
//
// The unit: input 0 x, input 1 y (each IEEE or FPLib, of one pair of
// widths, taken from input 0 when decomposing), input 2 the enable; output
// 0 the result, IEEE or FPLib as its port says (an untyped port takes x's
// format).
//
// The datapath is powr's on |x| (opmath/explog/hw_fp_powr.h); y is tested
// for an integer and its parity by its fraction bits below weight 1. A
// negative x with a non-integer y gives NaN. Subnormal inputs are zeros of
// their sign; results beyond the format are infinities or zeros of the
// result's sign (no subnormal results), none of them for |x| = 1. A value
// the datapath finds within its bound below the smallest normal number
// gives the smallest normal (a faithful result of a value below it, and the
// right one of a value at it): a result from the smallest normal up is
// never a zero. x^1 = x and x^(+-0) = 1 exactly.
//
// Accuracy: within 1.5 ulp of pow(x, y) up to single precision and 3 ulp
// at double precision: the error of ln x, carried with wF + 10 fraction
// bits, grows with |y ln x| (measured: 1.2 and 2.5 ulp).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatPow : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatPow(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // mpfr_pow(x, y) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, by the fraction width.
    double statedErrorUlps(CMathFunc* unit, int output) const override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

    // As DMFloatPowr's.
    static TabGenParams getTableParamsCase1Log(int wF);
    static TabGenParams getTableParamsCase2Log(int wF);
    static TabGenParams getTableParamsExp(int a);

private:
    unsigned m_wE;
    unsigned m_wF;
};
