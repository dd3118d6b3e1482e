// Stand-in type handlers and graph builders for the type-inference tests and
// benchmark: the model boundary rule every handler library must follow
// (record each wire and port as read), a typed source, a typed sink and a
// widest-of-inputs operator; and a log listener that keeps what it is told.
#pragma once

#include <string>
#include <vector>

#include <testsupport/kitlog.h>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"

namespace fsdk {
namespace test {

// Input, output and model-reference blocks: each wire, then each port,
// records the type it reads, so types cross model boundaries.
class BoundaryTyping : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override {
        for (const Wire& wire : api.getBlock()) api.setType(wire, api.getConnectedType(wire));
        for (const Port& port : api.getBlock().ports()) api.setType(port, api.getConnectedType(port));
    }
};

// The type value under "sourceType" on every output.
class SourceTyping : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override {
        const PureValueRef type(api.getParam(StringValue::get("sourceType", ContextMgr::get())));
        NameEnumerator outputs = api.getOutputNames();
        while (outputs.next()) api.setOutputType(outputs.get(), type);
    }
};

// The type value under "sourceType" on every input: types what feeds it.
class PinTyping : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override {
        const PureValueRef type(api.getParam(StringValue::get("sourceType", ContextMgr::get())));
        NameEnumerator inputs = api.getInputNames();
        while (inputs.next()) api.setInputType(inputs.get(), type);
    }
};

// The widest of the inputs on every output.
class WidestTyping : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override {
        Context* ctx = ContextMgr::get();
        NameEnumerator inputs = api.getInputNames();
        if (!inputs.next()) return;
        NumTypeSpec result(api.getInputType(inputs.get()), ctx);
        while (inputs.next()) result.applyOp(NumTypeSpec(api.getInputType(inputs.get()), ctx), NumTypeSpec::Widest);
        NameEnumerator outputs = api.getOutputNames();
        while (outputs.next()) api.setOutputType(outputs.get(), result.toValue(ctx));
    }
};

// Block types "source" and "widest", and the boundary blocks.
inline void registerTyping(Context* ctx) {
    for (const StaticString* boundary : {&A_INPUT_BLOCK, &A_OUTPUT_BLOCK, &A_MODEL_BLOCK})
        ctx->getBlockClass(boundary->get(ctx))->registerHandler<TypeInferHandler>(new BoundaryTyping);
    ctx->getBlockClass(StringValue::get("source", ctx))->registerHandler<TypeInferHandler2>(new SourceTyping);
    ctx->getBlockClass(StringValue::get("widest", ctx))->registerHandler<TypeInferHandler2>(new WidestTyping);
}

inline Block* addBlock(Model& model, const std::string& name, const std::string& type) {
    Block* block = Block::create(model, name);
    Context* ctx = model.getContext();
    if (!type.empty()) block->setParam(A_BLOCK_TYPE.get(ctx), StringValue::get(type, ctx));
    return block;
}

inline Block* addSource(Model& model, const std::string& name, const PureValueRef& type) {
    Block* block = addBlock(model, name, "source");
    block->setParam(StringValue::get("sourceType", model.getContext()), type);
    return block;
}

inline Block* addModelRef(Model& model, const std::string& name, Model& referenced) {
    Block* block = addBlock(model, name, A_MODEL_BLOCK.getString());
    block->setParam(A_MODEL_NODE.get(model.getContext()), referenced);
    return block;
}

// The block's wire of that name, made when missing.
inline Wire& wireOf(Block& block, const std::string& name) {
    Wire* wire = block.getWire(StringValue::get(name, block.getContext()));
    return wire ? *wire : *Wire::create(block, name);
}

// Connects the consumer's input `key` to the driver's wire `wireName`.
inline Port& connect(Block& driver, const std::string& wireName, Block& consumer, const PureValueRef& key) {
    consumer.setParam(key, wireOf(driver, wireName));
    return *consumer.getPort(key);
}

inline Port& connect(Block& driver, const std::string& wireName, Block& consumer, const std::string& key) {
    return connect(driver, wireName, consumer, StringValue::get(key, consumer.getContext()));
}

}  // namespace test
}  // namespace fsdk
