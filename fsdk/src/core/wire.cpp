#include "fsdk/wire.h"

#include <algorithm>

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
    // Each cut takes its port out of the sequence: work on a copy.
    const std::vector<Port*> fed = mPorts;
    for (Port* port : fed) port->getBlock().setParam(port->getName(), ValueRefBase<Value>());
    cleanup();
    getBlock().unregisterWire(this);
}

Block& Wire::getBlock() { return static_cast<Block&>(*getParent()); }

const Block& Wire::getBlock() const { return static_cast<const Block&>(*getParent()); }

Context* Wire::getContext() const { return mDesign->getContext(); }

void Wire::replace(Wire& other) {
    if (&other == this) return;
    // Each move takes its port out of the sequence: work on a copy.
    const std::vector<Port*> fed = mPorts;
    for (Port* port : fed) port->getBlock().setParam(port->getName(), other);
}

void Wire::unregisterPort(Port* port) {
    auto it = std::find(mPorts.begin(), mPorts.end(), port);
    if (FSDK_ASSERT(mPorts.end() != it)) mPorts.erase(it);
}

}  // namespace fsdk
