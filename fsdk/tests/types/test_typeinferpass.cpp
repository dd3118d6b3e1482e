// The type store: recording rules and the calling rule of the handler
// interfaces, inference across model boundaries and instances, laziness,
// invalidation and freezing, and models that reference themselves.
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include <testsupport/kitchecks.h>

#include "fsdk/pass.h"
#include "fsdk/passregistry.h"
#include "graphsupport.h"
#include "typinghandlers.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::addSource;
using test::connect;
using test::wireOf;
using testsupport::failedCheck;

// Handlers whose phases run the test's own code.
class Scripted2 : public TypeInferHandler2 {
public:
    using Phase = std::function<void(TypeInferAPI2&)>;
    Phase onStatic, onForward, onBackward;
    void inferStatic(TypeInferAPI2& api) const override {
        if (onStatic) onStatic(api);
    }
    void inferForward(TypeInferAPI2& api) const override {
        if (onForward) onForward(api);
    }
    void inferBackward(TypeInferAPI2& api) const override {
        if (onBackward) onBackward(api);
    }
};

class Scripted1 : public TypeInferHandler {
public:
    std::function<void(TypeInferAPI&)> onTypes;
    void inferTypes(TypeInferAPI& api) const override {
        if (onTypes) onTypes(api);
    }
};

class TypeInference : public test::GraphTest {
protected:
    TypeInference() : top(Model::create(*design, "top")) {
        test::registerTyping(ctx);
        ctx->setListener(&log);
    }
    ~TypeInference() override { ctx->setListener(nullptr); }

    // A new handler for a block type of this test's Context.
    Scripted2& scripted2(const std::string& type) {
        Scripted2* handler = new Scripted2;
        ctx->getBlockClass(str(type))->registerHandler<TypeInferHandler2>(handler);
        return *handler;
    }
    Scripted1& scripted1(const std::string& type) {
        Scripted1* handler = new Scripted1;
        ctx->getBlockClass(str(type))->registerHandler<TypeInferHandler>(handler);
        return *handler;
    }

    PureValueRef type(const std::string& text) { return PureValueRef(Value::parse(text, ctx)); }
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "<none>"; }
    std::vector<std::string> messages() const { return log.messages(); }

    Model* top;
    GlobalTypePass types;
    testsupport::KitLog log;
    const RefChain root;
};

// ------------------------------------------------------- recording rules

TEST_F(TypeInference, FirstRecordStandsAndADifferentOneWarns) {
    const PureValueRef t1 = type("(typeUFixed 8 0)"), t2 = type("(typeSFixed 4 1)");
    Block* a = addBlock(*top, "a", "tA");
    Block* b = addBlock(*top, "b", "tB");
    const Port& x = connect(*a, "y", *b, "x");
    scripted2("tA").onStatic = [&](TypeInferAPI2& api) {
        api.setOutputType(str("y"), PureValueRef());
        api.setOutputType(str("y"), t1);
        api.setOutputType(str("y"), t1);
        api.setOutputType(str("y"), t2);
    };
    scripted2("tB").onForward = [&](TypeInferAPI2& api) {
        EXPECT_EQ(t1, api.getInputType(str("x")));
        // Reading recorded the type on the port: a different one is refused.
        api.setInputType(str("x"), t2);
        api.setInputType(str("x"), PureValueRef());
    };

    EXPECT_EQ(t1, types.getType(wireOf(*a, "y"), root));
    EXPECT_EQ(t1, types.getType(x, root));
    ASSERT_EQ(2u, log.entries.size());
    EXPECT_EQ(1, log.entries[0].level);
    EXPECT_EQ("MODIFYING_WIRE_TYPE", log.entries[0].message);
    EXPECT_EQ(
        (log::LogParams::Map{
            {"block", "[/top/a]"}, {"wire", "y"}, {"oldType", "(typeUFixed 8 0)"}, {"newType", "(typeSFixed 4 1)"}}),
        log.entries[0].params);
    EXPECT_EQ("MODIFYING_PORT_TYPE", log.entries[1].message);
    EXPECT_EQ(
        (log::LogParams::Map{
            {"block", "[/top/b]"}, {"port", "x"}, {"oldType", "(typeUFixed 8 0)"}, {"newType", "(typeSFixed 4 1)"}}),
        log.entries[1].params);
}

TEST_F(TypeInference, TypesPassThroughWiresInBothDirections) {
    const PureValueRef t = type("(typeUFixed 3 0)"), other = type("(typeUFixed 9 0)");
    // Forward: a consumer reads what its driver recorded.
    Block* a = addBlock(*top, "a", "tA");
    Block* b = addBlock(*top, "b", "tB");
    connect(*a, "y", *b, "x");
    scripted2("tA").onStatic = [&](TypeInferAPI2& api) { api.setOutputType(str("y"), t); };
    scripted2("tB").onForward = [&](TypeInferAPI2& api) { EXPECT_EQ(t, api.getInputType(str("x"))); };

    // Backward: a driver reads what its consumer recorded on its input, and
    // that read is a record of its own.
    Block* c = addBlock(*top, "c", "tC");
    Block* d = addBlock(*top, "d", "tD");
    const Port& q = connect(*c, "w", *d, "q");
    scripted2("tD").onStatic = [&](TypeInferAPI2& api) { api.setInputType(str("q"), t); };
    std::vector<std::string> seenByC;
    scripted2("tC").onBackward = [&](TypeInferAPI2& api) {
        seenByC.push_back(text(api.getOutputType(str("w"))));
        api.setOutputType(str("w"), other);
    };

    EXPECT_EQ(t, types.getType(wireOf(*c, "w"), root));
    EXPECT_EQ(t, types.getType(q, root));
    EXPECT_EQ(std::vector<std::string>(seenByC.size(), "(typeUFixed 3 0)"), seenByC);
    EXPECT_FALSE(seenByC.empty());
    EXPECT_EQ((std::vector<std::string>{"MODIFYING_WIRE_TYPE"}), messages());
}

TEST_F(TypeInference, AWireKeepsTheFirstKnownTypeBesideItsOwnRecord) {
    // b records t1 on its input before z records t2 on the wire: the wire's
    // known type stays t1, which c reads, while its own record is t2.
    const PureValueRef t1 = type("(typeUFixed 1 0)"), t2 = type("(typeUFixed 2 0)");
    Block* z = addBlock(*top, "z", "tZ");
    Block* b = addBlock(*top, "b", "tB");
    Block* c = addBlock(*top, "c", "tC");
    connect(*z, "y", *b, "x");
    const Port& cx = connect(*z, "y", *c, "x");
    scripted2("tB").onStatic = [&](TypeInferAPI2& api) { api.setInputType(str("x"), t1); };
    scripted2("tZ").onStatic = [&](TypeInferAPI2& api) { api.setOutputType(str("y"), t2); };
    PureValueRef readByC;
    scripted2("tC").onForward = [&](TypeInferAPI2& api) { readByC = api.getInputType(str("x")); };

    EXPECT_EQ(t2, types.getType(wireOf(*z, "y"), root));
    EXPECT_EQ(t1, types.getType(cx, root));
    EXPECT_EQ(t1, readByC);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(TypeInference, NamesThatAreNoPortOrWire) {
    const PureValueRef t = type("(typeUFixed 1 0)");
    Block* a = addBlock(*top, "a", "tA");
    Block* b = addBlock(*top, "b", "tB");
    connect(*a, "y", *b, "x");
    std::vector<std::string> reads;
    int staticCalls = 0;
    scripted2("tA").onStatic = [&](TypeInferAPI2& api) {
        ++staticCalls;
        reads.push_back(text(api.getInputType(str("nothing"))));
        reads.push_back(text(api.getOutputType(str("nowire"))));
        // Counts as a record of the block, reaches nobody.
        api.setInputType(str("nothing"), t);
        api.setOutputType(str("nowire"), t);
    };
    EXPECT_FALSE(types.getType(wireOf(*a, "y"), root).valid());
    EXPECT_EQ(1, staticCalls);
    EXPECT_EQ((std::vector<std::string>{"<none>", "<none>"}), reads);
    EXPECT_FALSE(types.getType(*b->getPort(str("x")), root).valid());
}

// -------------------------------------------------------- calling rule

TEST_F(TypeInference, PhasesRunByWhatIsKnown) {
    const PureValueRef t = type("(typeUFixed 5 0)");
    std::vector<std::string> events;
    // "s" is walked first and waits for its input; "za" then types it.
    Block* s = addBlock(*top, "s", "tS");
    Block* za = addBlock(*top, "za", "tA");
    Block* zz = addBlock(*top, "zz", "tC");
    connect(*za, "y", *s, "x");
    connect(*s, "o", *zz, "p");
    Scripted2& hs = scripted2("tS");
    hs.onStatic = [&](TypeInferAPI2&) { events.push_back("static"); };
    hs.onForward = [&](TypeInferAPI2& api) {
        events.push_back("forward");
        api.setOutputType(str("o"), api.getInputType(str("x")));
    };
    hs.onBackward = [&](TypeInferAPI2&) { events.push_back("backward"); };
    scripted2("tA").onStatic = [&](TypeInferAPI2& api) { api.setOutputType(str("y"), t); };
    // A new record on the port visits s again: past its first record, s gets
    // no more inferStatic.
    scripted2("tC").onForward = [&](TypeInferAPI2& api) { api.setInputType(str("p"), t); };

    // A block without inputs and outputs gets all three phases at once.
    std::vector<std::string> loneEvents;
    addBlock(*top, "lone", "tL");
    Scripted2& hl = scripted2("tL");
    hl.onStatic = [&](TypeInferAPI2& api) {
        loneEvents.push_back("static");
        EXPECT_EQ(TypeInferAPI2::InferenceModeDefault, api.getInferenceMode());
    };
    hl.onForward = [&](TypeInferAPI2&) { loneEvents.push_back("forward"); };
    hl.onBackward = [&](TypeInferAPI2&) { loneEvents.push_back("backward"); };

    EXPECT_EQ(t, types.getType(wireOf(*s, "o"), root));
    EXPECT_EQ((std::vector<std::string>{"static", "static", "forward", "backward", "forward", "backward"}), events);
    EXPECT_EQ((std::vector<std::string>{"static", "forward", "backward"}), loneEvents);
}

TEST_F(TypeInference, TheSecondGenerationHandlerAloneIsUsed) {
    addBlock(*top, "a", "tBoth");
    int first = 0, second = 0;
    scripted1("tBoth").onTypes = [&](TypeInferAPI&) { ++first; };
    scripted2("tBoth").onStatic = [&](TypeInferAPI2&) { ++second; };
    Block* probe = addSource(*top, "probe", type("(typeUFixed 1 0)"));
    Wire& probed = wireOf(*probe, "o");
    EXPECT_EQ(type("(typeUFixed 1 0)"), types.getType(probed, root));
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
}

TEST_F(TypeInference, FirstGenerationAccessObject) {
    const PureValueRef t = type("(typeSFixed 2 2)"), t2 = type("(typeUFixed 9 9)");
    Block* a = addBlock(*top, "a", "tA");
    Block* other = addBlock(*top, "other", "");
    Block* src = addSource(*top, "src", t);
    const Port& in = connect(*src, "o", *a, "k");
    const Port& othersK = connect(*src, "o", *other, "k");
    Wire& w = wireOf(*a, "w");
    a->setParam(str("p"), num(7));
    top->setParam(str("mp"), num(8));
    std::vector<std::string> checks;
    int calls = 0;
    scripted1("tA").onTypes = [&](TypeInferAPI& api) {
        ++calls;
        EXPECT_EQ(a, &api.getBlock());
        EXPECT_EQ(num(7), api.getParam(str("p")));
        EXPECT_EQ(&in, api.getPort(str("k")));
        EXPECT_EQ(nullptr, api.getPort(str("k2")));
        EXPECT_EQ(nullptr, api.getWire(str("k")));
        EXPECT_EQ(&w, api.getWire(str("w")));
        EXPECT_FALSE(api.getConnectedType(static_cast<const Port*>(nullptr)).valid());
        EXPECT_FALSE(api.getConnectedType(static_cast<const Wire*>(nullptr)).valid());
        api.setType(static_cast<const Port*>(nullptr), t);
        api.setType(static_cast<const Wire*>(nullptr), t);
        // The port's own block plays no part: its key names an input here.
        api.setType(othersK, t2);
        api.setType(&w, api.getConnectedType(&in));
        checks.push_back(failedCheck([&] { api.getConnectedType(othersK); }));
        checks.push_back(failedCheck([&] { api.getConnectedType(wireOf(*src, "o")); }));
    };
    EXPECT_EQ(t2, types.getType(w, root));
    EXPECT_GE(calls, 1);
    EXPECT_EQ(t2, types.getType(in, root));
    EXPECT_EQ("mInfo.mBlock == &port.getBlock()", checks.at(0));
    EXPECT_EQ("mInfo.mBlock == &wire.getBlock()", checks.at(1));
}

// A source that reports its end of life.
class CountedSource : public NameEnumeratorSrc {
public:
    CountedSource(std::vector<std::string> names, int* alive) : mNames(std::move(names)), mAlive(alive) { ++*mAlive; }
    ~CountedSource() override { --*mAlive; }
    PureValueRef nextName() override {
        if (mNext == mNames.size()) return {};
        return StringValue::get(mNames[mNext++], ContextMgr::get());
    }

private:
    std::vector<std::string> mNames;
    std::size_t mNext = 0;
    int* mAlive;
};

std::vector<std::string> drain(NameEnumerator names) {
    std::vector<std::string> result;
    while (names.next()) result.push_back(names.get()->toString());
    return result;
}

TEST_F(TypeInference, NameEnumeratorsShareTheirSource) {
    int alive = 0;
    {
        NameEnumerator a(new CountedSource({"p", "q", "r"}, &alive));
        EXPECT_FALSE(a.get().valid());
        NameEnumerator b = a;
        ASSERT_TRUE(a.next());
        EXPECT_EQ(str("p"), a.get());
        EXPECT_FALSE(b.get().valid());
        ASSERT_TRUE(b.next());
        EXPECT_EQ(str("q"), b.get());
        NameEnumerator c(new CountedSource({"z"}, &alive));
        EXPECT_EQ(2, alive);
        c = b;
        EXPECT_EQ(1, alive);
        c = c;
        EXPECT_EQ(str("q"), c.get());
        ASSERT_TRUE(c.next());
        EXPECT_EQ(str("r"), c.get());
        EXPECT_FALSE(a.next());
        EXPECT_FALSE(a.get().valid());
        EXPECT_EQ(1, alive);
    }
    EXPECT_EQ(0, alive);

    // The access object's enumerators: inputs in key order, wires in name order.
    Block* src = addSource(*top, "src", type("(typeUFixed 1 0)"));
    Block* a = addBlock(*top, "a", "tA");
    connect(*src, "o", *a, num(2));
    connect(*src, "o", *a, "b");
    connect(*src, "o", *a, num(0));
    wireOf(*a, "y");
    wireOf(*a, "x");
    top->setParam(str("mp"), num(8));
    std::vector<std::string> inputs, outputs;
    PureValueRef modelParam;
    scripted2("tA").onStatic = [&](TypeInferAPI2& api) {
        inputs = drain(api.getInputNames());
        outputs = drain(api.getOutputNames());
        modelParam = PureValueRef(api.getModelParam(str("mp")));
    };
    types.getType(wireOf(*a, "x"), root);
    EXPECT_EQ((std::vector<std::string>{"0", "2", "b"}), inputs);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), outputs);
    EXPECT_EQ(num(8), modelParam);
}

// ------------------------------------------------------------ instances

// "sub": in.x -> add -> out.y, typed from outside.
class ModelInstances : public TypeInference {
protected:
    ModelInstances() : sub(Model::create(*design, "sub")) {
        in = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
        add = addBlock(*sub, "add", "widest");
        out = addBlock(*sub, "out", A_OUTPUT_BLOCK.getString());
        connect(*in, "x", *add, "a");
        addX = &connect(*in, "x", *add, "b");
        connect(*add, "s", *out, "y");
    }
    Model* sub;
    Block* in;
    Block* add;
    Block* out;
    const Port* addX;
};

TEST_F(ModelInstances, EachReferenceIsAnInstanceOfItsOwn) {
    const PureValueRef t1 = type("(typeUFixed 4 0)"), t2 = type("(typeSFixed 6 2)");
    Block* s1 = addSource(*top, "s1", t1);
    Block* s2 = addSource(*top, "s2", t2);
    Block* r1 = addModelRef(*top, "r1", *sub);
    Block* r2 = addModelRef(*top, "r2", *sub);
    connect(*s1, "o", *r1, "x");
    connect(*s2, "o", *r2, "x");
    Block* join = addBlock(*top, "join", "widest");
    connect(*r1, "y", *join, "a");
    connect(*r2, "y", *join, "b");
    wireOf(*join, "o");

    EXPECT_EQ(t1, types.getType(wireOf(*add, "s"), {r1}));
    EXPECT_EQ(t2, types.getType(wireOf(*add, "s"), {r2}));
    EXPECT_EQ(t2, types.getType(addX, {r2}));
    EXPECT_EQ(t1, types.getType(wireOf(*r1, "y"), root));
    EXPECT_EQ(type("(typeSFixed 6 2)"), types.getType(wireOf(*r2, "y"), root));
    EXPECT_EQ(type("(typeSFixed 6 2)"), types.getType(wireOf(*join, "o"), root));
    // Asked with an empty chain, the sub-model is a root of its own: nothing
    // types its input there.
    EXPECT_FALSE(types.getType(wireOf(*add, "s"), root).valid());
    EXPECT_FALSE(types.getType(static_cast<const Wire*>(nullptr), root).valid());
    EXPECT_FALSE(types.getType(static_cast<const Port*>(nullptr), root).valid());
}

TEST_F(ModelInstances, TypesCrossNestedModelsDownAndUp) {
    // top: src -> r(mid) -> sink; mid: in.x -> rr(sub) -> out.y. The output
    // type comes back up through two boundaries.
    Model* mid = Model::create(*design, "mid");
    Block* midIn = addBlock(*mid, "in", A_INPUT_BLOCK.getString());
    Block* rr = addModelRef(*mid, "rr", *sub);
    Block* midOut = addBlock(*mid, "out", A_OUTPUT_BLOCK.getString());
    connect(*midIn, "x", *rr, "x");
    connect(*rr, "y", *midOut, "y");
    const PureValueRef t = type("(typeVector 2 (typeUFixed 7 1))");
    Block* src = addSource(*top, "src", t);
    Block* r = addModelRef(*top, "r", *mid);
    Block* sink = addBlock(*top, "sink", "widest");
    connect(*src, "o", *r, "x");
    const Port& sinkIn = connect(*r, "y", *sink, "a");

    EXPECT_EQ(t, types.getType(sinkIn, root));
    EXPECT_EQ(t, types.getType(wireOf(*add, "s"), {r, rr}));
    EXPECT_EQ(t, types.getType(wireOf(*rr, "y"), {r}));
    // A chain starting in "mid" takes it as a root, where nothing is typed.
    EXPECT_FALSE(types.getType(wireOf(*add, "s"), {rr}).valid());
    EXPECT_EQ("linkPtr->mChainMap.end() != it", failedCheck([&] { types.getType(wireOf(*add, "s"), {sink}); }));
    EXPECT_EQ("linkPtr->mChainMap.end() != it", failedCheck([&] { types.getType(wireOf(*add, "s"), {r, sink}); }));
    EXPECT_EQ("mBlockMap.end() != it", failedCheck([&] { types.getType(wireOf(*add, "s"), {r}); }));
}

TEST_F(ModelInstances, TypesFromTheSubModelComeOutAndConsumersTypeInputs) {
    // The sub-model's output is typed inside (a source behind the output
    // block); the input is typed by what the enclosing model asks of it.
    const PureValueRef t = type("(typeSFloatIEEE 23 8)"), u = type("(typeUFixed 1 0)");
    Model* gen = Model::create(*design, "gen");
    Block* genIn = addBlock(*gen, "in", A_INPUT_BLOCK.getString());
    Block* genSrc = addSource(*gen, "src", t);
    Block* genOut = addBlock(*gen, "out", A_OUTPUT_BLOCK.getString());
    Block* genSink = addBlock(*gen, "sink", "tSink");
    connect(*genSrc, "o", *genOut, "y");
    connect(*genIn, "x", *genSink, "a");
    Block* r = addModelRef(*top, "r", *gen);
    Block* driver = addBlock(*top, "driver", "tD");
    Block* user = addBlock(*top, "user", "widest");
    connect(*driver, "d", *r, "x");
    connect(*r, "y", *user, "a");
    wireOf(*user, "o");
    // The sub-model's sink decides the type its input must have.
    scripted2("tSink").onStatic = [&](TypeInferAPI2& api) { api.setInputType(str("a"), u); };
    PureValueRef readByDriver;
    scripted2("tD").onBackward = [&](TypeInferAPI2& api) { readByDriver = api.getOutputType(str("d")); };

    EXPECT_EQ(t, types.getType(wireOf(*user, "o"), root));
    EXPECT_EQ(u, types.getType(wireOf(*driver, "d"), root));
    EXPECT_EQ(u, readByDriver);
}

TEST_F(ModelInstances, OnlyTheLastInputBlockExchangesTypes) {
    Block* second = addBlock(*sub, "zin", A_INPUT_BLOCK.getString());
    Block* other = addBlock(*sub, "other", "widest");
    connect(*second, "x", *other, "a");
    wireOf(*other, "o");
    const PureValueRef t = type("(typeUFixed 2 0)");
    Block* src = addSource(*top, "src", t);
    Block* r = addModelRef(*top, "r", *sub);
    connect(*src, "o", *r, "x");
    EXPECT_EQ(t, types.getType(wireOf(*other, "o"), {r}));
    EXPECT_FALSE(types.getType(wireOf(*add, "s"), {r}).valid());
}

// ---------------------------------------------------------- laziness

// Counts the visits of "counted" blocks.
class Lifecycle : public ModelInstances {
protected:
    Lifecycle() {
        Scripted2& counted = scripted2("counted");
        counted.onStatic = [this](TypeInferAPI2& api) {
            ++visits;
            api.setOutputType(str("o"), type("(typeUFixed 6 0)"));
        };
        src = addBlock(*top, "src", "counted");
        r = addModelRef(*top, "r", *sub);
        connect(*src, "o", *r, "x");
    }
    GlobalTypePass& scheduled() {
        PassScheduler scheduler;
        scheduler.requirePass(GlobalTypePass::sName);
        results = scheduler.apply(*design);
        return dynamic_cast<GlobalTypePass&>(results.getPass(GlobalTypePass::sName));
    }
    int visits = 0;
    Block* src;
    Block* r;
    PassResults results;  // released before the design goes
};

TEST_F(Lifecycle, TheLibraryRegistersThePass) {
    ASSERT_NE(nullptr, internal::findPass(GlobalTypePass::sName));
    std::unique_ptr<Pass> pass(internal::findPass(GlobalTypePass::sName)());
    EXPECT_EQ("GlobalTypePass", pass->getName());
    EXPECT_NE(nullptr, dynamic_cast<GlobalTypePass*>(pass.get()));
}

TEST_F(Lifecycle, RunningComputesNothingTheFirstQueryDoes) {
    GlobalTypePass& pass = scheduled();
    EXPECT_EQ(0, visits);
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*add, "s"), {r}));
    EXPECT_EQ(1, visits);
    pass.getType(wireOf(*src, "o"), root);
    pass.getType(addX, {r});
    EXPECT_EQ(1, visits);
}

TEST_F(Lifecycle, AChangeAnywhereDropsEveryStoredType) {
    Wire& y = wireOf(*r, "y");
    GlobalTypePass& pass = scheduled();
    pass.getType(wireOf(*src, "o"), root);
    ASSERT_EQ(1, visits);
    // A change in the sub-model that sends out the same types: only its
    // instance is inferred again, and the root keeps its records.
    add->setParam(str("note"), num(1));
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*src, "o"), root));
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*add, "s"), {r}));
    EXPECT_EQ(1, visits);
    // A new block in a solved model is typed by the next query.
    Block* more = addBlock(*top, "more", "widest");
    connect(*src, "o", *more, "a");
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*more, "o"), root));
    EXPECT_EQ(2, visits);
    // A change that sends out another type: what read the old one in the
    // root is inferred again, and the rest of the root keeps its records.
    Block* after = addBlock(*top, "after", "widest");
    connect(*r, "y", *after, "a");
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*after, "o"), root));
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(y, root));
    EXPECT_EQ(3, visits);
    const PureValueRef wide = type("(typeUFixed 9 0)");
    connect(*addSource(*sub, "wide", wide), "o", *add, "b");
    EXPECT_EQ(wide, pass.getType(y, root));
    EXPECT_EQ(wide, pass.getType(wireOf(*after, "o"), root));
    EXPECT_EQ(3, visits);
}

// leaf: a source sent out as y. pass: the widest of its input x sent out as
// y. mid: leaf's y through pass and out. top, beside the fixture's blocks:
// mid's y into a widest. A rewrite in leaf sends out a wider type: it
// travels on through every model that reads it, as a full inference takes
// it, and nothing else is visited again.
TEST_F(Lifecycle, AnotherTypeSentOutTravelsOnThroughTheModelsThatReadIt) {
    const PureValueRef narrowType = type("(typeUFixed 3 0)");
    const PureValueRef wideType = type("(typeUFixed 11 0)");
    Model* leaf = Model::create(*design, "leaf");
    Block* narrow = addSource(*leaf, "s", narrowType);
    connect(*narrow, "o", *addBlock(*leaf, "out", A_OUTPUT_BLOCK.getString()), "y");
    Model* pass = Model::create(*design, "pass");
    Block* w = addBlock(*pass, "w", "widest");
    connect(*addBlock(*pass, "in", A_INPUT_BLOCK.getString()), "x", *w, "a");
    connect(*w, "o", *addBlock(*pass, "out", A_OUTPUT_BLOCK.getString()), "y");
    Model* mid = Model::create(*design, "mid");
    Block* a = addModelRef(*mid, "a", *leaf);
    Block* b = addModelRef(*mid, "b", *pass);
    const Port& bx = connect(*a, "y", *b, "x");
    connect(*b, "y", *addBlock(*mid, "out", A_OUTPUT_BLOCK.getString()), "y");
    Block* m = addModelRef(*top, "m", *mid);
    Block* after = addBlock(*top, "after", "widest");
    connect(*m, "y", *after, "a");

    GlobalTypePass& store = scheduled();
    EXPECT_EQ(narrowType, store.getType(wireOf(*after, "o"), root));
    EXPECT_EQ(1, visits);

    Block* wide = addSource(*leaf, "s2", wideType);
    wireOf(*narrow, "o").replace(wireOf(*wide, "o"));
    delete narrow;
    GlobalTypePass scratch;
    for (GlobalTypePass* answers : {&store, &scratch}) {
        EXPECT_EQ(wideType, answers->getType(wireOf(*after, "o"), root));
        EXPECT_EQ(wideType, answers->getType(wireOf(*m, "y"), root));
        EXPECT_EQ(wideType, answers->getType(bx, {m}));
        EXPECT_EQ(wideType, answers->getType(wireOf(*w, "o"), {m, b}));
        EXPECT_EQ(wideType, answers->getType(wireOf(*wide, "o"), {m, a}));
    }
    EXPECT_EQ(2, visits);  // the fresh store's one
}

// Random designs of nested model instances, with feedback across the
// boundaries and types recorded backwards, changed at random: after each
// change every port and wire of every instance reads what a store that
// infers the changed design from scratch reads. Layered designs have
// neither: each block is fed by blocks made before it, and no sink types
// its input, so that what a sub-model sends out flows on through the models
// above it.
class IncrementalInference : public TypeInference {
protected:
    IncrementalInference() {
        ctx->getBlockClass(str("sink"))->registerHandler<TypeInferHandler2>(new test::PinTyping);
        for (const char* name : {"leaf0", "leaf1", "mid"}) models.push_back(Model::create(*design, name));
        models.push_back(top);
    }

    PureValueRef randomType() {
        static const char* const kTypes[] = {"(typeUFixed 4 0)", "(typeUFixed 7 2)", "(typeSFixed 6 1)",
                                             "(typeSFixed 9 3)"};
        return type(kTypes[rng() % 4]);
    }
    std::size_t pick(std::size_t count) { return rng() % count; }

    // The wires of the model a new connection to the consumer may start
    // from: in a layered design, those of blocks made before it.
    std::vector<Wire*> wiresOf(Model& model, const Block& consumer) {
        std::vector<Wire*> wires;
        for (Block& block : model)
            if (!layered || made[&block] < made[&consumer])
                for (Wire& wire : block) wires.push_back(&wire);
        return wires;
    }
    void feed(Block& consumer, const std::string& key, Model& model) {
        std::vector<Wire*> wires = wiresOf(model, consumer);
        if (!wires.empty()) consumer.setParam(str(key), *wires[pick(wires.size())]);
    }
    Block* note(Block* block) {
        made[block] = serial++;
        return block;
    }

    // A source, an operator, a sink, or a reference to a model below.
    void addRandomBlock(std::size_t level) {
        Model& model = *models[level];
        const std::string name = "b" + std::to_string(serial);
        std::size_t kind = pick(level == 0 ? 3 - layered : 4 - layered);
        if (layered && kind >= 2) ++kind;
        switch (kind) {
            case 0:
                wireOf(*note(addSource(model, name, randomType())), "o");
                break;
            case 1: {
                Block* op = note(addBlock(model, name, "widest"));
                wireOf(*op, "o");
                feed(*op, "a", model);
                feed(*op, "b", model);
                break;
            }
            case 2: {
                Block* sink = note(addBlock(model, name, "sink"));
                sink->setParam(str("sourceType"), randomType());
                feed(*sink, "i", model);
                break;
            }
            default: {
                // leaf1 may hold leaf0; mid and top anything below them.
                Block* ref = note(addModelRef(model, name, *models[pick(level)]));
                wireOf(*ref, "y0");
                wireOf(*ref, "y1");
                feed(*ref, "x0", model);
                feed(*ref, "x1", model);
            }
        }
    }

    void build() {
        for (std::size_t level = 0; level + 1 < models.size(); ++level) {
            Model& model = *models[level];
            Block* in = note(addBlock(model, "in", A_INPUT_BLOCK.getString()));
            wireOf(*in, "x0");
            wireOf(*in, "x1");
            for (int i = 0; i < 4; ++i) addRandomBlock(level);
            Block* out = note(addBlock(model, "out", A_OUTPUT_BLOCK.getString()));
            feed(*out, "y0", model);
            feed(*out, "y1", model);
        }
        for (int i = 0; i < 6; ++i) addRandomBlock(models.size() - 1);
    }

    // One change in a random model: a source retyped, an input fed from
    // another wire (closing loops as well), a block added or removed.
    void change() {
        const std::size_t level = pick(models.size());
        Model& model = *models[level];
        std::vector<Block*> blocks;
        for (Block& block : model) blocks.push_back(&block);
        Block& block = *blocks[pick(blocks.size())];
        const std::string kind = text(block.getParam(A_BLOCK_TYPE.get(ctx)));
        switch (pick(4)) {
            case 0:
                if (kind == "source") block.setParam(str("sourceType"), randomType());
                break;
            case 1:
                if (block.port_size() > 0) {
                    const std::size_t index = pick(block.port_size());
                    auto port = block.port_begin();
                    std::advance(port, index);
                    const PureValueRef key = port->getName();
                    std::vector<Wire*> wires = wiresOf(model, block);
                    if (!wires.empty()) block.setParam(key, *wires[pick(wires.size())]);
                }
                break;
            case 2:
                addRandomBlock(level);
                break;
            default:
                if (kind == "source" || kind == "widest" || kind == "sink") delete &block;
        }
    }

    // One rewrite in a random model, as the fusion passes make them: a block
    // replaced by a new one that takes over the consumers of its output,
    // then deleted. A source gives way to a source of a random type, an
    // operator to a source, or an operator fed by another to one operator
    // over the inner one's inputs and its own other input.
    void rewrite() {
        Model& model = *models[pick(models.size())];
        std::vector<Block*> candidates;
        for (Block& block : model) {
            const std::string kind = text(block.getParam(A_BLOCK_TYPE.get(ctx)));
            if (kind == "source" || kind == "widest") candidates.push_back(&block);
        }
        if (candidates.empty()) return;
        Block& old = *candidates[pick(candidates.size())];
        Block* replacement = nullptr;
        const std::string name = "b" + std::to_string(serial++);
        Port* a = old.getPort(str("a"));
        Block* inner = a ? &a->getWire().getBlock() : nullptr;
        if (inner && inner != &old && text(inner->getParam(A_BLOCK_TYPE.get(ctx))) == "widest" && pick(2)) {
            replacement = addBlock(model, name, "widest");
            for (Port& port : inner->ports()) replacement->setParam(port.getName(), port.getWire());
            if (Port* b = old.getPort(str("b"))) replacement->setParam(str("x"), b->getWire());
        } else {
            replacement = addSource(model, name, randomType());
        }
        // In the old block's place among the blocks made.
        made[replacement] = made[&old];
        wireOf(old, "o").replace(wireOf(*replacement, "o"));
        delete &old;
    }

    // Every port and wire (or every port) of the instance and those below
    // it, in the store.
    void read(GlobalTypePass& store, const Model& model, RefChain& chain, std::vector<std::string>& types_,
              bool portsOnly) {
        for (const Block& block : model) {
            for (const Port& port : block.ports()) types_.push_back(text(store.getType(port, chain)));
            if (!portsOnly)
                for (const Wire& wire : block) types_.push_back(text(store.getType(wire, chain)));
            const Model* referenced = nodeValueToNode<const Model>(block.getParam(A_MODEL_NODE.get(ctx)));
            if (!referenced) continue;
            chain.push_back(&block);
            read(store, *referenced, chain, types_, portsOnly);
            chain.pop_back();
        }
    }
    std::vector<std::string> readAll(GlobalTypePass& store, bool portsOnly = false) {
        std::vector<std::string> texts;
        RefChain chain;
        read(store, *top, chain, texts, portsOnly);
        return texts;
    }

    // While the store is frozen a new block goes in front of every input,
    // as unrolling puts its pack trees: each input still answers with the
    // type it had. Then the inputs are fed as before.
    void frontEveryInput(GlobalTypePass& store) {
        const std::vector<std::string> before = readAll(store, true);
        store.freeze();
        std::vector<std::pair<Block*, PureValueRef>> inputs;
        std::vector<Wire*> feeds;
        for (Model* model : models)
            for (Block& block : *model)
                for (const Port& port : block.ports()) {
                    inputs.emplace_back(&block, port.getName());
                    feeds.push_back(&const_cast<Wire&>(port.getWire()));
                }
        std::vector<Block*> fronts;
        for (const auto& input : inputs) {
            fronts.push_back(addBlock(input.first->getModel(), "front" + std::to_string(fronts.size()), "front"));
            input.first->setParam(input.second, wireOf(*fronts.back(), "o"));
        }
        EXPECT_EQ(before, readAll(store, true));
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].first->setParam(inputs[i].second, *feeds[i]);
        for (Block* front : fronts) delete front;
        store.thaw();
    }

    // Builds a design per seed, 12 of them layered, and edits each 40 times:
    // after each edit every answer of the store is a fresh store's.
    // `frozen`, when given, runs after each comparison.
    void compareAfterEachEdit(const std::function<void()>& edit,
                              const std::function<void(GlobalTypePass&)>& frozen = {}) {
        PassScheduler scheduler;
        scheduler.requirePass(GlobalTypePass::sName);
        for (unsigned seed = 1; seed <= 24; ++seed) {
            rng.seed(seed);
            layered = seed > 12;
            build();
            PassResults results = scheduler.apply(*design);
            GlobalTypePass& store = dynamic_cast<GlobalTypePass&>(results.getPass(GlobalTypePass::sName));
            readAll(store);
            for (int step = 0; step < 40; ++step) {
                edit();
                GlobalTypePass scratch;
                ASSERT_EQ(readAll(scratch), readAll(store)) << "seed " << seed << ", edit " << step;
                if (frozen) frozen(store);
            }
            for (Model* model : models) {
                std::vector<Block*> blocks;
                for (Block& block : *model) blocks.push_back(&block);
                for (Block* block : blocks) delete block;
            }
        }
    }

    std::vector<Model*> models;  // leaves first, top last
    std::mt19937 rng;
    int serial = 0;
    bool layered = false;
    std::map<const Block*, int> made;  // the order in which blocks were made
};

TEST_F(IncrementalInference, EveryAnswerAfterRandomChangesIsTheFromScratchOne) {
    compareAfterEachEdit([this] { change(); });
}

TEST_F(IncrementalInference, EveryAnswerAfterRandomRewritesIsTheFromScratchOne) {
    compareAfterEachEdit([this] { rewrite(); });
}

TEST_F(IncrementalInference, FrozenInputsKeepTheirTypesBehindNewBlocksAfterRandomEdits) {
    compareAfterEachEdit([this] { pick(2) ? change() : rewrite(); },
                         [this](GlobalTypePass& store) { frontEveryInput(store); });
}

TEST_F(Lifecycle, FrozenTypesOutliveChangesUntilThaw) {
    GlobalTypePass& pass = scheduled();
    pass.getType(wireOf(*src, "o"), root);
    pass.freeze();
    EXPECT_EQ("!mFrozen", failedCheck([&] { pass.freeze(); }));
    Block* more = addBlock(*top, "more", "widest");
    connect(*src, "o", *more, "a");
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*src, "o"), root));
    EXPECT_EQ(1, visits);
    // A block made while frozen has no record.
    EXPECT_EQ("mBlockMap.end() != it", failedCheck([&] { pass.getType(wireOf(*more, "o"), root); }));
    pass.thaw();
    EXPECT_EQ("mFrozen", failedCheck([&] { pass.thaw(); }));
    EXPECT_EQ(type("(typeUFixed 6 0)"), pass.getType(wireOf(*more, "o"), root));
    EXPECT_EQ(2, visits);

    // Without a change in between, thaw keeps the store.
    pass.freeze();
    pass.thaw();
    pass.getType(wireOf(*more, "o"), root);
    EXPECT_EQ(2, visits);
}

// ---------------------------------------------------- recursive models

TEST_F(TypeInference, ModelsThatReferenceThemselvesAreRefused) {
    // top -> self (top); a -> b -> a. Each ends with an error, not an endless
    // chain of instances.
    const PureValueRef t = type("(typeUFixed 2 0)");
    Block* src = addSource(*top, "src", t);
    Block* self = addModelRef(*top, "self", *top);
    const Port& selfIn = connect(*src, "o", *self, "x");
    Wire& selfOut = wireOf(*self, "y");
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    Block* ab = addModelRef(*a, "tob", *b);
    Block* ba = addModelRef(*b, "toa", *a);

    EXPECT_EQ(t, types.getType(selfIn, root));
    EXPECT_FALSE(types.getType(selfOut, root).valid());
    EXPECT_EQ("linkPtr->mChainMap.end() != it", failedCheck([&] { types.getType(selfIn, {self}); }));
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ(2, log.entries[0].level);
    EXPECT_EQ("RECURSIVE_MODEL_REFERENCE", log.entries[0].message);
    EXPECT_EQ((log::LogParams::Map{{"block", "[/top/self]"}, {"model", "[/top]"}}), log.entries[0].params);

    types.getType(wireOf(*ab, "w"), root);
    types.getType(wireOf(*ba, "w"), {ab});
    EXPECT_EQ("linkPtr->mChainMap.end() != it", failedCheck([&] { types.getType(wireOf(*ab, "w"), {ab, ba}); }));
    ASSERT_EQ(2u, log.entries.size());
    EXPECT_EQ((log::LogParams::Map{{"block", "[/b/toa]"}, {"model", "[/a]"}}), log.entries[1].params);
}

}  // namespace
}  // namespace fsdk
