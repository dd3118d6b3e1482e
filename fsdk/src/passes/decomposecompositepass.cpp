#include "fsdk/decomposecompositepass.h"

#include <typeinfo>

#include "fsdk/design.h"
#include "passsupport.h"

namespace fsdk {

const std::string DecomposeCompositePass::sName("DecomposeCompositePass");

Pass* DecomposeCompositePass::create() { return new DecomposeCompositePass; }

DecomposeCompositePass::DecomposeCompositePass() : mWork(new internal::BlockWorkList) {}

DecomposeCompositePass::~DecomposeCompositePass() = default;

void DecomposeCompositePass::declare(PassDeclarations& declarations) { internal::declareTypesAndTree(declarations); }

void DecomposeCompositePass::invalidate(Block& block) { mWork->invalidated(block); }

void DecomposeCompositePass::apply(PassContext& context) {
    GlobalTypePass& types = internal::typeStoreOf(context);
    ModelTreePass& tree = internal::modelTreeOf(context);
    for (Model* model : internal::modelSnapshot(context.getDesign())) {
        RefChain chain;
        if (!tree.getRefChain(*model, chain)) continue;
        mWork->start(*model, true);
        Block* block;
        while (mWork->next(block)) {
            const DecomposeCompositeHandler* handler = block->getClass()->lookupHandler<DecomposeCompositeHandler>();
            if (!handler) continue;
            mWork->watchModel();
            try {
                handler->decompose(*block, types, chain);
            } catch (const std::bad_typeid& error) {
                internal::reportBadTypeid("decompose composite handler", error, *block);
                FSDK_ASSERT(false && "bad_typeid decompose()");
            }
        }
        mWork->stop();
    }
}

}  // namespace fsdk
