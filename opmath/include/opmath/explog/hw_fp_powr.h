// powr(x, y) = e^(y ln x) of IEEE or FPLib x and y, with the special
// values of IEEE 754-2008 powr: a negative x gives NaN, and so do 0^0,
// (+infinity)^0 and 1^+-infinity.
//
// The unit: input 0 x, input 1 y (each IEEE or FPLib, of one pair of
// widths, taken from input 0 when decomposing), input 2 the enable; output
// 0 the result, IEEE or FPLib as its port says (an untyped port takes x's
// format).
//
// The datapath (shared with pow): ln x with wF + 10 fraction bits, its
// product with y, and the exponential of the product, its fraction
// truncated. Specials follow the table of powr: x^(+-0) = 1 and 1^y = 1 for
// finite x > 0 and y; 0^(y < 0) and the like give +infinity, 0^(y > 0) +0;
// x^(+-infinity) and (+infinity)^y by the side of 1 and the sign of y. The
// sign of every result is 0. Subnormal inputs are zeros, as the
// simulation reads them (a subnormal x to the power +-0 is 0^0, NaN);
// results beyond the format are +infinity or +0 (no subnormal results),
// none of them for x = 1. A
// value the datapath finds within its bound below the smallest normal
// number gives the smallest normal, as for pow; x^1 = x exactly for x > 0.
//
// Accuracy: within 1.5 ulp of powr(x, y) up to single precision and 3 ulp
// at double precision: the error of ln x, carried with wF + 10 fraction
// bits, grows with |y ln x| (measured: 1.2 and 2.5 ulp).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatPowr : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatPowr(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // powr's special values, else mpfr_pow(x, y), at precisions[0] with
    // roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
    // The accuracy stated above, by the fraction width.
    double statedErrorUlps(CMathFunc* unit, int output) const override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

    // The logarithm's banks (tables H and I) and the exponential's table
    // (J, called with wF + 10).
    static TabGenParams getTableParamsCase1Log(int wF);
    static TabGenParams getTableParamsCase2Log(int wF);
    static TabGenParams getTableParamsExp(int a);

private:
    unsigned m_wE;
    unsigned m_wF;
};
