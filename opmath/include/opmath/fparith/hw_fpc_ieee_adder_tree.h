// The sum of `count` IEEE (wE, wF) values, computed in the FPC/IEEE form
// (opmath/fparith/fpc.h): each operand cast to (wE + 2, wF), then added
// pairwise in a balanced tree of rounding FPC/IEEE adders (an odd operand
// carried up a level), the result cast back to IEEE. Every sum is rounded
// once with the rounding type (0 to nearest, ties to even; 1 toward minus
// infinity; 2 toward plus infinity; 3 toward zero) inside the spare
// exponent range, which only the cast back checks; or, with bounded levels,
// every sum cast back to IEEE and into the FPC/IEEE form again, so that each
// level's sum lies in the format's range (an infinity beyond it), as a
// chain of IEEE additions gives.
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
                            int roundingType = opmath::defaults::kFloatFPCIEEEAdderTree.rounding,
                            bool boundedLevels = false);

    // The operands summed in the tree's pairs and levels, every sum at
    // precisions[0] rounded with roundings[0] (with bounded levels, an
    // infinity beyond the format's largest number and a zero below its
    // smallest normal one).
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // What the datapath gives, bit for bit: the operands as the casts read
    // them (subnormals as zeros), every sum rounded once to wF + 1 bits with
    // the tree's own rounding type in the tree's order (and cast back into
    // the format's range with bounded levels), the result cast back into the
    // format's range.
    NumValue emulate(const std::vector<NumValue>& in) const;
    int countInputs() const override { return m_count + 1; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

    bool boundedLevels() const { return m_boundedLevels; }

private:
    unsigned m_wE;
    unsigned m_wF;
    int m_count;
    int m_roundingType;
    bool m_boundedLevels;
};
