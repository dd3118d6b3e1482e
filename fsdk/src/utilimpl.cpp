/*
 * Deep-copies models and whole designs. Each copy takes two passes: the first creates the nodes
 * with their parameters, which still refer to source nodes, and the second redirects those
 * references through a local map from source to copy. The optional nodeMap only reports the same
 * pairs to the caller.
 */
#include "fsdk/utilimpl.h"

#include "fsdk/globals.h"

namespace fsdk {

namespace {

// Uses find because operator[] would insert an entry for an unknown node; a miss gives null.
Node* copyOf(const FsdkUtils::NodeMap& copies, const Node* source) {
    auto it = copies.find(source);
    return it == copies.end() ? nullptr : it->second;
}

}  // namespace

void FsdkUtils::setOldNewNodeMapping(NodeMap* nodeMap, const Node* oldNode, Node* newNode) {
    // A repeated oldNode replaces the earlier entry.
    if (nodeMap) (*nodeMap)[oldNode] = newNode;
}

void FsdkUtils::copyParams(Node& target, const Node& source) {
    for (auto it = source.param_begin(); it != source.param_end(); ++it) target.setParam(it->first, it->second);
}

Model* FsdkUtils::cloneModel(Design& target, const Model& source, NodeMap* nodeMap) {
    Model* model = Model::create(target, source.getName());
    copyParams(*model, source);
    setOldNewNodeMapping(nodeMap, &source, model);

    // The copied connection parameters still name the source wires until
    // they are moved below.
    NodeMap copies;
    for (const Block& block : source) {
        Block* newBlock = Block::create(*model, block.getName());
        copyParams(*newBlock, block);
        copies[&block] = newBlock;
        setOldNewNodeMapping(nodeMap, &block, newBlock);
        for (const Wire& wire : block) {
            Wire* newWire = Wire::create(*newBlock, wire.getName());
            copyParams(*newWire, wire);
            copies[&wire] = newWire;
            setOldNewNodeMapping(nodeMap, &wire, newWire);
        }
    }
    // Runs after all the blocks and wires exist, since a port may be fed by a wire of a later
    // block. Ports are read from the source, so changing the copy cannot disturb the iteration.
    for (const Block& block : source) {
        Node* newBlock = copyOf(copies, &block);
        for (const Port& port : block.ports())
            newBlock->setParam(port.getName(), NodeValue::get(copyOf(copies, &port.getWire())));
    }
    return model;
}

Design* FsdkUtils::cloneDesign(const Design& source, NodeMap* nodeMap) {
    // Built in the current Context, so one must be active. The caller receives the new design.
    Design* design = new Design(ContextMgr::get());
    copyParams(*design, source);
    setOldNewNodeMapping(nodeMap, &source, design);

    NodeMap copies;
    for (const Model& model : source) copies[&model] = cloneModel(*design, model, nodeMap);

    Context* ctx = design->getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const PureValueRef modelKey = A_MODEL_NODE.get(ctx);
    const ValueRefBase<StringValue> modelBlock = A_MODEL_BLOCK.get(ctx);
    // Waits until all the models are cloned, because a model block may refer to one that comes
    // later.
    for (Model& model : *design) {
        for (Block& block : model) {
            if (block.getParam(typeKey) != modelBlock) continue;
            const Model* referenced = nodeParamToNode<const Model>(block[modelKey]);
            block.setParam(modelKey, NodeValue::get(copyOf(copies, referenced)));
        }
    }
    return design;
}

}  // namespace fsdk
