// Log lines on standard error and through a Context's listener.
#include <gtest/gtest.h>

#include <testsupport/kitlog.h>

#include <vector>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "fsdk/log.h"

namespace fsdk {
namespace {

using log::LogParams;
using log::makeLogParams;

// Runs f between the start and the end of a gtest capture. gtest allows one stderr capture at a
// time, so f must not start another, and an exception out of f would leave this one open.
template <class F>
std::string stderrOf(F&& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(Log, LinesOnStandardError) {
    // b is the left operand, yet a is printed first: the line follows the key order of the
    // parameter map, not the order of joining.
    EXPECT_EQ("FSDK Warning: X: a='1', b='2'.\n",
              stderrOf([] { log::warn("X", makeLogParams("b", 2) % makeLogParams("a", 1)); }));
    EXPECT_EQ("FSDK Error: BAD_TYPEID_WITH_PASS_INFO: exception='T', passName='GlobalTypePass'.\n", stderrOf([] {
                  log::error("BAD_TYPEID_WITH_PASS_INFO",
                             LogParams("passName", "GlobalTypePass") % makeLogParams("exception", "T"));
              }));
    // Without parameters the colon, the space and the closing full stop are still written.
    EXPECT_EQ("FSDK Info: NO_PARAMS: .\n", stderrOf([] { log::info("NO_PARAMS", LogParams()); }));
    // A Context without a listener logs to standard error too.
    ContextMgr scope;
    EXPECT_EQ("FSDK Info: M: k='v'.\n", stderrOf([] { log::info("M", LogParams("k", "v")); }));
}

TEST(Log, ParametersJoinKeepingTheFirstValue) {
    // For a repeated key the left operand of % wins, so k keeps "1" and the later "2" is dropped.
    const LogParams joined = LogParams("k", "1") % LogParams("k", "2") % LogParams("j", "3");
    EXPECT_EQ((LogParams::Map{{"j", "3"}, {"k", "1"}}), joined.getParams());
}

TEST(Log, ValueParametersUseTheTextForm) {
    ContextMgr scope;
    Context* ctx = scope.context();
    PureValueRef name =
        TupleValue::get(StringValue::get("dupName", ctx), NumberValue::get(0, ctx), StringValue::get("a b", ctx), ctx);
    EXPECT_EQ("(dupName 0 \"a b\")", makeLogParams("name", name).getParams().at("name"));
    // An invalid reference gives a fixed text instead of being dereferenced.
    EXPECT_EQ("*INVALID*", makeLogParams("name", PureValueRef()).getParams().at("name"));
    // 0.5 is 8 * 2^-4, so a number value appears in its hexadecimal text form.
    EXPECT_EQ("0x8p-4", makeLogParams("v", NumberValue::get(0.5, ctx)).getParams().at("v"));
}

TEST(Log, ListenerOfTheCurrentContextTakesTheMessages) {
    // Declared before the ContextMgr, so it is destroyed after it and the listener pointer does
    // not dangle.
    testsupport::KitLog recorder;
    ContextMgr scope;
    scope.context()->setListener(&recorder);
    EXPECT_EQ("", stderrOf([] {
                  log::info("I", LogParams("a", "1"));
                  log::warn("W", LogParams());
                  log::error("E", LogParams());
              }));
    ASSERT_EQ(3u, recorder.entries.size());
    EXPECT_EQ(0, recorder.entries[0].level);
    EXPECT_EQ("I", recorder.entries[0].message);
    EXPECT_EQ((LogParams::Map{{"a", "1"}}), recorder.entries[0].params);
    EXPECT_EQ(1, recorder.entries[1].level);
    EXPECT_EQ(2, recorder.entries[2].level);

    // Another current Context without a listener writes to standard error.
    {
        // Current until the end of this block; after it, scope's Context is current again.
        ContextMgr other;
        EXPECT_EQ("FSDK Warning: W: .\n", stderrOf([] { log::warn("W", LogParams()); }));
    }
    scope.context()->setListener(nullptr);
    EXPECT_EQ("FSDK Warning: W: .\n", stderrOf([] { log::warn("W", LogParams()); }));
    // Still three entries: neither of the last two warnings reached the recorder.
    EXPECT_EQ(3u, recorder.entries.size());
}

}  // namespace
}  // namespace fsdk
