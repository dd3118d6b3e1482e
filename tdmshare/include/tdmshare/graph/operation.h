// The values of the folder's data-flow graph:
//   Operation               one node, an instance of an operation type that
//                           processes a number of interleaved channels;
//   Variable                the value one output port writes for one channel;
//   VariableRead            one read of a variable by one input and channel;
//   TerminalSpecification   one end of a connection: a port of an operation
//                           with a contiguous range of its channels;
//   ConnectionSpecification an output terminal joined to an input terminal
//                           of the same width in channels.
//
// Operations, variables and reads order by the operations' unique
// identifiers. Terminals and operation-port pairs are the same as one
// another by operation address; they order by identifier first as well, so
// that every list sorted by them is the same in every run.
#pragma once

#include <tdmshare/graph/operation_type.h>

#include <string>
#include <utility>
#include <vector>

namespace folder {

class ConnectionSpecification;
class InputDescription;
class Operation;
class OperationConnectivity;
class TerminalSpecification;

using OperationPortPair = std::pair<const Operation*, int>;

// Identifier, then port, then address (apart only for copies of one
// operation); equal exactly when operation address and port are.
struct OperationPortPairCompare {
    bool operator()(const OperationPortPair& a, const OperationPortPair& b) const;
};

class Variable {
public:
    const Operation* getOperation() const { return mOperation; }
    int getPortNum() const { return mPortNum; }
    int getChannelNum() const { return mChannelNum; }

    // By the writing operation's identifier, then output port, then channel.
    bool operator<(const Variable& other) const;
    bool operator==(const Variable& other) const;
    bool operator!=(const Variable& other) const { return !(*this == other); }

private:
    Variable(const Operation* operation, int portNum, int channelNum)
        : mOperation(operation), mPortNum(portNum), mChannelNum(channelNum) {}

    const Operation* mOperation;
    int mPortNum;
    int mChannelNum;

    friend class Operation;
};

struct VariableCompare {
    bool operator()(const Variable& a, const Variable& b) const { return a < b; }
};

// The output bit width of the variable's port.
int getVariableBitWidth(const Variable& variable);

class VariableRead {
public:
    Variable getVariable() const { return mVariable; }
    const Operation* getReadingOperation() const { return mReadingOperation; }
    int getReadingPortNum() const { return mReadingPortNum; }
    int getReadingChannelNum() const { return mReadingChannelNum; }

    // By variable, then reading operation (identifier), port and channel.
    bool operator<(const VariableRead& other) const;
    bool operator==(const VariableRead& other) const;
    bool operator!=(const VariableRead& other) const { return !(*this == other); }

private:
    VariableRead(const Variable& variable, const Operation* readingOperation, int readingPortNum, int readingChannelNum)
        : mVariable(variable),
          mReadingOperation(readingOperation),
          mReadingPortNum(readingPortNum),
          mReadingChannelNum(readingChannelNum) {}

    Variable mVariable;
    const Operation* mReadingOperation;
    int mReadingPortNum;
    int mReadingChannelNum;

    friend class InputDescription;
};

class TerminalSpecification {
public:
    class ChannelRange {
    public:
        ChannelRange(int baseChannelNum, int numChannels)
            : mBaseChannelNum(baseChannelNum), mNumChannels(numChannels) {}
        int getBaseChannelNum() const { return mBaseChannelNum; }
        int getNumChannels() const { return mNumChannels; }

    private:
        int mBaseChannelNum;
        int mNumChannels;
    };

    // Every channel of the operation.
    explicit TerminalSpecification(const OperationPortPair& opPort);
    // One channel.
    TerminalSpecification(const OperationPortPair& opPort, int chanNum);
    TerminalSpecification(const OperationPortPair& opPort, int baseChanNum, int numChannels);

    OperationPortPair getOpPortPair() const { return OperationPortPair(mOperation, mPortNum); }
    ChannelRange getChannelRange() const { return mRange; }
    int getBaseChannelNum() const { return mRange.getBaseChannelNum(); }
    int getNumChannels() const { return mRange.getNumChannels(); }

    // The channels this terminal shares with the range (number 0 when none).
    ChannelRange getOverlap(const ChannelRange& range) const;
    // Same operation and port, and at least one channel in common.
    bool overlaps(const TerminalSpecification& other) const;

    bool operator<(const TerminalSpecification& other) const;
    bool operator==(const TerminalSpecification& other) const;
    bool operator!=(const TerminalSpecification& other) const { return !(*this == other); }

private:
    const Operation* mOperation;
    int mPortNum;
    ChannelRange mRange;
};

class ConnectionSpecification {
public:
    ConnectionSpecification(const TerminalSpecification& outputSpec, const TerminalSpecification& inputSpec);

    TerminalSpecification getOutputSpecification() const { return mOutput; }
    TerminalSpecification getInputSpecification() const { return mInput; }
    int getNumChannels() const { return mOutput.getNumChannels(); }

    bool operator<(const ConnectionSpecification& other) const;
    bool operator==(const ConnectionSpecification& other) const;
    bool operator!=(const ConnectionSpecification& other) const { return !(*this == other); }

private:
    TerminalSpecification mOutput;
    TerminalSpecification mInput;
};

// Created and deleted by its InputDescription only; every connection query
// goes through the graph's connectivity.
class Operation {
public:
    Operation(const Operation& other) = default;
    Operation& operator=(const Operation&) = delete;
    ~Operation() = default;

    int numInputs() const { return mOpType.getNumInputs(); }
    int numOutputs() const { return mOpType.getNumOutputs(); }
    std::string getName() const { return mName; }
    int getUniqueIdentifier() const { return mUniqueIdentifier; }
    int getNumChannels() const { return mNumChannels; }
    OperationType getOpType() const { return mOpType; }

    Variable getPortVariable(int outPortNum, int chanNum) const;
    // Channels 0 to n-1 of one output.
    std::vector<Variable> getPortVariables(int outPortNum) const;
    // Output 0 channels 0 to n-1, then output 1, and so on.
    std::vector<Variable> getVariables() const;

    // The single-channel output terminal that drives one input channel.
    TerminalSpecification getDriver(int inPortNum, int chanNum) const;
    OperationPortPair getDriverPort(int inPortNum, int chanNum) const;
    ConnectionSpecification getInputConnection(int inPortNum, int chanNum) const;
    std::vector<TerminalSpecification> getDriverList(int inPortNum) const;
    std::vector<ConnectionSpecification> getInputConnectionList(int inPortNum) const;
    std::vector<TerminalSpecification> getDrivenList(int outPortNum) const;
    std::vector<TerminalSpecification> getDrivenList(int outPortNum, int chanNum) const;
    std::vector<ConnectionSpecification> getOutputConnectionList(int outPortNum) const;
    std::vector<ConnectionSpecification> getOutputConnectionList(int outPortNum, int chanNum) const;
    // The distinct (operation, port) pairs of those terminals, sorted.
    std::vector<OperationPortPair> getDrivenPortList(int outPortNum) const;
    std::vector<OperationPortPair> getDrivenPortList(int outPortNum, int chanNum) const;
    std::vector<OperationPortPair> getDriverPortList(int inPortNum) const;

    bool operator<(const Operation& other) const { return mUniqueIdentifier < other.mUniqueIdentifier; }
    bool operator==(const Operation& other) const { return mUniqueIdentifier == other.mUniqueIdentifier; }

private:
    Operation(OperationConnectivity* connectivity, int numChannels, const OperationType& opType, int uniqueIdentifier,
              std::string name);

    static std::vector<OperationPortPair> specListToPortList(const std::vector<TerminalSpecification>& specs);

    OperationConnectivity* mConnectivity;
    OperationType mOpType;
    std::string mName;
    int mNumChannels;
    int mUniqueIdentifier;

    friend class InputDescription;
};

struct OperationPtrCompare {
    bool operator()(const Operation* a, const Operation* b) const { return *a < *b; }
};

}  // namespace folder
