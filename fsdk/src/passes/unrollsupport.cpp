/*
 * Holds the piece naming and the replacement-block steps that the three boundary unrollers share.
 * A base object collects wire names, builds the replacement from them, redirects readers and
 * sources to it, and finally deletes the old block.
 */
#include "unrollsupport.h"

#include "core/blockkinds.h"
#include "fsdk/boundaryunroller.h"
#include "fsdk/globals.h"

namespace fsdk {
namespace internal {

void freezeTypes(PassContext& context) { typeStoreOf(context).freeze(); }

void thawTypes(PassContext& context) { typeStoreOf(context).thaw(); }

bool isModelBoundary(const Block& block) { return isOfKind(block, {&A_INPUT_BLOCK, &A_OUTPUT_BLOCK, &A_MODEL_BLOCK}); }

PureValueRef pieceName(const PureValueRef& name, const PureValueRef& piece, Context* ctx) {
    const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(name.get_ptr());
    // A tuple of one element counts as a plain name: (a) with piece 0 gives ((a), 0), while (a, b)
    // gives (a, 0, b).
    if (!tuple || tuple->size() < 2) return PureTupleValue::get(name, piece, ctx);
    PureTupleValue::Elements elements(tuple->begin(), tuple->end());
    elements.insert(elements.end() - 1, piece);
    return PureTupleValue::get(elements, ctx);
}

Block* createBoundaryReplacement(Block& block, const char* tag) {
    Context* ctx = block.getContext();
    Block* replacement =
        Block::create(block.getModel(), PureTupleValue::get(block.getName(), StringValue::get(tag, ctx), ctx));
    const Node& source = block;
    for (auto it = source.param_begin(); it != source.param_end(); ++it) {
        // Old connections carry undivided signals; attachPieceSource sets the new ones under their
        // piece names.
        if (nodeValueToNode<const Wire>(it->second)) continue;
        replacement->setParam(it->first, it->second);
    }
    return replacement;
}

}  // namespace internal

void BoundaryUnrollerBase::buildReplacement(const char* tag) {
    mUnrolled = internal::createBoundaryReplacement(*mBlock, tag);
    for (const PureValueRef& name : mWireNames) Wire::create(*mUnrolled, name);
}

void BoundaryUnrollerBase::attachPieceReader(const PureValueRef& piece, MaybePort& consumer) {
    // Finds only wires whose names were noted before buildReplacement ran.
    consumer.setWire(mUnrolled->getWire(piece));
}

void BoundaryUnrollerBase::attachPieceSource(const PureValueRef& piece, Wire& wire) {
    mUnrolled->setParam(piece, wire);
}

void BoundaryUnrollerBase::removeBlock() {
    // Readers must have moved by now.
    delete mBlock;
    mBlock = nullptr;
}

namespace internal {

std::string nameText(const PureValueRef& name) { return name.valid() ? name->toString() : "*INVALID*"; }

}  // namespace internal
}  // namespace fsdk
