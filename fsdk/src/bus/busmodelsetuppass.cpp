// The bus settings through the model hierarchy, and the names and tagged
// blocks of relocated bus blocks.
#include "fsdk/busmodelsetuppass.h"

#include <deque>

#include "bus/bussupport.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {

const std::string BusModelSetupPass::sName = "BusModelSetupPass";

Pass* BusModelSetupPass::create() { return new BusModelSetupPass; }

// The pair (model name, block name) keeps blocks of the same name apart when they come from
// different models and end up in one fabric model.
ValueRefBase<PureTupleValue> generateBusBlockName(const Block& block) {
    return PureTupleValue::get(block.getModel().getName(), block.getName(), ContextMgr::get());
}

ValueRefBase<PureTupleValue> generateBusBlockPortName(const PureValueRef& key, const Block& block) {
    return PureTupleValue::get(key, generateBusBlockName(block), ContextMgr::get());
}

namespace internal {

namespace {

// The kind goes into the block name, so a goto and a from block may share name and tag within one
// model without clashing. The equal tag is what ties the two ends together.
Block* newTaggedBlock(Model& model, const char* kind, const StaticString& blockType, const PureValueRef& name,
                      const PureValueRef& tag) {
    Context* ctx = model.getContext();
    Block* block = Block::create(model, PureTupleValue::get(StringValue::get(kind, ctx), name, ctx));
    block->setParam(A_GOTO_TAG.get(ctx), tag);
    block->setParam(A_BLOCK_TYPE.get(ctx), blockType.get(ctx));
    block->setParam(A_GOTO_TAG_TYPE.get(ctx), A_GOTO_TAG_TYPE_BUS.get(ctx));
    return block;
}

}  // namespace

Block* newBusFromBlock(Model& model, const PureValueRef& name, const PureValueRef& tag) {
    return newTaggedBlock(model, "from", A_FROM_BLOCK, name, tag);
}

Block* newBusGotoBlock(Model& model, const PureValueRef& name, const PureValueRef& tag) {
    return newTaggedBlock(model, "goto", A_GOTO_BLOCK, name, tag);
}

// A missing port counts as not zero, so the result of getPort can be passed in unchecked.
bool isConstZeroPort(const Port* port) {
    if (!port) return false;
    const Block& driver = port->getWire().getBlock();
    Context* ctx = driver.getContext();
    return driver.getParam(A_BLOCK_TYPE.get(ctx)) == A_CONST_BLOCK &&
           driver.getParam(A_CONST_VALUE.get(ctx)) == NumberValue::get(0, ctx);
}

}  // namespace internal

namespace {

using internal::BusAccess;
using internal::busAccessOf;

// "busUsePipelinedReads" counts only as "true" or "false".
bool pipelinedSettingUnset(const Node& node) {
    const ValueRefBase<const Value> value = node.getParam(A_BUS_USE_PIPELINED_READS.get(node.getContext()));
    return value != A_TRUE && value != A_FALSE;
}

bool pipelinedOff(const Node& node) {
    return node.getParam(A_BUS_USE_PIPELINED_READS.get(node.getContext())) == A_FALSE;
}

// What a model's bus blocks ask of its bus.
struct ModelBusNeeds {
    ValueRefBase<Value> mode;  // empty: no access mode
    bool pipelined = true;
};

// Joins the access of the model's blocks: one block that is read and another that is written give
// busAccessReadWrite. Model blocks take part too, since apply stores the mode of the model they
// refer to on them.
ModelBusNeeds scanBusBlocks(Model& model) {
    Context* ctx = model.getContext();
    BusAccess access;
    int onBus = 0;
    int exposed = 0;
    ModelBusNeeds needs;
    for (Block& block : model) {
        const BusAccess own = busAccessOf(block);
        access.read |= own.read;
        access.write |= own.write;
        if (pipelinedOff(block)) needs.pipelined = false;
        // Any access mode at all puts the block on the bus.
        if (!block.getParam(A_BUS_ACCESS_MODE.get(ctx)).valid()) continue;
        ++onBus;
        if (internal::isTrueParam(block, A_BUS_EXPOSE)) ++exposed;
    }
    // With three bus blocks, all exposed, the mode stays empty, though a "false" for pipelined
    // reads is still reported. With two of the three exposed, the mode covers all three, the
    // exposed ones included.
    const bool allExposed = exposed > 0 && exposed == onBus;
    if (allExposed) return needs;
    if (access.read && access.write)
        needs.mode = A_BUS_ACCESS_READ_WRITE.get(ctx);
    else if (access.read)
        needs.mode = A_BUS_ACCESS_READ.get(ctx);
    else if (access.write)
        needs.mode = A_BUS_ACCESS_WRITE.get(ctx);
    return needs;
}

// From a top model down: pipelined reads off on every model and model
// block below it; a model already off is not descended into.
void switchPipelinedOffBelow(Model& top) {
    Context* ctx = top.getContext();
    std::deque<Model*> queue{&top};
    while (!queue.empty()) {
        Model* model = queue.front();
        queue.pop_front();
        // Also handles a model reached through several blocks: the first visit switches it off,
        // later ones stop here.
        if (pipelinedOff(*model)) continue;
        internal::setPipelinedReads(*model, A_FALSE);
        for (Block& block : *model) {
            if (block.getParam(A_BLOCK_TYPE.get(ctx)) != A_MODEL_BLOCK) continue;
            internal::setPipelinedReads(block, A_FALSE);
            if (Model* below = nodeParamToNode<Model>(block[A_MODEL_NODE.get(ctx)])) queue.push_back(below);
        }
    }
}

}  // namespace

// apply fetches ModelTreePass from the context, so it has to be required here.
void BusModelSetupPass::declare(PassDeclarations& declarations) { declarations.requirePass(ModelTreePass::sName); }

void BusModelSetupPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    Context* ctx = design.getContext();
    const ModelTreePass& tree = static_cast<ModelTreePass&>(context.getPass(ModelTreePass::sName));
    const PureValueRef modeKey(A_BUS_ACCESS_MODE.get(ctx));

    // A model is recomputed each time one of its model blocks changes;
    // values only move towards the union and towards "false", so this ends.
    std::deque<Model*> queue;
    for (Model& model : design) queue.push_back(&model);
    while (!queue.empty()) {
        Model& model = *queue.front();
        queue.pop_front();
        // Comes before the interface test, so models without a bus interface get the default as
        // well.
        if (pipelinedSettingUnset(model)) internal::setPipelinedReads(model, A_TRUE);
        // Without an interface name of string type the model keeps its mode, and nothing is passed
        // on to the blocks that refer to it.
        if (!valueAs<const StringValue>(model.getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx))).valid()) continue;

        ModelBusNeeds needs = scanBusBlocks(model);
        // The model's own "false" weighs as much as one from its blocks.
        if (pipelinedOff(model)) needs.pipelined = false;
        model.setParam(modeKey, needs.mode);

        const std::vector<Block*> refBlocks = tree.getRefBlocks(model);
        for (Block* ref : refBlocks) {
            bool queued = false;
            // The mode climbs one level at a time. If a leaf becomes busAccessReadWrite, its block
            // in the parent gets that mode and the parent is queued, where the next scan counts
            // that block as a bus block. An unchanged mode queues nothing, which lets the loop run
            // dry.
            if (ref->getParam(modeKey) != needs.mode) {
                ref->setParam(modeKey, needs.mode);
                queue.push_back(&ref->getModel());
                queued = true;
            }
            // The default is filled in before the "false" below, which may overwrite it at once.
            if (pipelinedSettingUnset(*ref)) internal::setPipelinedReads(*ref, A_TRUE);
            if (!needs.pipelined && !pipelinedOff(*ref)) {
                internal::setPipelinedReads(*ref, A_FALSE);
                // One entry for the parent is enough when the mode has already queued it.
                if (!queued) queue.push_back(&ref->getModel());
            }
        }
        // Only a model that no block refers to starts the downward walk; for others the "false"
        // has gone up through their blocks instead.
        if (refBlocks.empty() && !needs.pipelined) switchPipelinedOffBelow(model);
    }
}

}  // namespace fsdk
