// What the vector, complex and aggregate unroll passes share: the frozen
// type store of the per-model passes, the model boundary kinds the
// cross-model passes replace, the names of the pieces of a port or wire on a
// replacement boundary block, and the per-model and cross-model runs.
#pragma once

#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/log.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/typeinferpass.h"
#include "passsupport.h"

namespace fsdk {
namespace internal {

// The frozen type store of the per-model passes.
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

// The collection loop of the families' block unrollers: each wire, then
// each input, of the block goes to the family's `recordWire` or
// `recordPort` with its type in the chain; they note it and tell whether
// the family can read the type. One it cannot is reported, a wire under
// the family's `invalidWire` key, an input under `invalidPort`. False when
// one was reported.
template <class RecordWire, class RecordPort>
bool collectSignals(Block& block, const RefChain& chain, GlobalTypePass& types, const char* invalidWire,
                    const char* invalidPort, RecordWire recordWire, RecordPort recordPort) {
    bool readable = true;
    for (Wire& wire : block) {
        if (recordWire(wire, types.getType(wire, chain))) continue;
        log::error(invalidWire, log::makeLogParams("wire", wire.value()));
        readable = false;
    }
    for (Port& port : block.ports()) {
        if (recordPort(port, types.getType(port, chain))) continue;
        log::error(invalidPort,
                   log::makeLogParams("block", block.value()) % log::makeLogParams("port", port.getName()));
        readable = false;
    }
    return readable;
}

// A family without a check of its own.
struct NoBlockCheck {
    explicit NoBlockCheck(Context*) {}
    void check(Block&, const RefChain&, GlobalTypePass&) const {}
};

// The per-model protocol run: every block of the model as it was when the
// run began is checked, and each whose class has a handler of the family is
// unrolled at once. BlockUnroller is the family's block unroller: built from
// (block, chain, types, handler), it collects and reports; `unroll` changes
// the design. Check reports what the family forbids and changes nothing.
template <class Handler, class BlockUnroller, class Check>
void unrollModel(ModelPassContext& context) {
    GlobalTypePass& types = typeStoreOf(context);
    const RefChain chain = refChainOf(context, context.getModel());
    const Check check(context.getDesign().getContext());
    for (Block* block : blockSnapshot(context.getModel())) {
        check.check(*block, chain, types);
        const Handler* handler = block->getClass()->template lookupHandler<Handler>();
        if (!handler) continue;
        BlockUnroller unroller(*block, chain, types, *handler);
        unroller.unroll(types);
    }
}

// The cross-model run: every block of every model is checked, and the
// boundary blocks are unrolled with the family's boundary unroller, all
// collected before the first change.
template <class BoundaryHandler, class BlockUnroller, class Check>
void unrollBoundaries(PassContext& context) {
    GlobalTypePass& types = typeStoreOf(context);
    const BoundaryHandler handler{};
    const Check check(context.getDesign().getContext());
    std::vector<BlockUnroller> pending;
    for (Model& model : context.getDesign()) {
        const RefChain chain = refChainOf(context, model);
        for (Block& block : model) {
            check.check(block, chain, types);
            if (!isModelBoundary(block)) continue;
            BlockUnroller unroller(block, chain, types, handler);
            if (unroller.readyToUnroll()) pending.push_back(unroller);
        }
    }
    for (BlockUnroller& unroller : pending) unroller.unroll(types);
}

}  // namespace internal
}  // namespace fsdk
