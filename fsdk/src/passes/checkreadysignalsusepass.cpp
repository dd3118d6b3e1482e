#include "fsdk/checkreadysignalsusepass.h"

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"

namespace fsdk {

namespace {

// The one correct use: the output feeds exactly one input, of a channel-out
// block.
bool isUsedCorrectly(const Block& ready) {
    Context* ctx = ready.getContext();
    const Wire* out = ready.getWire(A_PRIM_WIRE_OUT.get(ctx));
    if (!out || out->port_size() != 1) return false;
    return internal::isOfKind(out->port_begin()->getBlock(), A_CHANNEL_OUT_BLOCK);
}

}  // namespace

const std::string CheckReadySignalsUsePass::sName("CheckReadySignalsUsePass");

Pass* CheckReadySignalsUsePass::create() { return new CheckReadySignalsUsePass; }

void CheckReadySignalsUsePass::apply(PassContext& context) {
    m_passHasBeenRun = true;
    m_readyBlockStatus = 0;
    m_firstProblematicBlockPtr = nullptr;
    for (const Model& model : context.getDesign()) {
        for (const Block& block : model) {
            if (!internal::isOfKind(block, A_READY_BLOCK) || isUsedCorrectly(block)) continue;
            m_readyBlockStatus = 1;
            m_firstProblematicBlockPtr = &block;
            return;
        }
    }
}

std::string CheckReadySignalsUsePass::firstWronglyUsedReadyBlockHumanIdentifier() const {
    if (!FSDK_ASSERT(m_passHasBeenRun) || !FSDK_ASSERT(isWronglyUsedReadyBlock()) ||
        !FSDK_ASSERT(m_firstProblematicBlockPtr != NULL))
        return std::string();
    const Block& block = *m_firstProblematicBlockPtr;
    const ValueRefBase<const Value> path = block.getParam(A_SIMULINK_PATH.get(block.getContext()));
    return path.valid() ? path->toString() : block.getName()->toString();
}

}  // namespace fsdk
