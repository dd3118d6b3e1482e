// The folder's operation graph of one subsystem: it owns the operations and
// their connection index, hands out unique identifiers (1, 2, 3 ... in
// creation order, never reused) and answers what the later stages ask about
// variables and their reads.
//
// Built from a kit model by newFromFSDK, edited in place by sample-delay
// splitting and de-channelising, then only read by scheduling, allocation
// and the machine stages. Operations are disconnected before they are
// deleted, so no connection ever names an operation the graph lost.
#pragma once

#include <tdmshare/graph/operation.h>
#include <tdmshare/graph/operation_connectivity.h>

#include <fsdk/typeinferpass.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fsdk {
class Block;
class Model;
class Port;
}  // namespace fsdk

namespace folder {

class InputDescription {
public:
    // An empty graph over `numChannels` channels, with a connection index.
    explicit InputDescription(int numChannels = 1);
    // Deletes the operations without disconnecting them.
    ~InputDescription();
    InputDescription(const InputDescription&) = delete;
    InputDescription& operator=(const InputDescription&) = delete;

    // The graph of a typed, prepared model; the caller owns it. With
    // `attemptTightSchedule`, blocks whose type is not among
    // `overheadBlockTypes` get one cycle less of infrastructure latency.
    static std::unique_ptr<InputDescription> newFromFSDK(const fsdk::Model& model, const fsdk::RefChain& refChain,
                                                         int numChannels, fsdk::GlobalTypePass& typePass,
                                                         bool attemptTightSchedule,
                                                         const std::vector<fsdk::PureValueRef>& overheadBlockTypes);

    // A new operation with the next identifier, appended to the list; the
    // graph keeps it.
    Operation* addNewOperation(const OperationType& opType, int numChannels, const std::string& name);
    // Disconnects the operation from every neighbour and deletes it.
    void removeAndDeleteOperation(Operation* op);
    void addConnection(const Operation* outOp, int outPort, const Operation* inOp, int inPort);
    void addConnection(const Operation* outOp, int outPort, int outChan, const Operation* inOp, int inPort, int inChan);

    OperationConnectivity& getConnectivity() { return *mConnectivity; }
    const OperationConnectivity& getConnectivity() const { return *mConnectivity; }

    bool operationExists(const Operation* op) const;
    // The operation is in the graph, the port is one of its outputs and the
    // channel is below the graph's channel count.
    bool variableExists(Variable var) const;
    int getNumChannels() const { return mNumChannels; }

    std::vector<Operation*> getOperations() const;
    std::vector<const Operation*> getOperationsConst() const;

    // One read per input channel the variable drives, in connection order.
    std::vector<VariableRead> getVariableReadOps(Variable var) const;
    // One read per channel of the operation, in channel order.
    std::vector<VariableRead> getVariableReadsFromInPort(const Operation* op, int inPortNum) const;
    std::vector<VariableRead> getVariableReadsInConnection(const ConnectionSpecification& connection) const;

    // The distinct operation types of the graph, in type order.
    std::vector<OperationType> getOperationTypes() const;
    // "Operations:" and one line per operation, to the folder log.
    void log() const;

private:
    static OperationType buildOperationType(const fsdk::Block& block, const fsdk::RefChain& refChain,
                                            fsdk::GlobalTypePass& typePass, bool attemptTightSchedule,
                                            const std::set<fsdk::PureValueRef>& overheadBlockTypes);
    void splitConstants();
    int getAndIncrementOperationsUniqueID() { return mNextUniqueIdentifier++; }

    std::shared_ptr<OperationConnectivity> mConnectivity;
    // The operations in the order they were added; a removed one leaves an
    // empty place, so that a pass removing thousands of them, one by one,
    // neither searches the list nor shifts the rest of it each time.
    std::vector<std::unique_ptr<Operation>> mOperations;
    std::unordered_map<const Operation*, std::size_t> mPlaces;  // each operation's place in the list
    int mNumChannels;
    int mNextUniqueIdentifier;
};

// What graph building passes over: casts that change nothing but the bit
// pattern, type pins, constants that feed only type pins.
namespace fromFSDKUtils {

using BlockSet = std::set<const fsdk::Block*>;

bool isCastBlock(const fsdk::Block& block);
bool castHasClipWire(const fsdk::Block& castBlock);
fsdk::PureValueRef getCastInputType(const fsdk::Block& castBlock, const fsdk::RefChain& refChain,
                                    fsdk::GlobalTypePass& typePass);
fsdk::PureValueRef getCastOutputType(const fsdk::Block& castBlock, const fsdk::RefChain& refChain,
                                     fsdk::GlobalTypePass& typePass);
// Whether converting `from` to `to` with the saturation mode (may be empty)
// keeps every bit of the value: same fraction, and a widening of an
// unsigned value or a narrowing that wraps.
bool typeConversionIsReinterp(const fsdk::PureValueRef& from, const fsdk::PureValueRef& to,
                              const fsdk::PureValueRef& saturateMode);
bool canTreatConvertAsReinterp(const fsdk::Block& convertBlock, const fsdk::PureValueRef& inType,
                               const fsdk::PureValueRef& outType);
bool castChangesOnlyBitPattern(const fsdk::Block& castBlock, const fsdk::PureValueRef& inType,
                               const fsdk::PureValueRef& outType);
bool skipOverBlock(const fsdk::Block& block, const BlockSet& ignoredBlocks);
// The first consumers behind a chain of passed-over blocks, breadth first,
// each once.
std::vector<const fsdk::Port*> getNewPortsFromSkippedOver(const fsdk::Port& port, const BlockSet& ignoredBlocks);
// The casts graph building passes over.
BlockSet determineCastsWeCanIgnore(const fsdk::Model& model, const fsdk::RefChain& refChain,
                                   fsdk::GlobalTypePass& typePass);

}  // namespace fromFSDKUtils

}  // namespace folder
