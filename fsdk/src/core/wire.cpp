/*
 * Creates wires in their block and tracks the ports each wire feeds; connections are cut and moved
 * through the parameters of the fed blocks, under the port's name, and not by editing the list
 * directly.
 */
#include "fsdk/wire.h"

#include "fsdk/block.h"
#include "fsdk/design.h"

namespace fsdk {

Wire::Wire(const PureValueRef& name, Block* block) : Node(name, block), mDesign(&block->getModel().getDesign()) {
    block->registerWire(this);
}

Wire* Wire::create(Block& block, const PureValueRef& name) { return new Wire(name, &block); }

Wire* Wire::create(Block& block, const std::string& name) {
    return create(block, PureValueRef(StringValue::get(name, block.getContext())));
}

Wire::~Wire() {
    // Disconnects the fed blocks while this wire is still whole and registered; a port left
    // connected would point to a deleted wire.
    for (Port* port : fedPorts()) port->getBlock().setParam(port->getName(), ValueRefBase<Value>());
    cleanup();
    getBlock().unregisterWire(this);
}

Block& Wire::getBlock() { return static_cast<Block&>(*getParent()); }

const Block& Wire::getBlock() const { return static_cast<const Block&>(*getParent()); }

Context* Wire::getContext() const { return mDesign->getContext(); }

void Wire::replace(Wire& other) {
    // Replacing a wire by itself would only set the same connections again.
    if (&other == this) return;
    for (Port* port : fedPorts()) port->getBlock().setParam(port->getName(), other);
}

void Wire::unregisterPort(Port* port) {
    // The hook is checked because iterator_to needs a port that is in this list.
    if (FSDK_ASSERT(port->mWire == this && port->mWireHook.is_linked())) mPorts.erase(mPorts.iterator_to(*port));
}

// Each cut or move takes its port out of the list: a walk goes over a copy.
std::vector<Port*> Wire::fedPorts() {
    std::vector<Port*> fed;
    fed.reserve(mPorts.size());
    for (Port& port : mPorts) fed.push_back(&port);
    return fed;
}

}  // namespace fsdk
