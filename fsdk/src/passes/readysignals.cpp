/*
 * Two passes over ready blocks. The check records the first one, in design order, whose output is
 * not used as required, and can then name it. The decomposition replaces ready blocks with
 * constant ones and deletes them. The check keeps a plain pointer into the design, so its
 * identifier must be asked for before that block is deleted.
 */
#include "fsdk/readysignals.h"

#include <vector>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "core/blockkinds.h"

namespace fsdk {

namespace {

// The one correct use: the output feeds exactly one input, of a channel-out
// block.
bool isUsedCorrectly(const Block& ready) {
    Context* ctx = ready.getContext();
    const Wire* out = ready.getWire(A_PRIM_WIRE_OUT.get(ctx));
    // A missing output wire, an unread output and an output with two consumers all count as wrong
    // use.
    if (!out || out->port_size() != 1) return false;
    return internal::isOfKind(out->port_begin()->getBlock(), A_CHANNEL_OUT_BLOCK);
}

}  // namespace

// ------------------------------------------------------------------ check

const std::string CheckReadySignalsUsePass::sName("CheckReadySignalsUsePass");

Pass* CheckReadySignalsUsePass::create() { return new CheckReadySignalsUsePass; }

void CheckReadySignalsUsePass::apply(PassContext& context) {
    // A repeated run starts clean, so a finding from an earlier run does not linger.
    m_passHasBeenRun = true;
    m_readyBlockStatus = 0;
    m_firstProblematicBlockPtr = nullptr;
    for (const Model& model : context.getDesign()) {
        for (const Block& block : model) {
            if (!internal::isOfKind(block, A_READY_BLOCK) || isUsedCorrectly(block)) continue;
            m_readyBlockStatus = 1;
            m_firstProblematicBlockPtr = &block;
            // Leaves both loops, so later blocks cannot overwrite the first finding.
            return;
        }
    }
}

std::string CheckReadySignalsUsePass::firstWronglyUsedReadyBlockHumanIdentifier() const {
    // Asking before the check has run, or after it found nothing, fails an assertion and yields an
    // empty string.
    if (!FSDK_ASSERT(m_passHasBeenRun) || !FSDK_ASSERT(isWronglyUsedReadyBlock()) ||
        !FSDK_ASSERT(m_firstProblematicBlockPtr != NULL))
        return std::string();
    const Block& block = *m_firstProblematicBlockPtr;
    const ValueRefBase<const Value> path = block.getParam(A_SIMULINK_PATH.get(block.getContext()));
    // The Simulink path is preferred; the block name stands in when the path is absent.
    return path.valid() ? path->toString() : block.getName()->toString();
}

// ---------------------------------------------------------- decomposition

const std::string DecomposeReadySignalsPass::sName("DecomposeReadySignalsPass");

Pass* DecomposeReadySignalsPass::create() { return new DecomposeReadySignalsPass; }

void DecomposeReadySignalsPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    Context* ctx = model.getContext();
    // Collected first, since the loop below adds blocks to the model and deletes others from it.
    std::vector<Block*> readyBlocks;
    for (Block& block : model)
        if (internal::isOfKind(block, A_READY_BLOCK)) readyBlocks.push_back(&block);
    for (Block* ready : readyBlocks) {
        Block& constOne = newConstOneBlock(model, ready->getName());
        // Consumers move to the constant before the ready block and its output go away. A ready
        // block without an output wire is still replaced and deleted.
        if (Wire* out = ready->getWire(A_PRIM_WIRE_OUT.get(ctx)))
            out->replace(*constOne.getWire(A_PRIM_WIRE_OUT.get(ctx)));
        delete ready;
    }
}

// A ready block named rdy gives a constant named rdy_constOne.
Block& DecomposeReadySignalsPass::newConstOneBlock(Model& model, const PureValueRef& readyName) {
    Context* ctx = model.getContext();
    Block& block = *Block::create(model, readyName->toString() + "_constOne");
    block.setParam(A_BLOCK_TYPE.get(ctx), A_CONST_BLOCK.get(ctx));
    // The caller dereferences this wire without a check, so it must exist under exactly this name.
    Wire::create(block, A_PRIM_WIRE_OUT.get(ctx));
    block.setParam(A_CONST_VALUE.get(ctx), NumberValue::get(1, ctx));
    // An unsigned type with one integer bit and no fraction bits, just enough for the value 1.
    block.setParam(A_CONST_TYPE.get(ctx), NumTypeSpec::ufixed(1, 0).toValue(ctx));
    return block;
}

}  // namespace fsdk
