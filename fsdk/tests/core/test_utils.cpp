// Copies of parameters, models and designs; the block work queue.
#include <testsupport/kitchecks.h>

#include "fsdk/utils.h"
#include "fsdk/workqueue.h"
#include "graphsupport.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::failedCheck;

using Cloning = GraphTest;

// The target comes first in copyParams. Key a exists on both sides and takes the source's 1 over
// the target's 2, b is added, and c stays because the source has no such key, which gives the
// three parameters counted at the end.
TEST_F(Cloning, CopyParamsSharesValuesAndKeepsOtherKeys) {
    Model* m = Model::create(*design, "m");
    Block* from = Block::create(*m, "from");
    Block* to = Block::create(*m, "to");
    (*from)[str("a")] = num(1);
    (*from)[str("b")] = str("x");
    (*to)[str("a")] = num(2);
    (*to)[str("c")] = num(3);
    FsdkUtils::copyParams(*to, *from);
    EXPECT_EQ(num(1), to->getParam(str("a")));
    // Pointers are compared here, not contents: both blocks must refer to one value object.
    EXPECT_EQ(from->getParam(str("b")).get_ptr(), to->getParam(str("b")).get_ptr());
    EXPECT_EQ(num(3), to->getParam(str("c")));
    EXPECT_EQ(3u, to->param_size());
}

TEST_F(Cloning, ModelCopiesAreWiredToTheirOwnWires) {
    Model* m = Model::create(*design, "m");
    (*m)[str("setting")] = num(7);
    Block* a = Block::create(*m, "a");
    Wire* w = Wire::create(*a, "w");
    (*w)[str("width")] = num(8);
    Block* b = Block::create(*m, "b");
    (*b)[str("in")] = *w;
    (*b)[str("other")] = *a;  // not a connection: keeps pointing at the source

    FsdkUtils::NodeMap map;
    // The copy goes into the design that already holds m, so its name clashes and becomes (dupName
    // 0 m). The map is filled with source nodes as keys and their copies as values.
    Model* copy = FsdkUtils::cloneModel(*design, *m, &map);
    EXPECT_EQ("(dupName 0 m)", copy->getName()->toString());
    EXPECT_EQ(num(7), copy->getParam(str("setting")));
    Block* b2 = copy->getBlock(str("b"));
    Wire* w2 = copy->getBlock(str("a"))->getWire(str("w"));
    ASSERT_NE(nullptr, b2);
    ASSERT_NE(nullptr, w2);
    EXPECT_EQ(num(8), w2->getParam(str("width")));
    EXPECT_EQ(w2, &b2->getPort(str("in"))->getWire());
    EXPECT_EQ(a, nodeParamToNode<Block>((*b2)[str("other")]));
    // The source wire must still feed b.in alone. If the copied block had stayed connected to it,
    // a second input would show up here.
    EXPECT_EQ((std::vector<std::string>{"b.in"}), fedInputs(*w));
    EXPECT_EQ(1u, w2->port_size());
    EXPECT_EQ(copy, map.at(m));
    EXPECT_EQ(b2, map.at(b));
    EXPECT_EQ(w2, map.at(w));
    // One entry for each node of the source: the model, blocks a and b, and the wire.
    EXPECT_EQ(4u, map.size());
}

TEST_F(Cloning, DesignCopiesRepointModelReferences) {
    (*design)[str("top")] = str("yes");
    Model* top = Model::create(*design, "top");
    Model* sub = Model::create(*design, "sub");
    Block* inst = Block::create(*top, "inst");
    (*inst)[A_BLOCK_TYPE] = A_MODEL_BLOCK;
    (*inst)[A_MODEL_NODE] = *sub;
    Block* in = Block::create(*sub, "in");
    Wire* q = Wire::create(*in, "q");
    (*Block::create(*sub, "use"))[str("x")] = *q;

    Design* copy = FsdkUtils::cloneDesign(*design);
    EXPECT_EQ(str("yes"), copy->getParam(str("top")));
    Model* top2 = copy->getModel(str("top"));
    Model* sub2 = copy->getModel(str("sub"));
    ASSERT_NE(nullptr, top2);
    ASSERT_NE(nullptr, sub2);
    // Once the whole design is copied, the instance in the copy must name the copied sub, while
    // the source instance on the next line still names the source's.
    EXPECT_EQ(sub2, nodeParamToNode<Model>((*top2->getBlock(str("inst")))[A_MODEL_NODE]));
    EXPECT_EQ(sub, nodeParamToNode<Model>((*inst)[A_MODEL_NODE]));
    Wire* q2 = sub2->getBlock(str("in"))->getWire(str("q"));
    EXPECT_EQ((std::vector<std::string>{"use.x"}), fedInputs(*q2));
    EXPECT_EQ(&sub2->getBlock(str("use"))->getPort(str("x"))->getBlock(), sub2->getBlock(str("use")));
    EXPECT_EQ(1u, q->port_size());
    // The caller deletes the returned design. Its nodes go with it, so the source's reference is
    // read once more afterwards to show that it did not depend on them.
    delete copy;
    EXPECT_EQ(sub, nodeParamToNode<Model>((*inst)[A_MODEL_NODE]));
}

TEST_F(Cloning, ReferencesOutsideTheSourceHaveNoCopy) {
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    Wire* w = Wire::create(*Block::create(*a, "src"), "w");
    Block* user = Block::create(*b, "user");
    (*user)[str("in")] = *w;
    // Only b is cloned, but its block reads a wire of model a. That wire has no counterpart in the
    // copy, so the check on node fails instead of the copy being tied to a foreign wire.
    EXPECT_EQ("node", failedCheck([&] { FsdkUtils::cloneModel(*design, *b); }));
}

class WorkQueue : public GraphTest {
protected:
    WorkQueue() {
        m = Model::create(*design, "m");
        // The walk in the tests below meets these blocks in the order a, b, c.
        for (const char* name : {"a", "b", "c"}) Block::create(*m, name);
    }
    // The name must belong to a block still in the model, since getBlock gives null for one that
    // was deleted and the result is dereferenced.
    Block& block(const char* name) { return *m->getBlock(str(name)); }

    // The names served from here on.
    template <class Q>
    static std::string drain(Q& queue) {
        // The queue advances before each name is read, so a block that is already current on entry
        // is left out of the result.
        std::string served;
        while (queue.next()) served += queue.block().getName()->toString();
        return served;
    }
    Model* m;
};

TEST_F(WorkQueue, WalkFirstThenPushedBlocksOnce) {
    WorkQueueImpl<Block> queue(*m);
    ASSERT_TRUE(queue.next());
    EXPECT_EQ("a", queue.block().getName()->toString());
    ASSERT_TRUE(queue.next());
    queue.push(block("a"));  // passed: queued
    queue.push(block("c"));  // still ahead: ignored
    queue.push(block("b"));  // current: ignored
    queue.push(block("a"));
    // With b current, the walk still owes c, and a follows from the pushed blocks. The second push
    // of a adds nothing because a is already waiting.
    EXPECT_EQ("ca", drain(queue));
    EXPECT_EQ("mCurr", failedCheck([&] { queue.block(); }));

    // An exhausted queue can be filled again, even with blocks served earlier. Of the two pushes
    // of b only one counts, and the order of pushing decides: b, then a.
    queue.push(block("b"));
    queue.push(block("b"));
    queue.push(block("a"));
    EXPECT_EQ("ba", drain(queue));
}

TEST_F(WorkQueue, WithoutAModelOnlyPushedBlocks) {
    WorkQueueImpl<const Block> empty;
    EXPECT_FALSE(empty.next());
    WorkQueueImpl<const Block> queue;
    queue.push(block("c"));
    queue.push(block("a"));
    // No walk is involved, so blocks come in the order pushed and not in the order of the model.
    EXPECT_EQ("ca", drain(queue));
}

TEST_F(WorkQueue, DeletingTheCurrentBlock) {
    WorkQueueImpl<Block> queue(*m);
    queue.next();
    queue.next();
    // The second call of next made b current, so b is the block that leaves the model.
    queue.deleteBlock();
    EXPECT_EQ(nullptr, m->getBlock(str("b")));
    // A block created ahead of the walk is reached; one the walk has passed
    // can still be pushed after the current block was deleted.
    Block::create(*m, "d");
    queue.push(block("a"));
    EXPECT_EQ("cda", drain(queue));

    // A block pushed again while current is not served after its deletion.
    WorkQueueImpl<Block> again;
    again.push(block("c"));
    ASSERT_TRUE(again.next());
    again.push(block("c"));
    again.push(block("a"));
    again.deleteBlock();
    // Block c was pushed again before its deletion, and serving it now would hand out a block that
    // is no longer in the model.
    EXPECT_EQ("a", drain(again));
}

}  // namespace
}  // namespace fsdk
