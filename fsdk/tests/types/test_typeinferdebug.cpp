// The diagnosis of failed type inference: the report of likely causes (model
// inputs nothing types, failing blocks, loops) grouped by model instance, and
// the trace of one block back to where its types stop.
#include <sstream>

#include <testsupport/kitchecks.h>

#include "fsdk/typeinferdebug.h"
#include "graphsupport.h"
#include "typinghandlers.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::addSource;
using test::connect;
using test::PinTyping;
using test::wireOf;
using testsupport::failedCheck;

// Blocks of the types "mystery" and "loopBlock" have no handler: only their
// neighbours could type them.
class Diagnosis : public test::GraphTest {
protected:
    Diagnosis() : top(topModel("top")), t(Value::parse("(typeUFixed 4 0)", ctx)) {
        test::registerTyping(ctx);
        ctx->getBlockClass(str("pin"))->registerHandler<TypeInferHandler2>(new PinTyping);
        ctx->setListener(&log);
    }
    ~Diagnosis() override { ctx->setListener(nullptr); }

    Model* topModel(const std::string& name) {
        Model* model = Model::create(*design, name);
        model->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("synthOutputHDLRoot"));
        return model;
    }
    Block* input(Model& model) { return addBlock(model, "in", A_INPUT_BLOCK.getString()); }

    TypeInferDebug& debug() {
        if (!mDebug) mDebug.reset(new TypeInferDebug(types, *design));
        return *mDebug;
    }
    std::string report() {
        std::ostringstream os;
        debug().getLikelyFailureCause(os);
        return os.str();
    }
    std::string trace(const Block& block, const RefChain& chain = RefChain()) {
        std::ostringstream os;
        debug().getLikelyFailureTrace(os, block, chain);
        return os.str();
    }

    Model* top;
    const PureValueRef t;
    GlobalTypePass types;
    testsupport::KitLog log;
    std::unique_ptr<TypeInferDebug> mDebug;
};

TEST_F(Diagnosis, ATypedDesignReportsNoModel) {
    Block* src = addSource(*top, "src", t);
    Block* w = addBlock(*top, "w", "widest");
    connect(*src, "o", *w, "a");
    wireOf(*w, "o");
    // Never analysed: it has no "synthOutputMode".
    Model* loose = Model::create(*design, "loose");
    addBlock(*loose, "m", "mystery");
    connect(*addBlock(*loose, "m2", "mystery"), "o", *loose->getBlock(str("m")), "a");

    EXPECT_FALSE(debug().invalidTypesPresent());
    EXPECT_EQ("Type inferencing failed in 0 models:\n", report());
    EXPECT_EQ("", trace(*w));
    EXPECT_EQ("invalidTypesLocation", failedCheck([&] {
                  std::ostringstream os;
                  debug().getLikelyFailureTrace(os, *loose->getBlock(str("m")), RefChain());
              }));
}

TEST_F(Diagnosis, AModelInputThatNothingTypes) {
    Block* in = input(*top);
    Block* a = addBlock(*top, "a", "widest");
    Block* out = addBlock(*top, "out", A_OUTPUT_BLOCK.getString());
    connect(*in, "x", *a, "p");
    connect(*a, "s", *out, "y");
    EXPECT_TRUE(debug().invalidTypesPresent());
    EXPECT_EQ(
        "Type inferencing failed in 1 model:\n"
        "\tModel: top\n"
        "\t\tLikely failure cause: external, input \"x\"\n",
        report());
}

TEST_F(Diagnosis, BlocksThatFailInTheirOwnRight) {
    // Typed inputs, untyped outputs; the block type shows as "unknown" when it
    // is missing or no string.
    Block* src = addSource(*top, "src", t);
    Block* b = addBlock(*top, "b", "mystery");
    Block* u = addBlock(*top, "u", "");
    Block* v = addBlock(*top, "v", "");
    v->setParam(A_BLOCK_TYPE.get(ctx), num(3));
    connect(*src, "o", *b, "a");
    connect(*src, "o", *u, "a");
    connect(*src, "o", *v, "a");
    // Downstream of b: untyped too, but b is the cause.
    Block* after = addBlock(*top, "after", "widest");
    connect(*b, "o", *after, "a");
    wireOf(*u, "o");
    wireOf(*v, "o");
    EXPECT_EQ(
        "Type inferencing failed in 1 model:\n"
        "\tModel: top\n"
        "\t\tLikely failure cause: block \"b\", type mystery\n"
        "\t\tLikely failure cause: block \"u\", type unknown\n"
        "\t\tLikely failure cause: block \"v\", type unknown\n",
        report());
}

// A failing block met again by two ways to it, not round a loop: feeding
// both inputs of the next block, or two blocks that meet again. It is a
// block cause, once, and no loop.
TEST_F(Diagnosis, ABlockMetAgainWithoutALoopIsNoLoop) {
    Block* src = addSource(*top, "src", t);
    Block* b = addBlock(*top, "b", "mystery");
    connect(*src, "o", *b, "a");
    Block* both = addBlock(*top, "both", "widest");
    connect(*b, "o", *both, "x");
    connect(*b, "o", *both, "y");
    wireOf(*both, "o");
    Block* left = addBlock(*top, "left", "widest");
    Block* right = addBlock(*top, "right", "widest");
    Block* join = addBlock(*top, "join", "widest");
    connect(*b, "o", *left, "x");
    connect(*b, "o", *right, "x");
    connect(*left, "o", *join, "x");
    connect(*right, "o", *join, "y");
    wireOf(*join, "o");
    EXPECT_EQ(
        "Type inferencing failed in 1 model:\n"
        "\tModel: top\n"
        "\t\tLikely failure cause: block \"b\", type mystery\n",
        report());
}

// top: in.x (typed by a pin) -> zl1 <-> al2 -> k
const char* const kLoopReport =
    "Type inferencing failed in 1 model:\n"
    "\tModel: top\n"
    "\t\tLikely failure cause: LOOP involving the following blocks:\n"
    "\t\t\tblock \"zl1\", type loopBlock\n"
    "\t\t\tblock \"al2\", type loopBlock\n";

class LoopDiagnosis : public Diagnosis {
protected:
    LoopDiagnosis() {
        Block* in = input(*top);
        Block* pin = addBlock(*top, "pin", "pin");
        pin->setParam(str("sourceType"), t);
        zl1 = addBlock(*top, "zl1", "loopBlock");
        al2 = addBlock(*top, "al2", "loopBlock");
        k = addBlock(*top, "k", "mystery");
        connect(*in, "x", *pin, "a");
        connect(*in, "x", *zl1, "a");
        connect(*al2, "o", *zl1, "b");
        connect(*zl1, "o", *al2, "a");
        connect(*al2, "o", *k, "a");
    }
    Block* zl1;
    Block* al2;
    Block* k;
};

TEST_F(LoopDiagnosis, BlocksFeedingEachOtherAreOneLoopInLevelOrder) {
    // zl1 is one step from the input block, al2 two.
    EXPECT_EQ(kLoopReport, report());
}

TEST_F(LoopDiagnosis, ATraceIntoALoopListsIt) {
    EXPECT_EQ(
        "Type inferencing failed in model \"top\"\n"
        "\tblock \"k\", type mystery\n"
        "\n"
        "\tfrom LOOP, involving the following:\n"
        "\t  block \"zl1\", type loopBlock\n"
        "\t  block \"al2\", type loopBlock\n",
        trace(*k));
    // The report made afterwards finds the loop the trace filed.
    EXPECT_EQ(kLoopReport, report());
}

TEST_F(Diagnosis, TraceNumbersSeveralUntypedInputsAndNamesBlocksSeenBefore) {
    Block* in = input(*top);
    Block* u1 = addBlock(*top, "u1", "mystery");
    Block* u2 = addBlock(*top, "u2", "mystery");
    Block* m = addBlock(*top, "m", "mystery");
    connect(*in, "x", *u1, "i");
    connect(*in, "x", *u2, "i");
    connect(*u1, "o", *m, "a");
    connect(*u2, "o", *m, "b");
    EXPECT_EQ(
        "Type inferencing failed in model \"top\"\n"
        "\tblock \"m\", type mystery\n"
        "\t    (1) from input a, block \"u1\", type mystery\n"
        "\t    from input i, block \"in\", type inputBlock\n"
        "\t    (2) from input b, block \"u2\", type mystery\n"
        "from block \"in\", already seen\n",
        trace(*m));
}

TEST_F(Diagnosis, SubModelsAreReportedShallowFirstThenByName) {
    // root: bad (fails), refs "ra" and "r" to sub; sub: in.x -> m (fails),
    // ref "r2" to deep; deep: q (fails).
    Model* sub = Model::create(*design, "sub");
    Model* deep = Model::create(*design, "deep");
    connect(*addSource(*top, "src", t), "o", *addBlock(*top, "bad", "mystery"), "a");
    for (const char* name : {"ra", "r"}) connect(*top->getBlock(str("src")), "o", *addModelRef(*top, name, *sub), "x");
    connect(*input(*sub), "x", *addBlock(*sub, "m", "mystery"), "a");
    addModelRef(*sub, "r2", *deep);
    connect(*addSource(*deep, "s", t), "o", *addBlock(*deep, "q", "mystery"), "a");
    wireOf(*deep->getBlock(str("q")), "o");
    wireOf(*sub->getBlock(str("m")), "o");
    wireOf(*top->getBlock(str("bad")), "o");

    EXPECT_EQ(
        "Type inferencing failed in 5 models:\n"
        "\tModel: top\n"
        "\t\tLikely failure cause: block \"bad\", type mystery\n"
        "\tModel: top/r\n"
        "\t\tLikely failure cause: block \"m\", type mystery\n"
        "\tModel: top/ra\n"
        "\t\tLikely failure cause: block \"m\", type mystery\n"
        "\tModel: top/r/r2\n"
        "\t\tLikely failure cause: block \"q\", type mystery\n"
        "\tModel: top/ra/r2\n"
        "\t\tLikely failure cause: block \"q\", type mystery\n",
        report());
}

TEST_F(Diagnosis, PathsCompareAsSignedCharacters) {
    // Quoted names: '\xc3' counts as negative, so it sorts before 'z'.
    Model* sub = Model::create(*design, "sub");
    connect(*addSource(*sub, "s", t), "o", *addBlock(*sub, "q", "mystery"), "a");
    wireOf(*sub->getBlock(str("q")), "o");
    addModelRef(*top, "z z", *sub);
    addModelRef(*top, "\xc3\xa9 e", *sub);
    EXPECT_EQ(
        "Type inferencing failed in 2 models:\n"
        "\tModel: top/\"\xc3\xa9 e\"\n"
        "\t\tLikely failure cause: block \"q\", type mystery\n"
        "\tModel: top/\"z z\"\n"
        "\t\tLikely failure cause: block \"q\", type mystery\n",
        report());
}

TEST_F(Diagnosis, TraceLeavesASubModelThroughItsInputBlock) {
    // top: tin.t -> u -> r(sub).x; sub: in.x -> q. Nothing types tin.t.
    Model* sub = Model::create(*design, "sub");
    Block* q = addBlock(*sub, "q", "mystery");
    connect(*input(*sub), "x", *q, "i");
    Block* tin = addBlock(*top, "tin", A_INPUT_BLOCK.getString());
    Block* u = addBlock(*top, "u", "mystery");
    Block* r = addModelRef(*top, "r", *sub);
    connect(*tin, "t", *u, "i");
    connect(*u, "o", *r, "x");
    EXPECT_EQ(
        "Type inferencing failed in model \"sub\"\n"
        "\tblock \"q\", type mystery\n"
        "\tfrom input i, block \"in\", type inputBlock\n"
        "From Model \"top\"\n"
        "block \"r\", type modelBlock\n"
        "\tfrom input x, block \"u\", type mystery\n"
        "\tfrom input i, block \"tin\", type inputBlock\n",
        trace(*q, {r}));
    // Asked for the sub-model as a root of its own, nothing leads there.
    EXPECT_EQ("invalidTypesLocation", failedCheck([&] { trace(*q); }));
}

TEST_F(Diagnosis, AModelThatReferencesItselfShowsItsReferenceBlock) {
    Block* src = addSource(*top, "src", t);
    Block* self = addModelRef(*top, "self", *top);
    Block* sink = addBlock(*top, "sink", "mystery");
    connect(*src, "o", *self, "x");
    connect(*self, "y", *sink, "a");
    EXPECT_EQ(
        "Type inferencing failed in 1 model:\n"
        "\tModel: top\n"
        "\t\tLikely failure cause: block \"self\", type modelBlock\n",
        report());
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("RECURSIVE_MODEL_REFERENCE", log.entries[0].message);
}

}  // namespace
}  // namespace fsdk
