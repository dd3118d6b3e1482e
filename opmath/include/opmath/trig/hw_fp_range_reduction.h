// The trigonometric argument reduction: an IEEE x as the fraction of a
// turn it lies in, frac(x / 2pi) in [0, 1), with a wider fraction.
//
// The unit: input 0 x (IEEE (wE, wF)), input 1 the enable; output 0 the
// reduced value, IEEE (wE, wF + g), the guard width g taken from the output
// port when decomposing; its sign is always 0.
//
// x = 1.f 2^E with E > -ceil((wF + 1) / 2), and every negative x, is
// multiplied by a table entry holding the bits of 2^E / 4pi that can reach
// the fraction of the product; a negative x turns the other way, 1 - t,
// the fraction's complement. A smaller positive x gives x / 2pi, its
// product on the entry of E = -1 moved by its exponent. The turn is
// normalised over the product's whole fraction, so a turn close to 0 or 1
// (x close to a multiple of 2pi) keeps every bit the table gave it. Turns
// below the normal range of wE come out subnormal. A turn that would round
// up to 1 (x tiny and negative, or at a wide output just below a multiple
// of 2pi) is the largest number below 1. Zeros give +0, and so do
// subnormal x unless the model options support subnormals, when they are
// reduced as well; infinities and NaN give the NaN of fraction 1.
//
// Accuracy: the entries carry F fraction bits, as many as the format's
// smallest turn needs, that of the x closest to a multiple of 2pi (2^-16.7
// at half precision, 2^-29.9 at single, 2^-61.5 at double, found from the
// continued fractions of the binades' steps over 2pi): F is wF + 12 less
// the exponent of its binade (of the smallest normal one where it lies
// below, the subnormals' last place being coarser), 2 wF + 11 at least:
// 36, 65 and 126 bits at half, single and double precision. That keeps the
// turn's error below a quarter of its last place at wF + 8 bits, so the
// turn is faithful (one of the two numbers of the output around
// frac(x / 2pi), in the subnormals' last place below the normal range)
// for every finite x at outputs of up to wF + 7 fraction bits, the core
// generator's. At any width it is within 2^-(2 wF + 8) of frac(x / 2pi),
// or of the largest number below 1 where the turn lies above that, plus
// half a unit in its last place. For x / 2pi of small positive x the bound
// is relative: within 2^-(2 wF + 6) of it and half a unit in its last
// place.
//
// Generation prints three diagnostic lines on standard output ("eMin=",
// "mask = ", "cstW = ").
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatRangeReduction : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatRangeReduction(unsigned wE = opmath::defaults::kSingle.wE,
                                   unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // frac(x / 2pi) at precisions[0] with roundings[0], in [0, 1) for every
    // finite x (a turn that would round up to 1 is the number below it); +0
    // for zeros, NaN for infinities and NaN.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

    // The bound above at any output width for inputs of fraction width wF,
    // in units of the output's last place and absolute.
    static opmath::Accuracy accuracy(int wF);
    // The fraction width of the builder's output for wF: 2 wF + k, k = 6 up
    // to wF = 10, 9 up to 17, 7 up to 23, 3 beyond.
    static int reducedFractionWidth(int wF);
    // The fraction width of the turn the normalisation reads, F + wF - 1.
    static int turnFractionWidth(int wE, int wF);
    // Whether the turns of x with E > -ceil((wF + 1) / 2) can fall below the
    // normal range of wE, where they come out subnormal (turns of smaller x
    // can for every wE).
    static bool turnsReachSubnormals(int wE, int wF);

private:
    unsigned m_wE;
    unsigned m_wF;
};
