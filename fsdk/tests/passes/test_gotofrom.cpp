// Goto and from elision: wiring within a model, routing across model
// boundaries by route names, the order in which scopes match, tags handed
// on from tag to tag, and the blocks that stay with a report.
#include "fsdk/elidefromgotopass.h"
#include "fsdk/globals.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;

class GotoFrom : public test::PassTest {
protected:
    // A goto of the tag fed by the wire, and a from of the tag read by a
    // block "<name>k".
    Block* gotoOf(Model& model, const std::string& name, const std::string& tag, const StaticString* scope_,
                  const std::string& source) {
        Block* g = make(model, name, A_GOTO_BLOCK.getString(), {{A_GOTO_PORT_IN.getString(), source}}, {});
        (*g)[A_GOTO_TAG] = str(tag);
        if (scope_) (*g)[A_GOTO_TAG_TYPE] = *scope_;
        return g;
    }
    Block* fromOf(Model& model, const std::string& name, const std::string& tag) {
        Block* f = make(model, name, A_FROM_BLOCK.getString(), {}, {A_FROM_WIRE_OUT.getString()});
        (*f)[A_GOTO_TAG] = str(tag);
        make(model, name + "k", "mortal", {{"0", name + ".fromWireOut"}});
        return f;
    }
    // What the from's reader reads.
    std::string readBy(Model& model, const std::string& from) { return line(*block(model, from + "k")); }

    static std::string route(const std::string& scope, const std::string& model, const std::string& tag) {
        return "(route " + scope + " " + model + " " + tag + ")";
    }
};

TEST_F(GotoFrom, AFromInTheGotosModelReadsTheGotosInput) {
    make("s", "mortal");
    gotoOf(*top, "g", "T", &A_GOTO_TAG_TYPE_LOCAL, "s.primWireOut");
    fromOf(*top, "f", "T");
    fromOf(*top, "f2", "T");
    run({ElideFromGotoPass::sName});
    EXPECT_EQ((std::vector<std::string>{"f2k mortal 0<-s.primWireOut", "fk mortal 0<-s.primWireOut", "s mortal"}),
              listing(*top));
    EXPECT_TRUE(logged(2).empty());
}

TEST_F(GotoFrom, SignalsCrossEachBoundaryOncePerTag) {
    // top -> ra (a) -> rb (b): the goto; top -> rc (c): two froms.
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    Model* c = Model::create(*design, "c");
    addModelRef(*top, "ra", *a);
    addModelRef(*a, "rb", *b);
    addModelRef(*top, "rc", *c);
    make(*b, "s", "mortal");
    gotoOf(*b, "g", "T", &A_GOTO_TAG_TYPE_GLOBAL, "s.primWireOut");
    make(*c, "in", A_INPUT_BLOCK.getString(), {}, {});
    fromOf(*c, "f", "T");
    fromOf(*c, "f2", "T");
    run({ElideFromGotoPass::sName});
    const std::string r = route("global", "b", "T");
    // Out of b and a through output blocks made for it.
    EXPECT_EQ((std::vector<std::string>{"output outputBlock " + r + "<-s.primWireOut", "s mortal"}), listing(*b));
    EXPECT_EQ((std::vector<std::string>{"output outputBlock " + r + "<-rb." + r, "rb modelBlock"}), listing(*a));
    // Into c through the reference block and c's own input block.
    EXPECT_EQ((std::vector<std::string>{"ra modelBlock", "rc modelBlock " + r + "<-ra." + r}), listing(*top));
    EXPECT_EQ((std::vector<std::string>{"f2k mortal 0<-in." + r, "fk mortal 0<-in." + r, "in inputBlock"}),
              listing(*c));
    EXPECT_TRUE(logged(2).empty());
}

TEST_F(GotoFrom, FromsMatchLocalThenScopedThenGlobalThenBus) {
    // top -> ra (a) -> rb (b); a marks tag "S" visible below it.
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    addModelRef(*top, "ra", *a);
    addModelRef(*a, "rb", *b);
    const PureValueRef marker = PureTupleValue::get(A_GOTO_TAG_TYPE_SCOPED.get(ctx), str("S"), ctx);
    (*a)[marker] = A_TRUE.get(ctx);
    for (const char* source : {"local", "scoped", "global", "bus"}) make(*top, source, "mortal");
    gotoOf(*top, "g1", "L", &A_GOTO_TAG_TYPE_LOCAL, "local.primWireOut");
    gotoOf(*top, "g2", "G", &A_GOTO_TAG_TYPE_GLOBAL, "global.primWireOut");
    gotoOf(*top, "g3", "G", &A_GOTO_TAG_TYPE_BUS, "bus.primWireOut");
    gotoOf(*top, "g4", "B", &A_GOTO_TAG_TYPE_BUS, "bus.primWireOut");
    make(*b, "sc", "mortal");
    gotoOf(*b, "g5", "S", &A_GOTO_TAG_TYPE_SCOPED, "sc.primWireOut");
    fromOf(*top, "f1", "L");
    fromOf(*top, "f2", "G");
    fromOf(*top, "f3", "B");
    fromOf(*a, "f4", "S");    // inside the scope
    fromOf(*top, "f5", "S");  // outside it
    fromOf(*b, "f6", "L");    // a local tag of another model
    run({ElideFromGotoPass::sName});
    EXPECT_EQ("f1k mortal 0<-local.primWireOut", readBy(*top, "f1"));
    EXPECT_EQ("f2k mortal 0<-global.primWireOut", readBy(*top, "f2"));
    EXPECT_EQ("f3k mortal 0<-bus.primWireOut", readBy(*top, "f3"));
    EXPECT_EQ("f4k mortal 0<-rb." + route("scoped", "b", "S"), readBy(*a, "f4"));
    EXPECT_EQ(
        (std::vector<std::string>{"FROM_UNKNOWN_TAG block=[/b/f6] tag=L", "FROM_UNKNOWN_TAG block=[/top/f5] tag=S"}),
        logged(2));
    // The marker has served its froms.
    EXPECT_FALSE(a->getParam(marker).valid());
}

TEST_F(GotoFrom, AFromThatFeedsAGotoHandsItsSignalOn) {
    // The second tag's from is met before and after the from it reads.
    for (const std::string first : {"a", "z"}) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        make("s", "mortal");
        gotoOf(*top, "g1", "T1", &A_GOTO_TAG_TYPE_LOCAL, "s.primWireOut");
        Block* from = make(first == "a" ? "m" : "b", A_FROM_BLOCK.getString(), {}, {A_FROM_WIRE_OUT.getString()});
        (*from)[A_GOTO_TAG] = str("T1");
        gotoOf(*top, "g2", "T2", &A_GOTO_TAG_TYPE_LOCAL, from->getName()->toString() + ".fromWireOut");
        fromOf(*top, first, "T2");
        run({ElideFromGotoPass::sName});
        EXPECT_EQ(first + "k mortal 0<-s.primWireOut", readBy(*top, first)) << first;
        EXPECT_EQ(2u, top->size()) << first;
    }
}

TEST_F(GotoFrom, BlocksWithProblemsStayAndAreReported) {
    Model* twice = Model::create(*design, "twice");
    Model* other = Model::create(*design, "other");
    addModelRef(*top, "r1", *twice);
    addModelRef(*top, "r2", *twice);
    make("s", "mortal");
    make(*other, "s", "mortal");
    make(*twice, "s", "mortal");
    make("g1", A_GOTO_BLOCK.getString(), {}, {});
    (*block("g1"))[A_GOTO_TAG] = str("A");
    make("g2", A_GOTO_BLOCK.getString(), {{A_GOTO_PORT_IN.getString(), "s.primWireOut"}}, {});
    (*block("g2"))[A_GOTO_TAG] = num(7);
    make("g3", A_GOTO_BLOCK.getString(), {{A_GOTO_PORT_IN.getString(), "s.primWireOut"}}, {});
    gotoOf(*top, "g4", "U", nullptr, "s.primWireOut");                 // treated as local
    gotoOf(*top, "g5", "U", &A_GOTO_TAG_TYPE_LOCAL, "s.primWireOut");  // the same key again
    gotoOf(*twice, "g6", "V", &A_GOTO_TAG_TYPE_GLOBAL, "s.primWireOut");
    gotoOf(*other, "g7", "W", &A_GOTO_TAG_TYPE_GLOBAL, "s.primWireOut");
    gotoOf(*top, "g8", "X", &A_GOTO_TAG_TYPE_GLOBAL, "s.primWireOut");
    make("f1", A_FROM_BLOCK.getString(), {}, {});
    (*block("f1"))[A_GOTO_TAG] = str("U");
    fromOf(*top, "f2", "U");
    (*block("f2"))[A_GOTO_TAG] = num(7);
    fromOf(*top, "f3", "U");
    (*block("f3"))[A_GOTO_TAG] = ValueRefBase<Value>();
    fromOf(*top, "f4", "V");
    fromOf(*twice, "f5", "X");
    fromOf(*top, "f6", "W");
    fromOf(*top, "f7", "U");
    run({ElideFromGotoPass::sName});
    EXPECT_EQ((std::vector<std::string>{"GOTO_BAD_TAG_TYPE block=[/top/g4] tagType=*INVALID*"}), logged(1));
    EXPECT_EQ((std::vector<std::string>{
                  "GOTO_MISSING_PORT block=[/top/g1]",
                  "GOTO_BAD_TAG block=[/top/g2] tag=7",
                  "GOTO_MISSING_TAG block=[/top/g3]",
                  "GOTO_DUPLICATE_TAG block=[/top/g5] tag=U",
                  "FROM_MISSING_WIRE block=[/top/f1]",
                  "FROM_BAD_TAG block=[/top/f2] tag=7",
                  "FROM_MISSING_TAG block=[/top/f3]",
                  "GOTO_NO_REFCHAIN model=[/twice]",
                  "FROM_GOTO_NO_ROUTE fromModel=[/top] gotoModel=[/other]",
                  "FROM_NO_REFCHAIN model=[/twice]",
              }),
              logged(2));
    // The first goto of a key keeps it.
    EXPECT_EQ("f7k mortal 0<-s.primWireOut", readBy(*top, "f7"));
    for (const char* kept : {"g1", "g2", "g3", "g5", "f1", "f2", "f3", "f4", "f6"})
        EXPECT_NE(nullptr, block(kept)) << kept;
    EXPECT_NE(nullptr, block(*twice, "f5"));
}

TEST_F(GotoFrom, AFromThatReadsItselfStays) {
    // f1 reads T1, whose goto reads f2, which reads T2, whose goto reads f1.
    make("f1", A_FROM_BLOCK.getString(), {}, {A_FROM_WIRE_OUT.getString()});
    (*block("f1"))[A_GOTO_TAG] = str("T1");
    make("f2", A_FROM_BLOCK.getString(), {}, {A_FROM_WIRE_OUT.getString()});
    (*block("f2"))[A_GOTO_TAG] = str("T2");
    gotoOf(*top, "g1", "T1", &A_GOTO_TAG_TYPE_LOCAL, "f2.fromWireOut");
    gotoOf(*top, "g2", "T2", &A_GOTO_TAG_TYPE_LOCAL, "f1.fromWireOut");
    make("k", "mortal", {{"0", "f1.fromWireOut"}});
    run({ElideFromGotoPass::sName});
    EXPECT_EQ((std::vector<std::string>{"FROM_GOTO_LOOP block=[/top/f2] tag=T2"}), logged(2));
    EXPECT_EQ((std::vector<std::string>{"f2 fromBlock", "k mortal 0<-f2.fromWireOut"}), listing(*top));
}

TEST_F(GotoFrom, AScopeSearchEndsInAReferenceCycle) {
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    addModelRef(*a, "rb", *b);
    addModelRef(*b, "ra", *a);
    make(*a, "s", "mortal");
    gotoOf(*a, "g", "S", &A_GOTO_TAG_TYPE_SCOPED, "s.primWireOut");
    fromOf(*a, "f", "S");
    fromOf(*b, "f2", "S");
    run({ElideFromGotoPass::sName});
    // The goto's scope is the last model before the walk comes round; no
    // route leads through a cycle, which has no root.
    EXPECT_EQ(
        (std::vector<std::string>{"RECURSIVE_MODEL_REFERENCE block=[/a/rb] model=[/b]", "FROM_NO_REFCHAIN model=[/a]",
                                  "RECURSIVE_MODEL_REFERENCE block=[/b/ra] model=[/a]", "FROM_NO_REFCHAIN model=[/b]"}),
        logged(2));
    EXPECT_NE(nullptr, block(*a, "f"));
    EXPECT_NE(nullptr, block(*b, "f2"));
}

}  // namespace
}  // namespace fsdk
