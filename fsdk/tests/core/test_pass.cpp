// The pass scheduler: expansion of declared needs, required and temporary
// passes, cycles, invalidation through the design listener.
#include <algorithm>
#include <map>
#include <typeinfo>

#include <testsupport/kitchecks.h>
#include <testsupport/kitlog.h>

#include "fsdk/pass.h"
#include "graphsupport.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::failedCheck;

// What the scripted passes need, and what happened to them.
std::map<std::string, std::vector<std::string>> gNeeds;
// Shared by all passes of a test. Destructors write to it too, so it also shows when a pass is
// released.
std::vector<std::string> gEvents;

// Logs its creation, application and deletion under its name and takes its needs from gNeeds, so a
// test shapes the dependency graph by filling that map before it runs the scheduler.
class ScriptedPass : public Pass {
public:
    // The event uses mName because the parameter has already been moved from.
    explicit ScriptedPass(std::string name) : mName(std::move(name)) { gEvents.push_back("create " + mName); }
    ~ScriptedPass() override { gEvents.push_back("delete " + mName); }
    std::string getName() const override { return mName; }
    void apply(PassContext& context) override {
        gEvents.push_back("apply " + mName);
        // Every need is live while this pass applies.
        for (const std::string& need : gNeeds[mName]) EXPECT_EQ(need, context.getPass(need).getName());
    }
    void declare(PassDeclarations& declarations) override {
        // operator[] adds an empty list for a name without an entry, so such a pass declares no
        // needs.
        for (const std::string& need : gNeeds[mName]) declarations.requirePass(need);
    }

private:
    std::string mName;
};

// Positions matter: createScripted<I> takes its name from here, and the fixture registers each
// index under the same name.
const char* const kNames[] = {"TestG", "TestA", "TestB", "TestC", "TestD"};
// A factory is registered as a plain function without arguments, so the name must come from the
// template argument. The object is made with new and handed to the caller.
template <int I>
Pass* createScripted() {
    return new ScriptedPass(kNames[I]);
}

class Scheduling : public GraphTest {
protected:
    // Runs once per test, so the same names are registered again with the same functions. The two
    // globals would otherwise carry needs and events over from the previous test.
    Scheduling() {
        internal::registerPass("TestG", &createScripted<0>);
        internal::registerPass("TestA", &createScripted<1>);
        internal::registerPass("TestB", &createScripted<2>);
        internal::registerPass("TestC", &createScripted<3>);
        internal::registerPass("TestD", &createScripted<4>);
        gNeeds.clear();
        gEvents.clear();
    }
    // The events of one run, the results released at the end.
    std::vector<std::string> eventsOf(const PassScheduler& scheduler) {
        { scheduler.apply(*design); }
        // The temporary results ended with the statement above, so the list already contains the
        // delete events.
        return gEvents;
    }
};

TEST_F(Scheduling, NeedsAreAppliedRightBeforeTheirPasses) {
    // TestC is needed by two passes: it is created once but applied again right before each of
    // them.
    gNeeds = {{"TestG", {"TestA", "TestB"}}, {"TestA", {"TestC"}}, {"TestB", {"TestC"}}};
    PassScheduler scheduler;
    scheduler.addPass("TestG");
    // Every declaration is expanded before the first application; temporary
    // passes go after the last one, in the order they were made.
    EXPECT_EQ((std::vector<std::string>{"create TestG", "create TestA", "create TestB", "create TestC", "apply TestC",
                                        "apply TestA", "apply TestC", "apply TestB", "apply TestG", "delete TestG",
                                        "delete TestA", "delete TestB", "delete TestC"}),
              eventsOf(scheduler));
}

TEST_F(Scheduling, AddingSchedulesAgainRequiringOnce) {
    gNeeds = {{"TestA", {"TestC"}}, {"TestB", {"TestC"}}};
    PassScheduler scheduler;
    scheduler.addPass("TestA");
    scheduler.addPass("TestB");
    // Adding a scheduled pass again applies it again. Requiring TestB, which is already scheduled,
    // adds no application; it moves its creation to the front and keeps it alive past the
    // temporary passes.
    scheduler.addPass("TestA");
    scheduler.requirePass("TestB");
    scheduler.requirePass("TestB");
    // One object per name and run, applied once for each need.
    EXPECT_EQ((std::vector<std::string>{"create TestB", "create TestA", "create TestC", "apply TestC", "apply TestA",
                                        "apply TestC", "apply TestB", "apply TestC", "apply TestA", "delete TestA",
                                        "delete TestC", "delete TestB"}),
              eventsOf(scheduler));
}

TEST_F(Scheduling, RequiredPassesStayInTheResults) {
    PassScheduler scheduler;
    scheduler.requirePass("TestD");
    {
        PassResults results = scheduler.apply(*design);
        // No delete event yet, because the results hold the required pass.
        EXPECT_EQ((std::vector<std::string>{"create TestD", "apply TestD"}), gEvents);
        EXPECT_EQ("TestD", results.getPass("TestD").getName());
        PassResults copy(results);
        PassResults assigned;
        assigned = copy;
        // Self-assignment must not release the shared passes.
        assigned = assigned;
        // Copies refer to the same pass object, so the pass lives until the last of them is gone.
        EXPECT_EQ(&results.getPass("TestD"), &assigned.getPass("TestD"));
        // Only required passes can be fetched from the results; asking for another one fails this
        // check.
        EXPECT_EQ("pass && \"Pass must be required\"", failedCheck([&] { results.getPass("TestG"); }));
    }
    EXPECT_EQ("delete TestD", gEvents.back());

    // An empty schedule makes the required passes and applies nothing.
    gEvents.clear();
    PassScheduler none;
    {
        PassResults results = none.apply(*design);
        EXPECT_TRUE(gEvents.empty());
    }
    PassScheduler onlyRequired;
    onlyRequired.requirePass("TestD");
    // The copy takes over the required pass, as the run below shows.
    PassScheduler copied(onlyRequired);
    gEvents.clear();
    EXPECT_EQ((std::vector<std::string>{"create TestD", "apply TestD", "delete TestD"}), eventsOf(copied));

    PassResults empty;
    // Default-constructed results hold nothing: they can be assigned to, but copying or querying
    // them fails the check.
    EXPECT_EQ("mImpl", failedCheck([&] { PassResults copy(empty); }));
    EXPECT_EQ("mImpl", failedCheck([&] { empty.getPass("TestD"); }));
}

TEST_F(Scheduling, CyclesAndMissingPassesAreChecks) {
    PassScheduler scheduler;
    scheduler.addPass("TestA");
    // Set after addPass() and still effective, since the needs are read in declare() during the
    // run.
    gNeeds = {{"TestA", {"TestB"}}, {"TestB", {"TestA"}}};
    const std::string cycle = "(depends[depName].count(depName) == 0) && \"Pass dependency cycle\"";
    EXPECT_EQ(cycle, failedCheck([&] { scheduler.apply(*design); }));
    gNeeds = {{"TestA", {"TestA"}}};
    EXPECT_EQ(cycle, failedCheck([&] { scheduler.apply(*design); }));
    // Nothing was applied, and nothing is left behind.
    for (const std::string& event : gEvents) EXPECT_NE("apply", event.substr(0, 5));
    // As many deletions as creations, so the failed runs released what they had made.
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "create TestA"),
              std::count(gEvents.begin(), gEvents.end(), "delete TestA"));

    PassScheduler missing;
    missing.addPass("NoSuchPass");
    // An unregistered name is accepted by addPass() and fails only when the schedule runs.
    EXPECT_EQ("pass && \"Missing Pass\"", failedCheck([&] { missing.apply(*design); }));

    Design& d = *design;
    // An empty map makes the lookup fail even for a registered pass: a context finds just the
    // passes it was given.
    PassContext::PassMap noPasses;
    PassContext context(d, noPasses);
    EXPECT_EQ("mPassMap.end() != it", failedCheck([&] { context.getPass("TestA"); }));
}

// A model pass that reports its steps.
class OrderPass : public ModelPass {
public:
    static Pass* create() { return new OrderPass; }
    std::string getName() const override { return "TestOrderPass"; }
    using ModelPass::apply;
    // Called once per model. The using-declaration above keeps the inherited apply() overloads
    // visible, which this override would otherwise hide.
    void apply(ModelPassContext& context) override {
        gEvents.push_back("model " + context.getModel().getName()->toString());
        EXPECT_EQ(&context.getModel().getDesign(), &context.getDesign());
    }
    void before(PassContext&) override { gEvents.push_back("before"); }
    void after(PassContext&) override { gEvents.push_back("after"); }
};

TEST_F(Scheduling, ModelPassesVisitModelsInNameOrder) {
    internal::registerPass("TestOrderPass", &OrderPass::create);
    // Created in reverse, so that visiting in creation order would fail the test.
    Model::create(*design, "b");
    Model::create(*design, "a");
    PassScheduler scheduler;
    scheduler.addPass("TestOrderPass");
    EXPECT_EQ((std::vector<std::string>{"before", "model a", "model b", "after"}), eventsOf(scheduler));
}

// Marks the models it sees and counts what it is told afterwards.
class WatchingPass : public Pass {
public:
    static Pass* create() { return new WatchingPass; }
    std::string getName() const override { return "TestWatchingPass"; }
    void apply(PassContext& context) override {
        // Holds even though the test has made another Context current before the run.
        EXPECT_EQ(context.getDesign().getContext(), ContextMgr::get());
        // A node without flags is not reported, so these marks are what makes later changes inside
        // the models visible to the pass.
        for (Model& model : context.getDesign()) model.process(Node::PROCESSED_BELOW);
    }
    void invalidate(Block& block) override { gEvents.push_back("block " + block.getName()->toString()); }
    void invalidate(Model& model) override { gEvents.push_back("model " + model.getName()->toString()); }
    void invalidate(Design&) override { gEvents.push_back("design"); }
};

TEST_F(Scheduling, KeptPassesLearnOfChangesUntilReleased) {
    internal::registerPass("TestWatchingPass", &WatchingPass::create);
    Model* m = Model::create(*design, "m");
    Block* b = Block::create(*m, "b");
    PassScheduler scheduler;
    scheduler.requirePass("TestWatchingPass");
    {
        // The run makes the design's Context current, whatever is current.
        ContextMgr other;
        PassResults results = scheduler.apply(*design);
        // The run puts the caller's Context back when it is done.
        EXPECT_EQ(other.context(), ContextMgr::get());
        ContextMgr back(ctx);
        b->setParam(str("k"), num(1));
        b->setParam(str("k"), num(2));
        // Two changes, one event: the first clears the model's mark, and the second finds no flag
        // on the model. The block and the design were not marked at all.
        EXPECT_EQ((std::vector<std::string>{"model m"}), gEvents);
    }
    m->process(Node::PROCESSED_SELF);
    m->setParam(str("k"), num(1));
    // The model holds a flag again, but the results are gone and with them the pass, so nothing is
    // added.
    EXPECT_EQ(1u, gEvents.size());
}

class TypeidPass : public Pass {
public:
    static Pass* create() { return new TypeidPass; }
    std::string getName() const override { return "TestTypeidPass"; }
    // Stands for a typeid failure inside a pass, which the scheduler has to log together with the
    // pass name.
    void apply(PassContext&) override { throw std::bad_typeid(); }
};

TEST_F(Scheduling, BadTypeidIsLoggedAndChecked) {
    internal::registerPass("TestTypeidPass", &TypeidPass::create);
    testsupport::KitLog recorder;
    ctx->setListener(&recorder);
    PassScheduler scheduler;
    scheduler.addPass("TestTypeidPass");
    EXPECT_EQ("false && \"bad_typeid PASSCMD_APPLY\"", failedCheck([&] { scheduler.apply(*design); }));
    // The recorder is a local variable and the Context belongs to the fixture, so the listener is
    // taken off before the recorder dies.
    ctx->setListener(nullptr);
    ASSERT_EQ(1u, recorder.entries.size());
    // The text of what() depends on the standard library, so it is taken from a fresh exception.
    // Level 2 selects the error entries.
    EXPECT_EQ((std::vector<std::string>{"BAD_TYPEID_WITH_PASS_INFO exception=" + std::string(std::bad_typeid().what()) +
                                        " passName=TestTypeidPass"}),
              recorder.lines(2));
}

}  // namespace
}  // namespace fsdk
