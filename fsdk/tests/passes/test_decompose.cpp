// The composite and floating-point decomposition passes: which blocks are
// offered to their kind's handlers and in what order, composites taken
// all the way down, components and their names, and the reports of
// handlers that throw std::bad_typeid.
#include <testsupport/kitchecks.h>

#include <algorithm>
#include <typeinfo>

#include "fsdk/decomposecompositepass.h"
#include "fsdk/decomposefloatpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "networkvalues.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;
using testsupport::checksRecordedDuring;

// The names of the blocks the test handlers were given, in order.
std::vector<std::string> offered;

// "split" becomes two "leaf" blocks; a "leaf" is only recorded; "broken"
// throws.
class SplitHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass&, const RefChain&) const override {
        offered.push_back(block.getName()->toString());
        for (int i = 0; i < 2; ++i)
            (*Block::create(block.getModel(), block.getName()))[A_BLOCK_TYPE] =
                StringValue::get("leaf", block.getContext());
        delete &block;
    }
};
class LeafHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass&, const RefChain&) const override {
        offered.push_back(block.getName()->toString());
    }
};
class BrokenHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block&, GlobalTypePass&, const RefChain&) const override { throw std::bad_typeid(); }
};
// A "relay" records the type its input reads, then gives way to a "typed"
// block of 8 signed bits that its readers read instead.
class RelayHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& chain) const override {
        Context* ctx = block.getContext();
        const PureValueRef read = types.getType(block.getPort(NumberValue::get(0, ctx))->getWire(), chain);
        offered.push_back(block.getName()->toString() + " " + (read.valid() ? read->toString() : "-"));
        Block& made = *Block::create(block.getModel(), block.getName());
        made[A_BLOCK_TYPE] = StringValue::get("typed", ctx);
        made[PureTupleValue::get(StringValue::get("out", ctx), A_PRIM_WIRE_OUT.get(ctx), ctx)] =
            PureValueRef(Value::parse("(typeSFixed 8 0)", ctx));
        block.getWire(A_PRIM_WIRE_OUT.get(ctx))->replace(*Wire::create(made, A_PRIM_WIRE_OUT.get(ctx)));
        delete &block;
    }
};
// A "counted" block types its output wire and counts the inferences of its
// model: it is visited once in each, the first time.
int inferences = 0;
class CountedTyping : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override {
        ++inferences;
        api.setOutputType(A_PRIM_WIRE_OUT.get(ContextMgr::get()),
                          PureValueRef(Value::parse("(typeUFixed 1 0)", ContextMgr::get())));
    }
};

class DecomposeComposite : public test::PassTest {
protected:
    DecomposeComposite() {
        offered.clear();
        ctx->getBlockClass(str("split"))->registerHandler<DecomposeCompositeHandler>(new SplitHandler);
        ctx->getBlockClass(str("leaf"))->registerHandler<DecomposeCompositeHandler>(new LeafHandler);
        ctx->getBlockClass(str("broken"))->registerHandler<DecomposeCompositeHandler>(new BrokenHandler);
        ctx->getBlockClass(str("relay"))->registerHandler<DecomposeCompositeHandler>(new RelayHandler);
        ctx->getBlockClass(str("counted"))->registerHandler<TypeInferHandler2>(new CountedTyping);
        inferences = 0;
    }
};

TEST_F(DecomposeComposite, NewBlocksComeAfterThoseListedInTheOrderMade) {
    make("a", "split", {}, {});
    make("b", "leaf", {}, {});
    make("c", "split", {}, {});
    make("d", "mortal", {}, {});
    run({DecomposeCompositePass::sName});
    EXPECT_EQ(
        (std::vector<std::string>{"a", "b", "c", "(dupName 0 a)", "(dupName 1 a)", "(dupName 0 c)", "(dupName 1 c)"}),
        offered);
}

TEST_F(DecomposeComposite, OnlyModelsWithASingleChainAreDecomposed) {
    // top -> r1, r2 (shared) -> rb (below); top -> rs (single).
    Model* shared = Model::create(*design, "shared");
    Model* below = Model::create(*design, "below");
    Model* single = Model::create(*design, "single");
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    addModelRef(*shared, "rb", *below);
    addModelRef(*top, "rs", *single);
    for (Model* m : {shared, below, single}) make(*m, "x" + m->getName()->toString(), "leaf", {}, {});
    run({DecomposeCompositePass::sName});
    EXPECT_EQ(std::vector<std::string>{"xsingle"}, offered);
}

TEST_F(DecomposeComposite, ACompositeGoesAllTheWayDownInOneRun) {
    // A saturation becomes a minimum and a maximum, and they in turn
    // multiplexers and comparisons, to the value of the saturation.
    typed(*top, "s0", {}, {{"o", "(typeSFixed 8 0)"}});
    typed(*top, "s1", {}, {{"o", "(typeSFixed 8 0)"}});
    typed(*top, "s2", {}, {{"o", "(typeSFixed 8 0)"}});
    make("sat", A_SATURATE_BLOCK.getString(), {{"0", "s0.o"}, {"1", "s1.o"}, {"2", "s2.o"}});
    make("k", "mortal", {{"0", "sat.primWireOut"}});
    run({DecomposeCompositePass::sName});
    EXPECT_EQ(nullptr, block("sat"));
    const Wire& read = block("k")->getPort(num(0))->getWire();
    EXPECT_EQ("muxBlock", typeOf(read.getBlock()));
    GlobalTypePass types;
    test::NetworkValues values(types);
    for (const std::array<int, 3>& v :
         std::vector<std::array<int, 3>>{{5, 3, -2}, {-7, 3, -2}, {1, 3, -2}, {-128, 127, -128}}) {
        for (int i = 0; i < 3; ++i) values.setSource(*block("s" + std::to_string(i)), v[i]);
        EXPECT_EQ(std::max(std::min(v[0], v[1]), v[2]), values.valueOf(read)) << v[0] << " " << v[1] << " " << v[2];
    }
    // What is left of the minimum and maximum feeds nothing.
    for (const Block& b : *top) {
        if (typeOf(b) != "minBlock" && typeOf(b) != "maxBlock") continue;
        EXPECT_EQ(0u, b.begin()->port_size()) << b.getName()->toString();
    }
}

// Forty relays side by side decompose against one inference of their
// model, not one each.
TEST_F(DecomposeComposite, OneInferenceOfTheTypesServesTheBlocksListed) {
    make("count", "counted");
    std::vector<std::string> expected;
    for (int k = 0; k < 40; ++k) {
        const std::string n = std::to_string(k);
        typed(*top, "s" + n, {}, {{"o", "(typeUFixed 4 0)"}});
        make("r" + n, "relay", {{"0", "s" + n + ".o"}});
        expected.push_back("r" + n + " (typeUFixed 4 0)");
    }
    run({DecomposeCompositePass::sName});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, offered);
    EXPECT_EQ(1, inferences);
}

// A relay reading what another has just been replaced by waits until the
// types are inferred again, and reads what that block gives.
TEST_F(DecomposeComposite, ABlockReadingOneJustMadeReadsItsTypesInferredAgain) {
    typed(*top, "s", {}, {{"o", "(typeUFixed 4 0)"}});
    make("a", "relay", {{"0", "s.o"}});
    make("b", "relay", {{"0", "a.primWireOut"}});
    make("c", "relay", {{"0", "s.o"}});
    run({DecomposeCompositePass::sName});
    EXPECT_EQ((std::vector<std::string>{"a (typeUFixed 4 0)", "c (typeUFixed 4 0)", "b (typeSFixed 8 0)"}), offered);
}

TEST_F(DecomposeComposite, AHandlerThatThrowsBadTypeidIsReportedAndPassedOver) {
    make("a", "broken", {}, {});
    make("b", "leaf", {}, {});
    const std::vector<std::string> checks = checksRecordedDuring([&] { run({DecomposeCompositePass::sName}); });
    EXPECT_EQ((std::vector<std::string>{"false && \"bad_typeid decompose()\""}), checks);
    ASSERT_EQ(1u, logged(2).size());
    EXPECT_EQ(0u, logged(2)[0].find("BAD_TYPEID_WITH_BLOCK_INFO blockName=a blockType=broken exception="));
    EXPECT_NE(std::string::npos, logged(2)[0].find(" relatingTo=decompose composite handler"));
    EXPECT_EQ(std::vector<std::string>{"b"}, offered);
}

// ------------------------------------------------------- float components

const std::string kSingle = "(typeSFloatIEEE 23 8)";
const std::string kFixed = "(typeSFixed 8 0)";

// Kind "fop": typed by its parameters; its components are told apart by
// "flavour". The copies it is given are recorded, and one with a "rebuild"
// parameter is rebuilt as a negation; "bad" throws from the key.
class RecordingFloatHandler : public DecomposeFloatHandler {
public:
    void decompose(Block& copy, GlobalTypePass&) const override {
        offered.push_back(copy.getModel().getName()->toString());
        Context* ctx = copy.getContext();
        if (!copy.getParam(StringValue::get("rebuild", ctx)).valid()) return;
        Block& neg = *Block::create(copy.getModel(), "neg");
        neg[A_BLOCK_TYPE] = A_NEG_BLOCK.get(ctx);
        neg.setParam(NumberValue::get(0, ctx), copy.getPort(NumberValue::get(0, ctx))->getWire());
        copy.getWire(A_PRIM_WIRE_OUT.get(ctx))->replace(*Wire::create(neg, A_PRIM_WIRE_OUT.get(ctx)));
        delete &copy;
    }
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override {
        Context* ctx = block.getContext();
        if (block.getParam(StringValue::get("bad", ctx)).valid()) throw std::bad_typeid();
        key.push_back(PureValueRef(block.getParam(StringValue::get("flavour", ctx))));
    }
};

class DecomposeFloat : public test::PassTest {
protected:
    DecomposeFloat() {
        offered.clear();
        Context* c = ctx;
        c->getBlockClass(str("fop"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        c->getBlockClass(str("fop"))->registerHandler<DecomposeFloatHandler>(new RecordingFloatHandler);
    }
    // A "fop" in the model fed by "<name>src", with the types given, read
    // by "<name>k".
    Block* fop(Model& model, const std::string& name, const std::string& in, const std::string& out,
               const std::string& flavour = "plain") {
        Block* source = typed(model, name + "src", {}, {{"o", in}});
        Block* b = typed(model, name, {{"0", in}}, {{"primWireOut", out}});
        (*b)[A_BLOCK_TYPE] = str("fop");
        (*b)[str("flavour")] = str(flavour);
        b->setParam(num(0), *source->getWire(str("o")));
        make(model, name + "k", "mortal", {{"0", name + ".primWireOut"}});
        return b;
    }
    // The component a float block refers to.
    const Model& componentOf(const Block& b) const {
        const Model* model = nodeValueToNode<const Model>(b.getParam(A_MODEL_NODE.get(ctx)));
        EXPECT_NE(nullptr, model) << b.getName()->toString();
        return *model;
    }
    std::vector<std::string> componentsOf(const Design& d) const {
        std::vector<std::string> names;
        for (const Model& m : d)
            if (m.getName()->toString().find("floatComponent") != std::string::npos)
                names.push_back(m.getName()->toString());
        return names;
    }
};

TEST_F(DecomposeFloat, EqualBlocksOfAModelShareOneComponent) {
    Model* other = Model::create(*design, "other");
    addModelRef(*top, "ro", *other);
    fop(*top, "a", kSingle, kSingle);
    fop(*top, "b", kSingle, kSingle);
    fop(*top, "c", kSingle, kSingle, "spicy");
    fop(*top, "d", kFixed, kSingle);
    fop(*top, "e", kFixed, kFixed);  // no floating point: stays
    fop(*other, "a", kSingle, kSingle);
    run({DecomposeFloatPass::sName});
    // The name is the component key: head, model, kind, port types, wire
    // types, then what the kind's handler adds.
    const std::string single = "(typeSFloatIEEE 23 8)", fixed = "(typeSFixed 8 0)";
    const std::string plainTop = "(floatComponent top fop " + single + " " + single + " plain)";
    EXPECT_EQ((std::vector<std::string>{"(floatComponent other fop " + single + " " + single + " plain)",
                                        "(floatComponent top fop " + fixed + " " + single + " plain)", plainTop,
                                        "(floatComponent top fop " + single + " " + single + " spicy)"}),
              componentsOf(*design));
    // Each component is rebuilt once, with the copy in it.
    EXPECT_EQ(4u, offered.size());
    for (const char* name : {"a", "b"}) {
        const Block& b = *block(name);
        EXPECT_EQ("modelBlock", typeOf(b)) << name;
        EXPECT_EQ(plainTop, componentOf(b).getName()->toString());
        // The reference keeps its connections and the rest of its parameters.
        EXPECT_EQ(std::string(name) + "src.o", feed(b, num(0)));
        EXPECT_EQ(str("plain"), b.getParam(str("flavour")));
    }
    EXPECT_EQ("fop", typeOf(*block("e")));
}

TEST_F(DecomposeFloat, AComponentHoldsTheCopyBetweenPinnedBoundaries) {
    (*top)[A_SIMULINK_PATH] = str("m/top");
    (*top)[A_SYNTH_OUTPUT_MODE] = str("root");
    (*top)[A_SYNTH_LATENCY_CONSTRAINT_MODE] = str("ge");
    (*top)[A_SYNTH_LATENCY_CONSTRAINT_VALUE] = num(3);
    (*top)[A_SYNTH_CIRCUIT_TIMED] = A_TRUE.get(ctx);
    (*top)[A_SYNTH_DEVICE_FAMILY] = A_DEVICE_FAMILY_OPALON_10.get(ctx);
    fop(*top, "a", kFixed, kSingle);
    run({DecomposeFloatPass::sName});
    const Model& component = componentOf(*block("a"));
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 pin) typePinBlock 0<-block.primWireOut typePinType=" + kSingle,
                                        "block fop 0<-input.0 flavour=plain", "input inputBlock",
                                        "output outputBlock primWireOut<-block.primWireOut",
                                        "pin typePinBlock 0<-input.0 typePinType=" + kFixed}),
              listing(component, {"flavour", "typePinType"}));
    // Every setting of the model but those of a synthesis root, untimed.
    std::vector<std::string> settings;
    for (auto it = component.param_begin(); it != component.param_end(); ++it)
        settings.push_back(it->first->toString() + "=" + it->second->toString());
    EXPECT_EQ((std::vector<std::string>{"synthCircuitTimed=false", "synthDeviceFamily=\"Opalon 10\""}), settings);
    // Inside, the component types as the design does.
    GlobalTypePass types;
    EXPECT_EQ(type(kSingle), types.getType(component.getBlock(str("output"))->getPort(str("primWireOut")), {}));
}

TEST_F(DecomposeFloat, ASourceGetsAComponentWithoutInputs) {
    Block* source = typed(*top, "a", {}, {{"x", kSingle}, {"y", kFixed}});
    (*source)[A_BLOCK_TYPE] = str("fop");
    run({DecomposeFloatPass::sName});
    const Model& component = componentOf(*source);
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 pin) typePinBlock 0<-block.y", "block fop", "input inputBlock",
                                        "output outputBlock x<-block.x y<-block.y", "pin typePinBlock 0<-block.x"}),
              listing(component));
    EXPECT_EQ(0u, component.getBlock(str("input"))->size());
}

TEST_F(DecomposeFloat, ABlockOfABitAccurateModelMakesItsComponentBitAccurate) {
    // Blocks met in later runs reuse the component of the first one.
    (*top)[A_SYNTH_BIT_ACCURATE] = A_FALSE.get(ctx);
    fop(*top, "a", kSingle, kSingle);
    run({DecomposeFloatPass::sName});
    ASSERT_EQ(1u, componentsOf(*design).size());
    const Model& component = componentOf(*block("a"));
    EXPECT_EQ(A_FALSE.get(ctx), component.getParam(A_SYNTH_BIT_ACCURATE.get(ctx)));
    for (const char* name : {"b", "c"}) {
        (*top)[A_SYNTH_BIT_ACCURATE] = std::string(name) == "b" ? A_TRUE.get(ctx) : A_FALSE.get(ctx);
        fop(*top, name, kSingle, kSingle);
        run({DecomposeFloatPass::sName});
        EXPECT_EQ("modelBlock", typeOf(*block(name)));
        // Set by b, never reset.
        EXPECT_EQ(A_TRUE.get(ctx), component.getParam(A_SYNTH_BIT_ACCURATE.get(ctx))) << name;
    }
    // One component of top (the later runs also give the copy inside it a
    // component of its own).
    EXPECT_EQ(std::count(offered.begin(), offered.end(), component.getName()->toString()), 1);
    EXPECT_EQ(&component, &componentOf(*block("c")));
}

TEST_F(DecomposeFloat, HandlersRebuildTheirCopiesAndBadTypeidIsReported) {
    Block* a = fop(*top, "a", kSingle, kSingle);
    (*a)[str("rebuild")] = num(1);
    Block* b = fop(*top, "b", kSingle, kSingle, "other");
    (*b)[str("bad")] = num(1);
    const std::vector<std::string> checks = checksRecordedDuring([&] { run({DecomposeFloatPass::sName}); });
    const Model& component = componentOf(*a);
    EXPECT_EQ("output outputBlock primWireOut<-neg.primWireOut", line(*component.getBlock(str("output"))));
    EXPECT_EQ(nullptr, component.getBlock(str("block")));
    EXPECT_EQ((std::vector<std::string>{"false && \"bad_typeid DecomposeFloatPass forloop block\""}), checks);
    ASSERT_EQ(1u, logged(2).size());
    EXPECT_NE(std::string::npos, logged(2)[0].find("relatingTo=decompose float block forloop"));
    EXPECT_EQ("fop", typeOf(*b));
}

TEST_F(DecomposeFloat, PrimitivesNameTheirComponentsAndRebuildThem) {
    for (int i = 0; i < 4; ++i) typed(*top, "s" + std::to_string(i), {}, {{"o", kSingle}});
    make("add", A_ADD_BLOCK.getString(), {{"0", "s0.o"}, {"1", "s1.o"}});
    make("dot", A_SCALAR_PRODUCT_BLOCK.getString(), {{"0", "s0.o"}, {"1", "s1.o"}, {"2", "s2.o"}, {"3", "s3.o"}});
    make("k", "mortal", {{"0", "add.primWireOut"}, {"1", "dot.primWireOut"}});
    run({DecomposeFloatPass::sName});
    const std::string sum =
        GlobalTypePass()
            .getType(componentOf(*block("add")).getBlock(str("output"))->getPort(A_PRIM_WIRE_OUT.get(ctx)), {})
            ->toString();
    EXPECT_EQ("(floatComponent top addBlock " + kSingle + " " + kSingle + " " + sum +
                  " 0 0 addFpArchSoleDatapath correctRounding)",
              componentOf(*block("add")).getName()->toString());
    // Inside its component the scalar product is two products and a sum.
    std::vector<std::string> kinds;
    for (const Block& b : componentOf(*block("dot"))) kinds.push_back(typeOf(b));
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(
        (std::vector<std::string>{"addBlock", "inputBlock", "multBlock", "multBlock", "outputBlock", "typePinBlock",
                                  "typePinBlock", "typePinBlock", "typePinBlock", "typePinBlock"}),
        kinds);
}

TEST_F(DecomposeFloat, ModelsWithoutASingleChainStay) {
    Model* shared = Model::create(*design, "shared");
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    fop(*shared, "a", kSingle, kSingle);
    run({DecomposeFloatPass::sName});
    EXPECT_TRUE(componentsOf(*design).empty());
    EXPECT_EQ("fop", typeOf(*block(*shared, "a")));
}

}  // namespace
}  // namespace fsdk
