// Small helpers the folder's passes share: block-type and flag tests by identity of the interned values, and snapshots
// of a model's blocks for walks that change the model.
#pragma once

#include <fsdk/block.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/pass.h>
#include <fsdk/staticstring.h>
#include <fsdk/typeinferpass.h>

#include <vector>

namespace folder {
namespace support {

// A parameter of a node read through a const path, as the value the node
// holds (values are immutable; constness of the node is not theirs).
inline fsdk::ValueRefBase<fsdk::Value> paramOf(const fsdk::Node& node, const fsdk::PureValueRef& key) {
    for (auto it = node.param_begin(); it != node.param_end(); ++it)
        if (it->first == key) return it->second;
    return fsdk::ValueRefBase<fsdk::Value>();
}

// The node's attribute is the interned value of the constant.
inline bool hasValue(const fsdk::Node& node, const fsdk::StaticString& key, const fsdk::StaticString& value) {
    fsdk::Context* ctx = node.getContext();
    return node.getParam(key.get(ctx)) == value.get(ctx);
}

inline bool isTrue(const fsdk::Node& node, const fsdk::StaticString& key) { return hasValue(node, key, fsdk::A_TRUE); }

inline bool isOfType(const fsdk::Block& block, const fsdk::StaticString& type) {
    return hasValue(block, fsdk::A_BLOCK_TYPE, type);
}

// The model is the subsystem that the preparation folds.
inline bool isMarkedForFolding(const fsdk::Model& model) {
    return isTrue(model, fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD);
}

// The model's blocks in block order, for walks that add or delete blocks.
inline std::vector<fsdk::Block*> blockSnapshot(fsdk::Model& model) {
    std::vector<fsdk::Block*> blocks;
    for (fsdk::Block& block : model) blocks.push_back(&block);
    return blocks;
}

inline std::vector<fsdk::Model*> modelSnapshot(fsdk::Design& design) {
    std::vector<fsdk::Model*> models;
    for (fsdk::Model& model : design) models.push_back(&model);
    return models;
}

// A new block of the type in the model; a taken name is made unique by the kit.
inline fsdk::Block* createBlock(fsdk::Model& model, const fsdk::PureValueRef& name, const fsdk::StaticString& type) {
    fsdk::Block* block = fsdk::Block::create(model, name);
    block->setParam(fsdk::A_BLOCK_TYPE.get(model.getContext()), type.get(model.getContext()));
    return block;
}

inline fsdk::Block* createBlock(fsdk::Model& model, const std::string& name, const fsdk::StaticString& type) {
    return createBlock(model, fsdk::PureValueRef(fsdk::StringValue::get(name, model.getContext())), type);
}

// The prerequisites of a pass that declared them, from its run.
inline fsdk::GlobalTypePass& typePass(fsdk::PassContext& context) {
    return static_cast<fsdk::GlobalTypePass&>(context.getPass(fsdk::GlobalTypePass::sName));
}
inline fsdk::ModelTreePass& modelTree(fsdk::PassContext& context) {
    return static_cast<fsdk::ModelTreePass&>(context.getPass(fsdk::ModelTreePass::sName));
}
// The model's reference chain; false when the model is not instanced along
// one chain.
inline bool refChainOf(fsdk::PassContext& context, const fsdk::Model& model, fsdk::RefChain& chain) {
    return modelTree(context).getRefChain(model, chain);
}

}  // namespace support
}  // namespace folder
