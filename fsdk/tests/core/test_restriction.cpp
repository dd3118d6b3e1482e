// The default handler of failed checks: its exact report and exit status.
// A binary of its own, since the other kit tests replace the handler.
#include <gtest/gtest.h>

#include "fsdk/assertion.h"
#include "fsdk/context.h"
#include "fsdk/corevalues.h"

namespace fsdk {
namespace {

TEST(DefaultRestrictionHandler, PrintsTheRestrictionAndExits) {
    EXPECT_EXIT(fsdkAssertHandler("mImpl", "src/pass.cpp", 42, "void f()", nullptr), testing::ExitedWithCode(1),
                "^FSDK restriction: 'mImpl'\\.  in void f\\(\\) at src/pass\\.cpp:42\\.$");
    EXPECT_EXIT(fsdkAssertHandler(nullptr, "a.cpp", 7, "g", "why"), testing::ExitedWithCode(1),
                "^FSDK restriction: ''\\. why in g at a\\.cpp:7\\.$");
}

TEST(DefaultRestrictionHandler, KitChecksNameTheirConditionAndFunction) {
    EXPECT_EXIT(ContextMgr::get(), testing::ExitedWithCode(1),
                "^FSDK restriction: 'ctx'\\.  in static fsdk::Context\\* fsdk::ContextMgr::get\\(\\) at "
                ".*context\\.cpp:[0-9]+\\.$");
    EXPECT_EXIT(
        {
            ContextMgr scope;
            static_ref_cast<ValueRefBase<NumberValue>>(ValueRefBase<Value>(StringValue::get("s", scope.context())));
        },
        testing::ExitedWithCode(1),
        "^FSDK restriction: 'dynamic_cast<typename T::element_type\\*>\\(p\\.get_ptr\\(\\)\\)'\\.  in "
        ".*static_ref_cast.*"
        " at .*refbase\\.h:[0-9]+\\.$");
}

// A handler that returns lets the code run on; the kit's checks that guard a
// dereference then give empty results rather than crash.
struct Returning final : UnreachableHandler {
    void operator()(const char*, const char*, unsigned, const char*, const char*) override { ++count; }
    int count = 0;
};

TEST(ReturningRestrictionHandler, CodeRunsOnSafely) {
    EXPECT_EXIT(
        {
            static Returning handler;
            UnreachableHandler::setUnreachableHandler(&handler);
            UnreachableHandler::setUnreachableHandler(nullptr);  // refused, handler stays
            const bool empty = !StringValue::get("x", nullptr).valid() && !NumberValue::get(1, nullptr).valid() &&
                               !TupleValue::get(nullptr).valid() && !NodeValue::get("/a", nullptr).valid();
            ContextMgr scope;
            const bool castEmpty =
                !static_ref_cast<ValueRefBase<NumberValue>>(ValueRefBase<Value>(StringValue::get("s", scope.context())))
                     .valid();
            std::exit(empty && castEmpty && handler.count == 6 ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

// A check yields whether its condition held, evaluating it once and
// reporting only a failure.
TEST(ReturningRestrictionHandler, ChecksYieldTheirCondition) {
    EXPECT_EXIT(
        {
            static Returning handler;
            UnreachableHandler::setUnreachableHandler(&handler);
            int evaluations = 0;
            const bool held = FSDK_ASSERT(++evaluations == 1);
            const bool failed = !FSDK_ASSERT(++evaluations == 1);
            std::exit(held && failed && evaluations == 2 && handler.count == 1 ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace fsdk
