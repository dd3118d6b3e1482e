// Operations, variables and terminals; the connection index and the graph
// container that owns both.
#include <tdmshare/graph/input_description.h>

#include <algorithm>
#include <vector>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// A graph of four channels, made anew for each test, so identifiers start at 1 and the expected
// keys can be written as plain numbers. An operation's channel count is given separately and may
// differ from the graph's, as with the eight channels in the overlap test.
class ConnectivityTest : public FolderTest {
protected:
    Operation* op(int numChannels, int numInputs = 1, int numOutputs = 1, const std::string& name = "") {
        return graph.addNewOperation(opType("addBlock", 1, numInputs, numOutputs, ufix(8)), numChannels, name);
    }
    // (identifier, port, base, channels) of a terminal.
    static std::vector<int> key(const TerminalSpecification& t) {
        return {t.getOpPortPair().first->getUniqueIdentifier(), t.getOpPortPair().second, t.getBaseChannelNum(),
                t.getNumChannels()};
    }
    static std::vector<std::vector<int>> keys(const std::vector<TerminalSpecification>& ts) {
        std::vector<std::vector<int>> result;
        for (const TerminalSpecification& t : ts) result.push_back(key(t));
        return result;
    }
    using Keys = std::vector<std::vector<int>>;

    InputDescription graph{4};
};

TEST_F(ConnectivityTest, OverlapOfChannelRanges) {
    const Operation* a = op(8);
    const TerminalSpecification t(OperationPortPair(a, 0), 2, 3);  // channels 2..4
    // The terminal's range 2..4 is cut with the row's range: the start is the larger base and the
    // end the smaller last channel. For {3, 4}, channels 3..6, this leaves 3..4, so base 3 and
    // count 2. Past the end, {5, 2} keeps its base 5 with count 0, while {3, -1}, which has no
    // channels itself, gives base 0.
    const struct {
        int base, count, wantBase, wantCount;
    } rows[] = {{0, 0, 0, 0}, {3, -1, 0, 0}, {5, 2, 5, 0}, {0, 8, 2, 3}, {3, 4, 3, 2}, {0, 3, 2, 1}};
    for (const auto& row : rows) {
        const auto overlap = t.getOverlap(TerminalSpecification::ChannelRange(row.base, row.count));
        EXPECT_EQ(overlap.getBaseChannelNum(), row.wantBase) << row.base << "+" << row.count;
        EXPECT_EQ(overlap.getNumChannels(), row.wantCount) << row.base << "+" << row.count;
    }
    // Channel 4 is the last one inside and 5 the first outside. The third terminal has a channel
    // inside, so only its port can rule it out.
    EXPECT_TRUE(t.overlaps(TerminalSpecification(OperationPortPair(a, 0), 4)));
    EXPECT_FALSE(t.overlaps(TerminalSpecification(OperationPortPair(a, 0), 5)));
    EXPECT_FALSE(t.overlaps(TerminalSpecification(OperationPortPair(a, 1), 3)));
}

TEST_F(ConnectivityTest, LookupsFollowChannelsThroughRanges) {
    Operation* out = op(4);
    Operation* in = op(4);
    graph.addConnection(out, 0, in, 0);
    // The whole ports are connected, yet a question about one channel is answered with that
    // channel alone: input channel 2 of operation 2 is driven by output channel 2 of operation 1.
    EXPECT_EQ(keys({graph.getConnectivity().lookupFromInput(*in, 0, 2)}), (Keys{{1, 0, 2, 1}}));
    EXPECT_EQ(keys(graph.getConnectivity().lookupFromOutput(*out, 0, 3)), (Keys{{2, 0, 3, 1}}));

    // Output channel 1 into the whole input of a one-channel operation.
    InputDescription mixed(4);
    Operation* wide = mixed.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 4, "");
    Operation* narrow = mixed.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 1, "");
    mixed.getConnectivity().setConnection(*wide, 0, 1, *narrow, 0);
    // The lookup maps channels by their place in the connection, not by number: input channel 0 of
    // operation 2 comes from output channel 1 of operation 1. Each graph counts its own
    // identifiers, so these start at 1 again.
    EXPECT_EQ(keys({narrow->getDriver(0, 0)}), (Keys{{1, 0, 1, 1}}));
    const ConnectionSpecification c = narrow->getInputConnection(0, 0);
    EXPECT_EQ(key(c.getOutputSpecification()), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(key(c.getInputSpecification()), (std::vector<int>{2, 0, 0, 1}));
}

TEST_F(ConnectivityTest, OneOutputConnectedWholeAndByChannelListsBothInFirstConnectionOrder) {
    Operation* out = op(4);
    Operation* whole = op(4);
    Operation* single = graph.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 1, "");
    graph.getConnectivity().setConnection(*out, 0, *whole, 0);
    graph.getConnectivity().setConnection(*out, 0, 3, *single, 0);
    // Channel 3 is read twice, by channel 3 of the whole connection and by channel 0 of the
    // one-channel operation. Channel 1 is carried by the whole connection only, so the second
    // reader must be missing there.
    EXPECT_EQ(keys(out->getDrivenList(0, 3)), (Keys{{2, 0, 3, 1}, {3, 0, 0, 1}}));
    EXPECT_EQ(keys(out->getDrivenList(0, 1)), (Keys{{2, 0, 1, 1}}));
    const std::vector<OperationPortPair> ports = out->getDrivenPortList(0);
    ASSERT_EQ(ports.size(), 2u) << "each (operation, port) once";
    EXPECT_EQ(ports[0].first, whole);
    EXPECT_EQ(ports[1].first, single);
}

TEST_F(ConnectivityTest, BrokenConnectionsFailTheirChecks) {
    Operation* a = op(4);
    Operation* b = op(4);
    InputDescription other(4);
    Operation* two = other.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 2, "");
    Operation* four = other.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 4, "");
    // This fills all four input channels of b and leaves the input of a open, which the rows on
    // second drivers and on undriven channels rely on.
    graph.addConnection(a, 0, b, 0);
    // Four channels end at 3, so channel 4 fails, and so does base 2 with three channels, as 2 + 3
    // - 1 is 4. Both the condition and the source are compared because it matters which check
    // stops the call, not just that one does.
    const struct {
        const char* label;
        std::function<void()> call;
        const char* condition;
        const char* source;
    } rows[] = {
        {"channel counts", [&] { other.addConnection(four, 0, two, 0); },
         "outSpecification.getNumChannels() == inSpecification.getNumChannels()", "tdmshare/operation_connectivity"},
        // Each input channel has one driver.
        {"second driver", [&] { graph.addConnection(a, 0, 1, b, 0, 1); }, "inputChannelNotYetDriven",
         "tdmshare/operation_connectivity"},
        {"second whole connection", [&] { graph.addConnection(b, 0, b, 0); }, "inputChannelNotYetDriven",
         "tdmshare/operation_connectivity"},
        {"undriven channel", [&] { a->getDriver(0, 0); }, "connectedSpecs.size() == 1",
         "tdmshare/operation_connectivity"},
        {"undriven connection", [&] { a->getInputConnection(0, 0); }, "connectionList.size() == 1",
         "tdmshare/operation_connectivity"},
        {"negative channel", [&] { TerminalSpecification(OperationPortPair(a, 0), -1); }, "chanNum >= 0",
         "tdmshare/operation"},
        {"channel past the end", [&] { TerminalSpecification(OperationPortPair(a, 0), 4); },
         "chanNum < op->getNumChannels()", "tdmshare/operation"},
        {"negative base", [&] { TerminalSpecification(OperationPortPair(a, 0), -1, 2); }, "baseChanNum >= 0",
         "tdmshare/operation"},
        {"range past the end", [&] { TerminalSpecification(OperationPortPair(a, 0), 2, 3); },
         "baseChanNum + numChannels - 1 < op->getNumChannels()", "tdmshare/operation"},
        {"connection width",
         [&] {
             // Both terminals are valid by themselves, channels 0..1 of a and channel 1 of b; only
             // the widths, 2 against 1, disagree.
             ConnectionSpecification(TerminalSpecification(OperationPortPair(a, 0), 0, 2),
                                     TerminalSpecification(OperationPortPair(b, 0), 1));
         },
         "outputSpec.getNumChannels() == inputSpec.getNumChannels()", "tdmshare/operation"},
        {"output port", [&] { a->getPortVariable(1, 0); }, "outPortNum >= 0 && outPortNum < numOutputs()",
         "tdmshare/operation"},
        {"channel", [&] { a->getPortVariable(0, 4); }, "chanNum >= 0 && chanNum < m_numChannels", "tdmshare/operation"},
        {"port variables", [&] { a->getPortVariables(-1); }, "outPortNum >= 0 && outPortNum < numOutputs()",
         "tdmshare/operation"},
        {"reads of a missing input", [&] { graph.getVariableReadsFromInPort(b, 1); }, "inPortNum < op->numInputs()",
         "tdmshare/input_description"},
        {"reads of a negative input", [&] { graph.getVariableReadsFromInPort(b, -1); }, "inPortNum >= 0",
         "tdmshare/input_description"},
    };
    for (const auto& row : rows) {
        const Check check = failedCheck(row.call);
        EXPECT_EQ(check.condition, row.condition) << row.label;
        EXPECT_EQ(check.source, row.source) << row.label;
    }
}

TEST_F(ConnectivityTest, DisconnectLeavesNoConnectionOfTheOperation) {
    Operation* driver = op(4);
    Operation* middle = op(4);
    Operation* consumer = op(4);
    Operation* other = op(4);
    graph.addConnection(driver, 0, middle, 0);
    graph.addConnection(middle, 0, consumer, 0);
    graph.addConnection(driver, 0, other, 0);
    graph.removeAndDeleteOperation(middle);
    // The removed operation was both a reader and a driver, so both of its connections must go.
    // The driver keeps only operation 4, still over its full four channels, and the consumer is
    // left without a driver.
    EXPECT_EQ(keys(driver->getDrivenList(0)), (Keys{{4, 0, 0, 4}}));
    EXPECT_EQ(failedCheck([&] { consumer->getDriver(0, 1); }).condition, "connectedSpecs.size() == 1");
    // The input may be driven again afterwards.
    graph.addConnection(driver, 0, consumer, 0);
    // Order follows the connections and not the identifiers: operation 4 was connected to the
    // driver before operation 3.
    EXPECT_EQ(keys(driver->getDrivenList(0, 2)), (Keys{{4, 0, 2, 1}, {3, 0, 2, 1}}));
    graph.removeAndDeleteOperation(other);
    graph.removeAndDeleteOperation(consumer);
    EXPECT_TRUE(driver->getDrivenList(0).empty());
}

// Operations removed anywhere among many, in an order of their own as the
// graph's passes take them, and new ones added between the removals: the
// list keeps the rest in the order they were added, checked against a list
// kept beside it, and knows the removed ones no more.
TEST_F(ConnectivityTest, RemovingAmongManyOperationsKeepsTheOthersInOrder) {
    const int count = 60;
    std::vector<Operation*> expected;
    for (int k = 0; k < count; ++k) expected.push_back(op(1));
    // This copy never shrinks, so index k stays the operation made in round k of the loop, while
    // expected loses and gains entries.
    const std::vector<Operation*> first = expected;
    // 11 is prime to 60: the first 40 of 0, 11, 22, ... are all different.
    for (int step = 0; step < 40; ++step) {
        Operation* doomed = first[static_cast<std::size_t>(step * 11 % count)];
        const int identifier = doomed->getUniqueIdentifier();
        graph.removeAndDeleteOperation(doomed);
        expected.erase(std::find(expected.begin(), expected.end(), doomed));
        // This has to come before the next op(1): a new operation may be given the freed address,
        // and the old pointer would then match it.
        EXPECT_FALSE(graph.operationExists(doomed)) << identifier;
        // Eight of the 40 steps add an operation, steps 0, 5 and so on up to 35, so the list ends
        // with 60 - 40 + 8 = 28.
        if (step % 5 == 0) expected.push_back(op(1));
        ASSERT_EQ(graph.getOperations(), expected) << "after " << identifier;
    }
    const std::vector<const Operation*> constant(expected.begin(), expected.end());
    EXPECT_EQ(graph.getOperationsConst(), constant);
    for (const Operation* kept : expected) EXPECT_TRUE(graph.operationExists(kept));
}

TEST_F(ConnectivityTest, VariablesComeOutputMajorAndCompareByIdentifier) {
    const Operation* a = graph.addNewOperation(opType("addBlock", 1, 0, 2, ufix(8)), 3, "a");
    std::vector<std::pair<int, int>> got;
    for (const Variable& v : a->getVariables()) got.emplace_back(v.getPortNum(), v.getChannelNum());
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));

    // The copy keeps the identifier, which is what variables compare, but has an address of its
    // own, which is what terminals compare. A terminal made from a copy thus does not equal one
    // made from the original.
    const Operation copy(*a);
    EXPECT_TRUE(copy.getPortVariable(1, 2) == a->getPortVariable(1, 2)) << "same identifier";
    EXPECT_FALSE(TerminalSpecification(OperationPortPair(&copy, 0)) == TerminalSpecification(OperationPortPair(a, 0)))
        << "different addresses";
    const Operation* b = graph.addNewOperation(opType("addBlock", 1, 0, 2, ufix(8)), 3, "b");
    // By port and channel alone (1, 2) would come after (0, 0), so this holds only when the
    // operation's identifier, 1 against 2, is compared first.
    EXPECT_TRUE(a->getPortVariable(1, 2) < b->getPortVariable(0, 0));
    EXPECT_EQ(getVariableBitWidth(b->getPortVariable(1, 0)), 8);
}

TEST_F(ConnectivityTest, IdentifiersAreNeverReused) {
    Operation* first = op(4);
    Operation* second = op(4);
    EXPECT_EQ(first->getUniqueIdentifier(), 1);
    EXPECT_EQ(second->getUniqueIdentifier(), 2);
    const Variable gone = second->getPortVariable(0, 0);
    graph.removeAndDeleteOperation(second);
    // Asked before anything new can take the removed operation's place.
    EXPECT_FALSE(graph.variableExists(gone));
    EXPECT_FALSE(graph.operationExists(second));
    // One operation is left here, so a number derived from the list's size would be 2; the counter
    // goes on to 3.
    EXPECT_EQ(op(4)->getUniqueIdentifier(), 3);
    // The graph's channel count decides, not the operation's.
    const Operation* single = graph.addNewOperation(opType("addBlock", 1, 0, 1, ufix(8)), 1, "");
    EXPECT_TRUE(graph.variableExists(first->getPortVariable(0, 3)));
    EXPECT_EQ(graph.getOperations().size(), 3u);
    (void)single;
}

TEST_F(ConnectivityTest, ReadsOfVariablesPortsAndConnections) {
    Operation* writer = op(4);
    Operation* readerA = op(4);
    Operation* readerB = op(4);
    graph.addConnection(writer, 0, readerA, 0);
    graph.addConnection(writer, 0, readerB, 0);
    // A whole connection keeps channel numbers, so output channel 2 is read as input channel 2 by
    // both readers. The reads come in the order the connections were made.
    const std::vector<VariableRead> reads = graph.getVariableReadOps(writer->getPortVariable(0, 2));
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].getReadingOperation(), readerA);
    EXPECT_EQ(reads[1].getReadingOperation(), readerB);
    EXPECT_EQ(reads[1].getReadingChannelNum(), 2);
    EXPECT_TRUE(graph.getVariableReadOps(readerB->getPortVariable(0, 0)).empty());

    // A three-channel input wired channel by channel from three one-channel
    // operations.
    InputDescription byChannel(3);
    Operation* joined = byChannel.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 3, "");
    std::vector<const Operation*> singles;
    for (int c = 0; c < 3; ++c) {
        singles.push_back(byChannel.addNewOperation(opType("addBlock", 1, 0, 1, ufix(8)), 1, ""));
        // Each source gives its only channel, 0, to input channel c, so the variable's channel and
        // the reading channel differ for c above 0.
        byChannel.addConnection(singles.back(), 0, 0, joined, 0, c);
    }
    const std::vector<VariableRead> perChannel = byChannel.getVariableReadsFromInPort(joined, 0);
    ASSERT_EQ(perChannel.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(perChannel[c].getVariable() == singles[c]->getPortVariable(0, 0)) << c;
        EXPECT_EQ(perChannel[c].getReadingChannelNum(), c);
    }

    // Output channels 2..3 into input channels 0..1.
    InputDescription ranges(4);
    const Operation* wide = ranges.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 4, "");
    const Operation* half = ranges.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 2, "");
    // The reads follow from the specification alone, as nothing was connected in this graph. The
    // input terminal names no channels and so covers both of half's. Entry k pairs output channel
    // 2 + k with input channel k.
    const std::vector<VariableRead> carried = ranges.getVariableReadsInConnection(ConnectionSpecification(
        TerminalSpecification(OperationPortPair(wide, 0), 2, 2), TerminalSpecification(OperationPortPair(half, 0))));
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0].getVariable().getChannelNum(), 2);
    EXPECT_EQ(carried[0].getReadingChannelNum(), 0);
    EXPECT_EQ(carried[1].getVariable().getChannelNum(), 3);
    EXPECT_EQ(carried[1].getReadingChannelNum(), 1);
}

}  // namespace
}  // namespace test
}  // namespace folder
