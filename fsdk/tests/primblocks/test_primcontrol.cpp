// Typing of the queue, counters, sequence, loops, subsystem boundaries and
// the enable and ready blocks; count widths checked against GMP.
#include <random>

#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

// Fixture whose tests mostly hand expectRows a table: block kind, port types, parameters, then the
// types expected on the wires. A "-" stands for no type, on an input as in a result, and a name
// starting with "in:" checks a port instead of a wire. In a type such as s(12,4) the first number
// counts integer bits, sign included, and the second counts fraction bits.
class PrimControl : public test::PrimTest {
protected:
    // The count type of a counter with the limit and a boolean enable.
    std::string countOf(const PureValueRef& limit) {
        // The design is emptied first because the width test calls this in a loop, and each limit
        // should be typed without the counters of earlier rounds.
        clearDesign();
        Block* counter = prim("counterBlock", {{"portEnable", "u(1,0)"}});
        // The limit goes in as a value after the block is built, unlike the table rows, whose
        // parameters are text; so a limit of 100 bits arrives straight from GMP without a detour
        // through a literal.
        counter->setParam(A_COUNTER_LIMIT.get(ctx), limit);
        return wireType(*counter, "primWireOut");
    }
};

TEST_F(PrimControl, QueuesCountersAndSequences) {
    // The flags stay boolean even when neither data nor write enable has a type, so they are
    // listed apart from the data wire and the untyped case adds only "-" for the latter.
    const test::Pairs queueFlags = {{"fifoWireValid", "u(1,0)"}, {"fillWireLow", "u(1,0)"}, {"fillWireHigh", "u(1,0)"}};
    test::Pairs untypedQueue = queueFlags;
    untypedQueue.emplace_back("fifoWireData", "-");
    // A depth of four entries asks for four lanes: v4 data agrees, v2 data loses its type. A
    // counter is as wide as its largest limit needs: (16 5 100) counts up to 99, hence 7 bits in
    // each of three lanes. An enable of u(2,0) is refused unless primRelaxBools is set. The
    // loadable counter takes the type of its limit and the lanes of its step, and a single untyped
    // input leaves it untyped.
    expectRows({
        {"fifoBlock", {{"fifoPortData", "-"}, {"fifoPortWriteEn", "-"}}, {{"fifoDepth", "32"}}, untypedQueue},
        {"fifoBlock",
         {{"fifoPortData", "v4 s(12,4)"}, {"fifoPortWriteEn", "u(1,0)"}},
         {{"fifoDepth", "(vectorRollTag 8 8 8 8)"}},
         {{"fifoWireData", "v4 s(12,4)"}, {"fifoWireValid", "v4 u(1,0)"}, {"fillWireHigh", "v4 u(1,0)"}}},
        {"fifoBlock",
         {{"fifoPortData", "v2 s(12,4)"}},
         {{"fifoDepth", "(vectorRollTag 8 8 8 8)"}},
         {{"fifoWireData", "-"}}},
        {"fifoBlock",
         {{"fifoPortData", "c s(12,4)"}, {"fifoPortReadAck", "v3 u(1,0)"}},
         {},
         {{"fifoWireData", "v3 c s(12,4)"}, {"fifoWireValid", "u(1,0)"}}},
        {"fifoBlock", {{"fifoPortData", "s(12,4)"}, {"fifoPortFlush", "v3 u(2,0)"}}, {}, {{"fifoWireData", "s(12,4)"}}},
        {"counterBlock", {{"portEnable", "u(1,0)"}}, {{"counterLimit", "(16 5 100)"}}, {{"primWireOut", "v3 u(7,0)"}}},
        {"counterBlock", {{"portEnable", "v4 u(1,0)"}}, {{"counterLimit", "10"}}, {{"primWireOut", "v4 u(4,0)"}}},
        {"counterBlock", {{"portEnable", "u(2,0)"}}, {{"counterLimit", "10"}}, {{"primWireOut", "-"}}},
        {"counterBlock",
         {{"portEnable", "u(2,0)"}},
         {{"counterLimit", "10"}, {"primRelaxBools", "true"}},
         {{"primWireOut", "u(4,0)"}}},
        {"counterBlock", {{"portEnable", "-"}}, {{"counterLimit", "10"}}, {{"primWireOut", "-"}}},
        {"sequenceBlock", {{"portEnable", "s(1,0)"}}, {}, {{"primWireOut", "s(1,0)"}}},
        {"sequenceBlock", {{"portEnable", "u(3,0)"}}, {{"primRelaxBools", "true"}}, {{"primWireOut", "u(3,0)"}}},
        {"sequenceBlock", {{"portEnable", "u(3,0)"}}, {}, {{"primWireOut", "-"}}},
        {"ldCounterBlock",
         {{"ldCounterPortEnable", "u(1,0)"},
          {"ldCounterPortLoad", "u(1,0)"},
          {"ldCounterPortInitial", "u(4,0)"},
          {"ldCounterPortStep", "v2 u(2,0)"},
          {"ldCounterPortLimit", "s(10,2)"}},
         {},
         {{"primWireOut", "v2 s(10,2)"}}},
        {"ldCounterBlock",
         {{"ldCounterPortEnable", "u(1,0)"},
          {"ldCounterPortLoad", "-"},
          {"ldCounterPortInitial", "u(4,0)"},
          {"ldCounterPortStep", "u(2,0)"},
          {"ldCounterPortLimit", "s(10,2)"}},
         {},
         {{"primWireOut", "-"}}},
    });
}

// Every count from 0 to limit - 1 fits the counter, and no narrower width
// would do, also for limits beyond 32 bits.
TEST_F(PrimControl, CountWidthsAgainstGMP) {
    // The fixed seed makes the engine yield the same draws on each run, so a failing limit can be
    // reproduced.
    std::mt19937_64 random(29);
    std::vector<mpz_class> limits;
    for (long n : {1, 2, 3, 255, 256, 257, 65536, 65537}) limits.emplace_back(n);
    // Each power of two is tried with both neighbours, since the width changes there: a limit of
    // 2^32 counts to 2^32 - 1 in 32 bits, while 2^32 + 1 needs 33. The shift is done on an
    // mpz_class, so 2^100 does not overflow.
    for (int bits : {31, 32, 33, 40, 63, 64, 65, 100}) {
        limits.push_back(mpz_class(1) << bits);
        limits.push_back((mpz_class(1) << bits) + 1);
        limits.push_back((mpz_class(1) << bits) - 1);
    }
    // Shifting the draw right by i, here 0 to 49, spreads the limits over many magnitudes;
    // unshifted draws would nearly all lie close to 64 bits.
    for (int i = 0; i < 50; ++i) limits.emplace_back(static_cast<unsigned long>(random() >> (i % 60)) + 2);
    for (const mpz_class& limit : limits) {
        // The second argument is the number of fraction bits, zero for a whole limit.
        const std::string count = countOf(NumberValue::fromMPZ(limit.get_mpz_t(), 0, ctx));
        const NumTypeSpec type(Value::parse(count, ctx), ctx);
        // The limit itself is never counted, so the range ends one below it; a limit of 1 leaves
        // just the value 0.
        const test::Range counts{0, limit - 1};
        EXPECT_TRUE(test::holds(type, counts, 0)) << limit;
        // Limits 1 and 2 both give u(1,0), and taking its one bit away would leave no width at
        // all. From 3 on the check has meaning: counts 0 to 2 take u(2,0), and u(1,0) cannot hold
        // the 2.
        if (limit > 2) {
            NumTypeSpec narrower = type;
            narrower.setIntBits(type.intBits() - 1);
            EXPECT_FALSE(test::holds(narrower, counts, 0)) << limit;
        }
    }
    // Literal widths back up the computed check: a limit of 1 still gets one bit, 256 ends at 255
    // and fits 8 bits, 257 reaches 256 and needs the ninth.
    EXPECT_EQ(T("u(1,0)"), countOf(NumberValue::get(1, ctx)));
    EXPECT_EQ(T("u(1,0)"), countOf(NumberValue::get(2, ctx)));
    EXPECT_EQ(T("u(8,0)"), countOf(NumberValue::get(255, ctx)));
    EXPECT_EQ(T("u(8,0)"), countOf(NumberValue::get(256, ctx)));
    EXPECT_EQ(T("u(9,0)"), countOf(NumberValue::get(257, ctx)));
}

TEST_F(PrimControl, Loops) {
    // Initial value and step are left out because they are what the rows vary; the lambda below
    // appends them to a copy, so this list stays the same for every row.
    const test::Pairs forInputs = {{"forLoopPortBodyDone", "u(1,0)"},
                                   {"forLoopPortLoopStart", "u(1,0)"},
                                   {"forLoopPortEnable", "u(1,0)"},
                                   {"forLoopPortLimit", "u(8,0)"}};
    const auto forLoop = [&forInputs](const std::string& initial, const std::string& step) {
        test::Pairs inputs = forInputs;
        inputs.emplace_back("forLoopPortInitial", initial);
        inputs.emplace_back("forLoopPortStep", step);
        return inputs;
    };
    test::Pairs vectorLoop;
    // Putting "v2 " before every input type turns the scalar loop into a two-lane one, so its row
    // can expect v2 on all outputs.
    for (const auto& input : forLoop("u(4,0)", "u(2,0)")) vectorLoop.emplace_back(input.first, "v2 " + input.second);
    // A loop value takes the type of its own limit. A lone limit may be a vector, but not a nested
    // one, and in a chain a vector limit costs only that counter its types. The for loop's count
    // must cover initial value, step and limit together: a step of u(2,2) adds two fraction bits,
    // and a signed initial value turns u(8,0) into s(9,0), as 255 needs a ninth bit beside the
    // sign. The vector type parameter supplies lanes for the flags but no type for the count.
    expectRows({
        {"loopBlock",
         {{"loopPortGo", "-"}, {"loopPortEnable", "-"}, {"loopPortLimit", "u(10,0)"}},
         {},
         {{"loopWireValue", "u(10,0)"},
          {"loopWireFirstIter", "u(1,0)"},
          {"loopWireLastIter", "u(1,0)"},
          {"loopWireValid", "u(1,0)"},
          {"in:loopPortGo", "u(1,0)"},
          {"in:loopPortEnable", "u(1,0)"}}},
        {"loopBlock",
         {{"loopPortLimit", "v3 u(4,0)"}},
         {},
         {{"loopWireValue", "v3 u(4,0)"}, {"loopWireFirstIter", "v3 u(1,0)"}, {"loopWireLastIter", "v3 u(1,0)"}}},
        {"loopBlock", {{"loopPortLimit", "v2 v3 u(4,0)"}}, {}, {{"loopWireValue", "-"}, {"loopWireFirstIter", "-"}}},
        {"loopBlock",
         {{"(loopPortLimit 0)", "u(3,0)"}, {"(loopPortLimit 1)", "u(6,0)"}, {"(loopPortLimit 2)", "v2 u(6,0)"}},
         {},
         {{"(loopWireValue 0)", "u(3,0)"},
          {"(loopWireValue 1)", "u(6,0)"},
          {"(loopWireLastIter 1)", "u(1,0)"},
          {"(loopWireValue 2)", "-"},
          {"(loopWireFirstIter 2)", "-"}}},
        {"loopBlock",
         {{"loopPortLimit", "c u(4,0)"}, {"loopPortGo", "-"}},
         {},
         {{"loopWireValue", "-"}, {"loopWireValid", "u(1,0)"}, {"in:loopPortGo", "u(1,0)"}}},
        {"forLoopBlock",
         forLoop("u(4,0)", "u(2,0)"),
         {},
         {{"forLoopWireCount", "u(8,0)"}, {"forLoopWireValid", "u(1,0)"}}},
        {"forLoopBlock", forLoop("u(4,0)", "u(2,2)"), {}, {{"forLoopWireCount", "u(8,2)"}}},
        {"forLoopBlock", forLoop("s(4,0)", "u(2,0)"), {}, {{"forLoopWireCount", "s(9,0)"}}},
        {"forLoopBlock", forLoop("ieee", "u(2,0)"), {}, {{"forLoopWireCount", "-"}, {"forLoopWireBodyStart", "-"}}},
        {"forLoopBlock",
         vectorLoop,
         {},
         {{"forLoopWireCount", "v2 u(8,0)"},
          {"forLoopWireBodyStart", "v2 u(1,0)"},
          {"forLoopWireLoopDone", "v2 u(1,0)"},
          {"forLoopWireEmptyLoop", "v2 u(1,0)"},
          {"forLoopWireFirstIter", "v2 u(1,0)"},
          {"forLoopWireLastIter", "v2 u(1,0)"},
          {"forLoopWireValid", "v2 u(1,0)"}}},
        {"forLoopBlock",
         {{"forLoopPortLimit", "-"}},
         {{"forLoopVectorType", T("v4 s(16,0)")}},
         {{"forLoopWireBodyStart", "v4 u(1,0)"}, {"forLoopWireValid", "v4 u(1,0)"}, {"forLoopWireCount", "-"}}},
    });
}

TEST_F(PrimControl, BoundariesEnablesAndReady) {
    // The channel wire is u(8,0) for a 3-bit and for a 16-bit driver alike, while a complex,
    // vector or float channel gets no type. Data loses an outermost v1 only: v1 v4 becomes v4, but
    // v4 v1 stays. The enable sink leaves its input at u(8,0) and still gives a boolean.
    expectRows({
        {"channelInBlock",
         {{"portValid", "-"},
          {"portChannel", "u(3,0)"},
          {"portPacketBegin", "-"},
          {"0", "v1 s(8,8)"},
          {"1", "v4 s(8,8)"}},
         {},
         {{"wireValid", "u(1,0)"},
          {"wireChannel", "u(8,0)"},
          {"wirePacketBegin", "u(1,0)"},
          {"0", "s(8,8)"},
          {"1", "v4 s(8,8)"},
          {"in:portValid", "u(1,0)"}}},
        {"channelOutBlock",
         {{"portValid", "u(1,0)"}, {"portChannel", "s(16,0)"}, {"0", "v1 v4 u(2,0)"}, {"1", "v4 v1 u(2,0)"}},
         {},
         {{"wireChannel", "u(8,0)"}, {"0", "v4 u(2,0)"}, {"1", "v4 v1 u(2,0)"}, {"wireValid", "u(1,0)"}}},
        {"channelInBlock", {{"portValid", "u(1,0)"}, {"portChannel", "c u(3,0)"}}, {}, {{"wireChannel", "-"}}},
        {"channelInBlock", {{"portValid", "u(1,0)"}, {"portChannel", "v2 u(3,0)"}}, {}, {{"wireChannel", "-"}}},
        {"channelInBlock", {{"portValid", "u(1,0)"}, {"portChannel", "ieee"}}, {}, {{"wireChannel", "-"}}},
        {"signalInBlock", {{"0", "s(6,2)"}, {"1", "-"}}, {}, {{"0", "s(6,2)"}, {"1", "-"}}},
        {"enableSinkBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "u(1,0)"}, {"in:0", "u(8,0)"}}},
        {"enableSrcBlock", {}, {}, {{"primWireOut", "u(1,0)"}}},
        {"readyBlock", {}, {}, {{"primWireOut", "u(1,0)"}}},
    });
}

// A channel input stays boolean whatever its driver says; the port's
// record refuses the driver's type.
TEST_F(PrimControl, AChannelsValidInputIsBoolean) {
    // With a driver of u(4,0), the boolean read back below can come only from the block's own rule
    // and not from the connection.
    Block* channel = prim("channelInBlock", {{"portValid", "u(4,0)"}, {"portChannel", "u(3,0)"}}, {}, {"wireValid"});
    EXPECT_EQ(T("u(1,0)"), portType(*channel, "portValid"));
    EXPECT_EQ(T("u(1,0)"), wireType(*channel, "wireValid"));
}

// A signal boundary passes types both ways, each numbered port with the
// wire of its number only.
TEST_F(PrimControl, SignalBoundariesPassTypesBothWays) {
    Block* boundary = prim("signalOutBlock", {{"0", "-"}, {"1", "s(6,2)"}, {"2", "u(3,0)"}}, {}, {"0", "1"});
    // Port 0 has no type, so this consumer is its only source of one. Port 1 already brings
    // s(6,2), which must win over the u(5,0) asked for on its wire.
    consume(*boundary, key("0"), T("u(12,0)"));
    consume(*boundary, key("1"), T("u(5,0)"));
    EXPECT_EQ(T("u(12,0)"), portType(*boundary, "0"));
    // Follows port 0 back to the wire that drives it, to show that the consumer's type travels
    // through the boundary and on to the source.
    const Wire& driving = boundary->getPort(key("0"))->getWire();
    EXPECT_EQ(T("u(12,0)"), wireType(driving.getBlock(), driving.getName()->toString()));
    EXPECT_EQ(T("s(6,2)"), wireType(*boundary, "1"));
    // Number 2 has a port but was not among the wires requested, and typing the other two must not
    // have created one.
    EXPECT_EQ(nullptr, boundary->getWire(key("2")));
}

}  // namespace
}  // namespace fsdk
