// Blocks, ports and wires kept in step with connection parameters; block
// classes following "blockType"; bound node references.
#include <algorithm>
#include <sstream>
#include <utility>

#include <testsupport/kitchecks.h>

#include "fsdk/blockclass.h"
#include "graphsupport.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::failedCheck;

class Connections : public GraphTest {
protected:
    Connections() {
        m = Model::create(*design, "m");
        src = Block::create(*m, "src");
        w = Wire::create(*src, "w");
        w2 = Wire::create(*src, "w2");
        b = Block::create(*m, "b");
        c = Block::create(*m, "c");
    }
    Model* m;
    Block *src, *b, *c;
    Wire *w, *w2;
};

TEST_F(Connections, PortsFollowTheParameters) {
    (*b)[str("k")] = *w;
    ASSERT_NE(nullptr, b->getPort(str("k")));
    EXPECT_EQ(w, &b->getPort(str("k"))->getWire());
    EXPECT_EQ(b, &b->getPort(str("k"))->getBlock());
    EXPECT_EQ(str("k"), b->getPort(str("k"))->getName());

    // Moving the input to another wire.
    b->setParam(str("k"), *w2);
    EXPECT_EQ(1u, b->port_size());
    EXPECT_EQ(w2, &b->getPort(str("k"))->getWire());
    EXPECT_EQ(0u, w->port_size());
    EXPECT_EQ((std::vector<std::string>{"b.k"}), fedInputs(*w2));

    // Cutting it.
    b->setParam(str("k"), ValueRefBase<Value>());
    EXPECT_EQ(0u, b->port_size());
    EXPECT_EQ(0u, b->param_size());
    EXPECT_EQ(0u, w2->port_size());

    // Values that do not refer to wires make no ports.
    (*b)[A_MODEL_NODE] = *m;
    (*b)[str("blockRef")] = *c;
    (*b)[str("path")] = NodeValue::get("/m/src/w", ctx);
    (*b)[str("n")] = num(1);
    EXPECT_EQ(0u, b->port_size());
    EXPECT_EQ(nullptr, b->getPort(PureValueRef()));
}

TEST_F(Connections, WirePortsInConnectionOrderAndBlockPortsInKeyOrder) {
    MaybePort(*c, num(1)).setWire(*w);
    (*b)[str("z")] = *w;
    (*b)[str("a")] = *w;
    b->setParam(num(0), *w);
    EXPECT_EQ((std::vector<std::string>{"c.1", "b.z", "b.a", "b.0"}), fedInputs(*w));
    std::vector<std::string> keys;
    for (const Port& port : b->ports()) keys.push_back(port.getName()->toString());
    EXPECT_EQ((std::vector<std::string>{"0", "a", "z"}), keys);

    // Setting the same connection again moves the port to the end.
    (*b)[str("z")] = *w;
    EXPECT_EQ((std::vector<std::string>{"c.1", "b.a", "b.0", "b.z"}), fedInputs(*w));
}

TEST_F(Connections, ReplaceMovesEveryConnectionInOrder) {
    (*c)[str("x")] = *w2;
    (*b)[str("p")] = *w;
    (*c)[str("q")] = *w;
    (*b)[str("r")] = *w;
    w->replace(*w2);
    EXPECT_EQ(0u, w->port_size());
    EXPECT_EQ((std::vector<std::string>{"c.x", "b.p", "c.q", "b.r"}), fedInputs(*w2));
    EXPECT_EQ(w2, nodeParamToNode<Wire>((*b)[str("p")]));

    // Replacing a wire by itself changes nothing.
    w2->replace(*w2);
    EXPECT_EQ((std::vector<std::string>{"c.x", "b.p", "c.q", "b.r"}), fedInputs(*w2));
}

// Inputs cut or moved away anywhere among a wire's ports, in an order of
// their own as a teardown or a rewrite takes them: the others keep their
// connection order, checked against a list kept beside them.
TEST_F(Connections, CuttingAmongManyPortsKeepsTheOthersInOrder) {
    const int inputs = 40;
    const auto input = [&](int k) -> std::pair<Block*, std::string> {
        return {k % 2 ? b : c, (k % 2 ? "b." : "c.") + std::to_string(k)};
    };
    std::vector<std::string> expected, moved;
    for (int k = 0; k < inputs; ++k) {
        (*input(k).first)[num(k)] = *w;
        expected.push_back(input(k).second);
    }
    // 7 is prime to 40: the first 30 of 0, 7, 14, ... are all different.
    for (int step = 0; step < 30; ++step) {
        const int k = step * 7 % inputs;
        const auto [block, name] = input(k);
        if (step % 4 == 0) {
            block->setParam(num(k), *w2);
            moved.push_back(name);
        } else {
            block->setParam(num(k), ValueRefBase<Value>());
        }
        expected.erase(std::find(expected.begin(), expected.end(), name));
        ASSERT_EQ(expected, fedInputs(*w)) << "after " << name;
        ASSERT_EQ(expected.size(), w->port_size()) << "after " << name;
    }
    EXPECT_EQ(moved, fedInputs(*w2));

    // Deleting a block cuts each of its inputs wherever it stands.
    delete b;
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const std::string& s) { return s[0] == 'b'; }),
                   expected.end());
    EXPECT_EQ(expected, fedInputs(*w));
    moved.erase(std::remove_if(moved.begin(), moved.end(), [](const std::string& s) { return s[0] == 'b'; }),
                moved.end());
    EXPECT_EQ(moved, fedInputs(*w2));
}

TEST_F(Connections, DeletingWiresAndBlocksCutsTheirConnections) {
    (*b)[str("p")] = *w;
    (*c)[str("q")] = *w;
    (*c)[str("keep")] = *w2;
    delete w;
    EXPECT_FALSE(b->getParam(str("p")).valid());
    EXPECT_FALSE(c->getParam(str("q")).valid());
    EXPECT_EQ(0u, b->port_size());
    EXPECT_EQ(1u, c->port_size());
    EXPECT_EQ((std::vector<std::string>{"w2"}), childNames(*src));

    // A block fed by its own wire, and feeding another block.
    Wire* loop = Wire::create(*c, "loop");
    (*c)[str("self")] = *loop;
    (*b)[str("fromC")] = *loop;
    delete c;
    EXPECT_EQ(0u, w2->port_size());
    EXPECT_FALSE(b->getParam(str("fromC")).valid());
    EXPECT_EQ((std::vector<std::string>{"b", "src"}), childNames(*m));
}

TEST_F(Connections, MaybePortNamesAnInputConnectedOrNot) {
    MaybePort none;
    EXPECT_EQ(nullptr, none.getBlock());
    EXPECT_EQ(nullptr, none.getPort());

    MaybePort in(*b, str("in"));
    EXPECT_EQ(nullptr, in.getPort());
    in.setWire(w);
    ASSERT_NE(nullptr, in.getPort());
    MaybePort fromPort(*in.getPort());
    EXPECT_EQ(b, fromPort.getBlock());
    EXPECT_EQ(str("in"), fromPort.getName());
    in.setWire(static_cast<Wire*>(nullptr));
    EXPECT_EQ(nullptr, fromPort.getPort());
    EXPECT_FALSE(b->getParam(str("in")).valid());
    in.setWire(*w2);
    in.clearWire();
    EXPECT_EQ(0u, w2->port_size());
}

TEST_F(Connections, BlockTypeSelectsTheBlockClass) {
    BlockClass* untyped = ctx->getBlockClass(ValueRefBase<Value>());
    EXPECT_EQ(untyped, b->getClass());
    (*b)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
    EXPECT_EQ(ctx->getBlockClass(A_INPUT_BLOCK.get(ctx)), b->getClass());
    EXPECT_NE(untyped, b->getClass());
    (*b)[A_BLOCK_TYPE] = ValueRefBase<Value>();
    EXPECT_EQ(untyped, b->getClass());
    // Another key with the same value changes nothing.
    (*b)[str("otherType")] = A_INPUT_BLOCK;
    EXPECT_EQ(untyped, b->getClass());
}

TEST_F(Connections, WiresAndBlocksInNameOrder) {
    std::vector<std::string> wires;
    for (Wire& wire : *src) wires.push_back(wire.getName()->toString());
    EXPECT_EQ((std::vector<std::string>{"w", "w2"}), wires);
    EXPECT_EQ(w2, src->getWire(str("w2")));
    EXPECT_EQ(nullptr, src->getWire(str("none")));
    EXPECT_EQ(src, &w->getBlock());
    EXPECT_EQ(m, &src->getModel());
    std::vector<std::string> blocks;
    for (const Block& block : static_cast<const Model&>(*m)) blocks.push_back(block.getName()->toString());
    EXPECT_EQ((std::vector<std::string>{"b", "c", "src"}), blocks);
}

using NodeValues = GraphTest;

TEST_F(NodeValues, BoundReferencesPrintTheirPathAndResolveToThemselves) {
    Model* top = Model::create(*design, "top");
    Block* b = Block::create(*top, "b");
    Wire* q = Wire::create(*b, PureTupleValue::get(str("q"), num(2), ctx));

    const ValueRefBase<NodeValue> ref = b->value();
    EXPECT_EQ(ref.get_ptr(), NodeValue::get(b).get_ptr());
    EXPECT_EQ(ref.get_ptr(), static_cast<const Block*>(b)->value().get_ptr());
    EXPECT_EQ(b, ref->getNode());
    EXPECT_EQ("/top/b", ref->getPath());
    EXPECT_EQ("[/top/b]", ref->toString());
    EXPECT_EQ("[/top/b/(q 2)]", q->value()->toString());
    EXPECT_EQ("", design->value()->getPath());
    EXPECT_EQ(ref.get_ptr(), ref->resolve(design).get_ptr());

    // The text reads back as the path form; resolving it in the design
    // gives back the bound reference itself.
    const ValueRefBase<Value> parsed = Value::parse(ref->toString(), ctx);
    ASSERT_TRUE(valueAs<NodeValue>(parsed).valid());
    EXPECT_EQ(nullptr, valueAs<NodeValue>(parsed)->getNode());
    EXPECT_EQ(ref.get_ptr(), parsed->resolve(design).get_ptr());
    EXPECT_EQ(q->value().get_ptr(), Value::parse(q->value()->toString(), ctx)->resolve(design).get_ptr());

    // Renaming changes the path, not the reference.
    b->setName(str("c d"));
    EXPECT_EQ("[/top/\"c d\"]", ref->toString());
    EXPECT_EQ(ref.get_ptr(), Value::parse(ref->toString(), ctx)->resolve(design).get_ptr());
}

TEST_F(NodeValues, PathResolution) {
    Model* top = Model::create(*design, "top");
    Block::create(*top, "b");
    struct Case {
        const char* path;
        const Node* expected;
    } cases[] = {
        {"", design},
        {"/top", top},
        {"/top/b", top->getBlock(str("b"))},
        {"/x", nullptr},
        {"/top/b/none", nullptr},
        {"top", nullptr},
        {"/top/", nullptr},
        {"/(", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ValueRefBase<Value> resolved = NodeValue::get(c.path, ctx)->resolve(design);
        EXPECT_EQ(c.expected, nodeValueToNode<const Node>(resolved));
        EXPECT_EQ(c.expected != nullptr, resolved.valid());
    }
    // Tuples resolve element by element; one failure empties the result.
    const ValueRefBase<TupleValue> pair = TupleValue::get(NodeValue::get("/top", ctx), num(1), ctx);
    const ValueRefBase<TupleValue> resolved = valueAs<TupleValue>(pair->resolve(design));
    ASSERT_TRUE(resolved.valid());
    EXPECT_EQ(top, nodeValueToNode<Model>(resolved->at(0)));
    EXPECT_FALSE(TupleValue::get(NodeValue::get("/x", ctx), ctx)->resolve(design).valid());
}

TEST_F(NodeValues, DetachedWhenTheNodeGoesAndReleasedWhenUnheld) {
    Model* top = Model::create(*design, "top");
    Block* b = Block::create(*top, "b");
    ValueRefBase<Value> held = b->value();
    delete b;
    const ValueRefBase<NodeValue> detached = valueAs<NodeValue>(held);
    EXPECT_EQ(nullptr, detached->getNode());
    EXPECT_EQ("/top/b", detached->getPath());
    EXPECT_EQ("[/top/b]", detached->toString());
    EXPECT_EQ(nullptr, nodeValueToNode<Block>(held));

    // A released bound reference leaves the node free for a new one.
    Block* c = Block::create(*top, "c");
    EXPECT_EQ("/top/c", c->value()->getPath());
    EXPECT_EQ(c, c->value()->getNode());

    // What nodeValueToNode takes for no node.
    EXPECT_EQ(nullptr, nodeValueToNode<Node>(ValueRefBase<const Value>()));
    EXPECT_EQ(nullptr, nodeValueToNode<Node>(str("top")));
    EXPECT_EQ(nullptr, nodeValueToNode<Node>(NodeValue::get("/top", ctx)));
    EXPECT_EQ(top, nodeValueToNode<Node>(top->value()));
    EXPECT_EQ(nullptr, nodeValueToNode<Block>(top->value()));
}

TEST_F(NodeValues, BoundReferencesHaveNoOrder) {
    Model* top = Model::create(*design, "top");
    EXPECT_EQ("mContext", failedCheck([&] { DeepValueCmp()(top->value(), design->value()); }));
    EXPECT_EQ("node", failedCheck([&] { NodeValue::get(static_cast<Node*>(nullptr)); }));
}

}  // namespace
}  // namespace fsdk
