// The operation graph container: operations, identifiers, variable reads,
// the distinct types and the log dump.
#include <tdmshare/graph/input_description.h>

#include <algorithm>
#include <unordered_set>

#include <tdmshare/common/folder_log.h>

#include <algorithm>

#include "../common/check.h"

namespace folder {

namespace {
// Owns the operations of a graph and answers queries about them, while the links between them sit
// in one OperationConnectivity that each operation also points to. mOperations keeps the
// operations in the order they were added, and mPlaces maps each live pointer to its slot there. A
// removal empties the slot instead of closing the gap, so the indices stored for the other
// operations stay right. The read queries go to the connectivity through the operations and return
// VariableRead lists.
const char* const kSourceFile = "tdmshare/input_description";
}

InputDescription::InputDescription(int numChannels)
    : mConnectivity(std::make_shared<OperationConnectivity>()), mNumChannels(numChannels), mNextUniqueIdentifier(1) {}

InputDescription::~InputDescription() {
    // In list order, before the connectivity goes; nothing is disconnected.
    for (auto& op : mOperations) op.reset();
}

// The operation takes its own numChannels, kept apart from the graph's mNumChannels, and a raw
// pointer to the connectivity, which therefore has to outlive it. The graph keeps ownership of the
// returned operation.
Operation* InputDescription::addNewOperation(const OperationType& opType, int numChannels, const std::string& name) {
    TDMSHARE_REQUIRE(mConnectivity != nullptr, "m_connectivity != NULL");
    // The constructor is the graph's alone.
    mOperations.push_back(std::unique_ptr<Operation>(
        new Operation(mConnectivity.get(), numChannels, opType, getAndIncrementOperationsUniqueID(), name)));
    mPlaces.emplace(mOperations.back().get(), mOperations.size() - 1);
    return mOperations.back().get();
}

void InputDescription::removeAndDeleteOperation(Operation* op) {
    TDMSHARE_REQUIRE(mConnectivity != nullptr, "m_connectivity != NULL");
    const auto place = mPlaces.find(op);
    // Keeps the operation alive until the function returns, because disconnect below still takes a
    // reference to it; destroying it as it leaves its slot would make that reference dangle.
    std::unique_ptr<Operation> doomed;
    if (place != mPlaces.end()) {
        doomed = std::move(mOperations[place->second]);
        mPlaces.erase(place);
    }
    mConnectivity->disconnect(*op);
}

void InputDescription::addConnection(const Operation* outOp, int outPort, const Operation* inOp, int inPort) {
    TDMSHARE_REQUIRE(mConnectivity != nullptr, "m_connectivity != NULL");
    mConnectivity->setConnection(*outOp, outPort, *inOp, inPort);
}

void InputDescription::addConnection(const Operation* outOp, int outPort, int outChan, const Operation* inOp,
                                     int inPort, int inChan) {
    TDMSHARE_REQUIRE(mConnectivity != nullptr, "m_connectivity != NULL");
    mConnectivity->setConnection(*outOp, outPort, outChan, *inOp, inPort, inChan);
}

bool InputDescription::operationExists(const Operation* op) const { return mPlaces.count(op) != 0; }

bool InputDescription::variableExists(Variable var) const {
    const Operation* op = var.getOperation();
    // Existence comes first and looks at the pointer alone, so numOutputs() is not called on an
    // operation already removed from this graph.
    return operationExists(op) && var.getPortNum() >= 0 && var.getPortNum() < op->numOutputs() &&
           var.getChannelNum() >= 0 && var.getChannelNum() < mNumChannels;
}

std::vector<Operation*> InputDescription::getOperations() const {
    std::vector<Operation*> ops;
    ops.reserve(mPlaces.size());
    // Slots emptied by a removal are null and are skipped: with A, B and C added and B removed,
    // the result is A, C.
    for (const auto& op : mOperations)
        if (op) ops.push_back(op.get());
    return ops;
}

std::vector<const Operation*> InputDescription::getOperationsConst() const {
    const std::vector<Operation*> ops = getOperations();
    return std::vector<const Operation*>(ops.begin(), ops.end());
}

std::vector<VariableRead> InputDescription::getVariableReadOps(Variable var) const {
    std::vector<VariableRead> reads;
    for (const TerminalSpecification& drivenSpec :
         var.getOperation()->getDrivenList(var.getPortNum(), var.getChannelNum())) {
        // A VariableRead names a single reading channel, so a wider entry would lose all but its
        // base channel.
        TDMSHARE_REQUIRE(drivenSpec.getNumChannels() == 1, "drivenSpec.getNumChannels() == 1");
        const OperationPortPair reader = drivenSpec.getOpPortPair();
        reads.push_back(VariableRead(var, reader.first, reader.second, drivenSpec.getBaseChannelNum()));
    }
    return reads;
}

// Gives one read per channel of op, in channel order. The driver is looked up channel by channel,
// so different operations may feed one port.
std::vector<VariableRead> InputDescription::getVariableReadsFromInPort(const Operation* op, int inPortNum) const {
    TDMSHARE_REQUIRE(inPortNum >= 0, "inPortNum >= 0");
    TDMSHARE_REQUIRE(inPortNum < op->numInputs(), "inPortNum < op->numInputs()");
    std::vector<VariableRead> reads;
    for (int chan = 0; chan < op->getNumChannels(); ++chan) {
        const TerminalSpecification driverSpec = op->getDriver(inPortNum, chan);
        TDMSHARE_REQUIRE(driverSpec.getNumChannels() == 1, "driverSpec.getNumChannels() == 1");
        const OperationPortPair driver = driverSpec.getOpPortPair();
        reads.push_back(VariableRead(driver.first->getPortVariable(driver.second, driverSpec.getBaseChannelNum()), op,
                                     inPortNum, chan));
    }
    return reads;
}

std::vector<VariableRead> InputDescription::getVariableReadsInConnection(
    const ConnectionSpecification& connection) const {
    const TerminalSpecification out = connection.getOutputSpecification();
    const TerminalSpecification in = connection.getInputSpecification();
    const OperationPortPair writer = out.getOpPortPair();
    const OperationPortPair reader = in.getOpPortPair();
    std::vector<VariableRead> reads;
    // Channels pair up by their offset from the two bases: with output base 2, input base 0 and
    // three channels, the reads are 2 to 0, 3 to 1 and 4 to 2.
    for (int i = 0; i < connection.getNumChannels(); ++i)
        reads.push_back(VariableRead(writer.first->getPortVariable(writer.second, out.getBaseChannelNum() + i),
                                     reader.first, reader.second, in.getBaseChannelNum() + i));
    return reads;
}

std::vector<OperationType> InputDescription::getOperationTypes() const {
    // One of each type, told apart by identity, then in the types' order:
    // ordering every operation's type costs a deep comparison per step.
    std::unordered_set<const fsdk::Value*> seen;
    std::vector<OperationType> types;
    for (const Operation* op : getOperationsConst()) {
        const OperationType type = op->getOpType();
        if (seen.insert(type.identity()).second) types.push_back(type);
    }
    // FuAllocation::relaxResourceRequirements walks counts built from this list beside the
    // requirements map and requires the same type at each step, so it relies on this order.
    std::sort(types.begin(), types.end());
    return types;
}

void InputDescription::log() const {
    FolderLog& log = folderLog();
    log.log(FolderLog::LOG_SUMMARY, "Operations:\n");
    for (const Operation* op : getOperationsConst()) {
        log.log(FolderLog::LOG_SUMMARY, boost::format("\t%d: %s ") % op->getUniqueIdentifier() % op->getName());
        op->getOpType().logOpType();
        log.log(FolderLog::LOG_SUMMARY, "\n");
    }
}

}  // namespace folder
