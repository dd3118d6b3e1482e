// Fixture of the graph transformation pass tests: blocks of any kind wired
// by "block.wire" texts, a listing of what a model holds, and the messages
// a run logged.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "unrolltesting.h"

namespace fsdk {
namespace test {

class PassTest : public UnrollTest {
protected:
    using Inputs = std::vector<std::pair<std::string, std::string>>;

    // A block of the kind in the model, its inputs (key text, "block.wire"
    // of the same model) connected and its output wires made; keys and wire
    // names in the value text form ("0" is a number).
    Block* make(Model& model, const std::string& name, const std::string& kind, const Inputs& inputs = {},
                const std::vector<std::string>& wires = {"primWireOut"}) {
        Block* block = addBlock(model, name, kind);
        for (const std::string& wire : wires) Wire::create(*block, type(wire));
        for (const auto& input : inputs) block->setParam(type(input.first), *wireNamed(model, input.second));
        return block;
    }
    Block* make(const std::string& name, const std::string& kind, const Inputs& inputs = {},
                const std::vector<std::string>& wires = {"primWireOut"}) {
        return make(*top, name, kind, inputs, wires);
    }

    // The wire a "block.wire" text names in the model.
    Wire* wireNamed(Model& model, const std::string& text) const {
        const std::size_t dot = text.rfind('.');
        Block* driver = model.getBlock(type(text.substr(0, dot)));
        EXPECT_NE(nullptr, driver) << text;
        return driver ? driver->getWire(type(text.substr(dot + 1))) : nullptr;
    }

    // One line per block in block order: "name kind key<-driver.wire ...",
    // and " = value" for each other parameter named in `shown`.
    static std::vector<std::string> listing(const Model& model, const std::vector<std::string>& shown = {}) {
        std::vector<std::string> lines;
        for (const Block& block : model) lines.push_back(line(block, shown));
        return lines;
    }
    static std::string line(const Block& block, const std::vector<std::string>& shown = {}) {
        std::string text = block.getName()->toString() + " " + typeOf(block);
        for (const Port& port : block.ports())
            text += " " + port.getName()->toString() + "<-" + feed(block, port.getName());
        for (const std::string& key : shown) {
            const ValueRefBase<const Value> value = block.getParam(StringValue::get(key, block.getContext()));
            if (value.valid()) text += " " + key + "=" + value->toString();
        }
        return text;
    }

    // The messages logged at the level (0 info, 1 warning, 2 error), each
    // with its parameters as "key=value" in key order.
    std::vector<std::string> logged(int level) const { return log.lines(level); }
};

}  // namespace test
}  // namespace fsdk
