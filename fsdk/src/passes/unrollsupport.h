// What the vector, complex and aggregate unroll passes share: their needs,
// the frozen type store of the per-model passes, the model boundary kinds
// the cross-model passes replace, and the names of the pieces of a port or
// wire on a replacement boundary block.
#pragma once

#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/typeinferpass.h"
#include "passsupport.h"

namespace fsdk {
namespace internal {

// The model tree, then the type store.
void declareUnrollNeeds(PassDeclarations& declarations);
void freezeTypes(PassContext& context);
void thawTypes(PassContext& context);

// An input, output or model-reference block.
bool isModelBoundary(const Block& block);

// A boundary piece's name: the piece goes in front of the last element of a
// tuple name of two or more elements, else the name becomes (name, piece).
PureValueRef pieceName(const PureValueRef& name, const PureValueRef& piece, Context* ctx);

// A replacement boundary block named (block name, tag), with every parameter
// of the block but its input connections.
Block* createBoundaryReplacement(Block& block, const char* tag);

// The text form of a name, "*INVALID*" for none.
std::string nameText(const PureValueRef& name);

// The per-model protocol run: every block of the model as it was when the
// run began whose class has a handler of the family, each unrolled at once.
// BlockUnroller is the family's block unroller: built from (block, chain,
// types, handler), it collects and reports; `unroll` changes the design.
template <class Handler, class BlockUnroller>
void unrollModel(ModelPassContext& context) {
    GlobalTypePass& types = typeStoreOf(context);
    const RefChain chain = refChainOf(context, context.getModel());
    for (Block* block : blockSnapshot(context.getModel())) {
        const Handler* handler = block->getClass()->template lookupHandler<Handler>();
        if (!handler) continue;
        BlockUnroller unroller(*block, chain, types, *handler);
        unroller.unroll(types);
    }
}

// The cross-model run: the boundary blocks of every model, with the
// family's boundary unroller, all collected before the first change.
template <class BoundaryHandler, class BlockUnroller>
void unrollBoundaries(PassContext& context) {
    GlobalTypePass& types = typeStoreOf(context);
    const BoundaryHandler handler{};
    std::vector<BlockUnroller> pending;
    for (Model& model : context.getDesign()) {
        const RefChain chain = refChainOf(context, model);
        for (Block& block : model) {
            if (!isModelBoundary(block)) continue;
            BlockUnroller unroller(block, chain, types, handler);
            if (unroller.readyToUnroll()) pending.push_back(unroller);
        }
    }
    for (BlockUnroller& unroller : pending) unroller.unroll(types);
}

}  // namespace internal
}  // namespace fsdk
