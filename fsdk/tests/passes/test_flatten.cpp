// Flattening: a nested and twice-referenced hierarchy against a flat design
// made by hand (both written as design XML), the sources and destinations
// of each pass, recursive references, and the nesting check of the
// Simulink flattening.
#include <sstream>

#include "fsdk/busblocks_names.h"
#include "fsdk/flattenpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/xmlservices.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;
using test::connect;

std::string xmlOf(const Design& design) {
    XMLServices xml;
    std::ostringstream out;
    xml.toXML(out, design);
    EXPECT_TRUE(out.good());
    return out.str();
}

class Flatten : public test::PassTest {
protected:
    // A "mortal" block under a tuple name, fed on input 0 when given.
    Wire* copied(Model& model, const PureValueRef& name, Wire* input) {
        Block* block = Block::create(model, name);
        (*block)[A_BLOCK_TYPE] = str("mortal");
        if (input) block->setParam(num(0), *input);
        return Wire::create(*block, "primWireOut");
    }
    PureValueRef pair(const PureValueRef& a, const PureValueRef& b) const { return PureTupleValue::get(a, b, ctx); }

    // The model b: its input x through "m" to its output y.
    void addInner(Design& d) {
        Model* b = Model::create(d, "b");
        make(*b, "in", A_INPUT_BLOCK.getString(), {}, {"x"});
        make(*b, "m", "mortal", {{"0", "in.x"}});
        make(*b, "out", A_OUTPUT_BLOCK.getString(), {{"y", "m.primWireOut"}}, {});
    }
    // The model a as it is after b has been inlined into it.
    void addFlatOuter(Design& d) {
        Model* a = Model::create(d, "a");
        make(*a, "in", A_INPUT_BLOCK.getString(), {}, {"u"});
        Wire* m = copied(*a, pair(str("b"), str("m")), wireNamed(*a, "in.u"));
        make(*a, "n", "mortal")->setParam(num(0), *m);
        make(*a, "out", A_OUTPUT_BLOCK.getString(), {{"v", "n.primWireOut"}, {"w", "in.u"}}, {});
    }
};

TEST_F(Flatten, NestedAndRepeatedReferencesGiveTheFlatDesign) {
    // top -> ra1, ra2 (a) -> rb (b). ra2's input u is not connected.
    addInner(*design);
    Model* a = Model::create(*design, "a");
    make(*a, "in", A_INPUT_BLOCK.getString(), {}, {"u"});
    make(*a, "rb", A_MODEL_BLOCK.getString(), {{"x", "in.u"}}, {"y"})
        ->setParam(A_MODEL_NODE.get(ctx), *design->getModel(str("b")));
    make(*a, "n", "mortal", {{"0", "rb.y"}});
    make(*a, "out", A_OUTPUT_BLOCK.getString(), {{"v", "n.primWireOut"}, {"w", "in.u"}}, {});
    make("s", "mortal");
    make("ra1", A_MODEL_BLOCK.getString(), {{"u", "s.primWireOut"}}, {"v", "w"})->setParam(A_MODEL_NODE.get(ctx), *a);
    make("ra2", A_MODEL_BLOCK.getString(), {}, {"v", "w"})->setParam(A_MODEL_NODE.get(ctx), *a);
    make("k1", "mortal", {{"0", "ra1.v"}, {"1", "ra1.w"}});
    make("k2", "mortal", {{"0", "ra2.v"}});
    run({FlattenEverythingPass::sName});

    Design expected(ctx);
    addInner(expected);
    addFlatOuter(expected);
    Model* flat = Model::create(expected, "top");
    make(*flat, "s", "mortal");
    const PureValueRef abm = pair(str("a"), pair(str("b"), str("m")));
    const PureValueRef an = pair(str("a"), str("n"));
    const auto again = [&](const PureValueRef& name) {
        return PureTupleValue::get(A_DUPLICATE_NAME.get(ctx), num(0), name, ctx);
    };
    Wire* n1 = copied(*flat, an, copied(*flat, abm, wireNamed(*flat, "s.primWireOut")));
    Wire* n2 = copied(*flat, again(an), copied(*flat, again(abm), nullptr));
    make(*flat, "k1", "mortal", {{"1", "s.primWireOut"}})->setParam(num(0), *n1);
    make(*flat, "k2", "mortal")->setParam(num(0), *n2);
    EXPECT_EQ(xmlOf(expected), xmlOf(*design));
}

TEST_F(Flatten, EachPassInlinesItsOwnSources) {
    // top -> r1 (s1) -> r2 (s2), rbus (bus); top -> rt (tier) -> r3 (s3);
    // marked -> rm (s2); timed -> rtm (s2). All but top and marked come
    // from Simulink.
    const auto build = [&] {
        const auto model = [&](const std::string& name, bool simulink) {
            Model* m = Model::create(*design, name);
            if (simulink) (*m)[A_SIMULINK_PATH] = str("path/" + name);
            make(*m, "op", "mortal");
            return m;
        };
        top = Model::create(*design, "top");
        Model* s1 = model("s1", true);
        Model* s2 = model("s2", true);
        Model* tier = model("tier", true);
        Model* s3 = model("s3", true);
        Model* bus = model("bus", true);
        Model* marked = model("marked", false);
        Model* timed = model("timed", true);
        (*tier)[A_SYNTH_SCHEDULE_TIER] = A_TRUE.get(ctx);
        (*timed)[A_SYNTH_CIRCUIT_TIMED] = A_TRUE.get(ctx);
        (*marked)[A_MODEL_TO_BE_FLATTENED] = A_TRUE.get(ctx);
        make(*bus, "b", A_BUS_IN_BLOCK.getString());
        addModelRef(*top, "r1", *s1);
        addModelRef(*s1, "r2", *s2);
        addModelRef(*s1, "rbus", *bus);
        addModelRef(*top, "rt", *tier);
        addModelRef(*tier, "r3", *s3);
        addModelRef(*marked, "rm", *s2);
        addModelRef(*timed, "rtm", *s2);
    };
    const auto contents = [&](const char* name) {
        std::string names;
        for (const Block& b : *design->getModel(str(name)))
            names += (names.empty() ? "" : " ") + b.getName()->toString();
        return names;
    };
    struct Row {
        std::string pass;
        std::string top, s1, tier, marked, timed;
    };
    const Row rows[] = {
        // Every model without bus blocks goes in everywhere, nested
        // references included.
        {FlattenEverythingPass::sName, "(s1 (s2 op)) (s1 op) (s1 rbus) (tier (s3 op)) (tier op)", "(s2 op) op rbus",
         "(s3 op) op", "(s2 op) op", "(s2 op) op"},
        // Untimed subsystems with a Simulink path into each other: the
        // tier receives but is not inlined; top, marked and timed receive
        // nothing.
        {FlattenSimulinkPass::sName, "r1 rt", "(s2 op) op rbus", "(s3 op) op", "op rm", "op rtm"},
        {FlattenExplicitPass::sName, "r1 rt", "op r2 rbus", "op r3", "(s2 op) op", "op rtm"},
    };
    for (const Row& row : rows) {
        delete design;
        design = new Design(ctx);
        build();
        run({row.pass});
        EXPECT_EQ(row.top, contents("top")) << row.pass;
        EXPECT_EQ(row.s1, contents("s1")) << row.pass;
        EXPECT_EQ(row.tier, contents("tier")) << row.pass;
        EXPECT_EQ(row.marked, contents("marked")) << row.pass;
        EXPECT_EQ(row.timed, contents("timed")) << row.pass;
        // The sources stay for the dead-model pass.
        EXPECT_EQ(8u, design->size()) << row.pass;
        EXPECT_TRUE(logged(2).empty()) << row.pass;
    }
}

TEST_F(Flatten, RecursiveReferencesStayWithAnError) {
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    make(*a, "op", "mortal");
    addModelRef(*a, "self", *a);
    addModelRef(*a, "rb", *b);
    addModelRef(*b, "ra", *a);
    run({FlattenEverythingPass::sName});
    // a: its own reference stays; b's contents come in, with b's reference
    // back to a, which a is already being inlined into. b likewise.
    EXPECT_EQ((std::vector<std::string>{"(b ra) modelBlock", "op mortal", "self modelBlock"}), listing(*a));
    EXPECT_EQ((std::vector<std::string>{"(a (b ra)) modelBlock", "(a op) mortal", "(a self) modelBlock"}), listing(*b));
    EXPECT_EQ((std::vector<std::string>{
                  "RECURSIVE_MODEL_REFERENCE block=[/a/self] model=[/a]",
                  "RECURSIVE_MODEL_REFERENCE block=[/a/(b ra)] model=[/a]",
                  "RECURSIVE_MODEL_REFERENCE block=[/b/(a (b ra))] model=[/a]",
                  "RECURSIVE_MODEL_REFERENCE block=[/b/(a self)] model=[/a]",
              }),
              logged(2));
}

class NestingCheck : public test::PassTest {
protected:
    // top -> rp (p), p a primitive subsystem from Simulink.
    NestingCheck() : p(Model::create(*design, "p")) {
        (*p)[A_SIMULINK_PATH] = str("top/p");
        addModelRef(*top, "rp", *p);
        make(*p, "in", A_INPUT_BLOCK.getString(), {}, {"a"});
        make(*p, "out", A_OUTPUT_BLOCK.getString(), {}, {});
    }
    Model* p;
};

TEST_F(NestingCheck, ChannelBlocksBelongAtTheSubsystemBoundary) {
    // in.a -> vector unpack -> type pin -> channel in; channel out -> out.
    make(*p, "vu", A_VUNPACK_BLOCK.getString(), {{A_VUNPACK_PORT_IN.getString(), "in.a"}}, {"0"});
    make(*p, "pin", A_TYPE_PIN_BLOCK.getString(), {{"0", "vu.0"}}, {"o"});
    make(*p, "ci", A_CHANNEL_IN_BLOCK.getString(), {{"0", "pin.o"}}, {"0"});
    make(*p, "co", A_CHANNEL_OUT_BLOCK.getString(), {{"0", "ci.0"}}, {"0"});
    block(*p, "out")->setParam(str("z"), *block(*p, "co")->getWire(num(0)));
    run({FlattenSimulinkPass::sName});
    EXPECT_TRUE(logged(2).empty());
}

TEST_F(NestingCheck, BlocksInBetweenAreReported) {
    make(*p, "add", "addBlock", {{"0", "in.a"}});
    make(*p, "ci", A_CHANNEL_IN_BLOCK.getString(), {{"0", "add.primWireOut"}}, {"0"});
    make(*p, "so", A_SIGNAL_OUT_BLOCK.getString(), {{"0", "ci.0"}}, {"0"});
    make(*p, "neg", "negateBlock", {{"0", "so.0"}});
    connect(*block(*p, "neg"), "primWireOut", *block(*p, "out"), str("z"));
    // A channel block outside every primitive subsystem.
    make(*top, "stray", A_SIGNAL_IN_BLOCK.getString());
    run({FlattenSimulinkPass::sName});
    EXPECT_EQ((std::vector<std::string>{
                  "IOBLOCKS_OUTSIDE_PRIMITIVE_SUBSYSTEM block=stray model=top",
                  "BLOCK_BETWEEN_IOPIN_CHANNEL_INOUT GPChannel=In IOBlock=ci block=add model=p pins=input",
                  "EXPECTED_GP_CHANNEL_INOUT GPChannel=In block=add model=p pins=input",
                  "EXPECTED_GP_CHANNEL_INOUT GPChannel=Out block=neg model=p pins=output",
                  "BLOCK_BETWEEN_IOPIN_CHANNEL_INOUT GPChannel=Out IOBlock=so block=neg model=p pins=output",
              }),
              logged(2));
}

}  // namespace
}  // namespace fsdk
