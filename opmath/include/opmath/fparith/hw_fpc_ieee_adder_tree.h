// The sum of `count` IEEE (wE, wF) values, computed in the FPC/IEEE form
// (opmath/fparith/fpc.h): each operand cast to (wE + 2, wF), then added
// pairwise in a balanced tree of rounding FPC/IEEE adders (an odd operand
// carried up a level), the result cast back to IEEE. Every sum is rounded
// once with the rounding type (0 to nearest, ties to even; 1 toward minus
// infinity; 2 toward plus infinity; 3 toward zero) inside the spare
// exponent range, which only the cast back checks.
//
// The unit: inputs 0 to count - 1 the operands, input count the enable;
// output 0 the sum. The widths are taken from input 0 when it is IEEE.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCIEEEAdderTree : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // count below 1 or a rounding type outside 0 to 3 is a failed check;
    // one operand is only cast there and back.
    DMFloatFPCIEEEAdderTree(unsigned wE = opmath::defaults::kFloatFPCIEEEAdderTree.wE,
                            unsigned wF = opmath::defaults::kFloatFPCIEEEAdderTree.wF,
                            int count = opmath::defaults::kFloatFPCIEEEAdderTree.count,
                            int roundingType = opmath::defaults::kFloatFPCIEEEAdderTree.rounding);

    // The operands summed in the tree's pairs and levels, every sum at
    // precisions[0] rounded with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // What the datapath gives, bit for bit: the operands as the casts read
    // them (subnormals as zeros), every sum rounded once to wF + 1 bits with
    // the tree's own rounding type in the tree's order, the result cast back
    // into the format's range.
    NumValue emulate(const std::vector<NumValue>& in) const;
    int countInputs() const override { return m_count + 1; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_count;
    int m_roundingType;
};
