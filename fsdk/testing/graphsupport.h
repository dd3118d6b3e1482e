// Fixtures of the design-graph tests: a current Context with one design.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace test {

class GraphTest : public ::testing::Test {
protected:
    GraphTest() : ctx(scope.context()), design(new Design(ctx)) {}
    ~GraphTest() override { delete design; }

    PureValueRef str(const std::string& text) const { return StringValue::get(text, ctx); }
    PureValueRef num(int n) const { return NumberValue::get(n, ctx); }

    // The text forms of a node's children, in order.
    static std::vector<std::string> childNames(const Node& node) {
        std::vector<std::string> names;
        for (const Node& child : node) names.push_back(child.getName()->toString());
        return names;
    }

    // Each "block.key" a wire feeds, in connection order.
    static std::vector<std::string> fedInputs(const Wire& wire) {
        std::vector<std::string> inputs;
        for (const Port& port : wire.ports())
            inputs.push_back(port.getBlock().getName()->toString() + "." + port.getName()->toString());
        return inputs;
    }

    ContextMgr scope;
    Context* ctx;
    Design* design;
};

// Records what a design reports, as "block b", "model m" or "design".
class RecordingListener final : public DesignListener {
public:
    void notifyUnprocessed(Block* block) override { events.push_back("block " + block->getName()->toString()); }
    void notifyUnprocessed(Model* model) override { events.push_back("model " + model->getName()->toString()); }
    void notifyUnprocessed(Design*) override { events.push_back("design"); }
    std::vector<std::string> events;
};

}  // namespace test
}  // namespace fsdk
