// The dot product x0 x1 + x2 x3 + ... of `count` IEEE (wE, wF) inputs,
// computed in the explicit FPC form (opmath/fparith/fpc.h): each pair
// multiplied into a normalised FPC (wE + 2, wF + 1) product rounded with
// the rounding type (0 to nearest, ties to even; 1 toward minus infinity;
// 2 toward plus infinity; 3 toward zero), the products summed in the
// balanced tree of DMFloatFPCAdderTree (opmath/fparith/hw_fpc_adder_tree.h)
// whose addition levels k, 2k, ... normalise (k the normalisation interval;
// none for k <= 0), the result normalised once more unless its last level
// did so and cast back to IEEE.
//
// Accuracy, against the exact dot product p of the operands as the
// multipliers read them (subnormals as zeros): the result is the final
// rounding, with the rounding type, of a value within A of p, then below
// the normal range flushed to zero and beyond it infinite. Each product is
// off by at most one unit in its last place (half a unit to nearest), the
// sums and normalisations as DMFloatFPCAdderTree states; A adds these up
// along the tree, in units of the products' exponents, not the result's:
// under cancellation the result may be far off in its own last place (a
// half-precision vector of four products near 5.6, -5.46, 0.03 and 0 is
// 20 of its units off 0.18022, within A). statedErrorUnits() bounds A for
// every operand set, in units in the last place of the largest product.
//
// The unit: inputs 2i and 2i + 1 the factors of product i, input count the
// enable; output 0 the dot product. The widths are taken from input 0 when
// it is IEEE.
#pragma once

#include <vector>

#include <simulation/amath.h>

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCDotProduct : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // An odd count, a count below 2 or a rounding type outside 0 to 3 is a
    // failed check.
    DMFloatFPCDotProduct(unsigned wE = opmath::defaults::kFloatFPCDotProduct.wE,
                         unsigned wF = opmath::defaults::kFloatFPCDotProduct.wF,
                         int count = opmath::defaults::kFloatFPCDotProduct.count,
                         int roundingType = opmath::defaults::kFloatFPCDotProduct.rounding,
                         int normInterval = opmath::defaults::kFloatFPCDotProduct.last);

    // The products in[2i] * in[2i + 1] summed in the tree's pairs and
    // levels, every operation at precisions[0] rounded to nearest (whatever
    // roundings[0] says).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // The least and the greatest result the accuracy above allows for the
    // operands `in`, each of wF + 1 bits: the final rounding of p - A and
    // of p + A, the exponent unbounded; NaN or the infinity where p is one.
    void acceptedRange(const std::vector<NumValue>& in, NumValue& least, NumValue& greatest) const;
    // A for operands whose products all lie in the binade of the largest,
    // in units in the last place of that binade: a bound for every operand
    // set.
    double statedErrorUnits() const;
    int countInputs() const override { return m_count + 1; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

private:
    // A for products of the binades `exponents` (unbiased; LONG_MIN for a
    // zero), as the powers of two it adds up.
    std::vector<simulation::MPFR> errorTerms(const std::vector<long>& exponents) const;

    unsigned m_wE;
    unsigned m_wF;
    int m_count;
    int m_normInterval;
    int m_roundingType;
};
