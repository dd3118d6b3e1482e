// The boolean inputs of the kinds whose typing can be relaxed, as the
// boolean unrelaxing asks for them; numbered operands and data are never
// booleans.
#include "fsdk/unrelaxboolshandler.h"
#include "primtesting.h"

namespace fsdk {
namespace {

TEST(PrimUnrelax, BooleanInputsOfEachKind) {
    ContextMgr scope;
    Context* ctx = scope.context();
    const auto key = [&](const std::string& text) { return PureValueRef(Value::parse(text, ctx)); };
    const struct {
        std::string kind;
        std::vector<std::string> booleans, others;
    } cases[] = {
        {"selectBlock",
         {"(selectPortkeyCtrl 0)", "(selectPortkeyCtrl 7)", "(selectPortkeyCtrl x)"},
         {"(selectPortkeyData 0)", "selectPortDefaultData", "selectPortkeyCtrl", "(selectPortkeyCtrl 0 1)", "0"}},
        {"dualMemBlock",
         {"dualMemPortWrite1En", "dualMemPortWrite2En"},
         {"dualMemPortAddr1", "dualMemPortData1", "dualMemPortAddr2", "dualMemPortData2"}},
        {"counterBlock", {"portEnable"}, {"0", "portValid"}},
        {"sequenceBlock", {"portEnable"}, {"0", "portValid"}},
        {"ldCounterBlock",
         {"ldCounterPortEnable", "ldCounterPortLoad"},
         {"ldCounterPortInitial", "ldCounterPortLimit", "ldCounterPortStep", "portEnable"}},
        {"fifoBlock", {"fifoPortWriteEn", "fifoPortReadAck", "fifoPortFlush"}, {"fifoPortData", "0"}},
    };
    for (const auto& c : cases) {
        const UnrelaxBoolsHandler* handler =
            ctx->getBlockClass(StringValue::get(c.kind, ctx))->lookupHandler<UnrelaxBoolsHandler>();
        ASSERT_NE(nullptr, handler) << c.kind;
        for (const std::string& input : c.booleans)
            EXPECT_TRUE(handler->isBoolPort(key(input))) << c.kind << " " << input;
        for (const std::string& input : c.others)
            EXPECT_FALSE(handler->isBoolPort(key(input))) << c.kind << " " << input;
    }
    // Kinds whose typing honours the flag without a handler are reported by
    // the unrelaxing instead.
    for (const char* kind : {"demuxBlock", "decodeBlock"})
        EXPECT_EQ(nullptr, ctx->getBlockClass(StringValue::get(kind, ctx))->lookupHandler<UnrelaxBoolsHandler>())
            << kind;
}

}  // namespace
}  // namespace fsdk
