// Sample-delay splitting, the no-op value table and de-channelising of
// stateful operations.
#include <tdmshare/common/names.h>
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/graph/blockspecific_noop_query.h>
#include <tdmshare/graph/outputs_and_state_handler.h>
#include <tdmshare/graph/sample_delay_splitter.h>

#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// Builds small operation graphs by hand, runs one graph transform on them and checks the rewired
// result by walking from operations to their drivers and consumers. The splitting tests turn
// sample delays into write and read pairs, the de-channelising tests turn one stateful operation
// of several channels into one-channel operations, and the no-op test queries a table without a
// graph. Expected positions and identifiers rest on creation order: kept operations stay in front,
// replacements are appended and take the next free identifiers. Refused input shows up either as a
// TdmshareException with a full text or as a failed check identified by its condition text.
class TransformTest : public FolderTest {
protected:
    fsdk::PureValueRef key(const fsdk::StaticString& s) const { return fsdk::PureValueRef(s.get(ctx)); }
    // With inputs set to 0 the result is a pure source; with the default of 1 it can stand between
    // or behind other operations.
    Operation* plain(InputDescription& g, int numChannels, const std::string& name, int inputs = 1) {
        return g.addNewOperation(opType("addBlock", 1, inputs, 1, ufix(8)), numChannels, name);
    }
    // The length is passed as a value and ends up as the delay length parameter of the operation
    // type, so two delays of equal length and data type also have equal types.
    Operation* delay(InputDescription& g, int numChannels, const fsdk::PureValueRef& length,
                     const fsdk::PureValueRef& type) {
        return g.addNewOperation(opType("delayBlock", 0, 1, 1, type, {{key(fsdk::A_DELAY_LENGTH), length}}),
                                 numChannels, "delay");
    }
    // The one operation that drives channel `chan` of the input.
    static const Operation* driverOf(const Operation* op, int input = 0, int chan = 0) {
        return op->getDriver(input, chan).getOpPortPair().first;
    }
    // Follows output port 0 only and keeps the order of the driven list without removing repeats,
    // so comparisons against a literal vector also check the order of the consumers.
    static std::vector<const Operation*> consumersOf(const Operation* op, int chan = 0) {
        std::vector<const Operation*> result;
        for (const TerminalSpecification& t : op->getDrivenList(0, chan)) result.push_back(t.getOpPortPair().first);
        return result;
    }
    // Returns 0 for an operation that is neither a sample write nor a sample read, which lets
    // callers use the result both as a condition and as a letter.
    static int sampleKind(const Operation* op) {
        const OperationType t = op->getOpType();
        return SampleDelaySplitter::isSampleWriteOpType(t) ? 'W' : SampleDelaySplitter::isSampleReadOpType(t) ? 'R' : 0;
    }
    // Gives one letter per operation in list order, so position k in the string is the operation
    // at index k of getOperationsConst(). Checking the string first makes the fixed indexes used
    // afterwards meaningful.
    static std::string kinds(const InputDescription& g) {
        std::string result;
        for (const Operation* op : g.getOperationsConst()) result += sampleKind(op) ? char(sampleKind(op)) : '.';
        return result;
    }

    // Several tests run this one splitter on graph after graph, so a split must not depend on
    // anything left over from the graph before it.
    SampleDelaySplitter splitter;
};

// A delay of length 3 becomes three write and read pairs, six operations in a row between a and b.
// The delay itself leaves the graph, so a and b take positions 0 and 1 and the chain takes
// positions 2 to 7.
TEST_F(TransformTest, DelaysBecomeChainsOfSampleWritesAndReads) {
    InputDescription g(1);
    Operation* a = plain(g, 1, "a", 0);
    Operation* d = delay(g, 1, num(3), sfix(18, 6));
    Operation* b = plain(g, 1, "b");
    g.addConnection(a, 0, d, 0);
    g.addConnection(d, 0, b, 0);
    splitter.splitSampleDelays(g);
    EXPECT_EQ(kinds(g), "..WRWRWR");
    const std::vector<const Operation*> ops = g.getOperationsConst();
    for (int k = 2; k < 8; ++k) {
        // The operations a, d and b took identifiers 1 to 3, so the first new one, at position 2,
        // has identifier 4 and the last, at position 7, has 9. The identifier of the removed delay
        // is not used again.
        EXPECT_EQ(ops[k]->getUniqueIdentifier(), k + 2);
        EXPECT_EQ(ops[k]->getName(), "");
        // The first write takes over the delay's driver; each later operation reads the one made
        // just before it, so creation order is also the order of the data flow.
        EXPECT_EQ(driverOf(ops[k]), k == 2 ? a : ops[k - 1]) << k;
        const OperationType t = ops[k]->getOpType();
        EXPECT_EQ(t.getLatency(), 6);
        EXPECT_TRUE(t.getBlockTypeRef() == fsdk::A_TERMINAL_BLOCK);
        // The delay's type sfix(18, 6) spans 18 + 6 = 24 bits, and only that width survives in the
        // sample operations, not the sign or the binary point.
        EXPECT_TRUE(t.getInputType(0) == ufix(24)) << "unsigned, as wide as the delay";
        EXPECT_TRUE(t.getOutputName(0) == num(0));
        // Even positions are writes and odd ones reads, because the chain starts with a write at
        // position 2.
        EXPECT_TRUE(t.getParamValue(key(A_SPLIT_DELAY_OPERATION)) ==
                    key(k % 2 == 0 ? A_SPLIT_DELAY_WRITE : A_SPLIT_DELAY_READ));
        EXPECT_TRUE(SampleDelaySplitter::isSampleOpType(t));
    }
    EXPECT_EQ(driverOf(b), ops[7]);
    // Type equality covers the parameters. All writes of one delay share a type and so do all
    // reads, but a write and a read never compare equal even though block type, latency and ports
    // match.
    EXPECT_FALSE(ops[2]->getOpType() == ops[3]->getOpType()) << "write and read types differ in their parameter";
    EXPECT_TRUE(ops[2]->getOpType() == ops[4]->getOpType());
    EXPECT_FALSE(SampleDelaySplitter::isSampleOpType(a->getOpType()));
}

// Four separate sources drive the four channels of one delay, so a split that wired whole
// operations instead of single channels would lose three of the drivers.
TEST_F(TransformTest, EachChannelOfADelayKeepsItsDriverAndConsumers) {
    InputDescription g(4);
    std::vector<Operation*> drivers;
    for (int c = 0; c < 4; ++c) drivers.push_back(plain(g, 1, "s" + std::to_string(c), 0));
    Operation* d = delay(g, 4, num(2), ufix(8));
    // This longer form connects a single channel: channel 0 of source c goes to channel c of the
    // delay. The shorter form used below connects channel by channel across the full width.
    for (int c = 0; c < 4; ++c) g.addConnection(drivers[c], 0, 0, d, 0, c);
    Operation* consumerA = plain(g, 4, "ca");
    Operation* consumerB = plain(g, 4, "cb");
    Operation* idle = delay(g, 4, num(1), ufix(8));  // feeds nothing
    g.addConnection(d, 0, consumerA, 0);
    g.addConnection(d, 0, consumerB, 0);
    g.addConnection(consumerB, 0, idle, 0);
    splitter.splitSampleDelays(g);
    const std::vector<const Operation*> ops = g.getOperationsConst();
    // The six dots are the four sources and the two consumers. The delay of 2 gives WRWR at
    // positions 6 to 9 and the idle delay of 1 gives WR at 10 and 11.
    ASSERT_EQ(kinds(g), "......WRWRWR");
    const Operation* firstWrite = ops[6];
    const Operation* lastRead = ops[9];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(driverOf(firstWrite, 0, c), drivers[c]) << c;
    EXPECT_EQ(driverOf(consumerA, 0, 2), lastRead);
    EXPECT_EQ(consumerA->getDriver(0, 2).getBaseChannelNum(), 2);
    // Both consumers hang on the last read in the order in which they were connected to the delay.
    EXPECT_EQ(consumersOf(lastRead, 1), (std::vector<const Operation*>{consumerA, consumerB}));
    EXPECT_EQ(driverOf(ops[10]), consumerB);
    // A delay without consumers is still split; its last read simply drives nothing.
    EXPECT_TRUE(consumersOf(ops[11]).empty());
}

// Two delays of length 1 in series must give the same chain whether the upstream or the downstream
// one was created first. In both cases the driver or the consumer of a delay is itself a delay
// that gets replaced, and no link may be left pointing at it.
TEST_F(TransformTest, ChainedDelaysJoinWhicheverComesFirst) {
    for (bool firstFirst : {true, false}) {
        InputDescription g(1);
        Operation* a = plain(g, 1, "a", 0);
        Operation* b = plain(g, 1, "b");
        Operation* second = nullptr;
        Operation* first = nullptr;
        if (firstFirst) {
            first = delay(g, 1, num(1), ufix(8));
            second = delay(g, 1, num(1), ufix(8));
        } else {
            second = delay(g, 1, num(1), ufix(8));
            first = delay(g, 1, num(1), ufix(8));
        }
        g.addConnection(a, 0, first, 0);
        g.addConnection(first, 0, second, 0);
        g.addConnection(second, 0, b, 0);
        splitter.splitSampleDelays(g);
        // b <- R <- W <- R <- W <- a
        const Operation* op = b;
        std::string path;
        // Walks upstream from b, so the letters come out in reverse of the data flow. Four steps
        // cross both pairs and end on the first write, whose driver must then be a.
        for (int k = 0; k < 4; ++k) {
            op = driverOf(op);
            path += char(sampleKind(op));
        }
        EXPECT_EQ(path, "RWRW") << firstFirst;
        EXPECT_EQ(driverOf(op), a) << firstFirst;
        // Two plain operations and two pairs remain, which shows that both original delays are
        // gone.
        EXPECT_EQ(g.getOperations().size(), 6u);
    }
}

TEST_F(TransformTest, DelayLengthsOfZeroAndBelowAndLoopsOntoItself) {
    {  // length 0: the drivers feed the consumers directly
        InputDescription g(2);
        Operation* a = plain(g, 2, "a", 0);
        Operation* d = delay(g, 2, num(0), ufix(8));
        Operation* b = plain(g, 2, "b");
        g.addConnection(a, 0, d, 0);
        g.addConnection(d, 0, b, 0);
        // No write or read is made for length 0. The consumer is joined to the delay's driver
        // channel by channel, so channel 1 of b reads channel 1 of a.
        splitter.splitSampleDelays(g);
        EXPECT_EQ(kinds(g), "..");
        EXPECT_EQ(driverOf(b, 0, 1), a);
        EXPECT_EQ(b->getDriver(0, 1).getBaseChannelNum(), 1);
    }
    {  // a delay of 2 that feeds itself: its last read feeds its first write
        InputDescription g(1);
        Operation* d = delay(g, 1, num(2), ufix(8));
        Operation* b = plain(g, 1, "b");
        // The loop is connected before b, and the consumer list checked below depends on that
        // order: first the chain's own first write, then b.
        g.addConnection(d, 0, d, 0);
        g.addConnection(d, 0, b, 0);
        splitter.splitSampleDelays(g);
        const std::vector<const Operation*> ops = g.getOperationsConst();
        // Only b is kept, at position 0. The chain occupies 1 to 4, with the first write at 1 and
        // the last read at 4, which closes the loop.
        ASSERT_EQ(kinds(g), ".WRWR");
        EXPECT_EQ(driverOf(ops[1]), ops[4]);
        EXPECT_EQ(consumersOf(ops[4]), (std::vector<const Operation*>{ops[1], b}));
    }
    // Lengths the splitter refuses with a TdmshareException. The whole message is compared,
    // including the operation name and the offending length, so a change of wording must be made
    // here too.
    const struct {
        const char* label;
        int length;
        bool loop;
        const char* text;
    } refused[] = {
        {"negative", -1, false, "The sample delay \"delay\" has a negative length (-1)."},
        {"zero onto itself", 0, true,
         "The sample delay \"delay\" of length 0 feeds itself: its value is never defined."},
    };
    for (const auto& row : refused) {
        InputDescription g(1);
        Operation* a = plain(g, 1, "a", 0);
        Operation* d = delay(g, 1, num(row.length), ufix(8));
        // In the loop row the delay is its own driver. Removing a delay of length 0 would then
        // leave no source to connect its consumers to.
        g.addConnection(row.loop ? d : a, 0, d, 0);
        EXPECT_EQ(thrownText<TdmshareException>([&] { splitter.splitSampleDelays(g); }), row.text) << row.label;
    }
}

// A missing length or one that is not an integer is a failed check rather than an exception,
// unlike a negative length. The expected strings are the source text of the check conditions, so
// even renaming a variable inside such a condition breaks this test.
TEST_F(TransformTest, BrokenDelaysFailTheirChecks) {
    const struct {
        const char* label;
        OperationType::ParamMap params;
        const char* condition;
    } rows[] = {
        {"no length", {}, "it != m_internal->paramToValsMap.end()"},
        {"not an integer",
         {{key(fsdk::A_DELAY_LENGTH), fsdk::NumberValue::get(1.5, ctx)}},
         "delayLengthRef.valid() && delayLengthRef->isInt()"},
        {"not a number",
         {{key(fsdk::A_DELAY_LENGTH), str("two")}},
         "delayLengthRef.valid() && delayLengthRef->isInt()"},
    };
    for (const auto& row : rows) {
        InputDescription g(1);
        Operation* a = plain(g, 1, "a", 0);
        Operation* d = g.addNewOperation(opType("delayBlock", 0, 1, 1, ufix(8), row.params), 1, "d");
        g.addConnection(a, 0, d, 0);
        EXPECT_EQ(failedCheck([&] { splitter.splitSampleDelays(g); }).condition, row.condition) << row.label;
    }
}

// Whether an input needs a no-op value depends on the block type and, for FIFOs and memories, on
// the input's name: enable and acknowledge inputs need one while data inputs do not. Both
// accumulator inputs need one and the adder input does not.
TEST_F(TransformTest, NoOpValuesByBlockTypeAndInput) {
    const NoOpQuery query;
    // Builds a type from a block and its input names alone. There are no outputs, and every input
    // gets the type ufix(1), one entry per name, so that the two lists have equal length.
    auto typeOf = [&](const fsdk::StaticString& block, const std::vector<fsdk::PureValueRef>& inputs) {
        return OperationType(key(block), {}, 1, inputs, {}, std::vector<fsdk::PureValueRef>(inputs.size(), ufix(1)),
                             {});
    };
    const OperationType acc = typeOf(fsdk::A_ACC_BLOCK, {num(0), num(1)});
    const OperationType fifo =
        typeOf(fsdk::A_FIFO_BLOCK, {str("data"), key(fsdk::A_FIFO_PORT_WRITE_EN), key(fsdk::A_FIFO_PORT_READ_ACK)});
    const OperationType mem = typeOf(fsdk::A_DUAL_MEM_BLOCK, {str("data"), key(fsdk::A_DUAL_MEM_PORT_WRITE1_EN)});
    const OperationType add = typeOf(fsdk::A_ADD_BLOCK, {num(0), num(1)});
    const struct {
        const char* label;
        OperationType type;
        int input;
        bool needs;
    } rows[] = {
        {"accumulator 0", acc, 0, true},       {"accumulator 1", acc, 1, true},  {"fifo data", fifo, 0, false},
        {"fifo write enable", fifo, 1, true},  {"fifo read ack", fifo, 2, true}, {"memory data", mem, 0, false},
        {"memory write enable", mem, 1, true}, {"adder", add, 0, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(query.inputRequiresNoOpValue(row.type, row.input), row.needs) << row.label;
        // The value may be asked for only where one is needed; for the other rows that call would
        // be a failed check.
        if (row.needs) {
            EXPECT_EQ(query.noOpValueOfInput(row.type, row.input)->toInt(), 0) << row.label;
        }
    }
    // Input 0 of the FIFO is a valid input without a no-op value. Callers therefore have to ask
    // inputRequiresNoOpValue first, since noOpValueOfInput does not answer with an empty value.
    EXPECT_EQ(failedCheck([&] { query.noOpValueOfInput(fifo, 0); }).condition, "it2 != m_noOpOperationTable.end()");
    // The accumulator has inputs 0 and 1, so 2 is the first number past the end and -1 the first
    // below the start. Both methods make the same range check before they look anything up.
    for (auto call : std::vector<std::function<void()>>{[&] { query.inputRequiresNoOpValue(acc, 2); },
                                                        [&] { query.noOpValueOfInput(acc, -1); }}) {
        const Check check = failedCheck(call);
        EXPECT_EQ(check.condition, "inputNum >= 0 && inputNum < opType.getNumInputs()");
        EXPECT_EQ(check.source, "tdmshare/blockspecific_noop_query");
    }
}

// Only the four-channel accumulator is replaced. An accumulator that already has one channel, the
// counter with its four channels, and the plain and output operations must survive as the same
// objects.
TEST_F(TransformTest, StatefulOperationsAreSplitPerChannel) {
    InputDescription g(4);
    Operation* src = plain(g, 4, "src", 0);
    Operation* acc = g.addNewOperation(opType(fsdk::A_ACC_BLOCK.getString(), 2, 1, 1, ufix(8)), 4, "acc");
    Operation* single = g.addNewOperation(opType(fsdk::A_ACC_BLOCK.getString(), 2, 1, 1, ufix(8)), 1, "single");
    Operation* counter = g.addNewOperation(opType(fsdk::A_COUNTER_BLOCK.getString(), 2, 0, 1, ufix(8)), 4, "counter");
    Operation* sink = plain(g, 4, "sink");
    Operation* out = g.addNewOperation(opType(fsdk::A_OUTPUT_BLOCK.getString(), 0, 1, 0, ufix(8)), 4, "out");
    g.addConnection(src, 0, acc, 0);
    g.addConnection(acc, 0, sink, 0);
    g.addConnection(sink, 0, out, 0);
    // Connects just channel 0, because the single accumulator has no other channel to receive the
    // rest of src.
    g.addConnection(src, 0, 0, single, 0, 0);
    OutputsAndStateHandler::dechanneliseStatefulOperations(g);
    const std::vector<const Operation*> ops = g.getOperationsConst();
    // Six operations less the split one plus its four replacements makes 9.
    ASSERT_EQ(ops.size(), 9u) << "grows by channels - 1";
    for (const Operation* op : ops) EXPECT_NE(op->getUniqueIdentifier(), 2) << "the split accumulator is gone";
    for (const Operation* kept : {static_cast<const Operation*>(src), static_cast<const Operation*>(single),
                                  static_cast<const Operation*>(counter), static_cast<const Operation*>(sink),
                                  static_cast<const Operation*>(out)})
        EXPECT_TRUE(g.operationExists(kept)) << kept->getName();
    for (int c = 0; c < 4; ++c) {
        // The five kept operations fill positions 0 to 4, so the replacement for channel c is at 5
        // + c. Its identifier is 7 + c because 1 to 6 were handed out above.
        const Operation* replacement = ops[5 + c];
        EXPECT_EQ(replacement->getUniqueIdentifier(), 7 + c);
        EXPECT_EQ(replacement->getNumChannels(), 1);
        EXPECT_EQ(replacement->getName(), "");
        EXPECT_EQ(driverOf(replacement), src);
        // The channel number moves from the operation to the wiring: replacement c reads channel c
        // of src on its only channel, and channel c of sink reads channel 0 of replacement c.
        EXPECT_EQ(replacement->getDriver(0, 0).getBaseChannelNum(), c);
        EXPECT_EQ(driverOf(sink, 0, c), replacement);
        EXPECT_EQ(sink->getDriver(0, c).getBaseChannelNum(), 0);
    }
}

TEST_F(TransformTest, NeighbouringStatefulOperationsAndLoopsAreWiredChannelByChannel) {
    // b reads a; made in both orders, the result is wired alike.
    for (bool aFirst : {true, false}) {
        InputDescription g(3);
        Operation* src = plain(g, 3, "src", 0);
        // A FIFO whose only input is the write enable, used for both a and b so that a stateful
        // operation directly feeds another one of the same type.
        const OperationType fifoType(key(fsdk::A_FIFO_BLOCK), {}, 3, {key(fsdk::A_FIFO_PORT_WRITE_EN)}, {num(0)},
                                     {ufix(1)}, {ufix(1)});
        Operation* b = nullptr;
        Operation* a = nullptr;
        if (aFirst) a = g.addNewOperation(fifoType, 3, "a");
        b = g.addNewOperation(fifoType, 3, "b");
        if (!aFirst) a = g.addNewOperation(fifoType, 3, "a");
        g.addConnection(src, 0, a, 0);
        g.addConnection(a, 0, b, 0);
        OutputsAndStateHandler::dechanneliseStatefulOperations(g);
        // src stays, and a and b each become three operations: 1 + 3 + 3 = 7.
        ASSERT_EQ(g.getOperations().size(), 7u);
        // Channel of src behind each replacement of a; replacements of b in
        // creation order, channel 0 first.
        std::map<const Operation*, int> channelOfA;
        std::vector<const Operation*> ofB;
        for (const Operation* op : g.getOperationsConst()) {
            // src has no input, so it must be skipped before its driver is looked up.
            if (op == src) continue;
            // The replacements carry no name, so they are told apart by their driver: those fed by
            // src come from a, the others from b.
            if (driverOf(op) == src)
                channelOfA[op] = op->getDriver(0, 0).getBaseChannelNum();
            else
                ofB.push_back(op);
        }
        ASSERT_EQ(ofB.size(), 3u) << aFirst;
        // The lookup with at() also fails if a replacement of b is driven by anything other than a
        // replacement of a, for example by an operation that was split away.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(channelOfA.at(driverOf(ofB[c])), c) << aFirst;
    }
    // An accumulator that feeds its own second input keeps that loop per channel.
    InputDescription g(2);
    Operation* src = plain(g, 2, "src", 0);
    Operation* acc = g.addNewOperation(opType(fsdk::A_ACC_BLOCK.getString(), 2, 2, 1, ufix(8)), 2, "acc");
    g.addConnection(src, 0, acc, 0);
    // The accumulator is both driver and consumer of this connection, so both ends have to move to
    // the same replacement.
    g.addConnection(acc, 0, acc, 1);
    OutputsAndStateHandler::dechanneliseStatefulOperations(g);
    const std::vector<const Operation*> ops = g.getOperationsConst();
    // src and one accumulator per channel, at positions 1 and 2.
    ASSERT_EQ(ops.size(), 3u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(driverOf(ops[1 + c], 0), src);
        EXPECT_EQ(ops[1 + c]->getDriver(0, 0).getBaseChannelNum(), c);
        EXPECT_EQ(driverOf(ops[1 + c], 1), ops[1 + c]) << "its own loop, channel " << c;
        // The loop is the only consumer, so no connection to the other channel's accumulator may
        // appear.
        EXPECT_EQ(consumersOf(ops[1 + c]), (std::vector<const Operation*>{ops[1 + c]}));
    }
}

}  // namespace
}  // namespace test
}  // namespace folder
