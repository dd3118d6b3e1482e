// The model cache on the model root, and a control block's commands and
// cache reference through a whole simulation, whatever order the blocks
// end in.
#include "harness_fixture.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>

#include <unitcore/messages.h>

#include <algorithm>

namespace {

// Drives the model cache in two ways: by hand through one block's SimStruct, and through a
// simulation whose only evidence is the host's transcript. By hand, two acquires share one cache,
// models are added, replaced and looked up by path, and the matching releases take the cache away.
// In the simulated case the transcript is split into lines, and the positions of those lines show
// which event came first. Both tests end by asking the root for a cache and expecting none.
class Lifecycle : public Harness {
protected:
    // Whole lines are kept so that the tests can compare them exactly, count them and use their
    // index as a time order; a substring search could not tell a repeat from a longer line.
    std::vector<std::string> transcriptLines() const {
        std::vector<std::string> out;
        std::istringstream in(host.transcript());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

// A model that says when it goes.
struct Counted : CModel {
    // options() is static, so it may be called here, before the base class is built. The count
    // goes up once per object and comes down in the destructor.
    explicit Counted(int& live, const std::string& name = "m") : CModel(&options(), name), mLive(live) { ++mLive; }
    ~Counted() override { --mLive; }
    // A function-local static is built at first use and outlives the models, so the pointer handed
    // to CModel does not dangle when the cache deletes a model late.
    static CModelOptions& options() {
        static CModelOptions o(false);
        return o;
    }
    // The counter belongs to the test and must outlive each model that refers to it, because the
    // destructor writes to it.
    int& mLive;
};

// Unlike Counted, which points at shared options, each control is handed options of its own
// through a unique_ptr.
std::unique_ptr<CControl> makeControl(const std::string& path) {
    return std::make_unique<CControl>(std::make_unique<CModelOptions>(false), path, false, false, false, 0, 0, 32, 32,
                                      "", false, 0, 0, 0, 0, false, false, false, -1.0, -1.0);
}

TEST_F(Lifecycle, CacheOnTheModelRoot) {
    auto m = model(
        "model top FixedStep=1\noption RunMode='compile'\n"
        "block top/P S-Function FunctionName='sfbprim' Parameters={'',0,0,{}}\n");
    m->compile();
    SimStruct* S = m->simStruct("top/P");
    ASSERT_TRUE(S);
    EXPECT_EQ(CModelCache::find(S), nullptr);
    EXPECT_EQ(CModelCache::acquire(S), nullptr) << "no cache is made without a context";
    EXPECT_EQ(findControlForBlock(S), nullptr);

    int live = 0;
    CModelCache* cache = CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create()));
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->context());
    // The second acquire brings another context but gets the existing cache back. It still counts,
    // so two releases are due at the end.
    EXPECT_EQ(CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create())), cache);
    EXPECT_EQ(cache->references(), 2);

    cache->add("top/a", std::make_unique<Counted>(live, "first"));
    EXPECT_EQ(cache->lookup("top/a")->get_name(), "first");
    // The count is briefly 2 while both models exist, then falls to 1 when the one stored under
    // the same path is deleted.
    cache->add("top/a", std::make_unique<Counted>(live, "second"));
    EXPECT_EQ(live, 1) << "the model it replaces is deleted";
    EXPECT_EQ(cache->lookup("top/a")->get_name(), "second");
    EXPECT_EQ(cache->lookup("top/b"), nullptr);
    EXPECT_EQ(findControlForBlock(S), nullptr) << "no control path yet";
    EXPECT_EQ(cache->controlPath(), "");

    // The path was still empty after two plain models were added; adding a CControl is what sets
    // it.
    cache->add("top/Control", makeControl("top/Control"));
    EXPECT_EQ(cache->controlPath(), "top/Control");
    CControl* control = findControlForBlock(S);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->getPath(), "top/Control");
    // A new control under the same path replaces the old one.
    cache->add("top/Control", makeControl("top/Control"));
    // The control is looked up again because the pointer taken above belonged to the replaced one
    // and must not be used any more.
    EXPECT_NE(findControlForBlock(S), nullptr);
    // Something else under the control path is no control.
    cache->add("top/Control", std::make_unique<Counted>(live));
    EXPECT_EQ(findControlForBlock(S), nullptr);

    // Takes the references from 2 to 1, so the cache and its models must still be there.
    CModelCache::release(S);
    EXPECT_EQ(CModelCache::find(S), cache);
    // The two are the second model at top/a and the Counted that took the control's path; controls
    // are not counted.
    EXPECT_EQ(live, 2);
    CModelCache::release(S);
    EXPECT_EQ(CModelCache::find(S), nullptr);
    EXPECT_EQ(live, 0) << "the last reference takes the models";
    // With the cache gone there is no reference left to give back, and an unpaired release is an
    // assertion failure, not a silent no-op.
    EXPECT_THROW(CModelCache::release(S), unitcore::AssertionFailure);
}

// The control block may end before or after the blocks that use the
// cache's models: each finds its model at its end, and the models go once,
// after the last.
TEST_F(Lifecycle, BlocksEndingAfterTheControlKeepTheirModels) {
    // The control stands between the two aux blocks in the model text, so going through that list
    // forwards or backwards leaves one aux block to end after it.
    for (const char* order : {"sorted", "reverse", "model"}) {
        SCOPED_TRACE(order);
        // The host is shared by the three passes; without this, lines of an earlier pass would
        // break the counts of exactly one.
        host.clearTranscript();
        auto m = model(std::string("model top FixedStep=1 StopTime=2\n") + "option TerminateOrder='" + order +
                       "'\n"
                       "block top/Aux1 S-Function FunctionName='sfbaux'\n"
                       "block top/Control S-Function FunctionName='sfbcontrol' "
                       "MaskType='Fennick Advanced Blockset Control Block'\n"
                       "block top/Aux2 S-Function FunctionName='sfbaux'\n");
        m->run();
        const std::vector<std::string> lines = transcriptLines();
        // A line that is not found gives lines.size(), which would pass a later-than check by
        // itself. The count of one per expected line rules that out.
        auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
        const std::string expected[] = {"validated top/Aux1",
                                        "validated top/Aux2",
                                        "set up top/Aux1",
                                        "set up top/Aux2",
                                        "top/Control started",
                                        "top/Aux1 uses top/Aux1/model",
                                        "top/Aux2 uses top/Aux2/model",
                                        "top/Control terminated",
                                        "deleted top/Aux1/model",
                                        "deleted top/Aux2/model"};
        for (const std::string& line : expected) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        // Commands before the control's start; models after every end.
        EXPECT_LT(at("validated top/Aux2"), at("set up top/Aux1"));
        EXPECT_LT(at("set up top/Aux2"), at("top/Control started"));
        // Takes whichever aux block ended last, so the same check serves each order.
        const auto lastUse = std::max(at("top/Aux1 uses top/Aux1/model"), at("top/Aux2 uses top/Aux2/model"));
        EXPECT_GT(lastUse, at("top/Control terminated")) << "a block ends after the control in every order";
        const auto lastEnd = std::max(lastUse, at("top/Control terminated"));
        EXPECT_GT(at("deleted top/Aux1/model"), lastEnd);
        EXPECT_GT(at("deleted top/Aux2/model"), lastEnd);
        // The model object still exists here, so the cache went with the blocks' own references
        // and not with the model.
        EXPECT_EQ(CModelCache::find(m->simStruct("top/Control")), nullptr);
    }
}

}  // namespace
