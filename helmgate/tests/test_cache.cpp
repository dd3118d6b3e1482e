// The design cache comparison on designs built in the test: equal designs
// are equal whatever order they were built in; a change anywhere below a
// model, in a parameter, a block count or a tuple, is found.
#include "helmgate/cache.h"

#include <fsdk/block.h>
#include <fsdk/context.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/wire.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace fsdk;

// GoogleTest makes a new fixture object for each test, so all designs within one test share one
// context and no test sees another's. The designs are locals of the test bodies and are gone
// before mContext is destroyed.
class CacheCompare : public ::testing::Test {
protected:
    PureValueRef str(const std::string& s) const { return StringValue::get(s, ctx()); }
    PureValueRef num(double v) const { return NumberValue::get(v, ctx()); }
    Context* ctx() const { return mContext.context(); }

    // A model "m" with a delay fed by its input and a tuple parameter; the
    // tweak changes one thing in it.
    void build(Design& design, const std::function<void(Model&)>& tweak = nullptr) const {
        design.setParam(A_DESIGN_GENERATOR.get(ctx()), str("Fennick 15.0 b145 "));
        Model* m = Model::create(design, "m");
        m->setParam(A_SIMULINK_PATH.get(ctx()), str("top/m"));
        // The wire of this block becomes a parameter value of "d" below, under a number as key
        // where the others have strings. The comparison thus meets a value that is itself a node
        // of the design.
        Block* in = Block::create(*m, "input");
        in->setParam(A_BLOCK_TYPE.get(ctx()), A_INPUT_BLOCK.get(ctx()));
        Wire* w = Wire::create(*in, "0");
        Block* d = Block::create(*m, "d");
        d->setParam(str("delayLength"), num(2));
        d->setParam(num(0), *w);
        d->setParam(str("taps"), TupleValue::get(num(1), num(2), ctx()));
        // No tweak reaches this second model, so it shows that a change in "m" leaves its
        // neighbour equal.
        Model::create(design, "other");
        // Runs last, so a tweak can overwrite what was set above, such as a delayLength of 2 with
        // 3. An empty function counts as false and is skipped.
        if (tweak) tweak(*m);
    }

    ContextMgr mContext;
};

TEST_F(CacheCompare, EqualDesignsAndEachKindOfChange) {
    Design a(ctx());
    build(a);
    Design same(ctx());
    build(same);
    EXPECT_TRUE(designParamsEqual(a, same));
    EXPECT_TRUE(nodesEqual(*a.getModel(str("m")), *same.getModel(str("m"))));
    EXPECT_TRUE(nodesEqual(a, same));

    struct Case {
        const char* what;
        std::function<void(Model&)> tweak;
    };
    const Case changes[] = {
        {"a parameter below the model", [&](Model& m) { m.getBlock(str("d"))->setParam(str("delayLength"), num(3)); }},
        {"one block more", [&](Model& m) { Block::create(m, "extra"); }},
        {"a tuple of another length",
         [&](Model& m) { m.getBlock(str("d"))->setParam(str("taps"), TupleValue::get(num(1), ctx())); }},
        {"a tuple element",
         [&](Model& m) { m.getBlock(str("d"))->setParam(str("taps"), TupleValue::get(num(1), num(5), ctx())); }},
        {"a parameter missing on one side", [&](Model& m) { m.setParam(str("extraParam"), str("x")); }},
    };
    // The design is built anew for each case, so changes don't add up. The unchanged one stands on
    // the left: the extra block and the extra parameter exist only on the right, and a walk over
    // the left side alone would miss them.
    for (const Case& c : changes) {
        Design changed(ctx());
        build(changed, c.tweak);
        EXPECT_FALSE(nodesEqual(*a.getModel(str("m")), *changed.getModel(str("m")))) << c.what;
        EXPECT_TRUE(nodesEqual(*a.getModel(str("other")), *changed.getModel(str("other")))) << c.what;
    }
}

TEST_F(CacheCompare, ValuesByIdentityNodePathAndElements) {
    Design a(ctx());
    build(a);
    Design b(ctx());
    build(b);
    // Wires of two designs are different nodes with the same path.
    const Value* wa = a.getModel(str("m"))->getBlock(str("d"))->getParam(num(0)).get_ptr();
    const Value* wb = b.getModel(str("m"))->getBlock(str("d"))->getParam(num(0)).get_ptr();
    // Two distinct pointers are needed here, or the next check would pass by identity alone.
    ASSERT_NE(wa, wb);
    EXPECT_TRUE(valuesEqual(wa, wb));
    // Null equals only null.
    EXPECT_FALSE(valuesEqual(wa, nullptr));
    EXPECT_TRUE(valuesEqual(nullptr, nullptr));
    // The text "1" and the number 1 differ in kind, though they print alike.
    EXPECT_FALSE(valuesEqual(str("1").get_ptr(), num(1).get_ptr()));
    Design c(ctx());
    build(c, [&](Model& m) { m.setParam(str("renamed"), str("x")); });
    EXPECT_FALSE(designParamsEqual(*a.getModel(str("m")), *c.getModel(str("m"))));
}

TEST_F(CacheCompare, UnsupportedBlocksAreFound) {
    Design a(ctx());
    build(a);
    // "d" carries no A_BLOCK_TYPE at all and the model still passes; below, one added block of the
    // unsupported type is enough to turn the answer for the same model.
    EXPECT_TRUE(hasOnlySupportedBlocks(*a.getModel(str("m"))));
    Block* odd = Block::create(*a.getModel(str("m")), "odd");
    odd->setParam(A_BLOCK_TYPE.get(ctx()), A_UNSUPPORTED_BLOCK.get(ctx()));
    EXPECT_FALSE(hasOnlySupportedBlocks(*a.getModel(str("m"))));
}

}  // namespace
