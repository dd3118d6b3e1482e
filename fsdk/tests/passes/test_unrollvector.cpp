// Vector unrolling: the protocol the pass runs with a block's unroller, the
// unpack and pack trees, the default per-element copies and the boundary
// replacements of the cross-model pass.
#include <map>
#include <memory>
#include <typeinfo>

#include <testsupport/kitchecks.h>

#include "fsdk/unrollvectorpass.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;
using test::wireOf;
using testsupport::failedCheck;

// Turns a spec into text for the call log. A scalar gives "[]", and an invalid spec is answered
// before its depth or lengths are read. Lengths are printed in spec order, which is innermost
// first: a vector of 3 of vectors of 2 reads "[2,3]".
std::string dims(const VectorDecorSpec& spec) {
    if (!spec.valid()) return "invalid";
    std::string text = "[";
    for (std::size_t i = 0; i < spec.vectorDepth(); ++i) text += (i ? "," : "") + std::to_string(spec.vectorLength(i));
    return text + "]";
}

// Index text runs in the same innermost-first order as dims(). An empty index, as passed for a
// whole attachment, gives "()", so the log reads "attach y []() -> k1.i".
std::string indexText(const std::vector<int>& index) {
    std::string text = "(";
    for (std::size_t i = 0; i < index.size(); ++i) text += (i ? "," : "") + std::to_string(index[i]);
    return text + ")";
}

// Answers per port or wire name, and the calls in order.
struct Script {
    // Keyed by the name's printed text, with ports and wires sharing one map. A name left out is
    // answered with AttachNone, so a test lists just the signals it wants attached.
    std::map<std::string, VectorUnroller::AttachMode> modes;
    // Nothing clears this list between runs, so a test that compares it whole has to run the pass
    // once per script.
    std::vector<std::string> calls;
    // Raised by the unroller's destructor. It shows that the pass releases each unroller it was
    // given, also when the block is rejected.
    int destroyed = 0;
};

// Records every call the pass makes and answers from the script without touching the design.
// Changes seen in a test that uses it therefore come from the pass itself, such as the unpack
// blocks. The script is held by reference because the unroller is gone before the test reads the
// results.
class ScriptedUnroller : public VectorUnroller {
public:
    ScriptedUnroller(Block&, Script& script) : mScript(script) {}
    ~ScriptedUnroller() override { ++mScript.destroyed; }

    // The question is logged with the wire's own shape, for example "wire y []" for a scalar
    // output.
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override {
        return answer("wire " + wire.getName()->toString() + " " + dims(spec), wire.getName());
    }
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override {
        return answer("port " + port.getName()->toString() + " " + dims(spec), port.getName());
    }
    void preAttach(const VectorDecorSpec& shape) override { mScript.calls.push_back("pre " + dims(shape)); }
    // The consumer is a block and port name pair, so the log tells apart several readers of one
    // wire. The spec printed here is the one the pass attaches by, which need not be the signal's
    // own.
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override {
        mScript.calls.push_back("attach " + wire.getName()->toString() + " " + dims(spec) + indexText(index) + " -> " +
                                consumer.getBlock()->getName()->toString() + "." + consumer.getName()->toString());
    }
    // For a broadcast signal the spec is the unroll shape and not the port's own: scalar c is
    // asked about as "[]" but attached as "[4](0)" to "[4](3)".
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override {
        mScript.calls.push_back("attach " + port.getName()->toString() + " " + dims(spec) + indexText(index) + " <- " +
                                wire.getBlock().getName()->toString() + "." + wire.getName()->toString());
    }
    void postAttach() override { mScript.calls.push_back("post"); }

private:
    // Logs before looking up, so that questions answered with AttachNone show up in the order too.
    // The lookup uses find() because operator[] would add an entry for each unknown name.
    AttachMode answer(const std::string& call, const PureValueRef& name) {
        mScript.calls.push_back(call);
        auto it = mScript.modes.find(name->toString());
        return it == mScript.modes.end() ? AttachNone : it->second;
    }
    Script& mScript;
};

class ScriptedHandler : public VectorUnrollHandler {
public:
    explicit ScriptedHandler(Script& script) : mScript(script) {}
    // The caller owns the returned object. Each one writes to the same script, so calls for
    // several blocks land in one list, in the order the pass visits them.
    VectorUnroller* createUnroller(Block& block) const override { return new ScriptedUnroller(block, mScript); }

private:
    Script& mScript;
};

// Shorthand for the types most tests use: the 8-bit scalar and vectors of 3 and 4 of it. Unrolling
// one level of kV3 or kV4 has to give exactly kT.
const std::string kT = "(typeUFixed 8 0)";
const std::string kV3 = "(typeVector 3 (typeUFixed 8 0))";
const std::string kV4 = "(typeVector 4 (typeUFixed 8 0))";

class VectorUnrolling : public test::UnrollTest {
protected:
    // Two block kinds are set up: "scripted" logs the protocol, "copied" gets the default
    // per-element unroller. Both take their types from block parameters, which is why a test can
    // state a type by writing a parameter.
    VectorUnrolling() {
        ctx->getBlockClass(str("scripted"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        ctx->getBlockClass(str("scripted"))->registerHandler<VectorUnrollHandler>(new ScriptedHandler(script));
        ctx->getBlockClass(str("copied"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        registerDefaultVectorUnrollHandler(*ctx->getBlockClass(str("copied")));
        // One source for all inputs. The names matter: make() connects an input to the wire of the
        // same name, so an input called "d" has to be declared with the type of src's "d".
        src = typed(*top, "src", {},
                    {{"a", kV3}, {"b", kV3}, {"c", kT}, {"d", kV4}, {"e", "(typeVector 8 (typeUFixed 8 0))"}});
    }

    // A block of the kind fed by src's wires of the same names, with
    // outputs typed as given.
    Block* make(const std::string& kind, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& inputs,
                const std::vector<std::pair<std::string, std::string>>& outputs) {
        // The block is created by typed() and then given its kind by overwriting the block type
        // parameter. The kind must be set before the pass runs, since the handlers are found
        // through it.
        Block* block = typed(*top, name, inputs, outputs);
        block->setParam(A_BLOCK_TYPE.get(ctx), str(kind));
        for (const auto& in : inputs) connect(*src, in.first, *block, in.first);
        return block;
    }

    // Gives the wire a reader with a typed input "i". Tests look at what feeds "i" afterwards to
    // see whether the reader was moved to a pack block or a copy.
    Block* sink(const std::string& name, Block& driver, const std::string& wire, const std::string& wireType) {
        Block* block = typed(*top, name, {{"i", wireType}}, {});
        connect(driver, wire, *block, "i");
        return block;
    }

    // Filled by each test before run(). The registered handler refers to this object, so assigning
    // modes after the fixture is built still takes effect.
    Script script;
    Block* src;
};

// The script asks for unrolling, but neither signal has a vector level, so the unroll shape is
// empty. The pass then stops after the questions: no preAttach, attach or postAttach call follows,
// and the unroller is still destroyed.
TEST_F(VectorUnrolling, AScalarBlockIsAskedAndLeftAlone) {
    Block* blk = make("scripted", "blk", {{"c", kT}}, {{"y", kT}});
    sink("k", *blk, "y", kT);
    script.modes = {{"c", VectorUnroller::AttachUnrollElements}, {"y", VectorUnroller::AttachWhole}};
    // Counted before the run, so an added unpack, pack or copy would show as a different size.
    const std::size_t blocks = top->size();
    run({UnrollVectorPass::sName});
    EXPECT_EQ((std::vector<std::string>{"wire y []", "port c []"}), script.calls);
    EXPECT_EQ(1, script.destroyed);
    EXPECT_EQ(blocks, top->size());
    EXPECT_TRUE(log.entries.empty());
}

// Fixes the order of the protocol: wires are asked first, then ports, then preAttach with the
// merged shape, the port attachments, the wire attachments and postAttach. Only signals answered
// with AttachUnrollElements shape the unrolling, so a's length of 3 does not clash with d's 4.
TEST_F(VectorUnrolling, AttachCallsFollowEachAnswer) {
    // a is split by its own type, c broadcast along the unroll shape (4, from
    // d), y attached whole to each of its three consumers.
    Block* blk = make("scripted", "blk", {{"a", kV3}, {"c", kT}, {"d", kV4}}, {{"y", kT}});
    // Three readers, since a whole wire is attached once per consumer and not once per element.
    for (const char* name : {"k1", "k2", "k3"}) sink(name, *blk, "y", kT);
    script.modes = {{"a", VectorUnroller::AttachOwnElements},
                    {"c", VectorUnroller::AttachUnrollElements},
                    {"d", VectorUnroller::AttachUnrollElements},
                    {"y", VectorUnroller::AttachWhole}};
    run({UnrollVectorPass::sName});
    EXPECT_EQ((std::vector<std::string>{"wire y []",
                                        "port a [3]",
                                        "port c []",
                                        "port d [4]",
                                        "pre [4]",
                                        "attach a [3](0) <- blk_a_vup0.0",
                                        "attach a [3](1) <- blk_a_vup0.1",
                                        "attach a [3](2) <- blk_a_vup0.2",
                                        "attach c [4](0) <- src.c",
                                        "attach c [4](1) <- src.c",
                                        "attach c [4](2) <- src.c",
                                        "attach c [4](3) <- src.c",
                                        "attach d [4](0) <- blk_d_vup0.0",
                                        "attach d [4](1) <- blk_d_vup0.1",
                                        "attach d [4](2) <- blk_d_vup0.2",
                                        "attach d [4](3) <- blk_d_vup0.3",
                                        "attach y []() -> k1.i",
                                        "attach y []() -> k2.i",
                                        "attach y []() -> k3.i",
                                        "post"}),
              script.calls);
    EXPECT_EQ(1, script.destroyed);
    // The name is built from block, port and a suffix, "blk" + "a" + "vup0". Its input must be the
    // wire that fed the port before.
    const Block* unpack = top->getBlock(str("blk_a_vup0"));
    ASSERT_NE(nullptr, unpack);
    EXPECT_EQ("vectorUnpackBlock", typeOf(*unpack));
    EXPECT_EQ("src.a", feed(*unpack, A_VUNPACK_PORT_IN.getString()));
    // A scalar has nothing to split: src.c is handed to each of the four attachments directly.
    EXPECT_EQ(nullptr, top->getBlock(str("blk_c_vup0")));
}

// Two separate failures in one run: blk fails when its lengths are merged, other fails on a port
// without a valid type. Each ends in UNVEC_INVALID_EXPAND_TYPE, and the second block is still
// visited after the first has failed.
TEST_F(VectorUnrolling, BadTypesAndShapesLeaveTheBlockAlone) {
    // Lengths 4 and 8 do not merge; an untyped port is invalid.
    Block* blk = make("scripted", "blk", {{"d", kV4}, {"e", "(typeVector 8 (typeUFixed 8 0))"}}, {{"y", kT}});
    // Input a is absent from the script and so answered with AttachNone. What stops this block is
    // f alone.
    Block* other = make("scripted", "other", {{"a", kV3}}, {{"y", kT}});
    connect(*src, "f", *other, "f");  // f carries no type
    script.modes = {{"d", VectorUnroller::AttachUnrollElements},
                    {"e", VectorUnroller::AttachUnrollElements},
                    {"f", VectorUnroller::AttachUnrollElements}};
    run({UnrollVectorPass::sName});
    // The width check reports the shorter length first.
    ASSERT_EQ((std::vector<std::string>{"UNEQUAL_PORT_VECTOR_WIDTHS_MIXING", "UNVEC_INVALID_EXPAND_TYPE",
                                        "UNVEC_INVALID_PORT_TYPE", "UNVEC_INVALID_EXPAND_TYPE"}),
              messages());
    // The report names the shorter input with the length it was measured against: d has 4
    // elements, e has 8, so the port is "d" and the width "8".
    EXPECT_EQ("d", log.entries[0].params.at("port"));
    EXPECT_EQ("8", log.entries[0].params.at("width"));
    EXPECT_EQ("f", log.entries[2].params.at("port"));
    EXPECT_EQ(blk->value()->toString(), log.entries[1].params.at("block"));
    // One unroller per block, both released although no attachment took place.
    EXPECT_EQ(2, script.destroyed);
    // A rejected block must not reach preAttach, because an unroller may create copies there, as
    // the default one does, and these would be left behind.
    for (const std::string& call : script.calls) EXPECT_EQ(std::string::npos, call.find("pre"));
    EXPECT_EQ(blk, top->getBlock(str("blk")));
    EXPECT_EQ(nullptr, top->getBlock(str("blk_d_vup0")));
}

TEST_F(VectorUnrolling, DefaultCopiesOneBlockPerElement) {
    // Add: a, b vectors of 3, c scalar; y a vector of 3 read twice.
    make("copied", "Add", {{"a", kV3}, {"b", kV3}, {"c", kT}}, {{"y", kV3}});
    // Looked up by name because make() is called for its effect. The pointer must not be used
    // after run(), which removes the block.
    Block* add = top->getBlock(str("Add"));
    // A rolled parameter gives each copy its own value. With two values for three elements the
    // last one is repeated: copies 0, 1 and 2 get 5, 6 and 6.
    add->setParam(str("gain"), tuple("(vectorRollTag 5 6)"));
    // Two readers of the same vector must end up on one shared pack block.
    Block* k1 = sink("k1", *add, "y", kV3);
    Block* k2 = sink("k2", *add, "y", kV3);
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("Add")));
    const Block* pack = top->getBlock(str("Add_y_vp0"));
    ASSERT_NE(nullptr, pack);
    EXPECT_EQ("vectorPackBlock", typeOf(*pack));
    // Expected gain by element index.
    const char* gains[] = {"5", "6", "6"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const Block* copy = block("(Add " + n + ")");
        ASSERT_NE(nullptr, copy) << i;
        EXPECT_EQ("copied", typeOf(*copy));
        EXPECT_EQ("Add_a_vup0." + n, feed(*copy, "a"));
        EXPECT_EQ("Add_b_vup0." + n, feed(*copy, "b"));
        // The scalar input is broadcast: every copy reads src.c itself, and no "Add_c_vup0" is
        // made.
        EXPECT_EQ("src.c", feed(*copy, "c"));
        EXPECT_EQ(gains[i], copy->getParam(str("gain"))->toString());
        // Vector types lose one level per copy.
        EXPECT_EQ(type(kT), copy->getParam(PureTupleValue::get(str("in"), str("a"), ctx)));
        EXPECT_EQ("(Add " + n + ").y", feed(*pack, std::to_string(i)));
    }
    EXPECT_EQ(nullptr, block("(Add 3)"));
    EXPECT_EQ(nullptr, top->getBlock(str("Add_c_vup0")));
    for (const Block* consumer : {k1, k2}) EXPECT_EQ("Add_y_vp0.vectorPackWireOut", feed(*consumer, "i"));
}

// Types only its output "o", from its parameter ("out", "o"), never its
// input: as a conversion with an output type does.
class TypesItsOutput : public TypeInferHandler2 {
public:
    // Runs without a fixture at hand, so the context comes from ContextMgr. The input is
    // deliberately left without a recorded type.
    void inferStatic(TypeInferAPI2& api) const override {
        Context* ctx = ContextMgr::get();
        const PureValueRef o = StringValue::get("o", ctx);
        api.setOutputType(o, PureValueRef(api.getParam(PureTupleValue::get(StringValue::get("out", ctx), o, ctx))));
    }
};

TEST_F(VectorUnrolling, AnInputTypedOnlyThroughItsWireStaysTypedBehindAnUnrolledBlock) {
    // a is unrolled first and packs its copies' outputs in front of b's
    // input, whose type no handler recorded: b still reads the vector it
    // was typed with, and is copied per element too.
    ctx->getBlockClass(str("outputTyped"))->registerHandler<TypeInferHandler2>(new TypesItsOutput);
    // The default unroller is registered so that b can be copied like a "copied" block, although
    // its typing differs.
    registerDefaultVectorUnrollHandler(*ctx->getBlockClass(str("outputTyped")));
    Block* a = make("copied", "a", {{"a", kV3}}, {{"o", kV3}});
    // The empty input list means that no type parameter exists for "i". Its type is known solely
    // from the wire that a drives.
    Block* b = typed(*top, "b", {}, {{"o", kV3}});
    b->setParam(A_BLOCK_TYPE.get(ctx), str("outputTyped"));
    connect(*a, "o", *b, "i");
    Block* k = sink("k", *b, "o", kV3);
    run({UnrollVectorPass::sName});

    EXPECT_EQ(std::vector<std::string>{}, messages());
    EXPECT_EQ(nullptr, top->getBlock(str("b")));
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const Block* copy = block("(b " + n + ")");
        ASSERT_NE(nullptr, copy) << i;
        EXPECT_EQ("b_i_vup0." + n, feed(*copy, "i"));
        EXPECT_EQ("(b " + n + ").o", feed(*top->getBlock(str("b_o_vp0")), std::to_string(i)));
    }
    // The pack behind a and the unpack before b are both kept and joined by a vector wire. This
    // pass does not short-circuit the pair.
    EXPECT_EQ("a_o_vp0.vectorPackWireOut", feed(*top->getBlock(str("b_i_vup0")), A_VUNPACK_PORT_IN.getString()));
    EXPECT_EQ("b_o_vp0.vectorPackWireOut", feed(*k, "i"));
}

TEST_F(VectorUnrolling, TwoDimensionalSignalsGetATreeOfUnpacks) {
    // Vector of 2 of vector of 3: the root splits the outer level, one
    // unpack per outer element splits the inner one.
    const std::string v23 = "(typeVector 2 (typeVector 3 (typeUFixed 8 0)))";
    // src has no two-dimensional wire, so the source and the block are built by hand instead of
    // with make().
    Block* src2 = typed(*top, "src2", {}, {{"m", v23}});
    Block* add = typed(*top, "Add", {{"m", v23}}, {{"y", v23}});
    add->setParam(A_BLOCK_TYPE.get(ctx), str("copied"));
    // The nesting of the rolled value mirrors the type: two outer entries of three inner ones.
    add->setParam(str("coef"), tuple("(vectorRollTag (vectorRollTag 1 2 3) (vectorRollTag 4 5 6))"));
    connect(*src2, "m", *add, "m");
    Block* k = sink("k", *add, "y", v23);
    run({UnrollVectorPass::sName});

    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ("src2.m", feed(*top->getBlock(str("Add_m_vup0")), A_VUNPACK_PORT_IN.getString()));
    EXPECT_EQ("Add_y_vp0.vectorPackWireOut", feed(*k, "i"));
    for (int outer = 0; outer < 2; ++outer) {
        const std::string o = std::to_string(outer);
        // Inner unpacks take the root's name plus "-" and the outer index, so element 1 of
        // "Add_m_vup0" goes to "Add_m_vup0-1".
        const Block* inner = top->getBlock(str("Add_m_vup0-" + o));
        ASSERT_NE(nullptr, inner);
        EXPECT_EQ("Add_m_vup0." + o, feed(*inner, A_VUNPACK_PORT_IN.getString()));
        const Block* innerPack = top->getBlock(str("Add_y_vp0-" + o));
        ASSERT_NE(nullptr, innerPack);
        // Packing mirrors unpacking: inner packs collect three elements each and feed the root
        // pack. The printed name is quoted as it contains a "-", while the lookup by str() takes
        // it without quotes.
        EXPECT_EQ("\"Add_y_vp0-" + o + "\".vectorPackWireOut", feed(*top->getBlock(str("Add_y_vp0")), o));
        for (int in = 0; in < 3; ++in) {
            const std::string i = std::to_string(in);
            // Copies are named by the indexes outermost first.
            const Block* copy = block("(Add " + o + " " + i + ")");
            ASSERT_NE(nullptr, copy);
            EXPECT_EQ("\"Add_m_vup0-" + o + "\"." + i, feed(*copy, "m"));
            EXPECT_EQ("(Add " + o + " " + i + ").y", feed(*innerPack, i));
            // The expected value counts through the nested list: outer 1, inner 2 gives 1 + 2 + 3
            // = 6, the last entry of the second group.
            EXPECT_EQ(std::to_string(1 + in + 3 * outer), copy->getParam(str("coef"))->toString());
        }
    }
}

// A copy's name holds the outermost index first, and a nested rolled value
// gives its outermost level by that index.
TEST_F(VectorUnrolling, CopiesAreNamedOutermostIndexFirst) {
    // Both levels have length 2, so a swap of the two indexes would still produce the same four
    // names. The parameter values and feeds are what reveal it.
    const std::string v22 = "(typeVector 2 (typeVector 2 (typeUFixed 8 0)))";
    Block* source = typed(*top, "s", {}, {{"m", v22}});
    Block* b = typed(*top, "B", {{"m", v22}}, {{"y", v22}});
    b->setParam(A_BLOCK_TYPE.get(ctx), str("copied"));
    b->setParam(str("roll"), tuple("(vectorRollTag (vectorRollTag 1 2) (vectorRollTag 3 4))"));
    connect(*source, "m", *b, "m");
    sink("k", *b, "y", v22);
    run({UnrollVectorPass::sName});
    EXPECT_TRUE(log.entries.empty());
    // Copy "(B 1 0)" takes outer entry 1, which is (3 4), and then its element 0, giving 3. With
    // the indexes swapped it would get 2.
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"(B 0 0)", "1"}, {"(B 1 0)", "3"}, {"(B 0 1)", "2"}, {"(B 1 1)", "4"}};
    for (const auto& copy : copies) {
        // The names have fixed positions, the outer index at character 3 and the inner at 5. The
        // feed check below cuts them out, so block name and indexes must stay one character long.
        const Block* made = block(copy.first);
        ASSERT_NE(nullptr, made) << copy.first;
        EXPECT_EQ(copy.second, made->getParam(str("roll"))->toString()) << copy.first;
        // The outer unpack's element i feeds the inner unpack of the copies
        // (B i *).
        EXPECT_EQ("\"B_m_vup0-" + copy.first.substr(3, 1) + "\"." + copy.first.substr(5, 1), feed(*made, "m"))
            << copy.first;
    }
}

// Drives the default unroller by hand, without the pass, so each operation can be checked on its
// own. The order still has to be preAttach, attachments, postAttach.
TEST_F(VectorUnrolling, DefaultUnrollerOperations) {
    Block* b = typed(*top, "B", {{"p", kT}}, {{"a", kT}, {"o", kT}});
    connect(*src, "c", *b, "p");
    Block* k = sink("k", *b, "o", kT);
    // A tuple that does not start with vectorRollTag is copied whole, as is the plain number
    // below.
    b->setParam(str("plain"), tuple("(other 1 2)"));
    b->setParam(str("num"), num(7));
    // Its lengths, 4 and 2, differ from the unroll lengths 3 and 2. Type parameters lose one level
    // per unrolled dimension whatever their length, so two levels go and the scalar remains.
    b->setParam(str("vtype"), type("(typeVector 4 (typeVector 2 (typeSFixed 3 1)))"));
    // Parameters on wires have to reach the copies as well.
    wireOf(*b, "o").setParam(str("note"), str("kept"));
    const VectorDecorSpec shape(type("(typeVector 3 (typeVector 2 (typeUFixed 1 0)))"), ctx);  // [2,3]

    DefaultVectorUnroller unroller(*b);
    unroller.preAttach(shape);
    // preAttach may run once per unroller: the copies of the first call are still held, so the
    // check on the empty list fails.
    EXPECT_EQ("mUnrollBlks.empty()", failedCheck([&] { unroller.preAttach(shape); }));
    // The original B is among the nine, as it stays until postAttach: 3 blocks + 3 * 2 copies.
    ASSERT_EQ(9u, top->size());  // src, B, k and six copies
    for (int outer = 0; outer < 3; ++outer) {
        for (int inner = 0; inner < 2; ++inner) {
            const Block* copy = block("(B " + std::to_string(outer) + " " + std::to_string(inner) + ")");
            ASSERT_NE(nullptr, copy);
            EXPECT_EQ(tuple("(other 1 2)"), copy->getParam(str("plain")));
            EXPECT_EQ(num(7), copy->getParam(str("num")));
            EXPECT_EQ(type("(typeSFixed 3 1)"), copy->getParam(str("vtype")));
            EXPECT_EQ("src.c", feed(*copy, "p"));  // until attachPort moves it
            EXPECT_EQ(str("kept"), copy->getWire(str("o"))->getParam(str("note")));
        }
    }

    Wire& other = wireOf(*src, "a");
    // The index is innermost first, so {1, 2} means inner 1, outer 2 and selects "(B 2 1)". Its
    // sibling "(B 2 0)" must keep the old feed.
    unroller.attachPort(*b->getPort(str("p")), shape, {1, 2}, other);
    EXPECT_EQ("src.a", feed(*block("(B 2 1)"), "p"));
    EXPECT_EQ("src.c", feed(*block("(B 2 0)"), "p"));
    MaybePort consumer(*k, str("i"));
    // Index {0, 1} is inner 0, outer 1, hence "(B 1 0)". The reader is moved from the original's
    // wire to the copy's.
    unroller.attachWire(wireOf(*b, "o"), shape, {0, 1}, consumer);
    EXPECT_EQ("(B 1 0).o", feed(*k, "i"));
    // Removes the original block, so b and references to its ports and wires are invalid from here
    // on.
    unroller.postAttach();
    EXPECT_EQ(nullptr, top->getBlock(str("B")));
}

TEST_F(VectorUnrolling, RegisteringTheDefaultReplacesAHandler) {
    BlockClass& cls = *ctx->getBlockClass(str("scripted"));
    registerDefaultVectorUnrollHandler(cls);
    const VectorUnrollHandler* handler = cls.lookupHandler<VectorUnrollHandler>();
    ASSERT_NE(nullptr, handler);
    // The exact type is compared, since a ScriptedHandler is a VectorUnrollHandler too and would
    // pass a plain cast.
    EXPECT_EQ(typeid(VectorUnrollHandler), typeid(*handler));
    Block* b = addBlock(*top, "b", "scripted");
    // createUnroller hands over ownership, so the test has to delete the result.
    std::unique_ptr<VectorUnroller> unroller(handler->createUnroller(*b));
    EXPECT_NE(nullptr, dynamic_cast<DefaultVectorUnroller*>(unroller.get()));
}

// The width check: which input lengths each kind may mix. Every case is a
// block of its kind with inputs i0, i1, ... of the given types; a reported
// input reads "message input width". Model boundaries are exempt as well,
// but the cross-model pass replaces them.
TEST_F(VectorUnrolling, InputLengthsMayMixByKind) {
    const std::string kV1 = "(typeVector 1 (typeUFixed 8 0))";
    const std::string k3x2 = "(typeVector 3 (typeVector 2 (typeUFixed 8 0)))";
    const std::string k4x2 = "(typeVector 4 (typeVector 2 (typeUFixed 8 0)))";
    struct Case {
        std::string kind;
        std::vector<std::string> inputs;
        std::vector<std::string> reports;
    };
    // The two messages differ by kind: plain blocks report the mixing form, forLoopBlock the
    // other.
    const std::string mixing = "UNEQUAL_PORT_VECTOR_WIDTHS_MIXING ";
    const std::string unequal = "UNEQUAL_PORT_VECTOR_WIDTHS ";
    // Each input shorter than the longest is reported with that longest length. For 3, 4, 3 these
    // are i0 and i2, both with width 4. Length 1 and scalars mix freely on a plain block, while
    // forLoopBlock accepts the scalar but reports length 1.
    std::vector<Case> cases = {
        {"plain", {kV4, kV1, kT}, {}},
        {"plain", {kV4, kV3, kV4}, {mixing + "i1 4"}},
        {"plain", {kV3, kV4, kV3}, {mixing + "i0 4", mixing + "i2 4"}},
        // Each dimension on its own: the element lengths agree here.
        {"plain", {k3x2, k4x2}, {mixing + "i0 4"}},
        {"plain", {kV4, ""}, {}},
        {"forLoopBlock", {kV4, kV1, kV4}, {unequal + "i1 4"}},
        {"forLoopBlock", {kV4, kT}, {}},
        {"forLoopBlock", {kV4, kV4}, {}},
    };
    for (const char* exempt : {"typePinBlock", "vectorConcatBlock", "channelInBlock", "channelOutBlock",
                               "signalInBlock", "signalOutBlock", "demuxBlock", "loopBlock"})
        cases.push_back({exempt, {kV4, kV3}, {}});

    // As the reports print them; the kinds' unrollers may replace blocks.
    std::vector<std::string> blocks;
    // The case number goes into the block names, so that all cases can live in one design and be
    // checked by a single run.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        ctx->getBlockClass(str(cases[c].kind))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        Block* b = typed(*top, "b" + std::to_string(c), {}, {});
        b->setParam(A_BLOCK_TYPE.get(ctx), str(cases[c].kind));
        for (std::size_t i = 0; i < cases[c].inputs.size(); ++i) {
            const std::string input = "i" + std::to_string(i);
            Block* s = typed(*top, "s" + std::to_string(c) + input, {}, {{"o", cases[c].inputs[i]}});
            // The type is written as the ("in", name) parameter that ParamTyping reads, matching
            // the source wire connected next.
            b->setParam(PureTupleValue::get(str("in"), str(input), ctx), type(cases[c].inputs[i]));
            connect(*s, "o", *b, input);
        }
        blocks.push_back(b->value()->toString());
    }
    // Both passes check every block.
    run({UnrollVectorCrossModelPass::sName, UnrollVectorPass::sName});
    // Reports are grouped by block, in log order, and kept by the shared start of both width
    // messages.
    std::map<std::string, std::vector<std::string>> reported;
    for (const testsupport::KitLog::Entry& entry : log.entries) {
        // The kinds' own unrollers may have their say (the demultiplexer
        // here has no lanes); only the width reports count.
        if (entry.message.compare(0, 23, "UNEQUAL_PORT_VECTOR_WID") != 0) continue;
        reported[entry.params.at("block")].push_back(entry.message + " " + entry.params.at("port") + " " +
                                                     entry.params.at("width"));
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // Two passes ran and each reports the same inputs in the same order, so the expected list
        // is repeated once.
        std::vector<std::string> twice = cases[c].reports;
        twice.insert(twice.end(), cases[c].reports.begin(), cases[c].reports.end());
        // Indexing the map gives an empty list for a block without reports, which matches the
        // cases that expect none.
        EXPECT_EQ(twice, reported[blocks[c]]) << "case " << c << " " << cases[c].kind;
    }
}

// ------------------------------------------------------------ boundaries

class BoundaryVectorUnrolling : public VectorUnrolling {
protected:
    // Builds one instance "r" of "sub" with a vector signal p and a scalar q. The base fixture has
    // already made src, which drives both.
    BoundaryVectorUnrolling() : sub(Model::create(*design, "sub")) {
        in = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
        // The reader inside wants p as a whole vector, so the unrolled input has to be packed
        // again in front of it.
        user = typed(*sub, "user", {{"p", kV3}, {"q", kT}}, {});
        connect(*in, "p", *user, "p");
        connect(*in, "q", *user, "q");
        ref = addModelRef(*top, "r", *sub);
        connect(*src, "a", *ref, "p");
        connect(*src, "c", *ref, "q");
    }
    Model* sub;
    Block* in;
    Block* user;
    Block* ref;
};

TEST_F(BoundaryVectorUnrolling, BothSidesOfAModelBoundaryGetElementNames) {
    // Without UnrollVectorPass in the run, changes are limited to the model boundary, and user
    // stays as it is.
    run({UnrollVectorCrossModelPass::sName});
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(nullptr, top->getBlock(str("r")));
    EXPECT_EQ(nullptr, sub->getBlock(str("in")));

    const Block* refUnrolled = block("(r vunroll)");
    ASSERT_NE(nullptr, refUnrolled);
    // The replacement must still refer to the same model, or the instance would lose its contents.
    EXPECT_EQ(sub->value(), refUnrolled->getParam(A_MODEL_NODE.get(ctx)));
    EXPECT_EQ("modelBlock", typeOf(*refUnrolled));
    EXPECT_EQ("src.c", feed(*refUnrolled, "q"));
    const Block* inUnrolled = block(*sub, "(in vunroll)");
    ASSERT_NE(nullptr, inUnrolled);
    // Three elements of p plus the scalar q, which keeps its name.
    EXPECT_EQ(4u, inUnrolled->size());
    EXPECT_NE(nullptr, inUnrolled->getWire(str("q")));
    const Block* pack = sub->getBlock(str("in_p_vp0"));
    ASSERT_NE(nullptr, pack);
    EXPECT_EQ("in_p_vp0.vectorPackWireOut", feed(*user, "p"));
    EXPECT_EQ("(in vunroll).q", feed(*user, "q"));
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        // Outside and inside use the same names, "(p 0)" to "(p 2)". Signals cross the boundary by
        // name, so a difference on one side would disconnect them.
        EXPECT_EQ("r_p_vup0." + n, feed(*refUnrolled, "(p " + n + ")"));
        EXPECT_EQ("(in vunroll).(p " + n + ")", feed(*pack, n));
    }
}

TEST_F(BoundaryVectorUnrolling, ElementNamesKeepTheLastNameElementLast) {
    const VectorDecorSpec spec(2);
    // In a tuple of several elements the index goes before the last one: (p q) with index 1
    // becomes (p 1 q).
    EXPECT_EQ(tuple("(p 1 q)"), BoundaryVectorUnroller::elementName(tuple("(p q)"), spec, 1, ctx));
    EXPECT_EQ(tuple("(x 0)"), BoundaryVectorUnroller::elementName(str("x"), spec, 0, ctx));
    // A tuple of one element is kept whole as the first part of the new name instead of being
    // split.
    EXPECT_EQ(tuple("((p) 1)"), BoundaryVectorUnroller::elementName(tuple("(p)"), spec, 1, ctx));
    // A spec without a vector level leaves the name unchanged, which is how scalars such as q keep
    // theirs.
    EXPECT_EQ(str("x"), BoundaryVectorUnroller::elementName(str("x"), VectorDecorSpec(0), 0, ctx));
}

}  // namespace
}  // namespace fsdk
