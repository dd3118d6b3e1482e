/*
 * Replaces each ready block of the model with a constant 1, which takes over the consumers of the
 * ready signal.
 */
#include "fsdk/decomposereadysignalspass.h"

#include <vector>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"

namespace fsdk {

const std::string DecomposeReadySignalsPass::sName("DecomposeReadySignalsPass");

Pass* DecomposeReadySignalsPass::create() { return new DecomposeReadySignalsPass; }

void DecomposeReadySignalsPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    Context* ctx = model.getContext();
    // Collected before the rewrite, which adds and deletes blocks in the model being walked.
    std::vector<Block*> readyBlocks;
    for (Block& block : model)
        if (internal::isOfKind(block, A_READY_BLOCK)) readyBlocks.push_back(&block);
    for (Block* ready : readyBlocks) {
        Block& constOne = newConstOneBlock(model, ready->getName());
        // Consumers move to the constant before the ready block is deleted, or they would be left
        // on a wire of a deleted block.
        if (Wire* out = ready->getWire(A_PRIM_WIRE_OUT.get(ctx)))
            out->replace(*constOne.getWire(A_PRIM_WIRE_OUT.get(ctx)));
        delete ready;
    }
}

Block& DecomposeReadySignalsPass::newConstOneBlock(Model& model, const PureValueRef& readyName) {
    Context* ctx = model.getContext();
    // The name follows the ready block's: rdy gives rdy_constOne.
    Block& block = *Block::create(model, readyName->toString() + "_constOne");
    block.setParam(A_BLOCK_TYPE.get(ctx), A_CONST_BLOCK.get(ctx));
    Wire::create(block, A_PRIM_WIRE_OUT.get(ctx));
    block.setParam(A_CONST_VALUE.get(ctx), NumberValue::get(1, ctx));
    block.setParam(A_CONST_TYPE.get(ctx), NumTypeSpec::ufixed(1, 0).toValue(ctx));
    return block;
}

}  // namespace fsdk
