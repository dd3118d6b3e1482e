// Fixtures of the unroll and tracing tests: blocks typed from their own
// parameters, a pass runner and readers of what feeds what.
#pragma once

#include <string>
#include <vector>

#include "fsdk/pass.h"
#include "fsdk/typeinferpass.h"
#include "graphsupport.h"
#include "typinghandlers.h"

namespace fsdk {
namespace test {

// Block type "typed": input k takes the type under ("in", k), output wire w
// the type under ("out", w).
class ParamTyping : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override {
        Context* ctx = ContextMgr::get();
        const PureValueRef in = StringValue::get("in", ctx), out = StringValue::get("out", ctx);
        NameEnumerator inputs = api.getInputNames();
        while (inputs.next())
            api.setInputType(inputs.get(), PureValueRef(api.getParam(PureTupleValue::get(in, inputs.get(), ctx))));
        NameEnumerator outputs = api.getOutputNames();
        while (outputs.next())
            api.setOutputType(outputs.get(), PureValueRef(api.getParam(PureTupleValue::get(out, outputs.get(), ctx))));
    }
};

class UnrollTest : public GraphTest {
protected:
    UnrollTest() : top(Model::create(*design, "top")) {
        ctx->getBlockClass(str("typed"))->registerHandler<TypeInferHandler2>(new ParamTyping);
        ctx->setListener(&log);
    }
    ~UnrollTest() override { ctx->setListener(nullptr); }

    PureValueRef type(const std::string& text) const { return PureValueRef(Value::parse(text, ctx)); }
    PureValueRef tuple(const std::string& text) const { return type(text); }

    // A "typed" block with the given input and output types.
    Block* typed(Model& model, const std::string& name, const std::vector<std::pair<std::string, std::string>>& inputs,
                 const std::vector<std::pair<std::string, std::string>>& outputs) {
        Block* block = addBlock(model, name, "typed");
        for (const auto& in : inputs)
            block->setParam(PureTupleValue::get(str("in"), str(in.first), ctx), type(in.second));
        for (const auto& out : outputs) {
            block->setParam(PureTupleValue::get(str("out"), str(out.first), ctx), type(out.second));
            wireOf(*block, out.first);
        }
        return block;
    }

    // Runs the passes, in order, with their needs; the results go at once.
    void run(const std::vector<std::string>& passes) {
        PassScheduler scheduler;
        for (const std::string& pass : passes) scheduler.addPass(pass);
        scheduler.apply(*design);
    }

    std::vector<std::string> messages() const { return log.messages(); }

    Block* block(const std::string& text) const { return top->getBlock(type(text)); }
    Block* block(Model& model, const std::string& text) const { return model.getBlock(type(text)); }

    // "driver.wire" for the input `key` of a block, "-" when unconnected.
    static std::string feed(const Block& block, const PureValueRef& key) {
        const Port* port = block.getPort(key);
        if (!port) return "-";
        return port->getWire().getBlock().getName()->toString() + "." + port->getWire().getName()->toString();
    }
    std::string feed(const Block& block, const std::string& key) const { return feed(block, type(key)); }

    static std::string typeOf(const Block& block) {
        const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
        return kind.valid() ? kind->toString() : "-";
    }

    Model* top;
    testsupport::KitLog log;
};

}  // namespace test
}  // namespace fsdk
