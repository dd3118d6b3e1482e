// Operations, variables, reads, terminals and connections.
#include <tdmshare/graph/operation.h>

#include <tdmshare/graph/operation_connectivity.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "../common/check.h"

namespace folder {

namespace {

// Implements the graph's small value types and the queries of an operation. A Variable is one
// channel of an output port, a VariableRead adds the port and channel that read it, a
// TerminalSpecification is a run of channels on a port, and a ConnectionSpecification joins an
// output terminal to an input terminal. Their orderings start from operation identifiers, so an
// address matters only between operations with the same identifier. An Operation stores no links
// itself: its driver and driven queries pass to the OperationConnectivity it was built with, and
// the port lists reduce the terminals found to distinct ports.
const char* const kSourceFile = "tdmshare/operation";

}  // namespace

// Identifier first, so that sorted lists do not follow addresses; the address
// only keeps copies of one operation apart.
bool OperationPortPairCompare::operator()(const OperationPortPair& a, const OperationPortPair& b) const {
    // The port counts only within one identifier: port 1 of operation 3 sorts before port 0 of
    // operation 5.
    const auto keyA = std::make_tuple(a.first->getUniqueIdentifier(), a.second);
    const auto keyB = std::make_tuple(b.first->getUniqueIdentifier(), b.second);
    if (keyA != keyB) return keyA < keyB;
    return std::less<const Operation*>()(a.first, b.first);
}

// ------------------------------------------------------------ variables

bool Variable::operator<(const Variable& other) const {
    return std::make_tuple(mOperation->getUniqueIdentifier(), mPortNum, mChannelNum) <
           std::make_tuple(other.mOperation->getUniqueIdentifier(), other.mPortNum, other.mChannelNum);
}

// Compares identifiers, not addresses, so variables of two copies of one operation are equal when
// port and channel match. TerminalSpecification::operator== differs: it compares addresses.
bool Variable::operator==(const Variable& other) const {
    return mOperation->getUniqueIdentifier() == other.mOperation->getUniqueIdentifier() && mPortNum == other.mPortNum &&
           mChannelNum == other.mChannelNum;
}

int getVariableBitWidth(const Variable& variable) {
    return variable.getOperation()->getOpType().getOutputBitWidth(variable.getPortNum());
}

// The variable decides first, so in a sorted list the reads of one variable lie together, ordered
// by reader identifier, port and channel.
bool VariableRead::operator<(const VariableRead& other) const {
    if (mVariable != other.mVariable) return mVariable < other.mVariable;
    return std::make_tuple(mReadingOperation->getUniqueIdentifier(), mReadingPortNum, mReadingChannelNum) <
           std::make_tuple(other.mReadingOperation->getUniqueIdentifier(), other.mReadingPortNum,
                           other.mReadingChannelNum);
}

bool VariableRead::operator==(const VariableRead& other) const {
    return mVariable == other.mVariable &&
           mReadingOperation->getUniqueIdentifier() == other.mReadingOperation->getUniqueIdentifier() &&
           mReadingPortNum == other.mReadingPortNum && mReadingChannelNum == other.mReadingChannelNum;
}

// ------------------------------------------------------------ terminals

TerminalSpecification::TerminalSpecification(const OperationPortPair& opPort)
    : mOperation(opPort.first), mPortNum(opPort.second), mRange(0, opPort.first->getNumChannels()) {}

TerminalSpecification::TerminalSpecification(const OperationPortPair& opPort, int chanNum)
    : mOperation(opPort.first), mPortNum(opPort.second), mRange(chanNum, 1) {
    const Operation* op = mOperation;
    TDMSHARE_REQUIRE(chanNum >= 0, "chanNum >= 0");
    TDMSHARE_REQUIRE(chanNum < op->getNumChannels(), "chanNum < op->getNumChannels()");
}

TerminalSpecification::TerminalSpecification(const OperationPortPair& opPort, int baseChanNum, int numChannels)
    : mOperation(opPort.first), mPortNum(opPort.second), mRange(baseChanNum, numChannels) {
    const Operation* op = mOperation;
    TDMSHARE_REQUIRE(baseChanNum >= 0, "baseChanNum >= 0");
    // Tests the last channel, not the one past it: on an operation with 8 channels, base 5 with 3
    // channels ends at 7 and passes, while base 6 with 3 ends at 8 and fails.
    TDMSHARE_REQUIRE(baseChanNum + numChannels - 1 < op->getNumChannels(),
                     "baseChanNum + numChannels - 1 < op->getNumChannels()");
}

// Intersects channel ranges only; unlike in overlaps, operation and port play no part.
TerminalSpecification::ChannelRange TerminalSpecification::getOverlap(const ChannelRange& range) const {
    if (range.getNumChannels() <= 0) return ChannelRange(0, 0);
    // Both ends are inclusive: channels 2 to 5 against 4 to 7 give begin 4 and end 5, so the
    // result is 2 channels from base 4.
    const int begin = std::max(getBaseChannelNum(), range.getBaseChannelNum());
    const int end =
        std::min(getBaseChannelNum() + getNumChannels() - 1, range.getBaseChannelNum() + range.getNumChannels() - 1);
    // Disjoint ranges make the difference negative, hence the clamp: channels 0 to 1 against 4 to
    // 5 give 1 - 4 + 1 = -2, so the count is 0 while the base stays 4. An empty result shows in
    // the count, not in the base.
    return ChannelRange(begin, std::max(0, end - begin + 1));
}

// On the same operation object and port, the later start must not lie past the earlier end.
// Channels 0 to 1 and 2 to 3 are only neighbours: 2 <= 1 fails.
bool TerminalSpecification::overlaps(const TerminalSpecification& other) const {
    return mOperation == other.mOperation && mPortNum == other.mPortNum &&
           std::max(getBaseChannelNum(), other.getBaseChannelNum()) <=
               std::min(getBaseChannelNum() + getNumChannels() - 1,
                        other.getBaseChannelNum() + other.getNumChannels() - 1);
}

bool TerminalSpecification::operator<(const TerminalSpecification& other) const {
    const auto key =
        std::make_tuple(mOperation->getUniqueIdentifier(), mPortNum, getBaseChannelNum(), getNumChannels());
    const auto otherKey = std::make_tuple(other.mOperation->getUniqueIdentifier(), other.mPortNum,
                                          other.getBaseChannelNum(), other.getNumChannels());
    if (key != otherKey) return key < otherKey;
    // Equality tells terminals apart by address, so without this step terminals on two copies of
    // an operation could be unequal yet neither less than the other, and a std::set would keep
    // just one of them.
    return std::less<const Operation*>()(mOperation, other.mOperation);
}

bool TerminalSpecification::operator==(const TerminalSpecification& other) const {
    return mOperation == other.mOperation && mPortNum == other.mPortNum &&
           getBaseChannelNum() == other.getBaseChannelNum() && getNumChannels() == other.getNumChannels();
}

// ------------------------------------------------------------ connections

ConnectionSpecification::ConnectionSpecification(const TerminalSpecification& outputSpec,
                                                 const TerminalSpecification& inputSpec)
    : mOutput(outputSpec), mInput(inputSpec) {
    // InputDescription::getVariableReadsInConnection steps through both sides with a single
    // channel count, so it depends on this equality.
    TDMSHARE_REQUIRE(outputSpec.getNumChannels() == inputSpec.getNumChannels(),
                     "outputSpec.getNumChannels() == inputSpec.getNumChannels()");
}

bool ConnectionSpecification::operator<(const ConnectionSpecification& other) const {
    if (mOutput != other.mOutput) return mOutput < other.mOutput;
    return mInput < other.mInput;
}

bool ConnectionSpecification::operator==(const ConnectionSpecification& other) const {
    return mOutput == other.mOutput && mInput == other.mInput;
}

// ------------------------------------------------------------ operations

Operation::Operation(OperationConnectivity* connectivity, int numChannels, const OperationType& opType,
                     int uniqueIdentifier, std::string name)
    : mConnectivity(connectivity),
      mOpType(opType),
      mName(std::move(name)),
      mNumChannels(numChannels),
      mUniqueIdentifier(uniqueIdentifier) {}

// The Variable keeps a pointer to this operation, so it must not be used to reach the operation
// once that is deleted.
Variable Operation::getPortVariable(int outPortNum, int chanNum) const {
    TDMSHARE_REQUIRE(outPortNum >= 0 && outPortNum < numOutputs(), "outPortNum >= 0 && outPortNum < numOutputs()");
    TDMSHARE_REQUIRE(chanNum >= 0 && chanNum < mNumChannels, "chanNum >= 0 && chanNum < m_numChannels");
    return Variable(this, outPortNum, chanNum);
}

std::vector<Variable> Operation::getPortVariables(int outPortNum) const {
    TDMSHARE_REQUIRE(outPortNum >= 0 && outPortNum < numOutputs(), "outPortNum >= 0 && outPortNum < numOutputs()");
    std::vector<Variable> variables;
    for (int chan = 0; chan < mNumChannels; ++chan) variables.push_back(Variable(this, outPortNum, chan));
    return variables;
}

std::vector<Variable> Operation::getVariables() const {
    std::vector<Variable> variables;
    // With ports in the outer loop, port p, channel c sits at index p * mNumChannels + c: with 3
    // channels, port 1, channel 2 is at index 5.
    for (int port = 0; port < numOutputs(); ++port)
        for (int chan = 0; chan < mNumChannels; ++chan) variables.push_back(Variable(this, port, chan));
    return variables;
}

TerminalSpecification Operation::getDriver(int inPortNum, int chanNum) const {
    return mConnectivity->lookupFromInput(*this, inPortNum, chanNum);
}

// Drops the channel of the driver, which can differ from chanNum because connections may join
// different channels; getDriver keeps it.
OperationPortPair Operation::getDriverPort(int inPortNum, int chanNum) const {
    return getDriver(inPortNum, chanNum).getOpPortPair();
}

ConnectionSpecification Operation::getInputConnection(int inPortNum, int chanNum) const {
    return mConnectivity->getConnectionFromInput(*this, inPortNum, chanNum);
}

std::vector<TerminalSpecification> Operation::getDriverList(int inPortNum) const {
    return mConnectivity->lookupFromInput(*this, inPortNum);
}

std::vector<ConnectionSpecification> Operation::getInputConnectionList(int inPortNum) const {
    return mConnectivity->getConnectionsFromInput(*this, inPortNum);
}

std::vector<TerminalSpecification> Operation::getDrivenList(int outPortNum) const {
    return mConnectivity->lookupFromOutput(*this, outPortNum);
}

std::vector<TerminalSpecification> Operation::getDrivenList(int outPortNum, int chanNum) const {
    return mConnectivity->lookupFromOutput(*this, outPortNum, chanNum);
}

std::vector<ConnectionSpecification> Operation::getOutputConnectionList(int outPortNum) const {
    return mConnectivity->getConnectionsFromOutput(*this, outPortNum);
}

std::vector<ConnectionSpecification> Operation::getOutputConnectionList(int outPortNum, int chanNum) const {
    return mConnectivity->getConnectionsFromOutput(*this, outPortNum, chanNum);
}

std::vector<OperationPortPair> Operation::getDrivenPortList(int outPortNum) const {
    return specListToPortList(getDrivenList(outPortNum));
}

std::vector<OperationPortPair> Operation::getDrivenPortList(int outPortNum, int chanNum) const {
    return specListToPortList(getDrivenList(outPortNum, chanNum));
}

std::vector<OperationPortPair> Operation::getDriverPortList(int inPortNum) const {
    return specListToPortList(getDriverList(inPortNum));
}

// Serves the driver and driven port lists alike: a port reached through several channel ranges is
// listed once, and no terminals give an empty list.
std::vector<OperationPortPair> Operation::specListToPortList(const std::vector<TerminalSpecification>& specs) {
    // The set both sorts and removes repeats: terminals on operation 4, port 0 for channels 0 and
    // 1, plus one on operation 2, port 1, reduce to (2, 1), (4, 0).
    std::set<OperationPortPair, OperationPortPairCompare> pairs;
    for (const TerminalSpecification& spec : specs) pairs.insert(spec.getOpPortPair());
    return std::vector<OperationPortPair>(pairs.begin(), pairs.end());
}

}  // namespace folder
