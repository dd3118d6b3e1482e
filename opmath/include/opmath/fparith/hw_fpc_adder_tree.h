// The sum of `count` IEEE (wE, wF) values, computed in the explicit FPC
// form (opmath/fparith/fpc.h): each operand cast to FPC (wE + 2, wF + 1),
// then added pairwise in a balanced tree of FPC adders, each sum two bits
// wider than its operands and unnormalised; the narrower of two operands is
// widened to the other's mantissa first, the sums of every k-th level are
// normalised back to wF + 1 bits (k, the normalisation interval, counted
// from level 0: levels k - 1, 2k - 1, ... for k >= 2, none for k <= 1),
// and the tree's result is normalised once more unless its last level did
// so, then cast back to IEEE. The adders truncate their aligned operands
// two bits below the wider mantissa's last place and their sums one bit
// below it (opmath/fparith/hw_fpc_alu.h); the normalisations round
// with the rounding type (0 to nearest, ties to even; 1 toward minus
// infinity; 2 toward plus infinity; 3 toward zero). The exponent range is
// checked only by the cast back, which gives infinities and zeros.
//
// Accuracy, against the exact sum: each addition is off by less than one
// unit in its sum's last place (the larger operand's exponent, the wider
// operand's headroom plus one), each normalisation of a sum of headroom h
// by at most one unit in the last place of wF + 1 bits at h binades above
// the sum's exponent (half a unit to nearest); the result is rounded once
// more, and below the normal range flushed to zero. So the error is
// bounded by units at the operands' exponents, not the result's: under
// cancellation small terms are lost whole (0 + pi + 2^122 - 2^122 at single
// precision gives 0; the sum of the last two keeps exponent 122 with a
// zero mantissa, and pi, 121 binades below, aligns wholly below its cut).
//
// The unit: inputs 0 to count - 1 the operands, input count the enable;
// output 0 the sum. The widths are taken from input 0 when it is IEEE.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCAdderTree : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // count below 1 or a rounding type outside 0 to 3 is a failed check;
    // one operand is only cast there and back.
    DMFloatFPCAdderTree(unsigned wE = opmath::defaults::kFloatFPCAdderTree.wE,
                        unsigned wF = opmath::defaults::kFloatFPCAdderTree.wF,
                        int count = opmath::defaults::kFloatFPCAdderTree.count,
                        int roundingType = opmath::defaults::kFloatFPCAdderTree.rounding,
                        int normInterval = opmath::defaults::kFloatFPCAdderTree.last);

    // The operands summed in the tree's pairs and levels, every sum at
    // precisions[0] rounded to nearest (whatever roundings[0] says).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // What the datapath gives, bit for bit, from the definitions above on
    // numbers: the operands as the casts read them (subnormals as zeros),
    // every addition cut and every normalisation rounded with the rounding
    // type in the tree's order, the result cast back into the format's
    // range; wF + 1 bits. (Function's sums, rounded to nearest, only come
    // near it.)
    NumValue emulate(const std::vector<NumValue>& in) const;
    // The error before the final rounding, the sums' and normalisations'
    // above added up along the tree for operands all in the binade of the
    // largest, in units in the last place of that binade: a bound for every
    // operand set.
    double statedErrorUnits() const;
    int countInputs() const override { return m_count + 1; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_count;
    int m_normInterval;
    int m_roundingType;
};
