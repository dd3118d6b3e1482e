#include "unrollsupport.h"

#include "fsdk/globals.h"

namespace fsdk {
namespace internal {

void declareTreeAndTypeNeeds(PassDeclarations& declarations) {
    declarations.requirePass(ModelTreePass::sName);
    declarations.requirePass(GlobalTypePass::sName);
}

GlobalTypePass& typeStoreOf(PassContext& context) {
    return static_cast<GlobalTypePass&>(context.getPass(GlobalTypePass::sName));
}

void freezeTypes(PassContext& context) { typeStoreOf(context).freeze(); }

void thawTypes(PassContext& context) { typeStoreOf(context).thaw(); }

RefChain refChainOf(PassContext& context, const Model& model) {
    RefChain chain;
    static_cast<ModelTreePass&>(context.getPass(ModelTreePass::sName)).getRefChain(model, chain);
    return chain;
}

std::vector<Block*> blockSnapshot(Model& model) {
    std::vector<Block*> blocks;
    blocks.reserve(model.size());
    for (Block& block : model) blocks.push_back(&block);
    return blocks;
}

bool isModelBoundary(const Block& block) {
    Context* ctx = block.getContext();
    const ValueRefBase<const Value> type = block.getParam(A_BLOCK_TYPE.get(ctx));
    return type == A_INPUT_BLOCK.get(ctx) || type == A_OUTPUT_BLOCK.get(ctx) || type == A_MODEL_BLOCK.get(ctx);
}

PureValueRef pieceName(const PureValueRef& name, const PureValueRef& piece, Context* ctx) {
    const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(name.get_ptr());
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
        if (nodeValueToNode<const Wire>(it->second)) continue;
        replacement->setParam(it->first, it->second);
    }
    return replacement;
}

std::string nameText(const PureValueRef& name) { return name.valid() ? name->toString() : "*INVALID*"; }

}  // namespace internal
}  // namespace fsdk
