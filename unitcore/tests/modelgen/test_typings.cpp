// Model references typed apart: one CModel per distinct typing of a model's
// instances, found by model and reference chain, each simulated against the
// value of what it computes.
#include <gtest/gtest.h>

#include "modelgen_support.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// x·x + x in the output type: the exact value at the output's weights
// (floor below), wrapped to its width.
std::int64_t polynomialOf(std::int64_t x, const NumTypeSpec& in, const NumTypeSpec& out) {
    const int f = in.fracBits();
    std::int64_t exact = x * x + x * (std::int64_t(1) << f);  // at weight 2^-2f
    const int shift = out.fracBits() - 2 * f;
    exact = shift >= 0 ? exact * (std::int64_t(1) << shift) : exact >> -shift;
    const int w = out.fixedBits();
    return out.isSigned() ? wrapSigned(exact, w) : exact & ((std::int64_t(1) << w) - 1);
}

// A random pattern of the type, as the boundary buffers hold it.
std::int64_t randomOf(const NumTypeSpec& type, std::mt19937_64& random) {
    const int w = type.fixedBits();
    const std::int64_t raw = static_cast<std::int64_t>(random() % (std::uint64_t(1) << w));
    return type.isSigned() ? wrapSigned(raw, w) : raw;
}

const Block& blockNamed(const Model& model, const std::string& name) {
    for (const Block& block : model)
        if (block.getName()->toString() == name) return block;
    throw std::runtime_error("no block " + name);
}

struct TypingCase {
    std::string label;
    std::vector<std::string> otherModels;  // further models of the design, by name
    std::string secondName;                // the CModel of the second typing
};

// Three references to one model: the first and third typed alike, the
// second apart. Two CModels are built for the model, the shared one found
// through both of its chains, and each computes its typing's polynomial.
TEST(ModelGenTypings, EachDistinctTypingOfAModelGetsACModel) {
    const std::vector<NumTypeSpec> inTypes = {NumTypeSpec::sfixed(3, 5), NumTypeSpec::ufixed(6, 0),
                                              NumTypeSpec::sfixed(3, 5)};
    const std::vector<TypingCase> cases = {
        {"alone", {}, "poly_t2"},
        {"with a model already named poly_t2", {"poly_t2"}, "poly_t3"},
        {"with poly_t2 and poly_t3 taken", {"poly_t3", "poly_t2"}, "poly_t4"},
    };
    for (const TypingCase& c : cases) {
        DesignBuilder d;
        Model& inner = *Model::create(d.design, "poly");
        {
            Block* in = d.block(inner, "in", A_INPUT_BLOCK);
            Block* out = d.block(inner, "out", A_OUTPUT_BLOCK);
            Wire& x = d.wire(*in, d.num(0));
            Block* square = d.block(inner, "sq", A_MULT_BLOCK);
            d.connect(x, *square, d.num(0));
            d.connect(x, *square, d.num(1));
            Block* sum = d.block(inner, "sum", A_ADD_BLOCK);
            d.connect(d.wire(*square, A_PRIM_WIRE_OUT.get(d.ctx)), *sum, d.num(0));
            d.connect(x, *sum, d.num(1));
            d.connect(d.wire(*sum, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
        }
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        for (size_t k = 0; k < inTypes.size(); ++k) {
            Wire& x = d.typedInput(top, *in, static_cast<int>(k), inTypes[k]);
            Block* ref = d.block(top, "ref" + std::to_string(k), A_MODEL_BLOCK);
            ref->setParam(A_MODEL_NODE.get(d.ctx), inner);
            d.connect(x, *ref, d.num(0));
            d.connect(d.wire(*ref, d.num(0)), *out, d.num(static_cast<int>(k)));
        }
        for (const std::string& name : c.otherModels) Model::create(d.design, name);

        Generated g(d.design);
        const Model& poly = *g.design.getModel(StringValue::get("poly", g.scope.context()));
        const Model& gTop = *g.design.getModel(StringValue::get("top", g.scope.context()));
        std::vector<CModel*> byRef;
        for (size_t k = 0; k < inTypes.size(); ++k)
            byRef.push_back(g.database.getCModel(poly, {&blockNamed(gTop, "ref" + std::to_string(k))}));
        ASSERT_NE(nullptr, byRef[0]) << c.label;
        ASSERT_NE(nullptr, byRef[1]) << c.label;
        EXPECT_EQ(byRef[0], byRef[2]) << c.label << ": typed alike, one model";
        EXPECT_NE(byRef[0], byRef[1]) << c.label;
        EXPECT_EQ("poly", byRef[0]->get_name()) << c.label;
        EXPECT_EQ(c.secondName, byRef[1]->get_name()) << c.label;
        EXPECT_EQ(byRef[0], g.database.getCModel(poly)) << c.label << ": the first typing met";
        EXPECT_EQ(&g.model("top"), g.database.getCModel(gTop, {})) << c.label;
        EXPECT_EQ(nullptr, g.database.getCModel(poly, {})) << c.label << ": not an instance";
        EXPECT_EQ(nullptr, g.database.getCModel(gTop, {&blockNamed(gTop, "ref0")})) << c.label;

        // Each standalone model against the value of its own typing.
        GlobalTypePass types;
        for (size_t k : {size_t(0), size_t(1)}) {
            const RefChain chain = {&blockNamed(gTop, "ref" + std::to_string(k))};
            const Port& result = *poly.getOutputBlock()->getPort(NumberValue::get(0, g.scope.context()));
            const NumTypeSpec outType(types.getType(result.getWire(), chain), g.design.getContext());
            Runner runner(*byRef[k]);
            ASSERT_EQ(1u, runner.in.size());
            std::mt19937_64 random(11 + k);
            expectStream(
                runner, byRef[k]->inputToOutputLatency(true), 200, random,
                [&](std::vector<std::int64_t>& v, std::mt19937_64& r) { v[0] = randomOf(inTypes[k], r); },
                [&](const std::vector<std::int64_t>& v) {
                    return std::vector<std::int64_t>{polynomialOf(v[0], inTypes[k], outType)};
                },
                c.label + ", " + byRef[k]->get_name());
        }
        // The parent builds every instance with its own typing.
        Runner parent(g.model("top"));
        std::mt19937_64 random(3);
        expectStream(
            parent, g.model("top").inputToOutputLatency(true), 200, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                for (size_t k = 0; k < v.size(); ++k) v[k] = randomOf(inTypes[k], r);
            },
            [&](const std::vector<std::int64_t>& v) {
                std::vector<std::int64_t> y;
                for (size_t k = 0; k < v.size(); ++k) y.push_back(polynomialOf(v[k], inTypes[k], g.outputTypes[k]));
                return y;
            },
            c.label + ", top");
    }
}

}  // namespace
