// Complex unrolling: parts of ports and wires, the default real and
// imaginary copies, zero imaginary parts, and the boundary replacements.
#include "fsdk/primblocks_names.h"
#include "fsdk/unrollcomplexpass.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;
using test::wireOf;

// Every call, and an answer per port or wire name (AttachNone otherwise).
struct Script {
    std::map<std::string, ComplexUnroller::AttachMode> modes;
    std::vector<std::string> calls;
};

class ScriptedUnroller : public ComplexUnroller {
public:
    ScriptedUnroller(Block&, Script& script) : mScript(script) {}
    AttachMode originalWire(Wire& wire, const ComplexDecorSpec&) override { return answer(wire.getName()); }
    AttachMode originalPort(Port& port, const ComplexDecorSpec&) override { return answer(port.getName()); }
    void preAttach() override { mScript.calls.push_back("pre"); }
    void attachWire(Wire& wire, const ComplexDecorSpec&, bool imag, MaybePort& consumer) override {
        mScript.calls.push_back(wire.getName()->toString() + (imag ? " imag -> " : " real -> ") +
                                consumer.getBlock()->getName()->toString() + "." + consumer.getName()->toString());
    }
    void attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) override {
        mScript.calls.push_back(port.getName()->toString() + (imag ? " imag <- " : " real <- ") +
                                wire.getBlock().getName()->toString() + "." + wire.getName()->toString());
    }
    void postAttach() override { mScript.calls.push_back("post"); }

private:
    AttachMode answer(const PureValueRef& name) {
        auto it = mScript.modes.find(name->toString());
        return it == mScript.modes.end() ? AttachNone : it->second;
    }
    Script& mScript;
};

// Zero on the imaginary copy for "data".
class NumericDataUnroller : public DefaultComplexUnroller {
public:
    using DefaultComplexUnroller::DefaultComplexUnroller;
    bool isNumericParam(const PureValueRef& key) const override { return key->toString() == "data"; }
};

const std::string kT = "(typeSFixed 8 4)";
const std::string kC = "(typeComplex (typeSFixed 8 4))";

class ComplexUnrolling : public test::UnrollTest {
protected:
    ComplexUnrolling() {
        for (const char* kind : {"copied", "scripted"})
            ctx->getBlockClass(str(kind))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        ctx->getBlockClass(str("copied"))->registerHandler<ComplexUnrollHandler>(new ComplexUnrollHandler);
        src = typed(*top, "src", {}, {{"w", kC}, {"w2", kC}, {"v", kT}});
    }

    Block* make(const std::string& kind, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& inputs,
                const std::vector<std::pair<std::string, std::string>>& outputs) {
        Block* block = typed(*top, name, inputs, outputs);
        block->setParam(A_BLOCK_TYPE.get(ctx), str(kind));
        return block;
    }
    Block* sink(const std::string& name, Block& driver, const std::string& wire, const std::string& wireType) {
        Block* block = typed(*top, name, {{"i", wireType}}, {});
        connect(driver, wire, *block, "i");
        return block;
    }
    std::size_t countOf(const std::string& kind) const {
        std::size_t count = 0;
        for (const Block& b : *top) count += typeOf(b) == kind;
        return count;
    }

    Block* src;
};

TEST_F(ComplexUnrolling, DefaultSplitsIntoRealAndImaginaryCopies) {
    Block* b = make("copied", "b", {{"x", kC}, {"y", kT}}, {{"z", kC}});
    connect(*src, "w", *b, "x");
    connect(*src, "v", *b, "y");
    Block* k1 = sink("k1", *b, "z", kC);
    Block* k2 = sink("k2", *b, "z", kC);
    run({UnrollComplexPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("b")));
    const Block* real = block("(b real)");
    const Block* imag = block("(b imag)");
    const Block* unpack = block("(b cunpack)");
    const Block* zero = block("(b imagZero)");
    const Block* pack = block("(b cpack)");
    ASSERT_TRUE(real && imag && unpack && zero && pack);
    EXPECT_EQ("complexUnpackBlock", typeOf(*unpack));
    EXPECT_EQ("src.w", feed(*unpack, A_CUNPACK_PORT_IN.getString()));
    EXPECT_EQ("(b cunpack).complexUnpackWireReal", feed(*real, "x"));
    EXPECT_EQ("(b cunpack).complexUnpackWireImag", feed(*imag, "x"));
    EXPECT_EQ("src.v", feed(*real, "y"));
    EXPECT_EQ("constBlock", typeOf(*zero));
    EXPECT_EQ(num(0), zero->getParam(A_CONST_VALUE.get(ctx)));
    EXPECT_EQ(type(kT), zero->getParam(A_CONST_TYPE.get(ctx)));
    EXPECT_EQ("(b imagZero).primWireOut", feed(*imag, "y"));
    EXPECT_EQ("complexPackBlock", typeOf(*pack));
    EXPECT_EQ("(b real).z", feed(*pack, A_CPACK_PORT_REAL.getString()));
    EXPECT_EQ("(b imag).z", feed(*pack, A_CPACK_PORT_IMAG.getString()));
    for (const Block* consumer : {k1, k2}) EXPECT_EQ("(b cpack).complexPackWireOut", feed(*consumer, "i"));
}

TEST_F(ComplexUnrolling, TwoComplexInputsGetTwoUnpackBlocks) {
    Block* b = make("copied", "b", {{"x", kC}, {"x2", kC}}, {{"z", kT}});
    connect(*src, "w", *b, "x");
    connect(*src, "w2", *b, "x2");
    Block* k = sink("k", *b, "z", kT);
    run({UnrollComplexPass::sName});
    EXPECT_EQ(2u, countOf("complexUnpackBlock"));
    EXPECT_EQ(0u, countOf("complexPackBlock"));
    // A real output under AttachParts feeds its consumers from the real copy.
    EXPECT_EQ("(b real).z", feed(*k, "i"));
}

TEST_F(ComplexUnrolling, DefaultCopiesParametersByTheirKind) {
    Block* b = make("copied", "b", {}, {{"z", kC}});
    b->setParam(str("ctype"), type("(typeComplex (typeUFixed 4 0))"));
    b->setParam(str("pair"), tuple("(complexRollTag 3 -2)"));
    b->setParam(str("data"), tuple("(1 2 (3 s))"));
    b->setParam(str("other"), tuple("(typeComplex 1 2)"));
    b->setParam(str("near"), tuple("(something 1)"));
    wireOf(*b, "z").setParam(str("note"), num(3));
    NumericDataUnroller unroller(*b);
    unroller.preAttach();
    const Block* real = block("(b real)");
    const Block* imag = block("(b imag)");
    ASSERT_TRUE(real && imag);
    EXPECT_EQ(type("(typeUFixed 4 0)"), real->getParam(str("ctype")));
    EXPECT_EQ(type("(typeUFixed 4 0)"), imag->getParam(str("ctype")));
    EXPECT_EQ(num(3), real->getParam(str("pair")));
    EXPECT_EQ(num(-2), imag->getParam(str("pair")));
    EXPECT_EQ(tuple("(1 2 (3 s))"), real->getParam(str("data")));
    EXPECT_EQ(tuple("(0 0 (0 s))"), imag->getParam(str("data")));
    for (const Block* copy : {real, imag}) {
        EXPECT_EQ(tuple("(typeComplex 1 2)"), copy->getParam(str("other")));
        EXPECT_EQ(tuple("(something 1)"), copy->getParam(str("near")));
        EXPECT_EQ(num(3), copy->getWire(str("z"))->getParam(str("note")));
    }
}

TEST_F(ComplexUnrolling, RealPortsRepeatOrStayHalfAndWholeWiresMoveToTheRealPart) {
    Script script;
    class Handler : public ComplexUnrollHandler {
    public:
        explicit Handler(Script& s) : script(s) {}
        ComplexUnroller* createUnroller(Block& block) const override { return new ScriptedUnroller(block, script); }
        Script& script;
    };
    ctx->getBlockClass(str("scripted"))->registerHandler<ComplexUnrollHandler>(new Handler(script));
    Block* b = make("scripted", "b", {{"p", kT}, {"q", kT}, {"x", kC}}, {{"r", kC}, {"s", kC}});
    connect(*src, "v", *b, "p");
    connect(*src, "v", *b, "q");
    connect(*src, "w", *b, "x");
    sink("k1", *b, "r", kC);
    sink("k2", *b, "s", kC);
    script.modes = {{"p", ComplexUnroller::AttachPartsRepeatReal},
                    {"q", ComplexUnroller::AttachParts},
                    {"x", ComplexUnroller::AttachWhole},
                    {"r", ComplexUnroller::AttachWhole},
                    {"s", ComplexUnroller::AttachParts}};
    run({UnrollComplexPass::sName});
    EXPECT_EQ((std::vector<std::string>{"pre", "p real <- src.v", "p imag <- src.v", "q real <- src.v",
                                        "x real <- src.w", "r real -> k1.i", "s real -> (b cpack).complexPackPortReal",
                                        "s imag -> (b cpack).complexPackPortImag", "post"}),
              script.calls);
    EXPECT_EQ(0u, countOf("complexUnpackBlock"));
}

TEST_F(ComplexUnrolling, AnInvalidTypeLeavesTheBlockAlone) {
    Block* b = make("copied", "b", {{"x", kC}}, {{"z", ""}});
    connect(*src, "w", *b, "x");
    run({UnrollComplexPass::sName});
    EXPECT_EQ(std::vector<std::string>{"UNCOMPLEX_INVALID_WIRE_TYPE"}, messages());
    EXPECT_EQ(wireOf(*b, "z").value()->toString(), log.entries[0].params.at("wire"));
    EXPECT_EQ(b, top->getBlock(str("b")));
    EXPECT_EQ(nullptr, block("(b real)"));
}

// Block types that must not see complex inputs: on every input, or on the
// listed ones only. A case is a block of the kind with inputs of the given
// types; a report names the last complex input met, once per block and
// pass.
TEST_F(ComplexUnrolling, RealOnlyInputsAreReportedOncePerBlockAndPass) {
    struct Case {
        std::string kind;
        std::vector<std::pair<std::string, std::string>> inputs;
        std::string reported;  // the input named, "" for none
    };
    const std::vector<Case> cases = {
        {"barrelLeftBlock", {{"0", kC}, {"barrelPortShift", kT}}, ""},
        {"barrelLeftBlock", {{"0", kT}, {"barrelPortShift", kC}}, "barrelPortShift"},
        {"barrelRightBlock", {{"0", kC}, {"barrelPortShift", kC}}, "barrelPortShift"},
        // A listed input that is absent is not complex.
        {"barrelRightBlock", {{"0", kC}}, ""},
        {"cordicBlock", {{"cordicPortMode", kC}, {"cordicPortX", kC}}, "cordicPortMode"},
        {"cordicBlock", {{"cordicPortX", kC}}, ""},
        {"sqrtBlock", {{"0", kC}}, "0"},
        {"andBlock", {{"0", kC}, {"1", kC}}, "1"},
        {"andBlock", {{"0", kT}, {"1", kT}}, ""},
        {"forLoopBlock", {{"0", kT}, {"1", kC}}, "1"},
        {"plain", {{"0", kC}}, ""},
    };
    std::vector<std::string> blocks;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        ctx->getBlockClass(str(cases[c].kind))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        Block* b = make(cases[c].kind, "b" + std::to_string(c), cases[c].inputs, {});
        for (const auto& input : cases[c].inputs) connect(*src, input.second == kC ? "w" : "v", *b, input.first);
        blocks.push_back(b->value()->toString());
    }
    run({UnrollComplexCrossModelPass::sName, UnrollComplexPass::sName});
    std::map<std::string, std::vector<std::string>> reported;
    for (const testsupport::KitLog::Entry& entry : log.entries)
        if (entry.message == "REAL_ONLY_PORT_IS_COMPLEX")
            reported[entry.params.at("block")].push_back(entry.params.at("port"));
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // The inputs are keyed by strings here, so "0" prints quoted.
        const std::vector<std::string> expected = cases[c].reported.empty()
                                                      ? std::vector<std::string>{}
                                                      : std::vector<std::string>(2, str(cases[c].reported)->toString());
        EXPECT_EQ(expected, reported[blocks[c]]) << "case " << c << " " << cases[c].kind;
    }
}

TEST_F(ComplexUnrolling, BoundariesCarryBothPartsUnderPartNames) {
    Model* sub = Model::create(*design, "sub");
    Block* subSrc = typed(*sub, "s", {}, {{"y", kC}, {"t", kT}});
    Block* out = addBlock(*sub, "o", A_OUTPUT_BLOCK.getString());
    connect(*subSrc, "y", *out, "y");
    connect(*subSrc, "t", *out, "t");
    Block* ref = addModelRef(*top, "m", *sub);
    Block* k = sink("k", *ref, "y", kC);
    Block* kt = sink("kt", *ref, "t", kT);
    run({UnrollComplexCrossModelPass::sName});

    EXPECT_TRUE(log.entries.empty());
    const Block* outUnrolled = block(*sub, "(o cunroll)");
    ASSERT_NE(nullptr, outUnrolled);
    EXPECT_EQ("(o cunpack).complexUnpackWireReal", feed(*outUnrolled, "(y real)"));
    EXPECT_EQ("(o cunpack).complexUnpackWireImag", feed(*outUnrolled, "(y imag)"));
    EXPECT_EQ("s.t", feed(*outUnrolled, "t"));
    const Block* refUnrolled = block("(m cunroll)");
    ASSERT_NE(nullptr, refUnrolled);
    EXPECT_EQ(3u, refUnrolled->size());
    EXPECT_EQ("(m cpack).complexPackWireOut", feed(*k, "i"));
    EXPECT_EQ("(m cunroll).(y real)", feed(*block("(m cpack)"), A_CPACK_PORT_REAL.getString()));
    EXPECT_EQ("(m cunroll).(y imag)", feed(*block("(m cpack)"), A_CPACK_PORT_IMAG.getString()));
    EXPECT_EQ("(m cunroll).t", feed(*kt, "i"));

    const ComplexDecorSpec complex(true), real(false);
    EXPECT_EQ(tuple("(y imag 3)"), BoundaryComplexUnroller::partName(tuple("(y 3)"), complex, true, ctx));
    EXPECT_EQ(tuple("(y real)"), BoundaryComplexUnroller::partName(str("y"), complex, false, ctx));
    EXPECT_EQ(str("y"), BoundaryComplexUnroller::partName(str("y"), real, true, ctx));
}

}  // namespace
}  // namespace fsdk
