// Unrolling through the core blocks: type pins keep pinning the pieces,
// concatenation, split and selection become pack and unpack blocks or plain
// connections, complex packing on vectors is copied per element.
#include "fsdk/miscblocks.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::connect;
using test::wireOf;

const std::string kT = "(typeUFixed 8 0)";
const std::string kU = "(typeSFixed 6 2)";
const std::string kC = "(typeComplex (typeSFixed 6 2))";

std::string vec(int n, const std::string& inner) { return "(typeVector " + std::to_string(n) + " " + inner + ")"; }

class CoreUnrolling : public test::UnrollTest {
protected:
    Block* sink(const std::string& name, Wire& wire, const std::string& wireType) {
        Block* block = typed(*top, name, {{"i", wireType}}, {});
        block->setParam(str("i"), wire);
        return block;
    }
    static Wire& numbered(Block& block, int n) {
        Wire* wire = block.getWire(NumberValue::get(n, block.getContext()));
        return wire ? *wire : *Wire::create(block, NumberValue::get(n, block.getContext()));
    }
    std::string norm(const std::string& typeText) const { return type(typeText)->toString(); }
};

TEST_F(CoreUnrolling, AVectorTypePinPinsEveryElement) {
    Block* src = typed(*top, "src", {}, {{"a", vec(3, kT)}, {"b", kT}, {"c", vec(2, kT)}, {"e", vec(2, kT)}});
    Block* pin = addBlock(*top, "pin1", "typePinBlock");
    pin->setParam(A_TYPE_PIN_TYPE.get(ctx), type(vec(2, kT)));
    connect(*src, "a", *pin, num(0));
    connect(*src, "b", *pin, num(1));
    connect(*src, "c", *pin, num(2));
    connect(*src, "e", *pin, str("en"));
    pin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), tuple("(" + vec(3, kT) + " " + kT + " " + vec(2, kT) + ")"));
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("pin1")));
    const Block* unrolled = top->getBlock(str("pin1_vunroll"));
    ASSERT_NE(nullptr, unrolled);
    EXPECT_EQ(type(kT), unrolled->getParam(A_TYPE_PIN_TYPE.get(ctx)));
    EXPECT_EQ(tuple("(" + kT + " " + kT + " " + kT + " " + kT + " " + kT + " " + kT + ")"),
              unrolled->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)));
    const char* feeds[] = {"pin1_0_vup0.0", "pin1_0_vup0.1", "pin1_0_vup0.2",
                           "src.b",         "pin1_2_vup0.0", "pin1_2_vup0.1"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(feeds[i], feed(*unrolled, num(i))) << i;
    EXPECT_EQ("pin1_en_vup0.0", feed(*unrolled, "(en 0)"));
    EXPECT_EQ("pin1_en_vup0.1", feed(*unrolled, "(en 1)"));
    EXPECT_EQ(8u, unrolled->port_size());
}

TEST_F(CoreUnrolling, AComplexTypePinPinsBothParts) {
    Block* src = typed(*top, "src", {}, {{"z", kC}, {"r", kU}});
    Block* pin = addBlock(*top, "pin1", "typePinBlock");
    pin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), tuple("(" + kC + " " + kU + ")"));
    connect(*src, "z", *pin, num(0));
    connect(*src, "r", *pin, num(1));
    run({UnrollComplexPass::sName});

    EXPECT_TRUE(log.entries.empty());
    const Block* unrolled = top->getBlock(str("pin1_cunroll"));
    ASSERT_NE(nullptr, unrolled);
    EXPECT_EQ("(pin1 cunpack).complexUnpackWireReal", feed(*unrolled, "0"));
    EXPECT_EQ("(pin1 cunpack).complexUnpackWireImag", feed(*unrolled, "1"));
    EXPECT_EQ("src.r", feed(*unrolled, "2"));
    EXPECT_EQ(tuple("(" + kU + " " + kU + " " + kU + ")"), unrolled->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)));
    EXPECT_FALSE(unrolled->getParam(A_TYPE_PIN_TYPE.get(ctx)).valid());
}

TEST_F(CoreUnrolling, AnAggregateTypePinListsTheMembers) {
    const std::string agg = "(typeAggregate " + kT + " " + kU + ")";
    Block* src = typed(*top, "src", {}, {{"a", agg}, {"b", agg}, {"t", kT}});
    Block* pinned = addBlock(*top, "pin1", "typePinBlock");
    pinned->setParam(A_TYPE_PIN_TYPE.get(ctx), type(agg));
    connect(*src, "a", *pinned, num(0));
    Block* listed = addBlock(*top, "pin2", "typePinBlock");
    listed->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), tuple("(" + agg + " " + kT + ")"));
    connect(*src, "b", *listed, num(0));
    connect(*src, "t", *listed, num(1));
    run({UnrollAggregatePass::sName});

    EXPECT_TRUE(log.entries.empty());
    const Block* first = top->getBlock(str("pin1_aunroll"));
    const Block* second = top->getBlock(str("pin2_aunroll"));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->getParam(A_TYPE_PIN_TYPE.get(ctx)).valid());
    EXPECT_EQ(tuple("(" + kT + " " + kU + ")"), first->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)));
    EXPECT_EQ("(pin1 0 aunpack).0", feed(*first, "0"));
    EXPECT_EQ("(pin1 0 aunpack).1", feed(*first, "1"));
    EXPECT_EQ(tuple("(" + kT + " " + kU + " " + kT + ")"), second->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)));
    EXPECT_EQ("src.t", feed(*second, "2"));
}

TEST_F(CoreUnrolling, AConcatenationBecomesOnePack) {
    Block* src = typed(*top, "src", {}, {{"a", vec(3, kT)}, {"b", kT}, {"c", vec(2, kT)}});
    Block* cat = addBlock(*top, "cat", "vectorConcatBlock");
    connect(*src, "a", *cat, num(0));
    connect(*src, "b", *cat, num(1));
    connect(*src, "c", *cat, num(2));
    Block* k1 = sink("k1", wireOf(*cat, "vectorConcatWireOut"), vec(6, kT));
    Block* k2 = sink("k2", wireOf(*cat, "vectorConcatWireOut"), vec(6, kT));
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("cat")));
    const Block* pack = top->getBlock(str("cat_vp"));
    ASSERT_NE(nullptr, pack);
    EXPECT_EQ("vectorPackBlock", typeOf(*pack));
    EXPECT_EQ("src.a", feed(*top->getBlock(str("cat_vup0")), A_VUNPACK_PORT_IN.getString()));
    EXPECT_EQ("src.c", feed(*top->getBlock(str("cat_vup2")), A_VUNPACK_PORT_IN.getString()));
    EXPECT_EQ(nullptr, top->getBlock(str("cat_vup1")));
    const char* feeds[] = {"cat_vup0.0", "cat_vup0.1", "cat_vup0.2", "src.b", "cat_vup2.0", "cat_vup2.1"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(feeds[i], feed(*pack, num(i))) << i;
    for (const Block* k : {k1, k2}) EXPECT_EQ("cat_vp.vectorPackWireOut", feed(*k, "i"));
}

TEST_F(CoreUnrolling, ASplitBecomesOneUnpack) {
    Block* src = typed(*top, "src", {}, {{"v", vec(3, kT)}});
    Block* split = addBlock(*top, "split", "vectorSplitBlock");
    connect(*src, "v", *split, "vectorSplitPortIn");
    Block* k0 = sink("k0", numbered(*split, 0), vec(2, kT));
    Block* k1 = sink("k1", numbered(*split, 1), kT);
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("split")));
    const Block* unpack = top->getBlock(str("split_vup"));
    const Block* pack = top->getBlock(str("split_vp0"));
    ASSERT_TRUE(unpack && pack);
    EXPECT_EQ("src.v", feed(*unpack, A_VUNPACK_PORT_IN.getString()));
    EXPECT_EQ("split_vup.0", feed(*pack, num(0)));
    EXPECT_EQ("split_vup.1", feed(*pack, num(1)));
    EXPECT_EQ("split_vp0.vectorPackWireOut", feed(*k0, "i"));
    EXPECT_EQ("split_vup.2", feed(*k1, "i"));
}

TEST_F(CoreUnrolling, ASelectorBecomesConnections) {
    Block* src = typed(*top, "src", {}, {{"v", vec(4, kT)}});
    Block* sel = addBlock(*top, "sel", "vectorSelectorBlock");
    sel->setParam(A_VSELECTOR_INDICIES.get(ctx), tuple("((3 0))"));
    connect(*src, "v", *sel, "vectorSelectorPortIn");
    Block* k = sink("k", wireOf(*sel, "vectorSelectorWireOut"), vec(2, kT));
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("sel")));
    const Block* pack = top->getBlock(str("sel_vectorSelectorWireOut_vp0"));
    ASSERT_NE(nullptr, pack);
    EXPECT_EQ("sel_vectorSelectorPortIn_vup0.3", feed(*pack, num(0)));
    EXPECT_EQ("sel_vectorSelectorPortIn_vup0.0", feed(*pack, num(1)));
    EXPECT_EQ("sel_vectorSelectorWireOut_vp0.vectorPackWireOut", feed(*k, "i"));
}

TEST_F(CoreUnrolling, ComplexPackingOfVectorsIsCopiedPerElement) {
    Block* src = typed(*top, "src", {}, {{"re", vec(2, kU)}, {"im", vec(2, kU)}});
    Block* pack = addBlock(*top, "cp", "complexPackBlock");
    connect(*src, "re", *pack, "complexPackPortReal");
    connect(*src, "im", *pack, "complexPackPortImag");
    Block* k = sink("k", wireOf(*pack, "complexPackWireOut"), vec(2, kC));
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    for (int i = 0; i < 2; ++i) {
        const Block* copy = block("(cp " + std::to_string(i) + ")");
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ("complexPackBlock", typeOf(*copy));
        EXPECT_EQ("cp_complexPackPortReal_vup0." + std::to_string(i), feed(*copy, "complexPackPortReal"));
    }
    EXPECT_EQ("cp_complexPackWireOut_vp0.vectorPackWireOut", feed(*k, "i"));
}

}  // namespace
}  // namespace fsdk

namespace fsdk {
namespace {

TEST_F(CoreUnrolling, VectorsOfComplexCrossAModelBoundaryInPieces) {
    // top: src.v -> r(sub).x, r.y -> k; sub: in.x -> f -> out.y, where f is
    // copied per element and per part.
    const std::string vc = vec(2, kC);
    ctx->getBlockClass(str("copied"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
    registerDefaultVectorUnrollHandler(*ctx->getBlockClass(str("copied")));
    ctx->getBlockClass(str("copied"))->registerHandler<ComplexUnrollHandler>(new ComplexUnrollHandler);
    Model* sub = Model::create(*design, "sub");
    Block* in = addBlock(*sub, "in", "inputBlock");
    Block* f = typed(*sub, "f", {{"a", vc}}, {{"o", vc}});
    f->setParam(A_BLOCK_TYPE.get(ctx), str("copied"));
    Block* out = addBlock(*sub, "out", "outputBlock");
    connect(*in, "x", *f, "a");
    connect(*f, "o", *out, "y");
    Block* src = typed(*top, "src", {}, {{"v", vc}});
    Block* ref = test::addModelRef(*top, "r", *sub);
    connect(*src, "v", *ref, "x");
    Block* k = sink("k", wireOf(*ref, "y"), vc);
    run({UnrollVectorCrossModelPass::sName, UnrollVectorPass::sName, UnrollComplexCrossModelPass::sName,
         UnrollComplexPass::sName});

    EXPECT_TRUE(log.entries.empty()) << (log.entries.empty() ? "" : log.entries.front().message);
    for (const char* copy : {"((f 0) real)", "((f 0) imag)", "((f 1) real)", "((f 1) imag)"})
        EXPECT_NE(nullptr, block(*sub, copy)) << copy;
    EXPECT_EQ(nullptr, sub->getBlock(str("f")));
    // The two sides of the boundary carry the same four pieces.
    const Block* inside = block(*sub, "((in vunroll) cunroll)");
    const Block* outside = block("((r vunroll) cunroll)");
    ASSERT_TRUE(inside && outside);
    for (const char* piece : {"(x real 0)", "(x imag 0)", "(x real 1)", "(x imag 1)"}) {
        EXPECT_NE(nullptr, inside->getWire(type(piece))) << piece;
        EXPECT_NE(nullptr, outside->getPort(type(piece))) << piece;
    }
    for (const char* piece : {"(y real 0)", "(y imag 0)", "(y real 1)", "(y imag 1)"})
        EXPECT_NE(nullptr, outside->getWire(type(piece))) << piece;
    EXPECT_EQ("vectorPackBlock", typeOf(k->getPort(str("i"))->getWire().getBlock()));
}

}  // namespace
}  // namespace fsdk
