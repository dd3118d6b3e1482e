// The connection index of one operation graph: which output channel drives
// an input channel, and which input channels an output channel drives, at
// channel-range granularity. Lookups answer in connection order: output
// terminals in the order of their first connection, each with its driven
// terminals in the order they were connected; nothing is merged.
//
// Every input channel has at most one driver: a connection onto an input
// channel that is already driven is a failed check.
#pragma once

#include <tdmshare/graph/operation.h>

#include <memory>
#include <vector>

namespace folder {

class OperationConnectivityImpl;

class OperationConnectivity {
public:
    OperationConnectivity();
    ~OperationConnectivity();
    OperationConnectivity(const OperationConnectivity&) = delete;
    OperationConnectivity& operator=(const OperationConnectivity&) = delete;

    // Whole range to whole range (equal channel counts).
    void setConnection(const Operation& outOp, int outPort, const Operation& inOp, int inPort);
    // Whole output range to one input channel.
    void setConnection(const Operation& outOp, int outPort, const Operation& inOp, int inPort, int inChan);
    // One output channel to the whole input range.
    void setConnection(const Operation& outOp, int outPort, int outChan, const Operation& inOp, int inPort);
    void setConnection(const Operation& outOp, int outPort, int outChan, const Operation& inOp, int inPort, int inChan);

    // Removes every connection into and out of the operation.
    void disconnect(const Operation& op);

    std::vector<TerminalSpecification> lookupFromOutput(const Operation& op, int outPort) const;
    std::vector<TerminalSpecification> lookupFromOutput(const Operation& op, int outPort, int chan) const;
    std::vector<ConnectionSpecification> getConnectionsFromOutput(const Operation& op, int outPort) const;
    std::vector<ConnectionSpecification> getConnectionsFromOutput(const Operation& op, int outPort, int chan) const;
    std::vector<TerminalSpecification> lookupFromInput(const Operation& op, int inPort) const;
    // The one terminal driving the input channel; none or several is a
    // failed check.
    TerminalSpecification lookupFromInput(const Operation& op, int inPort, int chan) const;
    std::vector<ConnectionSpecification> getConnectionsFromInput(const Operation& op, int inPort) const;
    ConnectionSpecification getConnectionFromInput(const Operation& op, int inPort, int chan) const;

private:
    std::unique_ptr<OperationConnectivityImpl> mImpl;
};

}  // namespace folder
