// Bit-exact model of the fixed-point polynomial evaluator.
//
// The evaluator computes s0 = cn, si = c(n-i) + y * s(i-1) and saves hardware
// in each step: y is cut to the width of the coefficient it multiplies
// (c(n-i+1)), and the product is truncated (floor) to the fraction of c(n-i)
// plus one guard bit, two in the last step. Sums are exact. The truncated
// multiplier reports no rounding bit, so no step takes the rounded-sum path.
// Formats follow the functional-unit library: a product has the widths and
// fractions of its operands added; a sum has the larger fraction and one
// integer bit more than the wider operand, an unsigned operand of a signed
// sum counting one bit more.
//
// The coefficient records were generated and are certified against this
// model, so it must stay in step with the evaluator's netlist.
#pragma once

#include "polycache/format.h"

#include <vector>

namespace polycache {

class HornerModel {
public:
    struct Step {
        int cut = 0;             // low bits removed from y
        CoefFormat cutArgument;  // y after the cut
        CoefFormat product;      // exact product
        int dropped = 0;         // low bits the truncated multiplier drops
        CoefFormat truncated;    // truncated product
        CoefFormat sum;          // s(i)
    };

    // `argument` is the unsigned format of y, `coefficients` those of c0..cn.
    HornerModel(const CoefFormat& argument, const std::vector<CoefFormat>& coefficients);

    int degree() const { return int(mCoefficients.size()) - 1; }
    const CoefFormat& argument() const { return mArgument; }
    const std::vector<CoefFormat>& coefficients() const { return mCoefficients; }
    // Step i for i in 1..degree; steps()[0] holds only the sum format of s0.
    const std::vector<Step>& steps() const { return mSteps; }
    const CoefFormat& outputFormat() const { return mSteps.back().sum; }
    // Whether every intermediate value fits a signed 128-bit word.
    bool native() const { return mNative; }

    // The evaluator output as an integer at outputFormat().fraction, from the
    // argument pattern and the coefficients' signed values (not patterns).
    mpz_class evaluate(const mpz_class& y, const std::vector<mpz_class>& coefs) const;
    // The same on 128-bit words; only when native().
    __int128 evaluate(unsigned long long y, const __int128* coefs) const;

private:
    template <class Int>
    Int run(Int y, const Int* coefs) const;

    CoefFormat mArgument;
    std::vector<CoefFormat> mCoefficients;
    std::vector<Step> mSteps;
    bool mNative = true;
};

}  // namespace polycache
