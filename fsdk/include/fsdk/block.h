// Blocks: the operations of a model. A block's connections are parameters
// (input name -> reference to a wire), so everything that reads or writes
// parameters handles connections; the block keeps its ports and its block
// class in step with them.
#pragma once

#include <boost/iterator/transform_iterator.hpp>
#include <boost/range/iterator_range.hpp>
#include <map>
#include <string>

#include "fsdk/node.h"
#include "fsdk/staticstring.h"
#include "fsdk/wire.h"

namespace fsdk {

class BlockClass;
class Design;
class Model;

// "blockType": the parameter naming a block's kind.
extern const StaticString A_BLOCK_TYPE;

namespace internal {
template <class P>
struct PortDeref {
    P& operator()(const std::pair<const PureValueRef, Port*>& entry) const { return *entry.second; }
};
}  // namespace internal

using PortMap = std::map<PureValueRef, Port*, DeepValueCmp>;
// A block's ports in key order.
using BlockPortIterator = boost::transform_iterator<internal::PortDeref<Port>, PortMap::const_iterator>;
using ConstBlockPortIterator = boost::transform_iterator<internal::PortDeref<const Port>, PortMap::const_iterator>;
using BlockPorts = boost::iterator_range<BlockPortIterator>;
using ConstBlockPorts = boost::iterator_range<ConstBlockPortIterator>;

class Block : public Node {
public:
    using iterator = child_iterator<Wire>;
    using const_iterator = child_iterator<const Wire>;

    // A block under the model, of the class of the empty block type; a
    // clashing name becomes a duplicate-name tuple. The string form interns
    // the name as a string value.
    static Block* create(Model& model, const PureValueRef& name);
    static Block* create(Model& model, const std::string& name);
    // Cuts its inputs, then deletes its output wires (cutting what they feed).
    ~Block() override;

    Model& getModel();
    const Model& getModel() const;
    BlockClass* getClass() const { return mClass; }
    Context* getContext() const override;
    void setName(const PureValueRef& name) override { rename(name); }

    // Connected inputs in key order.
    Port* getPort(const PureValueRef& key);
    const Port* getPort(const PureValueRef& key) const;
    std::size_t port_size() const { return mPortMap.size(); }
    BlockPortIterator port_begin() { return BlockPortIterator(mPortMap.begin()); }
    BlockPortIterator port_end() { return BlockPortIterator(mPortMap.end()); }
    ConstBlockPortIterator port_begin() const { return ConstBlockPortIterator(mPortMap.begin()); }
    ConstBlockPortIterator port_end() const { return ConstBlockPortIterator(mPortMap.end()); }
    BlockPorts ports() { return BlockPorts(port_begin(), port_end()); }
    ConstBlockPorts ports() const { return ConstBlockPorts(port_begin(), port_end()); }

    // Output wires in name order.
    iterator begin() { return iterator(Node::begin().base()); }
    iterator end() { return iterator(Node::end().base()); }
    const_iterator begin() const { return const_iterator(Node::begin().base()); }
    const_iterator end() const { return const_iterator(Node::end().base()); }
    Wire* getWire(const PureValueRef& name);
    const Wire* getWire(const PureValueRef& name) const;

protected:
    // Follows "blockType" with the block class and connection parameters
    // with the ports.
    void notifyParamChanging(const PureValueRef& key, const ValueRefBase<Value>& oldValue,
                             const ValueRefBase<Value>& newValue) override;
    void notifyUnprocessed() override;

private:
    Block(const PureValueRef& name, Model* model);

    void registerWire(Wire* wire) { addChild(wire); }
    void unregisterWire(Wire* wire) { removeChild(wire); }

    Design* mDesign;
    BlockClass* mClass;
    PortMap mPortMap;

    friend class Wire;
};

// An input of a block, connected or not. Owns nothing; stays usable after
// the port it named is gone.
class MaybePort {
public:
    MaybePort() : mBlock(nullptr) {}
    MaybePort(Block& block, PureValueRef key) : mBlock(&block), mKey(std::move(key)) {}
    MaybePort(Port& port) : mBlock(&port.getBlock()), mKey(port.getName()) {}

    Block* getBlock() const { return mBlock; }
    PureValueRef getName() const { return mKey; }
    // The port when the input is connected, else null.
    Port* getPort() const { return mBlock ? mBlock->getPort(mKey) : nullptr; }

    // Connects the input to the wire; a null wire cuts it.
    void setWire(Wire& wire) const { mBlock->setParam(mKey, wire); }
    void setWire(Wire* wire) const;
    void clearWire() const { mBlock->setParam(mKey, ValueRefBase<Value>()); }

private:
    Block* mBlock;
    PureValueRef mKey;
};

}  // namespace fsdk
