// The trigonometric argument reduction: a non-negative IEEE x as the
// fraction of a turn it lies in, frac(x / 2pi), with a wider fraction.
//
// The unit: input 0 x (IEEE (wE, wF)), input 1 the enable; output 0 the
// reduced value, IEEE (wE, wF + g), the guard width g taken from the output
// port when decomposing. The sign of x is never read and the result's sign
// is 0: callers pass |x|.
//
// x with exponent E <= -ceil((wF + 1) / 2), and zeros and infinities, pass
// through unchanged. Every other x is multiplied by a table entry holding
// the bits of 2^E / 4pi that can reach the fraction of the product, so the
// reduction is exact up to the truncations of the entries (2^-(2 wF + 10),
// doubled by 1.f and by taking the turn from the product's second fraction
// bit) and of the result: within 2^-(2 wF + 8) and the result's last place.
// When frac(x / 2pi) lies below 2^-(wF + 9) the normalisation stops at that
// shift and the result is not the reduced value. A turn below the normal
// range of wE (possible for wE < 8) comes out subnormal. A NaN gives a
// value of no meaning: callers take NaN from their own exception flags.
//
// Generation prints three diagnostic lines on standard output ("eMin=",
// "mask = ", "cstW = ").
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatRangeReduction : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatRangeReduction(unsigned wE = opmath::defaults::kSingle.wE,
                                   unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // frac(x / 2pi) at precisions[0] with roundings[0] (a negative x reduced
    // into [0, 1) as well), or x itself when its exponent E (x = 1.f 2^E)
    // is at most -ceil(wF / 2), and for zeros, infinities and NaN. The
    // threshold is the hardware's for odd wF; for even wF the hardware also
    // reduces E = -wF / 2.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

    // The fraction width of the builder's output for wF: 2 wF + k, k = 6 up
    // to wF = 10, 9 up to 17, 7 up to 23, 3 beyond.
    static int reducedFractionWidth(int wF);
    // Whether turns of (wE, wF) inputs can fall below the normal range of
    // wE, where they come out subnormal.
    static bool turnsReachSubnormals(int wE, int wF);

private:
    unsigned m_wE;
    unsigned m_wF;
};
