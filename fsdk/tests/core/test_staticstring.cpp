// Static string constants seen from several Contexts and threads, and
// constants that go away while a Context still holds their slot.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <testsupport/kitchecks.h>

#include "fsdk/context.h"
#include "fsdk/staticstring.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;

// Each test uses constants of its own: slots outlive the tests' Contexts.
const StaticString kThreaded("threadedName");
const StaticString kCrowded("crowdedName");
const StaticString kReclaimed("reclaimedName");
const StaticString kNoContext("noContextName");
const StaticString kCompared("blockType");

std::string captureStderrAround(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(StaticStrings, EachThreadsContextGetsItsOwnValue) {
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    const Value* values[2] = {nullptr, nullptr};
    bool ownValue[2] = {false, false};
    auto work = [&](int id) {
        ContextMgr scope;
        for (int i = 0; i < 1000; ++i) {
            StringValue* value = kThreaded.get_ptr();
            ownValue[id] = value == StringValue::get("threadedName", scope.context()).get_ptr() &&
                           value == kThreaded.get(scope.context()).get_ptr();
            values[id] = value;
        }
        ++ready;
        while (!release) std::this_thread::yield();  // keep the Context alive for the comparison
    };
    std::thread a(work, 0), b(work, 1);
    while (ready < 2) std::this_thread::yield();
    const bool distinct = values[0] != values[1];
    release = true;
    a.join();
    b.join();
    EXPECT_TRUE(ownValue[0]);
    EXPECT_TRUE(ownValue[1]);
    EXPECT_TRUE(distinct);
}

TEST(StaticStrings, AFourthContextGetsCorrectValuesWithoutASlot) {
    std::unique_ptr<Context> contexts[4];
    for (auto& ctx : contexts) ctx.reset(Context::create());
    ValueRefBase<StringValue> first[3];
    for (int i = 0; i < 3; ++i) first[i] = kCrowded.get(contexts[i].get());

    Context* fourth = contexts[3].get();
    EXPECT_EQ(kCrowded.get(fourth).get_ptr(), kCrowded.get(fourth).get_ptr());
    EXPECT_EQ(StringValue::get("crowdedName", fourth).get_ptr(), kCrowded.get(fourth).get_ptr());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].get_ptr(), kCrowded.get(contexts[i].get()).get_ptr());

    // Without a slot, get_ptr must still hand out a value that stays alive
    // while that Context does, though nothing else refers to it.
    std::string text;
    {
        ContextMgr current(fourth);
        StringValue* value = kCrowded.get_ptr();
        EXPECT_EQ(value, kCrowded.get_ptr());
        text = value->getString();
        EXPECT_EQ("crowdedName", kCrowded.get_ptr()->getString());
    }
    EXPECT_EQ("crowdedName", text);
    for (auto& ref : first) ref = ValueRefBase<StringValue>();
    EXPECT_EQ("", captureStderrAround([&] {
                  for (auto& ctx : contexts) ctx.reset();
              }));
}

TEST(StaticStrings, ASlotFreedByItsContextServesTheNextOne) {
    std::unique_ptr<Context> a(Context::create()), b(Context::create()), c(Context::create());
    kReclaimed.get(a.get());
    kReclaimed.get(b.get());
    kReclaimed.get(c.get());
    a.reset();
    std::unique_ptr<Context> d(Context::create());
    EXPECT_EQ(StringValue::get("reclaimedName", d.get()).get_ptr(), kReclaimed.get(d.get()).get_ptr());
    EXPECT_EQ(kReclaimed.get(d.get()).get_ptr(), kReclaimed.get(d.get()).get_ptr());
}

TEST(StaticStrings, TextNeedsNoContextButValuesDo) {
    std::string text, failure;
    std::thread([&] {
        text = kNoContext.getString();
        failure = failedCheck([] { kNoContext.get_ptr(); });
    }).join();
    EXPECT_EQ("noContextName", text);
    EXPECT_EQ("ctx", failure);
}

TEST(StaticStrings, ConvertAndCompareByIdentity) {
    ContextMgr scope;
    Context* ctx = scope.context();
    ValueRefBase<Value> same = StringValue::get("blockType", ctx);
    ValueRefBase<Value> other = StringValue::get("blockTypes", ctx);
    EXPECT_TRUE(kCompared == same);
    EXPECT_TRUE(same == kCompared);
    EXPECT_TRUE(kCompared != other);
    EXPECT_EQ(same.get_ptr(), PureValueRef(kCompared).get_ptr());
    EXPECT_EQ(same.get_ptr(), ValueRefBase<StringValue>(kCompared).get_ptr());
    EXPECT_EQ("blockType", kCompared->getString());
    StaticString copy(kCompared);
    EXPECT_EQ(same.get_ptr(), copy.get_ptr());
}

// A constant of a library unloaded while a Context holds its slot: its value
// is handed to the Context, and the Context's clean-up never touches the
// gone slot (the sanitizer build turns a touch into a failure).
TEST(StaticStrings, UnloadedConstantHandsItsValueOver) {
    for (bool otherThread : {false, true}) {
        const std::string report = captureStderrAround([&] {
            StaticString later("laterName");  // outlives the Context
            ContextMgr scope;
            std::unique_ptr<StaticString> constants[3];
            StringValue* values[3];
            for (int i = 0; i < 3; ++i) {
                constants[i].reset(new StaticString("unloaded" + std::to_string(i)));
                values[i] = constants[i]->get_ptr();
            }
            // The middle of the Context's list of claimed slots, then its end.
            for (int i : {1, 0}) {
                if (otherThread)
                    std::thread([&] { constants[i].reset(); }).join();
                else
                    constants[i].reset();
            }
            // Still this Context's interned values, kept by the hand-over.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(values[i], StringValue::get("unloaded" + std::to_string(i), scope.context()).get_ptr());
            later.get_ptr();  // claimed after the gone slots left the list
        });
        EXPECT_EQ("", report) << otherThread;
    }
}

}  // namespace
}  // namespace fsdk
