// The model-reference tree: chains and ancestry, models instantiated more
// than once, reference cycles, and updates through the design's changes.
#include <testsupport/kitchecks.h>

#include "fsdk/modeltreepass.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using testsupport::failedCheck;

class ModelTree : public test::GraphTest {
protected:
    // top -> r1 (a) -> r2 (b) -> r3 (c); d is referenced by nothing.
    ModelTree()
        : top(Model::create(*design, "top")),
          a(Model::create(*design, "a")),
          b(Model::create(*design, "b")),
          c(Model::create(*design, "c")),
          d(Model::create(*design, "d")) {
        r1 = addModelRef(*top, "r1", *a);
        r2 = addModelRef(*a, "r2", *b);
        r3 = addModelRef(*b, "r3", *c);
        PassScheduler scheduler;
        scheduler.requirePass(ModelTreePass::sName);
        results = scheduler.apply(*design);
        tree = &dynamic_cast<ModelTreePass&>(results.getPass(ModelTreePass::sName));
    }

    RefChain chainOf(const Model& model) {
        RefChain chain{r1};  // overwritten on success
        EXPECT_TRUE(tree->getRefChain(model, chain));
        return chain;
    }
    std::vector<const Model*> ancestryOf(const Model& model) {
        std::vector<const Model*> ancestry;
        EXPECT_TRUE(tree->getAncestryList(model, ancestry));
        return ancestry;
    }

    Model *top, *a, *b, *c, *d;
    Block *r1, *r2, *r3;
    PassResults results;
    ModelTreePass* tree;
};

TEST_F(ModelTree, ChainsAndAncestryRunFromTheRootDown) {
    EXPECT_EQ(RefChain{}, chainOf(*top));
    EXPECT_EQ((std::vector<const Model*>{top}), ancestryOf(*top));
    EXPECT_EQ(nullptr, tree->getSingleRefBlock(*top));
    EXPECT_EQ(nullptr, tree->getSingleParent(*top));
    EXPECT_TRUE(tree->getRefBlocks(*top).empty());

    EXPECT_EQ((RefChain{r1, r2, r3}), chainOf(*c));
    EXPECT_EQ((std::vector<const Model*>{top, a, b, c}), ancestryOf(*c));
    EXPECT_EQ(r3, tree->getSingleRefBlock(*c));
    EXPECT_EQ(b, tree->getSingleParent(*c));
    EXPECT_EQ(std::vector<Block*>{r2}, tree->getRefBlocks(*b));

    // Nothing references d: it is a root of its own.
    EXPECT_EQ(RefChain{}, chainOf(*d));
    EXPECT_EQ((std::vector<const Model*>{d}), ancestryOf(*d));
}

TEST_F(ModelTree, ASecondReferenceMakesTheChainsBelowAmbiguous) {
    Block* again = addModelRef(*top, "again", *b);
    EXPECT_EQ((std::vector<Block*>{r2, again}), tree->getRefBlocks(*b));
    RefChain chain{r1};
    std::vector<const Model*> ancestry{d};
    EXPECT_FALSE(tree->getRefChain(*c, chain));
    EXPECT_FALSE(tree->getAncestryList(*b, ancestry));
    EXPECT_EQ(RefChain{r1}, chain);
    EXPECT_EQ(std::vector<const Model*>{d}, ancestry);
    EXPECT_EQ(nullptr, tree->getSingleRefBlock(*b));
    EXPECT_EQ(nullptr, tree->getSingleParent(*b));
    EXPECT_EQ(r3, tree->getSingleRefBlock(*c));
    // Every instance has its chain, in the order of the references.
    EXPECT_EQ((std::vector<RefChain>{{r1, r2, r3}, {again, r3}}), tree->getRefChains(*c));
    EXPECT_EQ((std::vector<RefChain>{{r1}}), tree->getRefChains(*a));
    EXPECT_EQ((std::vector<RefChain>{{}}), tree->getRefChains(*top));
}

TEST_F(ModelTree, ChangesReachTheTreeWithoutANewApply) {
    ASSERT_EQ((RefChain{r1, r2, r3}), chainOf(*c));
    r3->setParam(A_MODEL_NODE.get(ctx), *d);
    EXPECT_EQ(RefChain{}, chainOf(*c));
    EXPECT_EQ((RefChain{r1, r2, r3}), chainOf(*d));
    delete r2;
    EXPECT_EQ(RefChain{r3}, chainOf(*d));
    EXPECT_TRUE(tree->getRefBlocks(*b).empty());
    // A model block without a model is passed over.
    addBlock(*top, "empty", A_MODEL_BLOCK.getString());
    EXPECT_EQ(std::vector<Block*>{r1}, tree->getRefBlocks(*a));
}

TEST_F(ModelTree, ModelsMadeAndDeletedAfterAQueryAreSeen) {
    ASSERT_EQ((RefChain{r1, r2, r3}), chainOf(*c));
    // A new model filled before the next query: c is now instantiated twice.
    Model* e = Model::create(*design, "e");
    Block* toC = addModelRef(*e, "toc", *c);
    EXPECT_EQ((std::vector<Block*>{r3, toC}), tree->getRefBlocks(*c));
    EXPECT_EQ(RefChain{}, chainOf(*e));
    delete e;
    EXPECT_EQ((RefChain{r1, r2, r3}), chainOf(*c));
    // A change in one model leaves the others' records as they were.
    r1->setParam(str("note"), num(1));
    EXPECT_EQ((std::vector<const Model*>{top, a, b, c}), ancestryOf(*c));
}

TEST_F(ModelTree, ApplyingBindsToTheDesignOnce) {
    Design other(ctx);
    Model* only = Model::create(other, "only");
    ASSERT_EQ((RefChain{r1, r2}), chainOf(*b));
    PassContext::PassMap passes;
    PassContext same(*design, passes);
    tree->apply(same);
    EXPECT_EQ((RefChain{r1, r2}), chainOf(*b));
    PassContext another(other, passes);
    tree->apply(another);
    EXPECT_EQ(RefChain{}, chainOf(*only));
    EXPECT_EQ("info.mModel", failedCheck([&] { tree->getSingleRefBlock(*b); }));
}

TEST_F(ModelTree, QueriesNeedABoundDesignAndACycleHasNoRoot) {
    ModelTreePass unbound;
    EXPECT_EQ("mDesignPtr", failedCheck([&] { unbound.getRefBlocks(*top); }));
    // a -> b -> c -> a: every reference is single, yet no root is reached.
    addModelRef(*c, "back", *a);
    delete r1;
    RefChain chain;
    std::vector<const Model*> ancestry;
    EXPECT_FALSE(tree->getRefChain(*c, chain));
    EXPECT_FALSE(tree->getAncestryList(*a, ancestry));
    EXPECT_TRUE(tree->getRefChains(*c).empty());
    // A root below which the references run in a cycle: its one chain.
    Block* into = addModelRef(*top, "into", *a);
    EXPECT_EQ((std::vector<RefChain>{{into, r2, r3}}), tree->getRefChains(*c));
}

TEST_F(ModelTree, ACycleIsReportedOncePerTree) {
    // a -> b -> c -> a once r1 is gone.
    Block* back = addModelRef(*c, "back", *a);
    delete r1;
    testsupport::KitLog log;
    ctx->setListener(&log);
    RefChain chain;
    for (int query = 0; query < 3; ++query) EXPECT_FALSE(tree->getRefChain(*b, chain));
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("RECURSIVE_MODEL_REFERENCE", log.entries[0].message);
    EXPECT_EQ((log::LogParams::Map{{"block", "[/b/r3]"}, {"model", "[/c]"}}), log.entries[0].params);
    // A change builds the tree again, and the cycle is told again.
    addBlock(*d, "x", "mortal");
    back->setParam(str("note"), str("changed"));
    EXPECT_FALSE(tree->getRefChain(*b, chain));
    EXPECT_EQ(2u, log.entries.size());
    ctx->setListener(nullptr);
}

}  // namespace
}  // namespace fsdk
