// Nodes: parameters, the change walk over the processing flags, duplicate
// names, renaming; designs, models and their listeners.
#include <cstdint>

#include <testsupport/kitchecks.h>

#include "graphsupport.h"

namespace fsdk {
namespace {

using test::GraphTest;
using test::RecordingListener;
using testsupport::failedCheck;

// A root node of its own kind, recording what setParam tells it.
class ProbeNode : public Node {
public:
    // The parent is null, so the Context can't be looked up through one; the node keeps it and
    // getContext() returns it.
    ProbeNode(Context* ctx) : Node(StringValue::get("probe", ctx), nullptr), mContext(ctx) {}
    // cleanup() runs while the object is still a ProbeNode, so virtual calls made from it reach
    // the overrides here. From the base destructor they no longer would.
    ~ProbeNode() override { cleanup(); }
    Context* getContext() const override { return mContext; }
    // Ignores the request, so the name stays "probe".
    void setName(const PureValueRef&) override {}

    // One entry per notifyParamChanging call, in the form key:old->new, with "-" standing for an
    // invalid reference.
    std::vector<std::string> changes;
    int notified = 0;

protected:
    // Either value may be invalid: the old one when the key is new, the new one on removal, both
    // when an absent key is removed. Each is tested before toString() is called on it. Setting k
    // from 1 to 2 gives "k:1->2".
    void notifyParamChanging(const PureValueRef& key, const ValueRefBase<Value>& oldValue,
                             const ValueRefBase<Value>& newValue) override {
        changes.push_back(key->toString() + ":" + (oldValue.valid() ? oldValue->toString() : "-") + "->" +
                          (newValue.valid() ? newValue->toString() : "-"));
    }
    void notifyUnprocessed() override { ++notified; }

private:
    // Borrowed, not deleted here: the fixture's Context has to outlive the node.
    Context* mContext;
};

using NodeParams = GraphTest;

TEST_F(NodeParams, SetReplaceRemoveAndEmptyKeys) {
    ProbeNode node(ctx);
    node.setParam(str("k"), num(1));
    node.setParam(str("k"), num(2));
    node.setParam(str("j"), str("v"));
    node.setParam(str("k"), ValueRefBase<Value>());
    // Removing an absent key changes nothing but is still announced.
    node.setParam(str("absent"), ValueRefBase<Value>());
    // An empty key is ignored altogether: six calls so far leave five entries in changes, and
    // nothing is stored for this one.
    node.setParam(PureValueRef(), num(3));
    EXPECT_EQ((std::vector<std::string>{"k:-->1", "k:1->2", "j:-->v", "k:2->-", "absent:-->-"}), node.changes);
    // j alone is left, because k was removed again and the absent key was not added by its
    // removal.
    EXPECT_EQ(1u, node.param_size());
    EXPECT_EQ(str("v"), node.getParam(str("j")));
    EXPECT_FALSE(node.getParam(str("k")).valid());
    EXPECT_FALSE(node.getParam(PureValueRef()).valid());

    // Even the no-op removal runs the change walk.
    node.process(Node::PROCESSED_SELF);
    node.setParam(str("absent"), ValueRefBase<Value>());
    // The count covers the whole test. The six earlier calls add nothing to it because the node
    // held no processing flags then, and a node without flags is not told.
    EXPECT_EQ(1, node.notified);
    EXPECT_EQ(0u, node.getProcessFlags());
}

TEST_F(NodeParams, KeysIterateInDeepOrder) {
    ProbeNode node(ctx);
    node.setParam(str("b"), num(1));
    node.setParam(PureTupleValue::get(str("a"), ctx), num(2));
    node.setParam(num(7), num(3));
    node.setParam(str("a"), num(4));
    std::vector<std::string> keys;
    // The casts select the const overloads, whose iterator yields key and value pairs. The
    // non-const iterator used below yields references to the parameters' values instead.
    for (auto it = static_cast<const Node&>(node).param_begin(); it != static_cast<const Node&>(node).param_end(); ++it)
        keys.push_back(it->first->toString());
    // Numbers, then pure tuples, then strings.
    EXPECT_EQ((std::vector<std::string>{"7", "(a)", "a", "b"}), keys);
    std::vector<std::string> viaRefs;
    for (auto it = node.param_begin(); it != node.param_end(); ++it) viaRefs.push_back((*it)->toString());
    // Values in key order: 7 holds 3, (a) holds 2, a holds 4 and b holds 1.
    EXPECT_EQ((std::vector<std::string>{"3", "2", "4", "1"}), viaRefs);
}

TEST_F(NodeParams, ParamRefsReadAssignAndCompare) {
    Model* m = Model::create(*design, "m");
    Block* b = Block::create(*m, "b");
    // Reading an absent key through operator[] gives an invalid reference instead of failing.
    EXPECT_FALSE((*b)[str("missing")].valid());
    (*b)[str("x")] = num(5);
    EXPECT_TRUE((*b)[str("x")].valid());
    EXPECT_EQ(num(5), (*b)[str("x")]);
    EXPECT_EQ(5, valueAs<NumberValue>((*b)[str("x")])->toInt());

    // Comparison with a constant is by identity in the current Context.
    (*b)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
    EXPECT_TRUE((*b)[A_BLOCK_TYPE] == A_INPUT_BLOCK);
    EXPECT_FALSE((*b)[A_BLOCK_TYPE] == A_OUTPUT_BLOCK);
    // An absent parameter compares unequal to a constant, so callers need no test for validity
    // first.
    EXPECT_FALSE((*b)[str("missing")] == A_INPUT_BLOCK);

    // Copying from another parameter, absent ones included.
    (*b)[str("y")] = (*b)[str("x")];
    EXPECT_EQ(num(5), b->getParam(str("y")));
    (*b)[str("y")] = (*b)[str("missing")];
    // Assigning from an absent parameter removes the target, just as setting an invalid value
    // does.
    EXPECT_FALSE(b->getParam(str("y")).valid());
    (*b)[str("x")] = (*b)[str("x")];
    // Self-assignment must keep the value; an implementation that cleared the target before
    // reading the source would lose it.
    EXPECT_EQ(num(5), b->getParam(str("x")));

    // Assigning a node makes the parameter refer to it.
    (*b)[str("self")] = *m;
    EXPECT_EQ(m, nodeParamToNode<Model>((*b)[str("self")]));
    // A reference to a node of another kind gives null, as does an absent parameter, so one null
    // test covers both cases.
    EXPECT_EQ(nullptr, nodeParamToNode<Block>((*b)[str("self")]));
    EXPECT_EQ(nullptr, nodeParamToNode<Model>((*b)[str("missing")]));
}

TEST(NodeNames, LegaliseString) {
    // Replacement is one character for one, so the length is kept; here a space, a slash and a
    // double quote each become an underscore.
    EXPECT_EQ("a_b_c_d", Node::legaliseString("a b/c\"d"));
    EXPECT_EQ("x_y_z_", Node::legaliseString("x'y\tz\x7f"));
    // A byte above 0x7f is negative where char is signed, so a range test must treat it as illegal
    // in either case.
    EXPECT_EQ("_", Node::legaliseString("\xc3"));
    // Printable punctuation passes unchanged, up to ~ (0x7e), the last character before the
    // replaced 0x7f.
    EXPECT_EQ("A-z~!", Node::legaliseString("A-z~!"));
}

using NodeNaming = GraphTest;

TEST_F(NodeNaming, ClashingNamesBecomeDuplicateTuples) {
    Model* m = Model::create(*design, "m");
    Block* x0 = Block::create(*m, "x");
    Block* x1 = Block::create(*m, "x");
    Block* x2 = Block::create(*m, "x");
    EXPECT_EQ("x", x0->getName()->toString());
    EXPECT_EQ("(dupName 0 x)", x1->getName()->toString());
    EXPECT_EQ("(dupName 1 x)", x2->getName()->toString());
    // The tuple is the real key of the child, so a lookup with it finds the renamed block.
    EXPECT_EQ(x1, m->getBlock(x1->getName()));

    // A tuple whose second element is not a number is wrapped as it is.
    const PureValueRef odd = PureTupleValue::get(A_DUPLICATE_NAME.get(ctx), str("n"), str("x"), ctx);
    Block::create(*m, odd);
    // The first block took the name unchanged. With n in place of a counter there is nothing to
    // count on from, so the clash puts the whole tuple inside a new one with counter 0.
    EXPECT_EQ("(dupName 0 (dupName n x))", Block::create(*m, odd)->getName()->toString());

    // Models under a design and wires under a block follow the same rule as blocks under a model.
    Model* m2 = Model::create(*design, "m");
    EXPECT_EQ("(dupName 0 m)", m2->getName()->toString());
    Wire::create(*x0, "q");
    EXPECT_EQ("(dupName 0 q)", Wire::create(*x0, "q")->getName()->toString());

    // An empty name becomes "invalidName".
    EXPECT_EQ("invalidName", Block::create(*m, PureValueRef())->getName()->toString());
}

// Each clash takes the smallest free counter, also after children went away
// or were renamed, and after a clash on a duplicate-name tuple itself.
TEST_F(NodeNaming, ClashesTakeTheSmallestFreeCounter) {
    Model* m = Model::create(*design, "m");
    std::vector<Block*> xs;
    // xs[0] gets the plain name and xs[i] gets counter i-1, so the last one holds 4. The deletions
    // below rely on this offset.
    for (int i = 0; i < 6; ++i) xs.push_back(Block::create(*m, "x"));
    EXPECT_EQ("(dupName 4 x)", xs[5]->getName()->toString());

    delete xs[4];  // (dupName 3 x)
    delete xs[2];  // (dupName 1 x)
    // Counters 0, 2 and 4 are still taken. The next three clashes therefore fill the gaps at 1 and
    // 3 first and then go on to 5.
    EXPECT_EQ("(dupName 1 x)", Block::create(*m, "x")->getName()->toString());
    EXPECT_EQ("(dupName 3 x)", Block::create(*m, "x")->getName()->toString());
    EXPECT_EQ("(dupName 5 x)", Block::create(*m, "x")->getName()->toString());

    // A renamed child frees its counter as well.
    xs[1]->setName(str("y"));
    // xs[1] held counter 0, which its new name y has released.
    EXPECT_EQ("(dupName 0 x)", Block::create(*m, "x")->getName()->toString());

    // Asking for a taken tuple goes on after its counter, and leaves the
    // counters below it to later clashes of the plain name.
    delete xs[3];  // (dupName 2 x)
    // Counter 3 is in use again by a block made above. The search starts behind it, finds 4 and 5
    // taken and settles on 6.
    const PureValueRef taken = PureTupleValue::get(A_DUPLICATE_NAME.get(ctx), num(3), str("x"), ctx);
    EXPECT_EQ("(dupName 6 x)", Block::create(*m, taken)->getName()->toString());
    // The plain name searches from the bottom again and finds 2, freed by the last deletion. After
    // that 0 to 6 are all in use, which leads to 7.
    EXPECT_EQ("(dupName 2 x)", Block::create(*m, "x")->getName()->toString());
    EXPECT_EQ("(dupName 7 x)", Block::create(*m, "x")->getName()->toString());

    // Counters are kept per requested name and per parent.
    EXPECT_EQ("(dupName 0 z)", (Block::create(*m, "z"), Block::create(*m, "z"))->getName()->toString());
    // The model named n starts from 0 although the counters for x in m have already reached 7.
    Block* other = Block::create(*Model::create(*design, "n"), "x");
    EXPECT_EQ("(dupName 0 x)", Block::create(other->getModel(), "x")->getName()->toString());
}

TEST_F(NodeNaming, RenamingGoesThroughTheParent) {
    Model* m = Model::create(*design, "m");
    Block* a = Block::create(*m, "a");
    Block* b = Block::create(*m, "b");
    // The children are kept in name order, so a rename has to move the block to its new key; the
    // lookup by c below depends on that.
    b->setName(str("c"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), childNames(*m));
    EXPECT_EQ(b, m->getBlock(str("c")));
    // The block being renamed gives way on a clash, while the block already named a keeps its
    // plain name.
    b->setName(str("a"));
    // Pure tuples order before strings.
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 a)", "a"}), childNames(*m));
    EXPECT_EQ(a, m->getBlock(str("a")));

    // A design ignores renaming and stays "root".
    design->setName(str("other"));
    EXPECT_EQ("root", design->getName()->toString());
    EXPECT_EQ(nullptr, design->getParent());
    EXPECT_EQ(design, &b->getRoot());
}

// The change walk: every node starts fully processed (0x0f), then one change.
struct WalkCase {
    // Compared with the texts in the test body, and the source of the generated test name as well.
    const char* change;
    // The flags expected on each node after the change. The wire entry is not read when the wire
    // itself was deleted.
    std::uint32_t design, model, block, wire;
};

// Serves the TEST_F cases below too. Those run without a parameter, so they must not call
// GetParam().
class ChangeWalk : public GraphTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ChangeWalk, ClearsFlagsUpTheParentChain) {
    const WalkCase& c = GetParam();
    Model* m = Model::create(*design, "m");
    Block* b = Block::create(*m, "b");
    Wire* w = Wire::create(*b, "w");
    Block* spare = Block::create(*m, "spare");
    // Runs after all nodes exist, because creating a child clears flags on its ancestors. The
    // spare block is left out and stays without flags.
    for (const Node* node : std::vector<const Node*>{design, m, b, w}) node->process(0x0f);

    // Copied into a std::string so that == compares the text; on the char pointers it would
    // compare addresses.
    const std::string change = c.change;
    if (change == "block param")
        b->setParam(str("k"), num(1));
    else if (change == "wire param")
        w->setParam(str("k"), num(1));
    else if (change == "model param")
        m->setParam(str("k"), num(1));
    else if (change == "new wire")
        Wire::create(*b, "w2");
    else if (change == "delete wire")
        delete w;
    else if (change == "delete spare block")
        delete spare;
    else if (change == "connect block")
        b->setParam(str("in"), *w);

    EXPECT_EQ(c.design, design->getProcessFlags());
    EXPECT_EQ(c.model, m->getProcessFlags());
    EXPECT_EQ(c.block, b->getProcessFlags());
    // The wire no longer exists in that case, so its flags can't be read.
    if (change != "delete wire") {
        EXPECT_EQ(c.wire, w->getProcessFlags());
    }
}

// Each case starts from 0x0f, and a missing bit was cleared. A parameter change takes 0x01 from
// the node and 0x08 from each ancestor: 0x0e and 0x07. A new child takes 0x01 and 0x02 from its
// parent (0x0c), 0x04 and 0x08 from the grandparent (0x03), and 0x08 from the node above. A
// deleted child takes 0x04 and 0x08 from its parent and 0x08 further up. Connecting a block is a
// parameter change of the block; the wire keeps its flags.
INSTANTIATE_TEST_SUITE_P(Flags, ChangeWalk,
                         ::testing::Values(WalkCase{"block param", 0x07, 0x07, 0x0e, 0x0f},
                                           WalkCase{"wire param", 0x07, 0x07, 0x07, 0x0e},
                                           WalkCase{"model param", 0x07, 0x0e, 0x0f, 0x0f},
                                           WalkCase{"new wire", 0x07, 0x03, 0x0c, 0x0f},
                                           WalkCase{"delete wire", 0x07, 0x07, 0x03, 0},
                                           WalkCase{"delete spare block", 0x07, 0x03, 0x0f, 0x0f},
                                           WalkCase{"connect block", 0x07, 0x07, 0x0e, 0x0f}),
                         [](const ::testing::TestParamInfo<WalkCase>& run) {
                             // gtest accepts letters, digits and underscores in these names, so
                             // "block param" has to become "block_param".
                             std::string name = run.param.change;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(ChangeWalk, ANodeHoldingAnyBitIsNotifiedAndKeepsTheOthers) {
    Model* m = Model::create(*design, "m");
    Block* b = Block::create(*m, "b");
    RecordingListener listener;
    design->addDesignListener(&listener);

    m->process(Node::PROCESSED_BELOW);
    m->setParam(str("k"), num(1));
    // The model is told because it holds a flag at all, even though a change to its own parameter
    // does not clear this one.
    EXPECT_EQ((std::vector<std::string>{"model m"}), listener.events);
    EXPECT_EQ(unsigned(Node::PROCESSED_BELOW), m->getProcessFlags());

    // A block change reaches each processed node once, by its kind.
    listener.events.clear();
    design->process(0x01);
    b->process(0x01);
    b->setParam(str("k"), num(1));
    // The walk goes from the changed block upwards, so the nearest node reports first.
    EXPECT_EQ((std::vector<std::string>{"block b", "model m", "design"}), listener.events);
    // The walk clears another bit on ancestors than on the changed node. The design is told but
    // keeps 0x01, while the model loses the flag it still held from above.
    EXPECT_EQ(0x01u, design->getProcessFlags());
    EXPECT_EQ(0u, m->getProcessFlags());

    // Nodes without flags are not told; wires tell nobody.
    design->setParam(str("reset"), num(0));
    // The change just made took 0x01 from the design, so none of the three nodes holds a flag now.
    // The event it caused is dropped here.
    listener.events.clear();
    Wire* w = Wire::create(*b, "w");
    w->process(0x01);
    w->setParam(str("k"), num(1));
    design->setParam(str("k"), num(1));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(0u, w->getProcessFlags());
    // The listener is a local variable and the design outlives this body, so it has to be taken
    // off first.
    design->removeDesignListener(&listener);
}

TEST_F(ChangeWalk, TheNextNewChildIsReportedOnce) {
    Model* m = Model::create(*design, "m");
    RecordingListener listener;
    design->addDesignListener(&listener);
    m->process(Node::REPORT_NEXT_CHILD | Node::PROCESSED_CHILDREN | Node::PROCESSED_SELF);
    design->process(Node::PROCESSED_GRANDCHILDREN);

    // Created while the model holds the report flag, so the walk begins at the new block, which is
    // reported although it has no flags of its own.
    Block* first = Block::create(*m, "first");
    EXPECT_EQ((std::vector<std::string>{"block first", "model m", "design"}), listener.events);
    EXPECT_EQ(0u, first->getProcessFlags());
    // The parent loses 0x10 and 0x02 only, the grandparent 0x04.
    EXPECT_EQ(unsigned(Node::PROCESSED_SELF), m->getProcessFlags());
    EXPECT_EQ(0u, design->getProcessFlags());

    // The second child takes the ordinary walk from the parent.
    listener.events.clear();
    Block::create(*m, "second");
    // The model still held 0x01 and is told. The design lost its last flag with the first child,
    // so it stays silent.
    EXPECT_EQ((std::vector<std::string>{"model m"}), listener.events);
    EXPECT_EQ(0u, m->getProcessFlags());
    design->removeDesignListener(&listener);
}

using Designs = GraphTest;

TEST_F(Designs, ModelsInNameOrderAndBoundaryBlocks) {
    Model* b = Model::create(*design, "b");
    Model* a = Model::create(*design, "a");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), childNames(*design));
    EXPECT_EQ(a, design->getModel(str("a")));
    EXPECT_EQ(nullptr, design->getModel(str("c")));
    // An empty name finds nothing and is not an error.
    EXPECT_EQ(nullptr, design->getModel(PureValueRef()));
    EXPECT_EQ(design, &a->getDesign());
    EXPECT_EQ(ctx, a->getContext());
    EXPECT_EQ("root", design->getName()->toString());

    // Without a block of the matching type the result is null, which callers have to expect.
    EXPECT_EQ(nullptr, b->getInputBlock());
    EXPECT_EQ(nullptr, b->getOutputBlock());
    Block* inB = Block::create(*b, "b");
    Block* inA = Block::create(*b, "a");
    Block* out = Block::create(*b, "z");
    // Sorts before the other blocks and has no type, so the searches below must step over a block
    // that lacks the parameter.
    Block::create(*b, "0");
    (*inB)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
    (*inA)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
    (*out)[A_BLOCK_TYPE] = A_OUTPUT_BLOCK;
    // Two blocks carry the input type. The first in name order is returned, not the first created.
    EXPECT_EQ(inA, b->getInputBlock());
    EXPECT_EQ(out, static_cast<const Model*>(b)->getOutputBlock());
    // The type is compared by identity, not text: a tuple holding the text
    // is not the type.
    (*out)[A_BLOCK_TYPE] = TupleValue::get(A_OUTPUT_BLOCK.get(ctx), ctx);
    // The only output block has just lost its type, so none is found.
    EXPECT_EQ(nullptr, b->getOutputBlock());
}

TEST_F(Designs, ListenersInRegistrationOrderAndTwice) {
    RecordingListener first, second;
    design->addDesignListener(&first);
    design->addDesignListener(&second);
    design->addDesignListener(&first);
    // Without a flag on the design the change would not be reported to any listener.
    design->process(0x01);
    design->setParam(str("k"), num(1));
    // Registered twice, hence told twice for one change.
    EXPECT_EQ(2u, first.events.size());
    EXPECT_EQ(1u, second.events.size());

    design->removeDesignListener(&first);
    design->process(0x01);
    design->setParam(str("k"), num(2));
    // One removal cancels one registration: first goes from 2 to 3 and second from 1 to 2.
    EXPECT_EQ(3u, first.events.size());
    EXPECT_EQ(2u, second.events.size());
    design->removeDesignListener(&first);
    design->removeDesignListener(&second);
    // Removing a listener that is not registered is a failed check. The expected text is the
    // checked condition itself, so rewording that condition breaks this line.
    EXPECT_EQ("mListeners.size() == oldSize-1", failedCheck([&] { design->removeDesignListener(&second); }));
}

TEST_F(Designs, TeardownDeletesEverythingAndDetachesReferences) {
    Model* m = Model::create(*design, "m");
    Model* sub = Model::create(*design, "sub");
    Block* user = Block::create(*m, "user");
    (*user)[A_BLOCK_TYPE] = A_MODEL_BLOCK;
    (*user)[A_MODEL_NODE] = *sub;
    // Taken before the deletion, so the same value object can be resolved again at the end.
    const ValueRefBase<Value> held = user->getParam(A_MODEL_NODE);
    delete sub;
    // The reference keeps the path, and no longer designates a node.
    EXPECT_EQ("[/sub]", user->getParam(A_MODEL_NODE)->toString());
    // The parameter is still there, but a reference without a live node converts to null.
    EXPECT_EQ(nullptr, nodeParamToNode<Model>((*user)[A_MODEL_NODE]));
    EXPECT_EQ((std::vector<std::string>{"m"}), childNames(*design));
    // The path form left behind resolves again once the model is back.
    Model* again = Model::create(*design, "sub");
    // Works because the deletion freed the name. Had sub still been taken, the new model would be
    // called (dupName 0 sub) and the stored path would miss it.
    EXPECT_EQ(again, nodeValueToNode<Model>(held->resolve(design)));
}

}  // namespace
}  // namespace fsdk
