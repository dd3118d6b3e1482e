// Designs for the unrolling tests and benchmark: a complex vector handed
// down through nested models to a primitive adder.
#pragma once

#include <string>
#include <vector>

#include "fsdk/primblocks_names.h"
#include "typinghandlers.h"

namespace fsdk {
namespace test {

// The consumer's input `key` reads the driver's wire `wire`, made when
// missing.
inline void link(Block& driver, const PureValueRef& wire, Block& consumer, const PureValueRef& key) {
    Wire* w = driver.getWire(wire);
    consumer.setParam(key, w ? *w : *Wire::create(driver, wire));
}

struct NestedLevels {
    std::vector<Model*> levels;  // L1 (outermost) to Ln
    Block* source;               // in the top model
    Block* sink;
};

// top: src -> m1 -> sink; Lk: in -> m(k+1) -> out; Ln: in -> add (x + x) ->
// out. Models are L1 ... Ln, reference blocks m1 ... mn, signals x in and y
// out. The source, a "source" block, gives a vector of `elements` complex
// signed fixed (8, 0); the sink is a block of a kind without handlers.
inline NestedLevels buildComplexVectorLevels(Design& design, Model& top, int elements, int depth) {
    Context* ctx = design.getContext();
    ctx->getBlockClass(StringValue::get("source", ctx))->registerHandler<TypeInferHandler2>(new SourceTyping);
    const PureValueRef x = StringValue::get("x", ctx), y = StringValue::get("y", ctx);
    const PureValueRef signal =
        PureValueRef(Value::parse("(typeVector " + std::to_string(elements) + " (typeComplex (typeSFixed 8 0)))", ctx));

    NestedLevels built;
    for (int level = 1; level <= depth; ++level)
        built.levels.push_back(Model::create(design, "L" + std::to_string(level)));
    built.source = addSource(top, "src", signal);
    Block* m1 = addModelRef(top, "m1", *built.levels[0]);
    link(*built.source, StringValue::get("o", ctx), *m1, x);
    built.sink = addBlock(top, "sink", "sink");
    link(*m1, y, *built.sink, StringValue::get("i", ctx));
    for (int level = 0; level < depth; ++level) {
        Model& model = *built.levels[level];
        Block* in = addBlock(model, "in", A_INPUT_BLOCK.getString());
        Block* out = addBlock(model, "out", A_OUTPUT_BLOCK.getString());
        if (level + 1 < depth) {
            Block* ref = addModelRef(model, "m" + std::to_string(level + 2), *built.levels[level + 1]);
            link(*in, x, *ref, x);
            link(*ref, y, *out, y);
        } else {
            Block* add = addBlock(model, "add", A_ADD_BLOCK.getString());
            link(*in, x, *add, NumberValue::get(0, ctx));
            link(*in, x, *add, NumberValue::get(1, ctx));
            link(*add, A_PRIM_WIRE_OUT.get(ctx), *out, y);
        }
    }
    return built;
}

}  // namespace test
}  // namespace fsdk
