// Contexts: scopes, thread binding, several Contexts on several threads, and
// values that outlive their Context.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <testsupport/kitchecks.h>

#include "fsdk/blockclass.h"
#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "fsdk/passregistry.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;

// Scopes form a stack per thread: opening one makes its Context current and closing it brings back
// the one before. The inner borrowed scope makes outer's Context current a second time, and its
// end must return to inner's, not to nothing.
TEST(ContextScopes, OwningScopeMakesAFreshContextCurrent) {
    // This needs a thread with no Context bound, so a test that left one behind on the main thread
    // would break it.
    EXPECT_EQ("ctx", failedCheck([] { ContextMgr::get(); }));
    {
        ContextMgr outer;
        EXPECT_EQ(outer.context(), ContextMgr::get());
        {
            ContextMgr inner;
            EXPECT_NE(outer.context(), inner.context());
            EXPECT_EQ(inner.context(), ContextMgr::get());
            {
                ContextMgr borrowed(outer.context());
                EXPECT_EQ(outer.context(), ContextMgr::get());
            }
            EXPECT_EQ(inner.context(), ContextMgr::get());
        }
        EXPECT_EQ(outer.context(), ContextMgr::get());
    }
    EXPECT_EQ("ctx", failedCheck([] { ContextMgr::get(); }));
}

TEST(ContextScopes, BorrowingScopeLeavesTheContextAlive) {
    Context* ctx = Context::create();
    { ContextMgr scope(ctx); }
    // The borrowing scope has already closed, so this fails if that scope had deleted ctx. The
    // returned reference dies with the statement, which leaves no live value when ctx is deleted.
    EXPECT_EQ("x", StringValue::get("x", ctx)->getString());
    delete ctx;
    EXPECT_EQ("mContext", failedCheck([] { ContextMgr scope(nullptr); }));
}

TEST(ContextScopes, ScopesMustNest) {
    // On a thread of its own: the broken nesting leaves that thread's
    // current Context behind.
    std::vector<std::string> checks;
    std::thread([&] {
        Context* a = Context::create();
        Context* b = Context::create();
        // Scopes on the stack would be destroyed in reverse order by the language; on the heap
        // they can be deleted in the wrong order.
        auto* first = new ContextMgr(a);
        auto* second = new ContextMgr(b);
        // A failed check is recorded here and execution goes on, so both deletes run and each adds
        // one entry.
        checks = testsupport::checksRecordedDuring([&] {
            delete first;   // b is current
            delete second;  // first restored nothing, so b is no longer current
        });
        delete b;
        delete a;
    }).join();
    const std::string nesting = "internal::ContextImpl::getThreadContext() == mContext";
    EXPECT_EQ((std::vector<std::string>{nesting, nesting}), checks);
}

TEST(ContextThreads, InterningFromAnotherThreadIsCaught) {
    ContextMgr scope;
    Context* ctx = scope.context();
    std::string failure;
    // The Context was made on the main thread, so get() on this one must be refused. The string is
    // read only after join(), so the two threads never touch it at once.
    std::thread other([&] { failure = failedCheck([&] { StringValue::get("x", ctx); }); });
    other.join();
    EXPECT_EQ("isContextThread()", failure);
}

TEST(ContextThreads, TwoThreadsWithTwoContextsWorkApart) {
    // Both threads build, parse, compare and release values of all kinds at
    // the same time; neither sees the other's objects.
    const char* texts[] = {"(a \"b c\" 0x1.8p+0 (7 ^5) [/top/b])", "(x 1 2 3)", "name_1", "-0xCp-4"};
    // One counter serves two barriers: it reaches 2 when both threads may start, and 4 when both
    // have filled their slot of seen. Without the second wait a thread could read the other's
    // vector while it is still growing.
    std::atomic<int> ready{0};
    std::vector<const Value*> seen[2];
    std::string problems[2];
    auto work = [&](int id) {
        ContextMgr scope;
        Context* ctx = scope.context();
        // Declared after scope, so these references are released before the Context goes. In the
        // other order the values would outlive it.
        std::vector<ValueRefBase<Value>> kept;
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int round = 0; round < 2000; ++round) {
            for (const char* text : texts) {
                ValueRefBase<Value> value = Value::parse(text, ctx);
                // The texts are already in the form toString() prints, so the round trip must give
                // them back unchanged, and parsing that output must find the same interned object.
                if (!value.valid() || value->toString() != text) problems[id] += text;
                if (Value::parse(value->toString(), ctx).get_ptr() != value.get_ptr()) problems[id] += "identity ";
                if (round == 0) kept.push_back(value);
            }
            TupleValue::Elements many;
            // Round 0 makes 0 to 49, round 1 makes 50 to 99, and so on up to 99999. Nothing keeps
            // them past the round, so values are created and released all the time in both
            // threads.
            for (int i = 0; i < 50; ++i) many.push_back(NumberValue::get(round * 50 + i, ctx));
            TupleValue::get(many, ctx);
        }
        for (const auto& value : kept) seen[id].push_back(value.get_ptr());
        ++ready;
        while (ready < 4) std::this_thread::yield();  // both alive while compared
        for (const Value* mine : seen[id])
            for (const Value* theirs : seen[1 - id])
                if (mine == theirs) problems[id] += "shared ";
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ("", problems[0]);
    EXPECT_EQ("", problems[1]);
}

TEST(ContextLifetime, ValuesOutlivingTheirContextAreReportedAndDetached) {
    // Both references stand outside the block below, so they are still held when the Context is
    // destroyed.
    ValueRefBase<Value> survivor;
    ValueRefBase<Value> tuple;
    testing::internal::CaptureStderr();
    {
        ContextMgr scope;
        survivor = StringValue::get("abc", scope.context());
        tuple = TupleValue::get(NumberValue::get(2, scope.context()), scope.context());
    }
    // Three values are listed for two references, because the number 2 is kept alive by the tuple
    // that contains it.
    EXPECT_EQ("Values live beyond Context lifetime!\n-> 2\n-> (2)\n-> abc\n", testing::internal::GetCapturedStderr());

    // Still readable; whatever needs the Context is refused by a check.
    EXPECT_EQ("abc", survivor->toString());
    EXPECT_EQ("(2)", tuple->toString());
    EXPECT_EQ("mContext", failedCheck([&] { tuple->resolve(nullptr); }));
    // Their last release does not touch the gone Context.
    survivor = ValueRefBase<Value>();
    tuple = ValueRefBase<Value>();
}

TEST(ContextBlockClasses, OneClassPerBlockTypeValue) {
    ContextMgr scope;
    Context* ctx = scope.context();
    BlockClass* adder = ctx->getBlockClass(StringValue::get("adderBlock", ctx));
    EXPECT_EQ(adder, ctx->getBlockClass(StringValue::get("adderBlock", ctx)));
    EXPECT_NE(adder, ctx->getBlockClass(StringValue::get("constBlock", ctx)));
    // An invalid reference is a permitted key with a class of its own, not a null result.
    BlockClass* none = ctx->getBlockClass(ValueRefBase<Value>());
    EXPECT_NE(nullptr, none);
    EXPECT_EQ(none, ctx->getBlockClass(ValueRefBase<Value>()));
    EXPECT_NE(none, adder);

    ContextMgr other;
    // Both Contexts are alive here, so different pointers really mean different classes and not a
    // reused address.
    EXPECT_NE(adder, other.context()->getBlockClass(StringValue::get("adderBlock", other.context())));
}

TEST(Registries, ValueKindsAreRegisteredForEveryContext) {
    // Each round destroys its Context before the next is made, so value kinds registered for the
    // first one alone would fail from the second round on.
    for (int i = 0; i < 3; ++i) {
        ContextMgr scope;
        for (const char* text : {"a", "\"b\"", "1", "-2", "+inf", "(1)", "[/x]"})
            EXPECT_TRUE(Value::parse(text, scope.context()).valid()) << text;
    }
}

Pass* makeNothing() { return nullptr; }
Pass* makeOther() { return nullptr; }

TEST(Registries, PassRegistryKeepsTheLastFactoryOfAName) {
    EXPECT_EQ(nullptr, internal::findPass("NoSuchPass"));
    // Only the addresses of the two factories matter; neither is called. The second registration
    // replaces the first without complaint.
    internal::registerPass("TestOnlyPass", &makeNothing);
    EXPECT_EQ(&makeNothing, internal::findPass("TestOnlyPass"));
    internal::registerPass("TestOnlyPass", &makeOther);
    EXPECT_EQ(&makeOther, internal::findPass("TestOnlyPass"));
}

}  // namespace
}  // namespace fsdk
