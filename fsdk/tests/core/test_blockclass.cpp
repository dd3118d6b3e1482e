// Block classes: handlers registered per interface, looked up, replaced and
// deleted with their Context.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "fsdk/blockclass.h"
#include "fsdk/context.h"
#include "fsdk/corevalues.h"

namespace fsdk {
namespace {

// Handlers that report their destruction.
std::multiset<int> gDestroyed;

struct TypingHandler : BlockHandler {
    virtual int typing() const = 0;
};
struct UnrollHandler : BlockHandler {
    virtual int unroll() const = 0;
};

struct Typing : TypingHandler {
    explicit Typing(int id_) : id(id_) {}
    ~Typing() override { gDestroyed.insert(id); }
    int typing() const override { return id; }
    int id;
};
struct Unroll : UnrollHandler {
    explicit Unroll(int id_) : id(id_) {}
    ~Unroll() override { gDestroyed.insert(id); }
    int unroll() const override { return id; }
    int id;
};

TEST(BlockClasses, HandlersByInterface) {
    gDestroyed.clear();
    {
        ContextMgr scope;
        Context* ctx = scope.context();
        BlockClass* adder = ctx->getBlockClass(StringValue::get("adderBlock", ctx));
        EXPECT_EQ(nullptr, adder->lookupHandler<TypingHandler>());

        adder->registerHandler<TypingHandler>(new Typing(1));
        adder->registerHandler<UnrollHandler>(new Unroll(2));
        ASSERT_NE(nullptr, adder->lookupHandler<TypingHandler>());
        EXPECT_EQ(1, adder->lookupHandler<TypingHandler>()->typing());
        EXPECT_EQ(2, adder->lookupHandler<UnrollHandler>()->unroll());

        // Other types, and the class of the empty value, have none.
        EXPECT_EQ(nullptr, ctx->getBlockClass(StringValue::get("constBlock", ctx))->lookupHandler<TypingHandler>());
        BlockClass* none = ctx->getBlockClass(ValueRefBase<Value>());
        EXPECT_EQ(nullptr, none->lookupHandler<TypingHandler>());
        none->registerHandler<TypingHandler>(new Typing(3));
        EXPECT_EQ(3, none->lookupHandler<TypingHandler>()->typing());

        // A second registration wins; the first handler stays valid until
        // the class goes.
        const TypingHandler* earlier = adder->lookupHandler<TypingHandler>();
        adder->registerHandler<TypingHandler>(new Typing(4));
        EXPECT_EQ(4, adder->lookupHandler<TypingHandler>()->typing());
        EXPECT_EQ(1, earlier->typing());
        EXPECT_TRUE(gDestroyed.empty());
    }
    // Every handler deleted exactly once with its Context.
    EXPECT_EQ((std::multiset<int>{1, 2, 3, 4}), gDestroyed);
}

TEST(BlockClasses, ContextsDoNotShareClassesOrHandlers) {
    gDestroyed.clear();
    std::unique_ptr<Context> a(Context::create()), b(Context::create());
    BlockClass* inA = a->getBlockClass(StringValue::get("firBlock", a.get()));
    BlockClass* inB = b->getBlockClass(StringValue::get("firBlock", b.get()));
    EXPECT_NE(inA, inB);
    inA->registerHandler<TypingHandler>(new Typing(10));
    EXPECT_EQ(nullptr, inB->lookupHandler<TypingHandler>());
    a.reset();
    EXPECT_EQ((std::multiset<int>{10}), gDestroyed);
}

}  // namespace
}  // namespace fsdk
