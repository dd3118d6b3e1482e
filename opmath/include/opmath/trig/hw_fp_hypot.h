// hypot(x, y) = sqrt(x^2 + y^2) of two IEEE values of one format, in that
// format.
//
// The unit: input 0 x, input 1 y, input 2 the enable; output 0 the result,
// IEEE, always positive. The widths are taken from the input ports when
// decomposing; both must be IEEE of one format.
//
// The netlist squares each significand exactly and cuts the square to
// wF + 1 bits, aligns the smaller square to the larger (flushed from a
// difference of wF + 2 binades), rounds the sum to nearest at wF bits, ties
// away, and takes its root from the two-bank table of the square root
// (sqrt(1 + t)/2 and sqrt(2 + 2t)/2 by the exponent's parity), rounded the
// same way. Zeros (subnormals count as zeros) give +0, as do regular inputs
// whose root falls below the normal range; an infinity gives +infinity
// (also next to a NaN: hypot(inf, NaN) = +inf), a root beyond the range
// +infinity; a NaN with a number NaN (sign 0, exponent all ones,
// fraction 1). A root rounded to 2^(emax + 1) exactly lies within the
// datapath's error (under 1.5 ulps) of the overflow threshold, the largest
// finite number plus half an ulp: it gives the largest finite number, so
// no value below the threshold overflows (one just above it may give the
// largest finite number, its faithful result).
// The result lies within 2 units in the last place of hypot(x, y) (tested
// on every pair of special values, 10^6 random pairs at half precision and
// random pairs at single and double; measured: 1.35 at half, 1.04 at
// single, 1.24 at double).
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"
#include "opmath/framework/tabgenparams.h"

class DMFloatHypot : public DMBinaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // The accuracy stated above.
    double statedErrorUlps(CMathFunc*, int) const override { return 2.0; }
    explicit DMFloatHypot(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // MPFR's hypot of (in[0], in[1]) at precisions[0] with roundings[0]
    // (an infinity wins over a NaN).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    // The table of the root's two banks.
    static TabGenParams getTableParams(int wF);

    unsigned m_wE;
    unsigned m_wF;
};
