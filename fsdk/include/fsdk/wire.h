// Wires and ports. A wire is one output signal of a block (a child of its
// driving block); a port is one connected input of a block. Ports are kept
// by the blocks in step with their parameters: an input is connected
// exactly when the block has a parameter under the input's name that refers
// to a wire.
#pragma once

#include <boost/intrusive/list.hpp>
#include <boost/range/iterator_range.hpp>
#include <string>
#include <vector>

#include "fsdk/node.h"

namespace fsdk {

class Block;
class Design;
class Wire;

class Port {
public:
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    Block& getBlock() { return *mBlock; }
    const Block& getBlock() const { return *mBlock; }
    Wire& getWire() { return *mWire; }
    const Wire& getWire() const { return *mWire; }
    // The input's key.
    PureValueRef getName() const { return mKey; }

private:
    Port(Block* block, PureValueRef key, Wire* wire) : mBlock(block), mKey(std::move(key)), mWire(wire) {}

    Block* mBlock;
    PureValueRef mKey;
    Wire* mWire;
    // The port's place among its wire's: a wire may feed thousands of
    // ports, and one leaves it without a search or a shift of the others.
    boost::intrusive::list_member_hook<> mWireHook;

    friend class Block;
    friend class Wire;

public:
    // The ports of one wire, linked through their hooks.
    using WireList = boost::intrusive::list<
        Port, boost::intrusive::member_hook<Port, boost::intrusive::list_member_hook<>, &Port::mWireHook>>;
};

// The ports a wire feeds, in connection order.
using WirePortIterator = Port::WireList::iterator;
using ConstWirePortIterator = Port::WireList::const_iterator;
using WirePorts = boost::iterator_range<WirePortIterator>;
using ConstWirePorts = boost::iterator_range<ConstWirePortIterator>;

class Wire : public Node {
public:
    // A wire driven by the block; a clashing name becomes a duplicate-name
    // tuple. The string form interns the name as a string value.
    static Wire* create(Block& block, const PureValueRef& name);
    static Wire* create(Block& block, const std::string& name);
    // Cuts every connection it feeds.
    ~Wire() override;

    Block& getBlock();
    const Block& getBlock() const;
    Context* getContext() const override;
    void setName(const PureValueRef& name) override { rename(name); }

    std::size_t port_size() const { return mPorts.size(); }
    WirePortIterator port_begin() { return WirePortIterator(mPorts.begin()); }
    WirePortIterator port_end() { return WirePortIterator(mPorts.end()); }
    ConstWirePortIterator port_begin() const { return ConstWirePortIterator(mPorts.begin()); }
    ConstWirePortIterator port_end() const { return ConstWirePortIterator(mPorts.end()); }
    WirePorts ports() { return WirePorts(port_begin(), port_end()); }
    ConstWirePorts ports() const { return ConstWirePorts(port_begin(), port_end()); }

    // Moves every connection of this wire to the other one, appended there
    // in this wire's order. Replacing a wire by itself changes nothing.
    void replace(Wire& other);

private:
    Wire(const PureValueRef& name, Block* block);

    void registerPort(Port* port) { mPorts.push_back(*port); }
    void unregisterPort(Port* port);
    // The ports it feeds now, for a walk that cuts or moves them.
    std::vector<Port*> fedPorts();

    Design* mDesign;
    Port::WireList mPorts;

    friend class Block;
};

}  // namespace fsdk
