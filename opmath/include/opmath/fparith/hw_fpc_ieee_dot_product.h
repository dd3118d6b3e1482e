// The dot product x0 x1 + x2 x3 + ... of `count` IEEE (wE, wF) inputs,
// computed in the FPC/IEEE form (opmath/fparith/fpc.h): each pair
// multiplied into (wE + 2, wF), the products summed in the balanced tree of
// rounding adders of DMFloatFPCIEEEAdderTree
// (opmath/fparith/hw_fpc_ieee_adder_tree.h) and cast back to IEEE. Every
// product and sum is rounded once with the rounding type (0 to nearest,
// ties to even; 1 toward minus infinity; 2 toward plus infinity; 3 toward
// zero) inside the spare exponent range, which only the cast back checks.
//
// The unit: inputs 2i and 2i + 1 the factors of product i, input count the
// enable; output 0 the dot product. The widths are taken from input 0 when
// it is IEEE.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatFPCIEEEDotProduct : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // An odd count, a count below 2 or a rounding type outside 0 to 3 is a
    // failed check.
    DMFloatFPCIEEEDotProduct(unsigned wE = opmath::defaults::kFloatFPCIEEEDotProduct.wE,
                             unsigned wF = opmath::defaults::kFloatFPCIEEEDotProduct.wF,
                             int count = opmath::defaults::kFloatFPCIEEEDotProduct.count,
                             int roundingType = opmath::defaults::kFloatFPCIEEEDotProduct.rounding);

    // The products in[2i] * in[2i + 1] summed in the tree's pairs and
    // levels, every operation at precisions[0] rounded with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    // What the datapath gives, bit for bit: the operands as the multipliers
    // read them (subnormals as zeros), every product and sum rounded once to
    // wF + 1 bits with the rounding type in the tree's order, the result
    // cast back into the format's range; wF + 1 bits. (Function's
    // operations on the operands as they stand only come near it.)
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
