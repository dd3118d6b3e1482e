// Casts between equal types leave the subsystem to fold.
#include <tdmshare/prepare/noop_converts.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>

#include "common/check.h"
#include "common/folder_support.h"

namespace folder {

namespace {
// Removes casts whose input and output types agree from a model marked for folding. It first
// collects them, then for each one pins the type on the input wire, moves the readers of the
// cast's wires elsewhere and deletes the cast.
const char* const kSourceFile = "tdmshare/remove_noop_converts";
}  // namespace

using fsdk::Block;
using fsdk::Wire;

const std::string RemoveNoOpConvertsPass::sName("RemoveNoOpConvertsPass");

fsdk::Pass* RemoveNoOpConvertsPass::create() { return new RemoveNoOpConvertsPass; }

void RemoveNoOpConvertsPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::GlobalTypePass::sName);
    declarations.requirePass(fsdk::ModelTreePass::sName);
}

void RemoveNoOpConvertsPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& model = context.getModel();
    if (!support::isMarkedForFolding(model)) return;
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    fsdk::Context* ctx = model.getContext();
    const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx);
    const fsdk::PureValueRef out = fsdk::A_PRIM_WIRE_OUT.get(ctx);

    // Collected first, since the second loop adds and deletes blocks of the model being walked
    // here.
    std::vector<Block*> noOps;
    for (Block& block : model) {
        if (!support::isOfType(block, fsdk::A_CAST_BLOCK)) continue;
        const fsdk::PureValueRef in = types.getType(block.getPort(zero), chain);
        // Two unknown types could compare equal, so the input type must be valid before a cast
        // counts as a no-op.
        if (in.valid() && in == types.getType(block.getWire(out), chain)) noOps.push_back(&block);
    }
    for (Block* cast : noOps) {
        fsdk::Port* inputPort = cast->getPort(zero);
        TDMSHARE_REQUIRE(inputPort != NULL, "inputPort != NULL");
        Wire& input = inputPort->getWire();
        // The cast stated a type explicitly; the pin keeps that statement on the input wire once
        // the cast is gone.
        Block* pin = support::createBlock(model, "noopConvertTypePin", fsdk::A_TYPE_PIN_BLOCK);
        pin->setParam(zero, input);
        (*pin)[fsdk::A_TYPE_PIN_TYPE] = (*cast)[fsdk::A_CAST_OUTPUT_TYPE];
        if (Wire* output = cast->getWire(out)) output->replace(input);
        // A cast between equal types never clips, so readers of the clip wire get a one-bit zero.
        if (Wire* clip = cast->getWire(fsdk::A_CAST_WIRE_CLIP.get(ctx))) {
            Block* constant = support::createBlock(model, "zeroConstBlock", fsdk::A_CONST_BLOCK);
            (*constant)[fsdk::A_CONST_VALUE] = zero;
            (*constant)[fsdk::A_CONST_TYPE] = fsdk::NumTypeSpec::ufixed(1, 0).toValue(ctx);
            clip->replace(*Wire::create(*constant, out));
        }
        // Last, because the pin's type and both wires are read from the cast.
        delete cast;
    }
}

}  // namespace folder
