// ldexp(x, n) = x 2^n: an IEEE x whose exponent is moved by the integer n.
//
// The unit: input 0 x (IEEE), input 1 n (a fixed-point integer of any width,
// signed or unsigned as the port says), input 2 the enable; output 0 the
// result, IEEE in x's widths, which are taken from the input port when
// decomposing.
//
// The new exponent expX + n is formed at full width, so no n wraps it: a
// sum of 2^wE - 1 or more gives an infinity, one of 0 or less a zero (no
// subnormal results). NaN goes before infinity before zero before a number:
// NaN gives NaN (fraction 1) with x's sign, infinities and zeros stay, and a
// subnormal x is a zero. The sign is x's throughout.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatLdExp : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // Only the fourth value is kept (and not consulted): the widths come
    // from the ports.
    explicit DMFloatLdExp(int wE = opmath::defaults::kFloatLdExp.first, int wF = opmath::defaults::kFloatLdExp.second,
                          int third = opmath::defaults::kFloatLdExp.third,
                          int kept = opmath::defaults::kFloatLdExp.kept);

    // x (in[0], rounded to nearest at precisions[0]) times 2^k, k the value
    // of in[1] rounded to the nearest integer and held to the range of a
    // 32-bit integer; the rounding modes are not used.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    int getKept() const { return m_kept; }

private:
    int m_kept;
};
