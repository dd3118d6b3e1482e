// 10^x of an IEEE or FPLib x.
//
// The unit: input 0 x, input 1 the enable; output 0 10^x, IEEE or FPLib in
// x's widths, which are taken from the input port when decomposing. Each
// port's format is its own (an untyped output port takes x's).
//
// The datapath reduces x by log10 2 in fixed point: E = floor(x log2 10),
// y = x - E log10 2, and 10^y / 2 from the piecewise polynomial of
// 10^(t/2) / 2 on t = 2y ("tenatxo2o2.cache"); the fraction of the result
// 2^E (2 p) is rounded once, to nearest with ties away from zero. Specials:
// +infinity gives +infinity, -infinity +0, NaN NaN; |x| >= 2^(wE+1) and
// results beyond the format give +infinity or +0; |x| < 2^-(wF + 3), zeros
// and subnormal x (always read as zeros) give exactly 1. No subnormal
// results.
//
// Accuracy: within 3.5 ulp of 10^x: x read to wF + 1 fraction bits costs up
// to ln 10 ulp for small negative x (measured: 2.9 ulp).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatExp10 : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 3.5; }
    explicit DMFloatExp10(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // The table of 10^(t/2) / 2: (bucket, bucket + 1, degree) for wF.
    static TabGenParams getTableParamsCase1(int wF);
    // Exported, not used here: table D.
    static TabGenParams getTableParamsCase2(int wF);

    // 10^x at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
