// Aggregate unrolling: members of ports and wires through unpack and pack
// blocks, and the boundary replacements.
#include "fsdk/unrollaggregatepass.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;

struct Script {
    std::map<std::string, AggregateUnroller::AttachMode> modes;
    std::vector<std::string> calls;
    int destroyed = 0;
};

class ScriptedUnroller : public AggregateUnroller {
public:
    ScriptedUnroller(Block&, Script& script) : mScript(script) {}
    ~ScriptedUnroller() override { ++mScript.destroyed; }
    AttachMode originalWire(Wire& wire, const AggregateTypeSpec&) override { return answer(wire.getName()); }
    AttachMode originalPort(Port& port, const AggregateTypeSpec&) override { return answer(port.getName()); }
    void preAttach() override { mScript.calls.push_back("pre"); }
    void attachWire(Wire& wire, const AggregateTypeSpec&, int member, MaybePort& consumer) override {
        mScript.calls.push_back(wire.getName()->toString() + " " + std::to_string(member) + " -> " +
                                consumer.getBlock()->getName()->toString() + "." + consumer.getName()->toString());
    }
    void attachPort(Port& port, const AggregateTypeSpec&, int member, Wire& wire) override {
        mScript.calls.push_back(port.getName()->toString() + " " + std::to_string(member) + " <- " +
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

class ScriptedHandler : public AggregateUnrollHandler {
public:
    explicit ScriptedHandler(Script& script) : mScript(script) {}
    AggregateUnroller* createUnroller(Block& block) const override { return new ScriptedUnroller(block, mScript); }

private:
    Script& mScript;
};

const std::string kT = "(typeUFixed 4 0)";
const std::string kA2 = "(typeAggregate (typeUFixed 4 0) (typeSFixed 6 2))";
const std::string kA3 = "(typeAggregate (typeUFixed 4 0) (typeSFixed 6 2) (typeUFixed 1 0))";

class AggregateUnrolling : public test::UnrollTest {
protected:
    AggregateUnrolling() {
        ctx->getBlockClass(str("scripted"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
        ctx->getBlockClass(str("scripted"))->registerHandler<AggregateUnrollHandler>(new ScriptedHandler(script));
        src = typed(*top, "src", {}, {{"w", kA2}, {"v", kT}});
    }
    Block* sink(const std::string& name, Block& driver, const std::string& wire, const std::string& wireType) {
        Block* block = typed(*top, name, {{"i", wireType}}, {});
        connect(driver, wire, *block, "i");
        return block;
    }
    Script script;
    Block* src;
};

TEST_F(AggregateUnrolling, MembersPassThroughUnpackAndPackBlocks) {
    Block* b = typed(*top, "b", {{"x", kA2}, {"n", kT}}, {{"y", kA3}, {"z", kT}});
    b->setParam(A_BLOCK_TYPE.get(ctx), str("scripted"));
    connect(*src, "w", *b, "x");
    connect(*src, "v", *b, "n");
    Block* k1 = sink("k1", *b, "y", kA3);
    Block* k2 = sink("k2", *b, "y", kA3);
    sink("k3", *b, "z", kT);
    script.modes = {{"x", AggregateUnroller::AttachMembers},
                    {"n", AggregateUnroller::AttachMembers},
                    {"y", AggregateUnroller::AttachMembers},
                    {"z", static_cast<AggregateUnroller::AttachMode>(7)}};
    run({UnrollAggregatePass::sName});

    EXPECT_EQ((std::vector<std::string>{"pre", "n 0 <- src.v", "x 0 <- (b x aunpack).0", "x 1 <- (b x aunpack).1",
                                        "y 0 -> (b y apack).0", "y 1 -> (b y apack).1", "y 2 -> (b y apack).2",
                                        "z 0 -> k3.i", "post"}),
              script.calls);
    EXPECT_EQ(1, script.destroyed);
    const Block* unpack = block("(b x aunpack)");
    const Block* pack = block("(b y apack)");
    ASSERT_TRUE(unpack && pack);
    EXPECT_EQ("aggregateUnpackBlock", typeOf(*unpack));
    EXPECT_EQ("src.w", feed(*unpack, A_AUNPACK_PORT_IN.getString()));
    EXPECT_EQ(2u, unpack->size());
    EXPECT_EQ("aggregatePackBlock", typeOf(*pack));
    for (const Block* consumer : {k1, k2}) EXPECT_EQ("(b y apack).aggregateWireOut", feed(*consumer, "i"));
}

TEST_F(AggregateUnrolling, BlocksWithoutAggregatesOrWithBadTypesStay) {
    Block* plain = typed(*top, "plain", {{"n", kT}}, {{"z", kT}});
    plain->setParam(A_BLOCK_TYPE.get(ctx), str("scripted"));
    connect(*src, "v", *plain, "n");
    Block* bad = typed(*top, "bad", {{"x", kA2}}, {{"z", ""}});
    bad->setParam(A_BLOCK_TYPE.get(ctx), str("scripted"));
    connect(*src, "w", *bad, "x");
    script.modes = {{"n", AggregateUnroller::AttachMembers}, {"x", AggregateUnroller::AttachMembers}};
    run({UnrollAggregatePass::sName});
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(2, script.destroyed);
    EXPECT_EQ(std::vector<std::string>{"UNAGG_INVALID_WIRE_TYPE"}, messages());
    EXPECT_EQ(plain, top->getBlock(str("plain")));
    EXPECT_EQ(bad, top->getBlock(str("bad")));
}

TEST_F(AggregateUnrolling, BoundariesCarryOneSignalPerMember) {
    Model* sub = Model::create(*design, "sub");
    Block* subSrc = typed(*sub, "s", {}, {{"y", kA2}, {"z", kT}});
    Block* out = addBlock(*sub, "o", A_OUTPUT_BLOCK.getString());
    connect(*subSrc, "y", *out, "y");
    connect(*subSrc, "z", *out, "z");
    Block* ref = addModelRef(*top, "m", *sub);
    Block* ky = sink("ky", *ref, "y", kA2);
    Block* kz = sink("kz", *ref, "z", kT);
    run({UnrollAggregateCrossModelPass::sName});

    EXPECT_TRUE(log.entries.empty());
    const Block* refUnrolled = block("(m aunroll)");
    ASSERT_NE(nullptr, refUnrolled);
    EXPECT_EQ(3u, refUnrolled->size());
    const Block* pack = block("(m y apack)");
    ASSERT_NE(nullptr, pack);
    EXPECT_EQ("(m aunroll).(y 0)", feed(*pack, "0"));
    EXPECT_EQ("(m aunroll).(y 1)", feed(*pack, "1"));
    EXPECT_EQ("(m y apack).aggregateWireOut", feed(*ky, "i"));
    EXPECT_EQ("(m aunroll).z", feed(*kz, "i"));
    const Block* outUnrolled = block(*sub, "(o aunroll)");
    ASSERT_NE(nullptr, outUnrolled);
    EXPECT_EQ("(o y aunpack).0", feed(*outUnrolled, "(y 0)"));
    EXPECT_EQ("(o y aunpack).1", feed(*outUnrolled, "(y 1)"));
    EXPECT_EQ("s.z", feed(*outUnrolled, "z"));

    const AggregateTypeSpec aggregate(type(kA2), ctx);
    EXPECT_EQ(tuple("(p 1 2)"), BoundaryAggregateUnroller::memberName(tuple("(p 2)"), aggregate, 1, ctx));
    EXPECT_EQ(str("p"), BoundaryAggregateUnroller::memberName(str("p"), AggregateTypeSpec(type(kT), ctx), 1, ctx));
}

}  // namespace
}  // namespace fsdk
