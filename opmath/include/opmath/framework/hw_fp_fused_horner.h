// The fused Horner operator: p(x) = a0 + a1 x + ... + ad x^d at a
// floating-point x, as one fixed-point datapath with one rounding.
//
// The coefficients are MPFR values; the generator keeps its own copies at
// their full precision. Tables of pre-scaled coefficients, addressed by the
// exponent of x, feed a Horner chain of truncated multipliers and adders on
// the significand of x; the result is normalised once and rounded to
// nearest, ties away from zero (a negative value is normalised as its one's
// complement, one unit of the datapath's last bit toward zero). Several
// polynomials of one degree may share a unit; an extra input then selects
// the polynomial.
//
// Two variants:
//   - general: any exponent of x. For small x the tables hold
//     c_i 2^(E i) (E the unbiased exponent), for large x c_i 2^(E i - E d),
//     and the result exponent is corrected by E d.
//   - restricted range: |x| below 2^(maxInExp + 1), one or several
//     polynomials, each with a positive a0. The tables cover the
//     exponents up to maxInExp; every entry, product and partial sum lies
//     on one grid, g + d + 3 bits below the last place of the largest a0
//     (exponent E0, |a0| < 2^E0), as wide as its magnitude can reach; the
//     leading one is sought within maxCS bits below 2^E0.
//
// Values the datapath does not compute are handled as Function handles
// them: a NaN x gives NaN; an infinite x gives the infinity of sign
// sign(ad) sign(x)^d; zero and subnormal x are computed exactly like any
// other. Results beyond the format are infinities and results below its
// normal range are zeros, both of the datapath's sign. A NaN also marks
// what the datapath cannot serve: a polynomial select of m or more and, in
// the restricted variant, a finite x beyond its range and a value outside
// the bits it normalises (from the weight of a0's top bit down maxCS bits).
//
// Accuracy, for a normal result r (E the exponent of x, expX - bias, also
// for zero and subnormal x):
//   - general: |r - p(x)| < ulp(r)/2 + 2^(m - wF + d - 1 + d max(0, E)),
//     where m is the smaller of M0 and Md, and Mi the largest MPFR
//     exponent of a_i over the polynomials (|a_i| < 2^Mi). The tables carry
//     wF + 3 bits below the coefficients; the rest is bounded by the
//     entries' rounding, the products' truncation to the next table's last
//     bit, the one's complement of a negative value, and the terms dropped
//     where an address saturates. Without cancellation this is close to
//     one ulp; cancellation costs the bits it cancels.
//   - restricted: |r - p(x)| < ulp(r)/2 + 2^(E0 - g - wF - 1), half a unit
//     in the last place of the largest a0 for g = 0, whatever the other
//     coefficients' sizes: the d stages' errors (entries rounded, x and
//     the products cut to the grid, terms below the grid dropped), each
//     doubled at most by every later stage (|x| / 2^E < 2), stay below
//     2^(E0 - g - wF - 1.4); each guard bit g halves them.
//
// Refused at generation (failed checks): no polynomial, an empty or
// uneven polynomial, a degree below 1, a zero a0 or ad in any polynomial,
// a coefficient index that is zero in every polynomial, a coefficient that
// is no number; in the restricted variant a negative a0. A coefficient too
// small to reach the restricted variant's grid at any x contributes
// nothing.
//
// The unit: input 0 x (IEEE or FPLib (wE, wF); the widths are taken from
// this port when decomposing), with m > 1 polynomials input 1 the select
// (bitsForAddr(m) bits), then the enable; output 0 the result, IEEE unless
// the output port is typed FPLib.
#pragma once

#include <mpfr.h>

#include <vector>

#include <simulation/amath.h>

#include "opmath/framework/generator.h"

class DMFloatFusedHorner : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // coefficients[p][i] is a_i of polynomial p; the values are copied.
    // maxCS, guardBits and maxInExp serve the restricted variant;
    // positiveOutput (the result is never negative) the general one;
    // positiveInput (x is never negative) both.
    DMFloatFusedHorner(std::vector<std::vector<mpfr_srcptr>> coefficients, unsigned wE, unsigned wF,
                       bool restrictedRange, int maxCS, int guardBits, bool positiveOutput, bool positiveInput,
                       int maxInExp);

    // Horner evaluation from ad down, each step rounded to nearest at
    // precisions[0]; the polynomial is the one the second input selects
    // (rounded down), a select beyond the polynomials being a failed check.
    // In the restricted variant NaN where the datapath serves no value: a
    // finite x from 2^(maxInExp + 1) up, and a value that is negative, from
    // 2^E0 up, or, with maxCS below the grid's bits, below 2^(E0 - maxCS).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // The least and the greatest result the accuracy above allows for the
    // inputs `in` (x, then the select with several polynomials), each of
    // wF + 1 bits: p(x) - A and p(x) + A rounded to nearest, A the part of
    // the bound beyond half an ulp at x, the exponent unbounded; where
    // Function gives NaN or an infinity, that value twice.
    void acceptedRange(const std::vector<NumValue>& in, NumValue& least, NumValue& greatest) const;
    // The restricted variant's bound in units in the last place of the
    // binade below 2^E0, where results are largest: 1/2 + 2^-g, for every
    // x it serves; 0 for the general variant, whose bound in units of its
    // results grows with x and cancellation.
    double statedErrorUnits() const;
    int countInputs() const override { return m_polyCount > 1 ? 3 : 2; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;
    // Whether the coefficient tables decompose builds for a wF of the
    // generator's hold `bits` bits or fewer: their widths grow with the
    // spread of the coefficients' exponents (and in the restricted variant
    // with d maxInExp), their entries with the width, their count with the
    // polynomials. Coefficients decompose refuses are refused here.
    bool tablesWithin(long bits) const;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    int getDegree() const { return m_degree; }
    int getPolyCount() const { return m_polyCount; }

private:
    // The polynomial the select input of `in` chooses (rounded down), a
    // select beyond the polynomials being a failed check.
    std::size_t polynomialOf(const std::vector<NumValue>& in) const;
    // Function's value at r's precision.
    void reference(mpfr_ptr r, const std::vector<NumValue>& in) const;

    unsigned m_wE;
    unsigned m_wF;
    int m_degree;
    int m_polyCount;
    bool m_restrictedRange;
    int m_maxCS;
    std::vector<std::vector<simulation::MPFR>> m_coefficients;
    int m_guardBits;
    bool m_positiveOutput;
    bool m_positiveInput;
    int m_maxInExp;
};
