/*
 * Turns floating-point multiplications by a constant zero, infinity, NaN or power of two into
 * constMult blocks, which hold the factor as a parameter and read only the other operand. A
 * constMult with factor zero whose result is not floating becomes a plain constant. Types are read
 * from the type pass under the model's reference chain, and a model without such a chain is
 * skipped. A replaced block loses its consumers but is not deleted here.
 */
#include "fsdk/constmultpass.h"

#include <cmath>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "passsupport.h"
#include "primblocks/primblocks_support.h"

namespace fsdk {

namespace {

using internal::isOfKind;
using internal::prim::invalidParameter;
using internal::prim::reportFault;

// The block's constant as a number; reported when it is none.
ValueRefBase<NumberValue> constantOf(Block& block) {
    const ValueRefBase<Value> value = block.getParam(A_CONST_VALUE.get(block.getContext()));
    const ValueRefBase<NumberValue> number = valueAs<NumberValue>(value);
    if (!number.valid()) reportFault(block, invalidParameter(A_CONST_VALUE, value));
    return number;
}

// Zero, infinite, not a number, or a power of two in magnitude.
bool isTrivialFactor(double value) {
    const double c = std::fabs(value);
    if (std::isnan(c) || std::isinf(c) || c == 0) return true;
    // Rounds the base-two logarithm to the nearest whole exponent and rebuilds the power from it,
    // so a small error in the logarithm does no harm. For 8 the exponent is 3 and ldexp gives 8
    // back; for 6 the logarithm is about 2.58, the exponent is again 3, and 8 differs from 6.
    const double p = std::floor(std::log(c) / std::log(2.0) + 0.5);
    return c == std::ldexp(1.0, static_cast<int>(p));
}

// What both rewrites in apply share for one model. It holds references, so it must not outlive the
// chain it was built with.
struct Rewrite {
    Model& model;
    GlobalTypePass& types;
    const RefChain& chain;

    NumTypeSpec typeOf(const Port* port) const { return NumTypeSpec(types.getType(port, chain), model.getContext()); }
    NumTypeSpec typeOf(const Wire* wire) const { return NumTypeSpec(types.getType(wire, chain), model.getContext()); }

    // A new block of the kind with its output wire, which takes over the
    // consumers of `replaced`.
    Block& replacement(const char* name, const StaticString& kind, Wire& replaced) const {
        Block& block = *Block::create(model, name);
        block[A_BLOCK_TYPE] = kind.get(model.getContext());
        replaced.replace(*Wire::create(block, A_PRIM_WIRE_OUT.get(model.getContext())));
        return block;
    }
};

}  // namespace

const std::string ConstMultPass::sName("ConstMultPass");

Pass* ConstMultPass::create() { return new ConstMultPass; }

void ConstMultPass::declare(PassDeclarations& declarations) { internal::declareTypesAndTree(declarations); }

bool ConstMultPass::isConstMult(Wire& input, const NumTypeSpec&, const NumTypeSpec& otherType,
                                const NumTypeSpec& resultType, ValueRefBase<NumberValue>& constant) const {
    Block& source = input.getBlock();
    if (!isOfKind(source, A_CONST_BLOCK)) return false;
    // The operand that stays must have the exponent and significand widths of the result; a narrow
    // operand with a wider result remains a multiplication.
    if (otherType.exponentWidth() != resultType.exponentWidth() ||
        otherType.significandWidth() != resultType.significandWidth())
        return false;
    constant = constantOf(source);
    return constant.valid() && isTrivialFactor(constant->toDouble());
}

void ConstMultPass::apply(PassContext& context) {
    GlobalTypePass& types = internal::typeStoreOf(context);
    ModelTreePass& tree = internal::modelTreeOf(context);
    for (Model& model : context.getDesign()) {
        RefChain chain;
        if (!tree.getRefChain(model, chain)) continue;
        Context* ctx = model.getContext();
        const PureValueRef in0 = NumberValue::get(0, ctx), in1 = NumberValue::get(1, ctx);
        const Rewrite rewrite{model, types, chain};
        // The blocks made on the way are met too, under the same rules.
        for (Block& block : model) {
            Wire* out = block.getWire(A_PRIM_WIRE_OUT.get(ctx));
            if (isOfKind(block, A_MULT_BLOCK)) {
                Port* port0 = block.getPort(in0);
                Port* port1 = block.getPort(in1);
                const NumTypeSpec type0 = rewrite.typeOf(port0), type1 = rewrite.typeOf(port1);
                const NumTypeSpec result = rewrite.typeOf(out);
                if (!type0.isFloat() || !type1.isFloat() || !result.isFloat()) continue;
                // isConstMult may fill this and still refuse the factor. With 3 on port 0 and 2 on
                // port 1, the first call leaves 3 here, the second overwrites it with 2, and port
                // 0 becomes the data. When both refuse, data stays null and the value is not used.
                ValueRefBase<NumberValue> constant;
                Port* data = nullptr;
                if (isConstMult(port0->getWire(), type0, type1, result, constant))
                    data = port1;
                else if (isConstMult(port1->getWire(), type1, type0, result, constant))
                    data = port0;
                if (!data) continue;
                Block& scaled = rewrite.replacement("constMult", A_CONSTMULT_BLOCK, *out);
                scaled[A_CONST_VALUE] = constant;
                scaled.setParam(in0, data->getWire());
            } else if (isOfKind(block, A_CONSTMULT_BLOCK)) {
                const PureValueRef resultType = types.getType(out, chain);
                // Floating results keep their constMult, since zero times infinity or NaN is not
                // zero.
                if (!out || NumTypeSpec(resultType, ctx).isFloat()) continue;
                const ValueRefBase<NumberValue> constant = constantOf(block);
                if (!constant.valid() || constant->toDouble() != 0) continue;
                Block& zero = rewrite.replacement("const", A_CONST_BLOCK, *out);
                zero[A_CONST_VALUE] = NumberValue::get(0, ctx);
                // The type inferred for the old output goes onto the constant, as the bare value 0
                // does not tell it.
                zero[A_CONST_TYPE] = resultType;
            }
        }
    }
}

}  // namespace fsdk
