// Unrolling whole designs: a complex vector through three levels of models
// down to scalar element blocks, and an aggregate across a model boundary;
// both type again afterwards.
#include <memory>
#include <utility>

#include "fsdk/modeltreepass.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"
#include "unrolldesigns.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::link;

class DesignUnrolling : public test::UnrollTest {
protected:
    // What feeds the input once every pack block that meets an unpack block
    // is seen through: "block.wire" of the first other driver. Unpack
    // blocks select an element or part, pack blocks take the last selected.
    std::string source(const Block& consumer, const PureValueRef& key) const {
        std::vector<PureValueRef> selected;
        const Port* port = consumer.getPort(key);
        while (port) {
            const Wire& wire = port->getWire();
            const Block& driver = wire.getBlock();
            const std::string kind = typeOf(driver);
            if (kind == "vectorUnpackBlock" || kind == "complexUnpackBlock" || kind == "aggregateUnpackBlock") {
                selected.push_back(wire.getName());
                port = &*driver.port_begin();
            } else if (kind == "vectorPackBlock" || kind == "aggregatePackBlock") {
                port = driver.getPort(selected.back());
                selected.pop_back();
            } else if (kind == "complexPackBlock") {
                const bool imag = selected.back() == A_CUNPACK_WIRE_IMAG.get(ctx);
                port = driver.getPort((imag ? A_CPACK_PORT_IMAG : A_CPACK_PORT_REAL).get(ctx));
                selected.pop_back();
            } else {
                return driver.getName()->toString() + "." + wire.getName()->toString();
            }
        }
        return "-";
    }

    // The instance chain of the model; false when it has none or several.
    bool chainOf(const Model& model, RefChain& chain) {
        PassScheduler scheduler;
        scheduler.requirePass(ModelTreePass::sName);
        const PassResults results = scheduler.apply(*design);
        return static_cast<const ModelTreePass&>(results.getPass(ModelTreePass::sName)).getRefChain(model, chain);
    }

    // Every input and output of the design that a fresh inference leaves
    // untyped, as "model/block.signal"; each model seen through its chain.
    std::vector<std::string> untypedAfterFreshInference() {
        GlobalTypePass types;
        std::vector<std::string> untyped;
        for (const Model& model : *design) {
            RefChain chain;
            if (!chainOf(model, chain)) continue;
            const std::string prefix = model.getName()->toString() + "/";
            for (const Block& block : model) {
                for (const Port& port : block.ports())
                    if (!types.getType(port, chain).valid())
                        untyped.push_back(prefix + block.getName()->toString() + "." + port.getName()->toString());
                for (const Wire& wire : block)
                    if (!types.getType(wire, chain).valid())
                        untyped.push_back(prefix + block.getName()->toString() + "." + wire.getName()->toString());
            }
        }
        return untyped;
    }
};

// 1,024 complex elements through three levels of models to an adder.
TEST_F(DesignUnrolling, AComplexVectorThroughThreeModelLevelsBecomesElementBlocks) {
    constexpr int kElements = 1024;
    const std::string element = "(typeSFixed 8 0)";
    const std::vector<Model*> levels = test::buildComplexVectorLevels(*design, *top, kElements, 3).levels;
    run({UnrollVectorCrossModelPass::sName, UnrollVectorPass::sName, UnrollComplexCrossModelPass::sName,
         UnrollComplexPass::sName});
    EXPECT_EQ(std::vector<std::string>{}, messages());

    // The element adders: one per element and part, named by the element
    // and the part.
    const Model& l3 = *levels[2];
    EXPECT_EQ(nullptr, l3.getBlock(str("add")));
    std::size_t adders = 0;
    for (const Block& b : l3) adders += typeOf(b) == "addBlock";
    EXPECT_EQ(2u * kElements, adders);
    for (int k : {0, 1, 511, kElements - 1}) {
        for (const char* part : {"real", "imag"}) {
            const std::string name = "((add " + std::to_string(k) + ") " + part + ")";
            const Block* adder = block(*levels[2], name);
            ASSERT_NE(nullptr, adder) << name;
            // Both inputs read the element's part off the model's input.
            const std::string input = "((in vunroll) cunroll).(x " + std::string(part) + " " + std::to_string(k) + ")";
            EXPECT_EQ(input, source(*adder, num(0)));
            EXPECT_EQ(input, source(*adder, num(1)));
        }
    }

    // Every boundary carries one scalar signal per element and part, named
    // (name part element) on both sides of each model boundary.
    const auto boundaryNames = [&](const Node& boundary) {
        std::size_t real = 0, imag = 0;
        for (const Node& wire : boundary) {
            const std::string text = wire.getName()->toString();
            real += text.find(" real ") != std::string::npos;
            imag += text.find(" imag ") != std::string::npos;
        }
        return std::make_pair(real, imag);
    };
    const std::pair<std::size_t, std::size_t> perPart(kElements, kElements);
    for (const Model* model : levels) {
        const Block* in = block(*const_cast<Model*>(model), "((in vunroll) cunroll)");
        const Block* out = block(*const_cast<Model*>(model), "((out vunroll) cunroll)");
        ASSERT_TRUE(in && out) << model->getName()->toString();
        EXPECT_EQ(perPart, boundaryNames(*in));
        EXPECT_EQ(2u * kElements, out->port_size());
        EXPECT_NE(nullptr, out->getPort(tuple("(y imag 1023)")));
        EXPECT_NE(nullptr, in->getWire(tuple("(x real 0)")));
    }
    const Block* ref = block("((m1 vunroll) cunroll)");
    ASSERT_NE(nullptr, ref);
    EXPECT_EQ(perPart, boundaryNames(*ref));
    EXPECT_EQ(2u * kElements, ref->port_size());
    EXPECT_NE(nullptr, ref->getPort(tuple("(x imag 7)")));
    EXPECT_NE(nullptr, ref->getWire(tuple("(y real 7)")));
    for (const char* name : {"((m2 vunroll) cunroll)", "((m3 vunroll) cunroll)"}) {
        bool found = false;
        for (Model* model : levels) found = found || block(*model, name) != nullptr;
        EXPECT_TRUE(found) << name;
    }

    // The scalar design types again: the source's vector reaches its
    // consumers through the unpack trees, and each adder's output is one
    // bit wider than its inputs.
    EXPECT_EQ(std::vector<std::string>{}, untypedAfterFreshInference());
    GlobalTypePass types;
    RefChain chain;
    ASSERT_TRUE(chainOf(l3, chain));
    const Block* adder = block(*levels[2], "((add 5) imag)");
    EXPECT_EQ(type(element), types.getType(adder->getPort(num(0)), chain));
    EXPECT_EQ(type("(typeSFixed 9 0)"), types.getType(adder->getWire(A_PRIM_WIRE_OUT.get(ctx)), chain));
}

// top: src0 -> m0 -> sink0, src1 -> m1 -> sink1; sub: in -> add (x + x) ->
// out. Instances that type the model alike unroll it once for both; typed
// otherwise, the model is left as it was, with the messages of a model
// whose types are unknown.
TEST_F(DesignUnrolling, AModelOfTwoInstancesUnrollsOnceWhenTheyTypeItAlike) {
    const PureValueRef x = str("x"), y = str("y");
    for (const char* second : {"(typeVector 2 (typeSFixed 8 0))", "(typeVector 2 (typeSFixed 6 0))"}) {
        SCOPED_TRACE(second);
        for (const char* name : {"sub", "top"}) delete design->getModel(str(name));
        log.entries.clear();
        top = Model::create(*design, "top");
        Model* sub = Model::create(*design, "sub");
        Block* in = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
        Block* add = addBlock(*sub, "add", A_ADD_BLOCK.getString());
        Block* out = addBlock(*sub, "out", A_OUTPUT_BLOCK.getString());
        link(*in, x, *add, num(0));
        link(*in, x, *add, num(1));
        link(*add, A_PRIM_WIRE_OUT.get(ctx), *out, y);
        const std::string signals[] = {"(typeVector 2 (typeSFixed 8 0))", second};
        for (int k = 0; k < 2; ++k) {
            const std::string n = std::to_string(k);
            Block* src = typed(*top, "src" + n, {}, {{"o", signals[k]}});
            Block* m = addModelRef(*top, "m" + n, *sub);
            link(*src, str("o"), *m, x);
            link(*m, y, *addBlock(*top, "sink" + n, "sink"), str("i"));
        }
        run({UnrollVectorCrossModelPass::sName, UnrollVectorPass::sName});
        const bool alike = signals[0] == signals[1];
        EXPECT_EQ(alike, messages().empty()) << ::testing::PrintToString(messages());
        EXPECT_EQ(!alike, sub->getBlock(str("add")) != nullptr);
        for (int element = 0; element < 2; ++element)
            EXPECT_EQ(alike, block(*sub, "(add " + std::to_string(element) + ")") != nullptr) << element;
    }
}

// top: src -> m -> sink; sub: in -> out. Each side of the boundary gets one
// signal per member, packed and unpacked where the aggregate is still
// whole.
TEST_F(DesignUnrolling, AnAggregateCrossesAModelBoundaryMemberByMember) {
    const std::string members[] = {"(typeUFixed 4 0)", "(typeSFixed 6 2)", "(typeVector 2 (typeUFixed 1 0))"};
    const std::string aggregate = "(typeAggregate " + members[0] + " " + members[1] + " " + members[2] + ")";
    const PureValueRef x = str("x"), y = str("y");
    Model* sub = Model::create(*design, "sub");
    Block* in = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
    Block* out = addBlock(*sub, "out", A_OUTPUT_BLOCK.getString());
    link(*in, x, *out, y);
    Block* src = typed(*top, "src", {}, {{"o", aggregate}});
    Block* m = addModelRef(*top, "m", *sub);
    link(*src, str("o"), *m, x);
    Block* sink = typed(*top, "sink", {}, {});
    link(*m, y, *sink, str("i"));
    run({UnrollAggregateCrossModelPass::sName, UnrollAggregatePass::sName});
    EXPECT_EQ(std::vector<std::string>{}, messages());

    // Outside: the source is unpacked into the members' inputs, the
    // members' outputs are packed for the sink.
    const Block* ref = block("(m aunroll)");
    const Block* pack = block("(m y apack)");
    ASSERT_TRUE(ref && pack);
    EXPECT_EQ("(m y apack).aggregateWireOut", feed(*sink, "i"));
    EXPECT_EQ("src.o", feed(*block("(m x aunpack)"), A_AUNPACK_PORT_IN.getString()));
    // Inside: each member passes from the input block to the output block.
    const Block* inside = block(*sub, "(out aunroll)");
    ASSERT_NE(nullptr, inside);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ("(m x aunpack)." + n, feed(*ref, "(x " + n + ")"));
        EXPECT_EQ("(m aunroll).(y " + n + ")", feed(*pack, num(i)));
        EXPECT_EQ("(in aunroll).(x " + n + ")", source(*inside, tuple("(y " + n + ")")));
    }
    EXPECT_EQ(3u, ref->size());
    EXPECT_EQ(nullptr, sub->getBlock(str("in")));
    EXPECT_EQ(nullptr, sub->getBlock(str("out")));

    // Each member keeps its type on both sides.
    EXPECT_EQ(std::vector<std::string>{}, untypedAfterFreshInference());
    GlobalTypePass types;
    RefChain chain;
    ASSERT_TRUE(chainOf(*sub, chain));
    for (int i = 0; i < 3; ++i) {
        const PureValueRef member = tuple("(x " + std::to_string(i) + ")");
        EXPECT_EQ(type(members[i]), types.getType(ref->getPort(member), RefChain()));
        EXPECT_EQ(type(members[i]), types.getType(block(*sub, "(in aunroll)")->getWire(member), chain));
    }
    EXPECT_EQ(type(aggregate), types.getType(sink->getPort(str("i")), RefChain()));
}

}  // namespace
}  // namespace fsdk
