#include "passsupport.h"

#include "fsdk/log.h"
#include "fsdk/wire.h"

namespace fsdk {
namespace internal {

ModelTreePass& modelTreeOf(PassContext& context) {
    return static_cast<ModelTreePass&>(context.getPass(ModelTreePass::sName));
}

GlobalTypePass& typeStoreOf(PassContext& context) {
    return static_cast<GlobalTypePass&>(context.getPass(GlobalTypePass::sName));
}

void declareTypesAndTree(PassDeclarations& declarations) {
    declarations.requirePass(GlobalTypePass::sName);
    declarations.requirePass(ModelTreePass::sName);
}

void declareTreeAndTypes(PassDeclarations& declarations) {
    declarations.requirePass(ModelTreePass::sName);
    declarations.requirePass(GlobalTypePass::sName);
}

RefChain refChainOf(PassContext& context, const Model& model) {
    const ModelTreePass& tree = modelTreeOf(context);
    RefChain chain;
    if (tree.getRefChain(model, chain)) return chain;
    // A model instantiated more than once changes once for all its
    // instances: the first stands for them when each types every port and
    // wire of the model as it does.
    const std::vector<RefChain> chains = tree.getRefChains(model);
    if (chains.size() < 2) return chain;
    GlobalTypePass& types = typeStoreOf(context);
    for (auto other = chains.begin() + 1; other != chains.end(); ++other)
        for (const Block& block : model) {
            for (const Port& port : block.ports())
                if (types.getType(port, chains.front()) != types.getType(port, *other)) return chain;
            for (const Wire& wire : block)
                if (types.getType(wire, chains.front()) != types.getType(wire, *other)) return chain;
        }
    return chains.front();
}

std::vector<Model*> modelSnapshot(Design& design) {
    std::vector<Model*> models;
    models.reserve(design.size());
    for (Model& model : design) models.push_back(&model);
    return models;
}

std::vector<Block*> blockSnapshot(Model& model) {
    std::vector<Block*> blocks;
    blocks.reserve(model.size());
    for (Block& block : model) blocks.push_back(&block);
    return blocks;
}

void BlockWorkList::start(Model& model, bool follow) {
    mModel = follow ? &model : nullptr;
    mBlocks.clear();
    mReported.clear();
    for (Block& block : model) mBlocks.push_back(&block);
}

bool BlockWorkList::next(Block*& block) {
    if (mBlocks.empty()) return false;
    block = mBlocks.front();
    mBlocks.pop_front();
    return true;
}

void BlockWorkList::watchModel() const {
    if (mModel) mModel->process(Node::REPORT_NEXT_CHILD);
}

void BlockWorkList::invalidated(Block& block) {
    if (!mModel) return;
    mBlocks.push_back(&block);
    mReported.insert(&block);
    watchModel();
}

std::vector<Block*> BlockWorkList::take() {
    std::vector<Block*> blocks(mBlocks.begin(), mBlocks.end());
    mBlocks.clear();
    mReported.clear();
    return blocks;
}

void reportBadTypeid(const char* relatingTo, const std::exception& error, const Block& block) {
    log::error("BAD_TYPEID_WITH_BLOCK_INFO",
               log::makeLogParams("relatingTo", relatingTo) % log::makeLogParams("exception", error.what()) %
                   log::makeLogParams("blockType", block.getParam(A_BLOCK_TYPE.get(block.getContext()))) %
                   log::makeLogParams("blockName", block.getName()));
}

}  // namespace internal
}  // namespace fsdk
