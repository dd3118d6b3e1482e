// The core block library: type rules of the structural and packing blocks,
// the registration table and the dead-block answers.
#include <typeinfo>

#include "fsdk/miscblocks.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;
using test::wireOf;

const std::string kT = "(typeUFixed 8 0)";
const std::string kU = "(typeSFixed 6 2)";

std::string vec(int n, const std::string& inner) { return "(typeVector " + std::to_string(n) + " " + inner + ")"; }

// Fixture for the type rules. A test wires up a small design, then asks for types as text, with
// "-" standing for no type. Sources supply types from the driving side and consumers from the
// reading side, so both directions of inference can be tried.
class CoreTyping : public test::UnrollTest {
protected:
    // The inferred type of a wire or port of the root model, "-" for none,
    // from a store solved for the design as it is now.
    std::string typeOf(const Wire& wire, const RefChain& chain = {}) {
        // A new pass object for each query means blocks and wires added since the last query are
        // taken into account, so a test may go on building between its expectations.
        return text(GlobalTypePass().getType(wire, chain));
    }
    std::string typeOf(const Block& block, const PureValueRef& key) {
        return text(GlobalTypePass().getType(block.getPort(key), {}));
    }
    // The key text is parsed into a value by the same helper that parses types, so a plain name
    // becomes the port key.
    std::string typeOf(const Block& block, const std::string& key) { return typeOf(block, type(key)); }
    std::string wireType(Block& block, const std::string& name) { return typeOf(wireOf(block, name)); }
    // Turning a missing type into "-" lets the absence of a type be expected with the same string
    // comparison as a type.
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "-"; }
    // Parses the text and prints it again, so that expected and inferred types are compared in the
    // same spelling.
    std::string norm(const std::string& typeText) const { return type(typeText)->toString(); }

    // A source with one typed wire per entry ("" leaves a wire untyped).
    Block* source(const std::string& name, const std::vector<std::pair<std::string, std::string>>& wires) {
        return typed(*top, name, {}, wires);
    }
    // A block of the kind; its inputs fed from src wires named like them.
    Block* kind(const std::string& kindName, const std::string& name, Block& src,
                const std::vector<std::string>& inputs) {
        Block* block = addBlock(*top, name, kindName);
        // Each input gets the name of the source wire that drives it, so the source must have a
        // wire for every name listed.
        for (const std::string& in : inputs) connect(src, in, *block, type(in));
        return block;
    }
    // A consumer that asks the type `t` of the wire.
    void consume(Wire& wire, const std::string& t) {
        // The counter makes each consumer's name unique in the root model: k1, k2 and so on. The
        // requested type sits on its input i.
        Block* consumer = typed(*top, "k" + std::to_string(++mConsumers), {{"i", t}}, {});
        // Giving the wire as the value of parameter i is what connects the consumer to it.
        consumer->setParam(str("i"), wire);
    }
    void consume(Block& driver, const std::string& wire, const std::string& t) { consume(wireOf(driver, wire), t); }
    // The block's output wire named by the number n.
    static Wire& numbered(Block& block, int n) {
        // Looks the wire up before creating it, so repeated calls with the same number return the
        // same wire. Tests rely on this to create outputs first and query them later.
        Wire* wire = block.getWire(NumberValue::get(n, block.getContext()));
        return wire ? *wire : *Wire::create(block, NumberValue::get(n, block.getContext()));
    }

private:
    // Goes up by one with each consumer and is never set back within a test.
    int mConsumers = 0;
};

TEST_F(CoreTyping, UnsupportedBlocksCarryTheirTypesAsParameters) {
    Block* src = source("src", {{"a", ""}, {"b", ""}});
    Block* u = kind("unsupportedBlock", "u", *src, {"a", "b"});
    // The type is stored under a pair of key word and port name, so each port or wire of the block
    // can have an entry of its own.
    u->setParam(PureTupleValue::get(A_UNSUPPORTED_PORTKEY.get(ctx), str("a"), ctx), type(kT));
    u->setParam(PureTupleValue::get(A_UNSUPPORTED_WIREKEY.get(ctx), str("w"), ctx), type(kU));
    // The entry for n holds a model instead of a type, so the wire must come out untyped rather
    // than take the value as it is.
    u->setParam(PureTupleValue::get(A_UNSUPPORTED_WIREKEY.get(ctx), str("n"), ctx), *top);
    wireOf(*u, "n");
    EXPECT_EQ(norm(kT), typeOf(*u, "a"));
    // Port b has neither an entry nor a typed driver, so nothing gives it a type.
    EXPECT_EQ("-", typeOf(*u, "b"));
    EXPECT_EQ(norm(kU), wireType(*u, "w"));
    EXPECT_EQ("-", wireType(*u, "n"));
}

// The only known type is the one asked of output q. It must reach the input, the other output p
// and, through the input, the untyped source wire x.
TEST_F(CoreTyping, ATerminatorTakesTheFirstKnownSide) {
    Block* src = source("src", {{"x", ""}});
    Block* t = addBlock(*top, "t", "terminalBlock");
    connect(*src, "x", *t, num(0));
    wireOf(*t, "p");
    consume(*t, "q", kT);
    EXPECT_EQ(norm(kT), typeOf(*t, num(0)));
    EXPECT_EQ(norm(kT), wireType(*t, "p"));
    EXPECT_EQ(norm(kT), typeOf(wireOf(*src, "x")));
    Block* lonely = addBlock(*top, "lonely", "terminalBlock");
    EXPECT_EQ(0u, lonely->size());
}

TEST_F(CoreTyping, PassThroughBlocksCopyInputsToWiresOfTheSameName) {
    Block* src = source("src", {{"x", kT}, {"y", kU}});
    for (const char* kindName : {"boundaryBlock", "latencyPlaceholderBlock", "unschedBlock"}) {
        // The kind also serves as the block name, which keeps the three blocks apart in the one
        // model.
        Block* b = kind(kindName, kindName, *src, {"x", "y"});
        EXPECT_EQ(norm(kT), wireType(*b, "x")) << kindName;
        // There is no input z, so the wire of that name has nothing to copy.
        EXPECT_EQ("-", wireType(*b, "z")) << kindName;
    }
}

// Each block gets both entries, h under the hidden key word and e under the external one. A kind
// must read the entry under its own key word and ignore the other, so exactly one of the two wires
// is typed.
TEST_F(CoreTyping, InterfaceBlocksReadOutputTypesUnderTheirKeyWord) {
    Block* src = source("src", {{"x", kT}});
    for (const char* kindName : {"hiddenIfaceBlock", "extIfaceBlock"}) {
        Block* b = kind(kindName, kindName, *src, {"x"});
        b->setParam(PureTupleValue::get(A_HIDDEN_IFACE_TYPE_KEY_WIRE.get(ctx), str("h"), ctx), type(kU));
        b->setParam(PureTupleValue::get(A_EXT_IFACE_TYPE_KEY_WIRE.get(ctx), str("e"), ctx), type(kU));
        const bool hidden = std::string(kindName) == "hiddenIfaceBlock";
        EXPECT_EQ(hidden ? norm(kU) : "-", wireType(*b, "h")) << kindName;
        EXPECT_EQ(hidden ? "-" : norm(kU), wireType(*b, "e")) << kindName;
        EXPECT_EQ(norm(kT), typeOf(*b, "x"));
    }
}

TEST_F(CoreTyping, TypePinsImposeTheirTypes) {
    const std::string a = "(typeUFixed 1 0)", b = "(typeUFixed 2 0)";
    // The first five wires are untyped, so whatever type they show later has come backward from
    // the pin. Only w5 brings its own.
    Block* src = source("src", {{"w0", ""}, {"w1", ""}, {"w2", ""}, {"w3", ""}, {"w4", ""}, {"w5", kU}});
    Block* pin = addBlock(*top, "pin", "typePinBlock");
    pin->setParam(A_TYPE_PIN_TYPE.get(ctx), type(kT));
    // The list covers numbered inputs 0 and 1. Input 2 lies past its end and input en has no
    // number, so both fall back to the pin type kT.
    pin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), tuple("(" + a + " " + b + ")"));
    connect(*src, "w0", *pin, num(0));
    connect(*src, "w1", *pin, num(1));
    connect(*src, "w2", *pin, num(2));
    connect(*src, "w3", *pin, str("en"));
    EXPECT_EQ(norm(a), wireType(*src, "w0"));
    EXPECT_EQ(norm(b), wireType(*src, "w1"));
    EXPECT_EQ(norm(kT), wireType(*src, "w2"));
    EXPECT_EQ(norm(kT), wireType(*src, "w3"));

    // Without a pin type the first known input type is imposed.
    Block* open = addBlock(*top, "open", "typePinBlock");
    connect(*src, "w4", *open, num(0));
    connect(*src, "w5", *open, num(1));
    // w5 brings kU in on input 1, and the pin passes it back to w4 on input 0.
    EXPECT_EQ(norm(kU), wireType(*src, "w4"));
}

// Types cross the model reference by matching names. Going in, s feeds port x of the reference,
// which is wire x of the input block. Coming out, ports y and r of the output block are the wires
// y and r of the reference.
TEST_F(CoreTyping, ModelBoundariesPassTypesBothWays) {
    Model* sub = Model::create(*design, "sub");
    Block* in = addBlock(*sub, "in", "inputBlock");
    Block* inner = typed(*sub, "inner", {}, {{"r", kU}});
    Block* out = addBlock(*sub, "out", "outputBlock");
    Block* pass = addBlock(*sub, "pass", "boundaryBlock");
    connect(*in, "x", *pass, "x");
    connect(*pass, "x", *out, "y");
    connect(*inner, "r", *out, "r");
    Block* src = source("src", {{"s", kT}});
    Block* ref = addModelRef(*top, "ref", *sub);
    connect(*src, "s", *ref, "x");
    consume(*ref, "y", kT);
    wireOf(*ref, "r");
    // A wire inside the submodel gets its type from the instance that holds it, so the query names
    // the chain of references leading to it, here just ref.
    EXPECT_EQ(norm(kT), typeOf(wireOf(*pass, "x"), {ref}));
    EXPECT_EQ(norm(kT), wireType(*ref, "y"));
    EXPECT_EQ(norm(kU), wireType(*ref, "r"));
}

// ------------------------------------------------------------- packing

TEST_F(CoreTyping, VectorPackCollectsNumberedInputs) {
    Block* src = source("src", {{"t0", kT}, {"t2", kT}, {"u", kU}, {"n0", ""}, {"n1", ""}, {"n5", ""}});
    Block* pack = addBlock(*top, "pack", "vectorPackBlock");
    connect(*src, "t0", *pack, num(0));
    connect(*src, "t2", *pack, num(2));
    // The length is the highest input number plus one: inputs 0 and 2 give 3, although input 1 is
    // not connected.
    EXPECT_EQ(norm(vec(3, kT)), wireType(*pack, "vectorPackWireOut"));

    Block* mixed = addBlock(*top, "mixed", "vectorPackBlock");
    connect(*src, "t0", *mixed, num(0));
    connect(*src, "u", *mixed, num(1));
    // Elements of differing types, here kT and kU, make no vector, so the output stays untyped.
    EXPECT_EQ("-", wireType(*mixed, "vectorPackWireOut"));

    Block* none = addBlock(*top, "none", "vectorPackBlock");
    connect(*src, "t0", *none, str("named"));
    // An input whose key is not a number does not count as an element, which leaves nothing to
    // pack.
    EXPECT_EQ("-", wireType(*none, "vectorPackWireOut"));

    // Backward from a known output.
    Block* back = addBlock(*top, "back", "vectorPackBlock");
    connect(*src, "n0", *back, num(0));
    connect(*src, "n1", *back, num(1));
    connect(*src, "n5", *back, num(5));
    // The asked output has four elements, so its element type goes back to inputs 0 and 1. Input 5
    // is beyond the last index, 3, and gets nothing.
    consume(*back, "vectorPackWireOut", vec(4, kT));
    EXPECT_EQ(norm(kT), wireType(*src, "n0"));
    EXPECT_EQ(norm(kT), wireType(*src, "n1"));
    EXPECT_EQ("-", wireType(*src, "n5"));
}

TEST_F(CoreTyping, VectorUnpackSplitsTheOuterDimension) {
    Block* src = source("src", {{"v", vec(3, vec(2, kT))}, {"n", ""}, {"m", ""}});
    Block* unpack = addBlock(*top, "unpack", "vectorUnpackBlock");
    connect(*src, "v", *unpack, "vectorUnpackPortIn");
    // Four outputs are created for a vector of three, so that the last one shows what an index
    // past the end gives.
    for (int i = 0; i < 4; ++i) numbered(*unpack, i);
    // Only the outer length of 3 is taken off, so each output is still a vector of two.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(norm(vec(2, kT)), typeOf(numbered(*unpack, i)));
    EXPECT_EQ("-", typeOf(numbered(*unpack, 3)));

    // From the outputs, when all are known and agree.
    Block* agreeing = addBlock(*top, "agreeing", "vectorUnpackBlock");
    connect(*src, "n", *agreeing, "vectorUnpackPortIn");
    consume(numbered(*agreeing, 0), kT);
    consume(numbered(*agreeing, 1), kT);
    Block* half = addBlock(*top, "half", "vectorUnpackBlock");
    connect(*src, "m", *half, "vectorUnpackPortIn");
    consume(numbered(*half, 0), kT);
    // Output 1 exists but has no type. One known output out of two is not enough to infer the
    // input, unlike the agreeing block above, where two outputs of kT give a vector of two.
    numbered(*half, 1);
    EXPECT_EQ(norm(vec(2, kT)), wireType(*src, "n"));
    EXPECT_EQ("-", wireType(*src, "m"));
}

TEST_F(CoreTyping, ConcatenationAndSplitLengths) {
    Block* src =
        source("src", {{"v3", vec(3, kT)}, {"t", kT}, {"v2", vec(2, kT)}, {"v7", vec(7, kT)}, {"v5", vec(5, kT)}});
    Block* cat = addBlock(*top, "cat", "vectorConcatBlock");
    connect(*src, "v3", *cat, num(0));
    connect(*src, "t", *cat, num(1));
    connect(*src, "v2", *cat, num(2));
    // Lengths add up, with a scalar counting as one element: 3 + 1 + 2 = 6.
    EXPECT_EQ(norm(vec(6, kT)), wireType(*cat, "vectorConcatWireOut"));
    Block* single = addBlock(*top, "single", "vectorConcatBlock");
    connect(*src, "t", *single, num(0));
    // A single scalar input stays a scalar instead of becoming a vector of length 1.
    EXPECT_EQ(norm(kT), wireType(*single, "vectorConcatWireOut"));

    struct Case {
        const char* input;
        int outputs;
        // Null leaves the layout parameter unset, and the input is then shared out as evenly as
        // possible.
        const char* layout;
        std::vector<std::string> expected;
    };
    // 7 over 3 outputs is 2 each with 1 left over, which goes to the first: 3, 2, 2. Shares of one
    // element are scalars. 2 elements cannot fill 3 outputs, so none is typed. The layout (1 4)
    // sets the shares itself.
    const Case cases[] = {
        {"v7", 3, nullptr, {norm(vec(3, kT)), norm(vec(2, kT)), norm(vec(2, kT))}},
        {"v3", 3, nullptr, {norm(kT), norm(kT), norm(kT)}},
        {"v2", 3, nullptr, {"-", "-", "-"}},
        {"v5", 2, "(1 4)", {norm(kT), norm(vec(4, kT))}},
    };
    int n = 0;
    for (const Case& c : cases) {
        Block* split = addBlock(*top, "split" + std::to_string(n++), "vectorSplitBlock");
        connect(*src, c.input, *split, "vectorSplitPortIn");
        if (c.layout) split->setParam(A_VSPLIT_LAYOUT.get(ctx), tuple(c.layout));
        // All outputs must exist before the first type query, because their number decides the
        // shares. Creating them while querying would change the split from one query to the next.
        for (int i = 0; i < c.outputs; ++i) numbered(*split, i);
        for (int i = 0; i < c.outputs; ++i) EXPECT_EQ(c.expected[i], typeOf(numbered(*split, i))) << c.input << i;
    }
}

TEST_F(CoreTyping, SelectorOutputsHaveOneElementPerSelectedIndex) {
    Block* src = source("src", {{"v8", vec(8, kT)}});
    // Three indices give a vector of three, and one index gives the bare element. In the third
    // case the second list has a single index, so it adds no dimension and the length comes from
    // the first list. The last case gives the index without an inner list.
    const std::pair<const char*, std::string> cases[] = {
        {"((1 3 5))", norm(vec(3, kT))},
        {"((6))", norm(kT)},
        {"((1 2) (0))", norm(vec(2, kT))},
        {"(7)", norm(kT)},
    };
    int n = 0;
    for (const auto& c : cases) {
        Block* select = addBlock(*top, "sel" + std::to_string(n++), "vectorSelectorBlock");
        connect(*src, "v8", *select, "vectorSelectorPortIn");
        select->setParam(A_VSELECTOR_INDICIES.get(ctx), tuple(c.first));
        EXPECT_EQ(c.second, wireType(*select, "vectorSelectorWireOut")) << c.first;
    }
}

TEST_F(CoreTyping, AnEmptySelectionIsAnErrorNotAnExit) {
    Block* src = source("src", {{"v8", vec(8, kT)}});
    Block* select = addBlock(*top, "sel", "vectorSelectorBlock");
    connect(*src, "v8", *select, "vectorSelectorPortIn");
    select->setParam(A_VSELECTOR_INDICIES.get(ctx), tuple("(())"));
    // This query is what runs the typing and so fills the log. It has to come before the log is
    // read.
    EXPECT_EQ("-", wireType(*select, "vectorSelectorWireOut"));
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ("VECTOR_SELECTOR_EMPTY_INDEX", log.entries.front().message);
    // The dimension is the position of the empty list among the index lists, counted from 0.
    EXPECT_EQ("0", log.entries.front().params.at("dimension"));
}

TEST_F(CoreTyping, ComplexPackingWidensForwardAndSplitsBackward) {
    const std::string c = "(typeComplex (typeSFixed 12 4))";
    Block* src = source(
        "src", {{"a", "(typeSFixed 8 4)"}, {"b", "(typeSFixed 12 2)"}, {"r", ""}, {"i", ""}, {"z", c}, {"n", ""}});
    Block* pack = addBlock(*top, "pack", "complexPackBlock");
    connect(*src, "a", *pack, "complexPackPortReal");
    connect(*src, "b", *pack, "complexPackPortImag");
    // Each field takes the larger value of the two parts: from (8 4) and (12 2) come max(8, 12) =
    // 12 and max(4, 2) = 4.
    EXPECT_EQ(norm(c), wireType(*pack, "complexPackWireOut"));

    Block* back = addBlock(*top, "back", "complexPackBlock");
    connect(*src, "r", *back, "complexPackPortReal");
    connect(*src, "i", *back, "complexPackPortImag");
    consume(*back, "complexPackWireOut", c);
    // Backward there is nothing to widen: both parts take the part type of the complex output as
    // it stands.
    EXPECT_EQ(norm("(typeSFixed 12 4)"), wireType(*src, "r"));
    EXPECT_EQ(norm("(typeSFixed 12 4)"), wireType(*src, "i"));

    Block* unpack = addBlock(*top, "unpack", "complexUnpackBlock");
    connect(*src, "z", *unpack, "complexUnpackPortIn");
    EXPECT_EQ(norm("(typeSFixed 12 4)"), wireType(*unpack, "complexUnpackWireReal"));
    EXPECT_EQ(norm("(typeSFixed 12 4)"), wireType(*unpack, "complexUnpackWireImag"));

    Block* upward = addBlock(*top, "upward", "complexUnpackBlock");
    connect(*src, "n", *upward, "complexUnpackPortIn");
    consume(*upward, "complexUnpackWireReal", "(typeSFixed 8 4)");
    consume(*upward, "complexUnpackWireImag", "(typeSFixed 12 2)");
    // Going back from the two outputs uses the same widening as packing, so the input becomes
    // complex over (12 4) although neither output has that type.
    EXPECT_EQ(norm(c), wireType(*src, "n"));

    // A complex part gives no complex whole.
    Block* twice = addBlock(*top, "twice", "complexPackBlock");
    connect(*src, "z", *twice, "complexPackPortReal");
    connect(*src, "a", *twice, "complexPackPortImag");
    EXPECT_EQ("-", wireType(*twice, "complexPackWireOut"));
}

TEST_F(CoreTyping, AggregatePackingNeedsEveryMember) {
    const std::string agg = "(typeAggregate " + kT + " " + kU + ")";
    Block* src = source("src", {{"t", kT}, {"u", kU}, {"n", ""}, {"a", agg}});
    Block* pack = addBlock(*top, "pack", "aggregatePackBlock");
    connect(*src, "t", *pack, num(0));
    connect(*src, "u", *pack, num(1));
    EXPECT_EQ(norm(agg), wireType(*pack, "aggregateWireOut"));
    Block* gap = addBlock(*top, "gap", "aggregatePackBlock");
    connect(*src, "t", *gap, num(0));
    connect(*src, "u", *gap, num(2));
    // Inputs 0 and 2 leave member 1 without a type. Members may differ in type, so the gap cannot
    // be filled from its neighbours as in a vector pack, and the whole stays untyped.
    EXPECT_EQ("-", wireType(*gap, "aggregateWireOut"));

    Block* unpack = addBlock(*top, "unpack", "aggregateUnpackBlock");
    connect(*src, "a", *unpack, "aggregateUnpackPortIn");
    numbered(*unpack, 0);
    // Each output takes the member at its own number, so wire 1 has the second type of the
    // aggregate.
    EXPECT_EQ(norm(kU), typeOf(numbered(*unpack, 1)));

    Block* back = addBlock(*top, "back", "aggregateUnpackBlock");
    connect(*src, "n", *back, "aggregateUnpackPortIn");
    consume(numbered(*back, 0), kT);
    consume(numbered(*back, 1), kU);
    // With every output typed, the input is rebuilt from them in number order.
    EXPECT_EQ(norm(agg), wireType(*src, "n"));
}

// -------------------------------------------------------- registration

class CoreRegistration : public test::GraphTest {
protected:
    template <class I>
    const I* handler(const char* kind) {
        return ctx->getBlockClass(str(kind))->lookupHandler<I>();
    }
    template <class I>
    const I* handlerIn(Context* context, const char* kind) {
        // The kind name is made in the given context, since the lookup happens there and not in
        // the fixture's.
        return context->getBlockClass(StringValue::get(kind, context))->lookupHandler<I>();
    }
};

TEST_F(CoreRegistration, KindsShareClassesNotObjects) {
    using namespace internal;
    const std::pair<const char*, const char*> pairs[] = {{"boundaryBlock", "latencyPlaceholderBlock"},
                                                         {"hiddenIfaceBlock", "extIfaceBlock"}};
    for (const auto& p : pairs) {
        const TypeInferHandler2* a = handler<TypeInferHandler2>(p.first);
        const TypeInferHandler2* b = handler<TypeInferHandler2>(p.second);
        ASSERT_TRUE(a && b);
        // Two kinds may use the same handler class, but each has its own object: the addresses
        // differ while the dynamic types are equal.
        EXPECT_NE(a, b);
        EXPECT_EQ(typeid(*a), typeid(*b));
    }
    EXPECT_NE(handler<TypeInferHandler>("inputBlock"), handler<TypeInferHandler>("outputBlock"));
    EXPECT_NE(handler<DeadBlockHandler>("inputBlock"), handler<DeadBlockHandler>("outputBlock"));
    EXPECT_NE(nullptr, dynamic_cast<const InOutTypeHandler*>(handler<TypeInferHandler>("modelBlock")));
    EXPECT_NE(nullptr, dynamic_cast<const UnschedTypeHandler*>(handler<TypeInferHandler2>("unschedBlock")));
}

TEST_F(CoreRegistration, EachKindAnswersItsInterfacesOnly) {
    // One flag per interface, true where the kind must have a handler. Rows name both what is
    // present and what is absent, so a handler added to a kind has to be entered here as well.
    struct Row {
        const char* kind;
        bool typing1, typing2, dead, vector, complex, aggregate;
    };
    // No row has both typing flags set: a kind answers through one of the two typing interfaces
    // or, like gotoBlock and fromBlock, through neither.
    const Row rows[] = {
        {"unsupportedBlock", false, true, false, false, false, false},
        {"inputBlock", true, false, true, false, false, false},
        {"outputBlock", true, false, true, false, false, false},
        {"terminalBlock", true, false, false, false, false, false},
        {"typePinBlock", true, false, true, true, true, true},
        {"modelBlock", true, false, true, false, false, false},
        {"gotoBlock", false, false, true, false, false, false},
        {"fromBlock", false, false, false, false, false, false},
        {"vectorPackBlock", false, true, false, false, false, false},
        {"vectorUnpackBlock", true, false, false, false, false, false},
        {"vectorConcatBlock", true, false, false, true, false, false},
        {"vectorSplitBlock", true, false, false, true, false, false},
        {"vectorSelectorBlock", false, true, false, true, false, false},
        {"complexPackBlock", true, false, false, true, false, false},
        {"complexUnpackBlock", true, false, false, true, false, false},
        {"aggregatePackBlock", false, true, false, false, false, false},
        {"aggregateUnpackBlock", false, true, false, false, false, false},
        {"unschedBlock", false, true, false, false, false, false},
        {"boundaryBlock", false, true, false, false, false, false},
        {"latencyPlaceholderBlock", false, true, false, false, false, false},
        {"hiddenIfaceBlock", false, true, false, false, false, false},
        {"extIfaceBlock", false, true, false, false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.typing1, handler<TypeInferHandler>(row.kind) != nullptr) << row.kind;
        EXPECT_EQ(row.typing2, handler<TypeInferHandler2>(row.kind) != nullptr) << row.kind;
        EXPECT_EQ(row.dead, handler<DeadBlockHandler>(row.kind) != nullptr) << row.kind;
        EXPECT_EQ(row.vector, handler<VectorUnrollHandler>(row.kind) != nullptr) << row.kind;
        EXPECT_EQ(row.complex, handler<ComplexUnrollHandler>(row.kind) != nullptr) << row.kind;
        EXPECT_EQ(row.aggregate, handler<AggregateUnrollHandler>(row.kind) != nullptr) << row.kind;
    }
    // Complex pack and unpack take the default per-element copies.
    for (const char* kind : {"complexPackBlock", "complexUnpackBlock"})
        EXPECT_EQ(typeid(VectorUnrollHandler), typeid(*handler<VectorUnrollHandler>(kind)));
}

TEST_F(CoreRegistration, EveryContextHasItsOwnHandlers) {
    // The new context already finds the core kinds without a registerCoreBlocks call in this test,
    // whereas the IP blocks have to be registered by hand.
    ContextMgr second;
    for (const char* kind : {"inputBlock", "typePinBlock", "vectorConcatBlock"}) {
        const TypeInferHandler* mine = handlerIn<TypeInferHandler>(ctx, kind);
        const TypeInferHandler* theirs = handlerIn<TypeInferHandler>(second.context(), kind);
        ASSERT_TRUE(mine && theirs);
        EXPECT_NE(mine, theirs);
    }
    // Registering again replaces the handlers.
    const TypeInferHandler* before = handler<TypeInferHandler>("typePinBlock");
    registerCoreBlocks(ctx);
    // The old pointer is compared by address only. Handlers looked up before a new registration
    // should not be used after it.
    EXPECT_NE(before, handler<TypeInferHandler>("typePinBlock"));
}

TEST_F(CoreRegistration, DeadBlockAnswers) {
    Model* model = Model::create(*design, "m");
    Block* in = addBlock(*model, "in", "inputBlock");
    Block* out = addBlock(*model, "out", "outputBlock");
    Block* ref = addBlock(*model, "ref", "modelBlock");
    Block* go = addBlock(*model, "go", "gotoBlock");
    Block* pin = addBlock(*model, "pin", "typePinBlock");
    // Finds the handler through the type parameter of the block itself. The kind must have a
    // dead-block handler, because the result of the lookup is used without a null check.
    auto immortal = [&](Block* block, bool late) {
        const std::string kind = block->getParam(A_BLOCK_TYPE.get(ctx))->toString();
        return handler<DeadBlockHandler>(kind.c_str())->isImmortal(*block, late);
    };
    for (bool late : {false, true}) {
        EXPECT_TRUE(immortal(in, late));
        EXPECT_TRUE(immortal(out, late));
        // Model references and goto blocks are kept only while late is false, whereas the model's
        // input and output blocks are kept in both cases.
        EXPECT_EQ(!late, immortal(ref, late));
        EXPECT_EQ(!late, immortal(go, late));
        // The pin has no input yet. This loop must finish before the connection below, which turns
        // the answer to true for both values of late.
        EXPECT_FALSE(immortal(pin, late));
    }
    connect(*in, "x", *pin, num(0));
    EXPECT_TRUE(immortal(pin, false));
    EXPECT_TRUE(immortal(pin, true));
}

}  // namespace
}  // namespace fsdk
