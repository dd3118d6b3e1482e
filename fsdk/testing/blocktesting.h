// Fixture of the IP and stall block tests: blocks of a handler library fed
// by typed sources and read by typed consumers, and readers of what a block
// ends up with.
#pragma once

#include <string>
#include <vector>

#include "unrolltesting.h"

namespace fsdk {
namespace test {

class BlockTest : public UnrollTest {
protected:
    // A source of a typed wire feeding the input `key`.
    Block* feedFrom(Block& block, const PureValueRef& key, const std::string& wireType) {
        Block* source = typed(*top, "s" + std::to_string(sources++), {}, {{"o", wireType}});
        connect(*source, "o", block, key);
        return source;
    }
    // A consumer of the output wire (made when missing).
    Block* consume(Block& block, const PureValueRef& wire, const std::string& wireType) {
        Block* sink = typed(*top, "k" + std::to_string(sinks++), {{"i", wireType}}, {});
        Wire* w = block.getWire(wire);
        sink->setParam(str("i"), w ? *w : *Wire::create(block, wire));
        return sink;
    }
    // The keys of a block's inputs and the names of its wires, in order.
    static std::vector<std::string> portKeys(const Block& block) {
        std::vector<std::string> keys;
        for (const Port& port : block.ports()) keys.push_back(port.getName()->toString());
        return keys;
    }
    static std::vector<std::string> wireNames(const Block& block) {
        std::vector<std::string> names;
        for (const Wire& wire : block) names.push_back(wire.getName()->toString());
        return names;
    }

    int sources = 0;
    int sinks = 0;
};

}  // namespace test
}  // namespace fsdk
