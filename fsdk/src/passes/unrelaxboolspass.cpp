/*
 * Narrows relaxed boolean inputs back to one unsigned bit. For each block flagged as relaxed, the
 * handler of its class tells which inputs are boolean, and a cast block is put in front of those
 * that are wider. The flag is then cleared, so a later run passes the block by.
 */
#include "fsdk/unrelaxboolspass.h"

#include <vector>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "fsdk/unrelaxboolshandler.h"
#include "passes/passsupport.h"

namespace fsdk {

namespace {

// Casts every boolean input of the block that is wider than one bit.
void unrelaxInputs(Block& block, const UnrelaxBoolsHandler& handler, const RefChain& chain, GlobalTypePass& types) {
    Context* ctx = block.getContext();
    Model& model = block.getModel();
    // The keys first: rewiring an input replaces its port.
    std::vector<PureValueRef> keys;
    for (const Port& port : block.ports()) keys.push_back(port.getName());
    for (const PureValueRef& key : keys) {
        // Looked up anew by name, since an earlier round may have rewired the block.
        Port* port = block.getPort(key);
        NumTypeSpec spec(types.getType(port, chain), ctx);
        // Narrows the spec to real fixed-point types; an input that does not fit is skipped
        // through the valid test below.
        spec.requireFixed();
        spec.requireReal();
        // One bit already, signed or not.
        if (!spec.valid() || (spec.intBits() == 1 && spec.fracBits() == 0)) continue;
        // An input with 8 integer bits gets this far and is cast if the handler calls it boolean;
        // one with 1 integer and 0 fraction bits was skipped above.
        if (!handler.isBoolPort(key)) continue;
        spec.setToFixed(false, 1, 0);
        Block* cast = Block::create(model, "unrelaxBoolCast");
        cast->setParam(A_BLOCK_TYPE.get(ctx), A_CAST_BLOCK.get(ctx));
        cast->setParam(A_CAST_MODE.get(ctx), A_CAST_MODE_CONVERT.get(ctx));
        cast->setParam(A_CAST_OUTPUT_TYPE.get(ctx), spec.toValue(ctx));
        Wire* out = Wire::create(*cast, A_PRIM_WIRE_OUT.get(ctx));
        // The cast takes over the old source before the block's input is moved to the cast output;
        // after that move the port no longer leads to the source.
        cast->setParam(NumberValue::get(0, ctx), port->getWire());
        block.setParam(key, *out);
    }
}

}  // namespace

const std::string UnrelaxBoolsPass::sName("UnrelaxBoolsPass");

Pass* UnrelaxBoolsPass::create() { return new UnrelaxBoolsPass; }

void UnrelaxBoolsPass::declare(PassDeclarations& declarations) { internal::declareTreeAndTypes(declarations); }

void UnrelaxBoolsPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    Context* ctx = model.getContext();
    GlobalTypePass& types = internal::typeStoreOf(context);
    const RefChain chain = internal::refChainOf(context, model);
    // Stays in force until apply returns, also when it leaves by an exception.
    const internal::FrozenTypes frozen(types);
    // The casts made on the way are not visited.
    for (Block* block : internal::blockSnapshot(model)) {
        if (block->getParam(A_PRIM_RELAX_BOOLS.get(ctx)) != A_TRUE.get(ctx)) continue;
        const UnrelaxBoolsHandler* handler = block->getClass()->lookupHandler<UnrelaxBoolsHandler>();
        if (!handler) {
            log::warn("MISSING_UNRELAX_BOOLS_HANDLER", log::makeLogParams("block", block->value()));
            // The flag stays set here, so the next run warns about this block again.
            continue;
        }
        unrelaxInputs(*block, *handler, chain, types);
        // An empty value no longer equals true, which is what the test at the top of the loop
        // looks for.
        block->setParam(A_PRIM_RELAX_BOOLS.get(ctx), ValueRefBase<Value>());
    }
}

}  // namespace fsdk
