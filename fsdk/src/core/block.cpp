#include "fsdk/block.h"

#include "fsdk/blockclass.h"
#include "fsdk/context.h"
#include "fsdk/design.h"

namespace fsdk {

const StaticString A_BLOCK_TYPE("blockType");

Block::Block(const PureValueRef& name, Model* model)
    : Node(name, model), mDesign(&model->getDesign()), mClass(mDesign->getContext()->getBlockClass({})) {
    model->registerBlock(this);
}

Block* Block::create(Model& model, const PureValueRef& name) { return new Block(name, &model); }

Block* Block::create(Model& model, const std::string& name) {
    return create(model, PureValueRef(StringValue::get(name, model.getContext())));
}

Block::~Block() {
    // Removing a connection parameter erases its port: step before.
    for (auto it = mPortMap.begin(); it != mPortMap.end();) {
        const PureValueRef key = it->first;
        ++it;
        setParam(key, ValueRefBase<Value>());
    }
    cleanup();
    getModel().unregisterBlock(this);
}

Model& Block::getModel() { return static_cast<Model&>(*getParent()); }

const Model& Block::getModel() const { return static_cast<const Model&>(*getParent()); }

Context* Block::getContext() const { return mDesign->getContext(); }

Port* Block::getPort(const PureValueRef& key) {
    if (!key.valid()) return nullptr;
    auto it = mPortMap.find(key);
    return it == mPortMap.end() ? nullptr : it->second;
}

const Port* Block::getPort(const PureValueRef& key) const { return const_cast<Block*>(this)->getPort(key); }

Wire* Block::getWire(const PureValueRef& name) { return static_cast<Wire*>(getChild(name)); }

const Wire* Block::getWire(const PureValueRef& name) const { return static_cast<const Wire*>(getChild(name)); }

void Block::notifyParamChanging(const PureValueRef& key, const ValueRefBase<Value>& oldValue,
                                const ValueRefBase<Value>& newValue) {
    Context* ctx = getContext();
    if (key == A_BLOCK_TYPE.get(ctx)) mClass = ctx->getBlockClass(newValue);

    if (Wire* oldWire = nodeValueToNode<Wire>(oldValue)) {
        const std::size_t assert_size = mPortMap.size();
        auto it = mPortMap.find(key);
        if (FSDK_ASSERT(mPortMap.end() != it)) {
            Port* port = it->second;
            oldWire->unregisterPort(port);
            mPortMap.erase(it);
            delete port;
        }
        FSDK_ASSERT(mPortMap.size() == assert_size - 1);
    }
    if (Wire* newWire = nodeValueToNode<Wire>(newValue)) {
        const std::size_t assert_size = mPortMap.size();
        Port* port = new Port(this, key, newWire);
        mPortMap.emplace(key, port);
        FSDK_ASSERT(mPortMap.size() == assert_size + 1);
        newWire->registerPort(port);
    }
}

void Block::notifyUnprocessed() { getModel().notifyUnprocessed(this); }

void MaybePort::setWire(Wire* wire) const {
    if (wire)
        setWire(*wire);
    else
        clearWire();
}

}  // namespace fsdk
