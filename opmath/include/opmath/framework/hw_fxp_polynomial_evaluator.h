// The fixed-point polynomial evaluator: p(y) = c0 + c1 y + ... + cn y^n by
// Horner's rule, s0 = cn and si = c(n-i) + y s(i-1), with three savings per
// step i:
//   - y is cut to the width of the coefficient it multiplies, c(n-i+1):
//     its low bits beyond that width are dropped;
//   - the product is truncated (floor) to the fraction of c(n-i) plus one
//     guard bit, two in the last step;
//   - the sum is exact.
// Every step's formats are fixed at construction; decompose builds the
// datapath from them. The coefficient cache's records are made for exactly
// this arithmetic.
//
// The unit: input 0 the argument y, inputs 1 to n + 1 the coefficients c0
// to cn, input n + 2 the enable; output 0 the result, in getOutputFormat().
// Normally a coefficient table (opmath/framework/hw_fxp_table_generator.h) feeds the
// coefficients; connectPolyEval (opmath/framework/builder_poly.h) wires the unit.
#pragma once

#include <string>
#include <vector>

#include "opmath/framework/generator.h"

class DMFxPPolynomialEvaluator : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // At least one coefficient format (degree 0). The formats are the
    // layer's shared ones.
    DMFxPPolynomialEvaluator(const FixedPoint* argument, std::vector<const FixedPoint*> coefficients);

    // The format of sn.
    const FixedPoint* getOutputFormat() const { return mSums.back(); }
    unsigned getDegree() const { return mDegree; }

    // Per-step formats, indexed by step i from 0 to n; entry 0 of the
    // lists without a step 0 is null.
    const std::vector<const FixedPoint*>& getExactSums() const { return mExactSums; }
    const std::vector<const FixedPoint*>& getExactProducts() const { return mExactProducts; }
    const std::vector<const FixedPoint*>& getCutArguments() const { return mCutArguments; }
    const std::vector<const FixedPoint*>& getSums() const { return mSums; }
    const std::vector<const FixedPoint*>& getProducts() const { return mProducts; }
    const std::vector<const FixedPoint*>& getTruncatedProducts() const { return mTruncatedProducts; }

    // Not supported: a failed check.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    int countInputs() const override { return static_cast<int>(mDegree) + 3; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

    // Format pictures on standard output, one line each: the label in 10
    // columns, the bits ("S" or "U" for the top one, "X" for the others)
    // placed so that the first fraction bit of formats with at most 5
    // integer bits falls in one column, padded to `column`.
    static void printFxPNumber(std::string label, const FixedPoint* format, int column);
    // The untruncated datapath (exact sums and products) and the built one.
    void printDatapath(const std::vector<const FixedPoint*>& sums,
                       const std::vector<const FixedPoint*>& products) const;
    void printTruncatedDatapath(const std::vector<const FixedPoint*>& sums,
                                const std::vector<const FixedPoint*>& products,
                                const std::vector<const FixedPoint*>& truncatedProducts,
                                const std::vector<const FixedPoint*>& cutArguments) const;

private:
    void printSteps(const char* sumLabel, const std::vector<const FixedPoint*>& sums,
                    const std::vector<const FixedPoint*>& products,
                    const std::vector<const FixedPoint*>* truncatedProducts,
                    const std::vector<const FixedPoint*>* cutArguments) const;

    const FixedPoint* mArgument;
    std::vector<const FixedPoint*> mCoefficients;
    unsigned mDegree;
    std::vector<const FixedPoint*> mExactSums;
    std::vector<const FixedPoint*> mExactProducts;
    std::vector<const FixedPoint*> mCutArguments;
    std::vector<const FixedPoint*> mSums;
    std::vector<const FixedPoint*> mProducts;
    std::vector<const FixedPoint*> mTruncatedProducts;
    std::vector<int> mArgumentCuts;  // low bits of y dropped in step i
};
