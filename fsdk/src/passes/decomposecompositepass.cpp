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

namespace {

// Whether the block reads or feeds a block the design reported during the
// round: its types may rest on that block's, which the frozen store does not
// hold.
bool nextToNew(const Block& block, const internal::BlockWorkList& work) {
    for (const Port& port : block.ports())
        if (work.reported(port.getWire().getBlock())) return true;
    for (const Wire& wire : block)
        for (const Port& fed : wire.ports())
            if (work.reported(fed.getBlock())) return true;
    return false;
}

}  // namespace

void DecomposeCompositePass::apply(PassContext& context) {
    GlobalTypePass& types = internal::typeStoreOf(context);
    ModelTreePass& tree = internal::modelTreeOf(context);
    for (Model* model : internal::modelSnapshot(context.getDesign())) {
        RefChain chain;
        if (!tree.getRefChain(*model, chain)) continue;
        mWork->start(*model, true);
        // The listed blocks decompose in rounds, each against one inference
        // of the model's types (inferring the model again after every
        // decomposition would cost the whole model each time). A block next
        // to one made in the round waits for the next, which starts from an
        // inference of the changed model; the blocks made follow it.
        std::vector<Block*> round = mWork->take();
        while (!round.empty()) {
            std::vector<Block*> waiting;
            {
                const internal::FrozenTypes frozen(types);
                for (Block* block : round) {
                    const DecomposeCompositeHandler* handler =
                        block->getClass()->lookupHandler<DecomposeCompositeHandler>();
                    if (!handler) continue;
                    if (nextToNew(*block, *mWork)) {
                        waiting.push_back(block);
                        continue;
                    }
                    mWork->watchModel();
                    try {
                        handler->decompose(*block, types, chain);
                    } catch (const std::bad_typeid& error) {
                        internal::reportBadTypeid("decompose composite handler", error, *block);
                        FSDK_ASSERT(false && "bad_typeid decompose()");
                    }
                }
            }
            round = std::move(waiting);
            const std::vector<Block*> made = mWork->take();
            round.insert(round.end(), made.begin(), made.end());
        }
        mWork->stop();
    }
}

}  // namespace fsdk
