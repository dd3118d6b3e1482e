// The connection index of one graph. Its tables are keyed by address: they
// serve look-ups only, and every answer comes from their lists, which keep
// connection order, so no result depends on where operations live.
#include <tdmshare/graph/operation_connectivity.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "../common/check.h"

namespace folder {

namespace {

// Records which output channels drive which input channels in a graph, and answers from either
// end. The public handle turns operations, ports and optional channels into TerminalSpecification
// values and passes them to the implementation behind mImpl. connectSpecs enters a connection in
// four tables, the lookups read a port's list and follow its entries to the other side, and
// disconnect takes an operation out again. A lookup may ask for fewer channels than were
// connected, so results are cut to the overlap and shifted to the other side's channel numbers.
const char* const kSourceFile = "tdmshare/operation_connectivity";

using SpecList = std::vector<TerminalSpecification>;
using ConnectionList = std::vector<ConnectionSpecification>;

// Orders specifications by operation, port, first channel and channel count, so two ranges on one
// port are separate keys even when they overlap. A find therefore hits only the exact range that
// was connected; partial ranges have to go through the port indexes. std::less is used because
// plain < on pointers to unrelated objects gives no guaranteed order.
struct TerminalByAddress {
    bool operator()(const TerminalSpecification& a, const TerminalSpecification& b) const {
        const OperationPortPair pa = a.getOpPortPair(), pb = b.getOpPortPair();
        if (pa.first != pb.first) return std::less<const Operation*>()(pa.first, pb.first);
        return std::make_tuple(pa.second, a.getBaseChannelNum(), a.getNumChannels()) <
               std::make_tuple(pb.second, b.getBaseChannelNum(), b.getNumChannels());
    }
};

struct PortByAddress {
    bool operator()(const OperationPortPair& a, const OperationPortPair& b) const {
        if (a.first != b.first) return std::less<const Operation*>()(a.first, b.first);
        return a.second < b.second;
    }
};

}  // namespace

// The four tables mirror each other and have to change together. A connected input range is a key
// of mDriver, an entry in its port's list in mInputIndex and an entry in its driver's list in
// mDriven. An output range is in mOutputIndex exactly once for as long as its mDriven list has
// entries. The lookups lean on this: lookupFromInput dereferences its mDriver find without a test.
class OperationConnectivityImpl {
public:
    void connectSpecs(const TerminalSpecification& outSpecification, const TerminalSpecification& inSpecification);
    SpecList lookupFromOutput(const TerminalSpecification& spec, ConnectionList* connections) const;
    SpecList lookupFromInput(const TerminalSpecification& spec, ConnectionList* connections) const;
    TerminalSpecification lookupFromInput(const Operation& op, int port, int chan) const;
    ConnectionSpecification getConnectionFromInput(const Operation& op, int port, int chan) const;
    void disconnect(const Operation& op);

private:
    // Gives a port without connections the shared empty list, so callers can loop without a test
    // and the const lookups insert no key. Both arms are const lvalues of one type, so the stored
    // list is returned by reference and not copied.
    const SpecList& indexList(const std::map<OperationPortPair, SpecList, PortByAddress>& index,
                              const OperationPortPair& key) const {
        const auto it = index.find(key);
        return it == index.end() ? mEmpty : it->second;
    }

    std::map<TerminalSpecification, SpecList, TerminalByAddress> mDriven;
    std::map<TerminalSpecification, TerminalSpecification, TerminalByAddress> mDriver;
    std::map<OperationPortPair, SpecList, PortByAddress> mOutputIndex;
    std::map<OperationPortPair, SpecList, PortByAddress> mInputIndex;
    const SpecList mEmpty{};
};

void OperationConnectivityImpl::connectSpecs(const TerminalSpecification& outSpecification,
                                             const TerminalSpecification& inSpecification) {
    // Channels are paired by position, first with first, so both ranges need the same length. A
    // four-channel output cannot feed a single input channel in one call.
    TDMSHARE_REQUIRE(outSpecification.getNumChannels() == inSpecification.getNumChannels(),
                     "outSpecification.getNumChannels() == inSpecification.getNumChannels()");
    // Each input channel has one driver: a second one would be lost to
    // every single-channel look-up, so it is refused here.
    const SpecList& registered = indexList(mInputIndex, inSpecification.getOpPortPair());
    TDMSHARE_REQUIRE(std::none_of(registered.begin(), registered.end(),
                                  [&](const TerminalSpecification& t) { return t.overlaps(inSpecification); }),
                     "inputChannelNotYetDriven");
    // The checks come before this line, so a refused connection has changed nothing. operator[]
    // creates the list on first use.
    SpecList& drivenList = mDriven[outSpecification];
    const bool alreadyDriving = !drivenList.empty();
    drivenList.push_back(inSpecification);
    mDriver.insert(std::make_pair(inSpecification, outSpecification));
    mInputIndex[inSpecification.getOpPortPair()].push_back(inSpecification);
    // Only the first input of an output range registers the range. A second entry for it would
    // make lookupFromOutput report each driven input twice.
    if (!alreadyDriving) mOutputIndex[outSpecification.getOpPortPair()].push_back(outSpecification);
}

// Maps the part of spec that each connected range shares onto the inputs which that range drives.
// An unconnected port gives an empty result. When connections is not null, one entry per result is
// appended to it, in the same order as the results.
SpecList OperationConnectivityImpl::lookupFromOutput(const TerminalSpecification& spec,
                                                     ConnectionList* connections) const {
    SpecList result;
    const OperationPortPair queried = spec.getOpPortPair();
    for (const TerminalSpecification& outSpec : indexList(mOutputIndex, queried)) {
        if (!outSpec.overlaps(spec)) continue;
        const TerminalSpecification::ChannelRange overlap = outSpec.getOverlap(spec.getChannelRange());
        // Position of the shared part inside the connected range, which is the same on both sides.
        // With an output range of channels 0 to 3 driving input channels 4 to 7, a query for
        // channel 2 has offset 2 and lands on input channel 6.
        const int offsetOfOverlapBegin = overlap.getBaseChannelNum() - outSpec.getBaseChannelNum();
        const auto driven = mDriven.find(outSpec);
        if (driven == mDriven.end()) continue;
        for (const TerminalSpecification& inSpec : driven->second) {
            const int inSpecBeginChan = inSpec.getBaseChannelNum() + offsetOfOverlapBegin;
            TDMSHARE_REQUIRE(inSpecBeginChan >= 0, "inSpecBeginChan >= 0");
            TDMSHARE_REQUIRE(offsetOfOverlapBegin < inSpec.getNumChannels(),
                             "offsetOfOverlapBegin < inSpec.getNumChannels()");
            const TerminalSpecification target(inSpec.getOpPortPair(), inSpecBeginChan, overlap.getNumChannels());
            result.push_back(target);
            if (connections)
                connections->push_back(ConnectionSpecification(
                    TerminalSpecification(queried, overlap.getBaseChannelNum(), overlap.getNumChannels()), target));
        }
    }
    return result;
}

// The mirror of lookupFromOutput with one difference: an input range has one driver, so each
// overlapping range adds exactly one result. Undriven channels in spec add nothing, so the results
// may cover fewer channels than were asked for.
SpecList OperationConnectivityImpl::lookupFromInput(const TerminalSpecification& spec,
                                                    ConnectionList* connections) const {
    SpecList result;
    const OperationPortPair queried = spec.getOpPortPair();
    for (const TerminalSpecification& inSpec : indexList(mInputIndex, queried)) {
        if (!inSpec.overlaps(spec)) continue;
        const TerminalSpecification::ChannelRange overlap = inSpec.getOverlap(spec.getChannelRange());
        const int offsetOfOverlapBegin = overlap.getBaseChannelNum() - inSpec.getBaseChannelNum();
        // The find cannot miss: connectSpecs enters each range in mInputIndex and mDriver
        // together, and disconnect removes it from both.
        const TerminalSpecification& drivingSpec = mDriver.find(inSpec)->second;
        const int drivingChanBegin = drivingSpec.getBaseChannelNum() + offsetOfOverlapBegin;
        TDMSHARE_REQUIRE(drivingChanBegin >= 0, "drivingChanBegin >= 0");
        TDMSHARE_REQUIRE(offsetOfOverlapBegin < drivingSpec.getNumChannels(),
                         "offsetOfOverlapBegin < drivingSpec.getNumChannels()");
        const TerminalSpecification source(drivingSpec.getOpPortPair(), drivingChanBegin, overlap.getNumChannels());
        result.push_back(source);
        if (connections)
            connections->push_back(ConnectionSpecification(
                source, TerminalSpecification(queried, overlap.getBaseChannelNum(), overlap.getNumChannels())));
    }
    return result;
}

// Asks for a single channel and insists on a single answer. connectSpecs rules out two, so the
// check fails when the channel has no driver; callers need to know that it is connected.
TerminalSpecification OperationConnectivityImpl::lookupFromInput(const Operation& op, int port, int chan) const {
    const SpecList connectedSpecs = lookupFromInput(TerminalSpecification(OperationPortPair(&op, port), chan), nullptr);
    TDMSHARE_REQUIRE(connectedSpecs.size() == 1, "connectedSpecs.size() == 1");
    return connectedSpecs.front();
}

ConnectionSpecification OperationConnectivityImpl::getConnectionFromInput(const Operation& op, int port,
                                                                          int chan) const {
    ConnectionList connectionList;
    lookupFromInput(TerminalSpecification(OperationPortPair(&op, port), chan), &connectionList);
    TDMSHARE_REQUIRE(connectionList.size() == 1, "connectionList.size() == 1");
    return connectionList.front();
}

// Inputs are released first, so a connection from the operation to itself is gone before the
// second loop and is not handled twice. The port counts and the address are taken from op, so it
// has to be alive here. A repeated call finds nothing to remove.
void OperationConnectivityImpl::disconnect(const Operation& op) {
    for (int i = 0; i < op.numInputs(); ++i) {
        const OperationPortPair key(&op, i);
        const auto index = mInputIndex.find(key);
        if (index == mInputIndex.end()) continue;
        for (const TerminalSpecification& inSpec : index->second) {
            const auto driverIt = mDriver.find(inSpec);
            // A copy, because the next line destroys the map entry it came from while the value is
            // still needed to find the lists on the output side.
            const TerminalSpecification driving = driverIt->second;
            mDriver.erase(driverIt);
            SpecList& drivingDriven = mDriven[driving];
            const auto inputSpecPos = std::find(drivingDriven.begin(), drivingDriven.end(), inSpec);
            TDMSHARE_REQUIRE(inputSpecPos != drivingDriven.end(), "inputSpecPos != drivingDriven.end()");
            drivingDriven.erase(inputSpecPos);
            // That was the output range's last input, so the range leaves its port's list too.
            // Otherwise a later connectSpecs would find no inputs, register the range again and
            // leave it listed twice.
            if (drivingDriven.empty()) {
                SpecList& outputSpecList = mOutputIndex[driving.getOpPortPair()];
                const auto drivingSpecPos = std::find(outputSpecList.begin(), outputSpecList.end(), driving);
                TDMSHARE_REQUIRE(drivingSpecPos != outputSpecList.end(), "drivingSpecPos != outputSpecList.end()");
                outputSpecList.erase(drivingSpecPos);
                // Nothing keeps the key of an operation that may be deleted.
                mDriven.erase(driving);
            }
        }
        mInputIndex.erase(index);
    }
    for (int i = 0; i < op.numOutputs(); ++i) {
        const OperationPortPair key(&op, i);
        const auto index = mOutputIndex.find(key);
        if (index == mOutputIndex.end()) continue;
        for (const TerminalSpecification& outSpec : index->second) {
            for (const TerminalSpecification& inSpec : mDriven[outSpec]) {
                mDriver.erase(inSpec);
                SpecList& inputSpecList = mInputIndex[inSpec.getOpPortPair()];
                const auto drivenSpecPos = std::find(inputSpecList.begin(), inputSpecList.end(), inSpec);
                TDMSHARE_REQUIRE(drivenSpecPos != inputSpecList.end(), "drivenSpecPos != inputSpecList.end()");
                inputSpecList.erase(drivenSpecPos);
            }
            mDriven.erase(outSpec);
        }
        mOutputIndex.erase(index);
    }
}

// ------------------------------------------------------------ the handle

OperationConnectivity::OperationConnectivity() : mImpl(std::make_unique<OperationConnectivityImpl>()) {}
// Defined here because the implementation class is complete only in this file, and deleting it
// through mImpl needs the complete type.
OperationConnectivity::~OperationConnectivity() = default;

// The four overloads differ only in which side names a channel. Whatever ranges result,
// connectSpecs refuses the pair if their channel counts differ.
void OperationConnectivity::setConnection(const Operation& outOp, int outPort, const Operation& inOp, int inPort) {
    mImpl->connectSpecs(TerminalSpecification(OperationPortPair(&outOp, outPort)),
                        TerminalSpecification(OperationPortPair(&inOp, inPort)));
}

void OperationConnectivity::setConnection(const Operation& outOp, int outPort, const Operation& inOp, int inPort,
                                          int inChan) {
    mImpl->connectSpecs(TerminalSpecification(OperationPortPair(&outOp, outPort)),
                        TerminalSpecification(OperationPortPair(&inOp, inPort), inChan));
}

void OperationConnectivity::setConnection(const Operation& outOp, int outPort, int outChan, const Operation& inOp,
                                          int inPort) {
    mImpl->connectSpecs(TerminalSpecification(OperationPortPair(&outOp, outPort), outChan),
                        TerminalSpecification(OperationPortPair(&inOp, inPort)));
}

void OperationConnectivity::setConnection(const Operation& outOp, int outPort, int outChan, const Operation& inOp,
                                          int inPort, int inChan) {
    mImpl->connectSpecs(TerminalSpecification(OperationPortPair(&outOp, outPort), outChan),
                        TerminalSpecification(OperationPortPair(&inOp, inPort), inChan));
}

void OperationConnectivity::disconnect(const Operation& op) { mImpl->disconnect(op); }

std::vector<TerminalSpecification> OperationConnectivity::lookupFromOutput(const Operation& op, int outPort) const {
    return mImpl->lookupFromOutput(TerminalSpecification(OperationPortPair(&op, outPort)), nullptr);
}

std::vector<TerminalSpecification> OperationConnectivity::lookupFromOutput(const Operation& op, int outPort,
                                                                           int chan) const {
    return mImpl->lookupFromOutput(TerminalSpecification(OperationPortPair(&op, outPort), chan), nullptr);
}

std::vector<ConnectionSpecification> OperationConnectivity::getConnectionsFromOutput(const Operation& op,
                                                                                     int outPort) const {
    ConnectionList connections;
    mImpl->lookupFromOutput(TerminalSpecification(OperationPortPair(&op, outPort)), &connections);
    return connections;
}

std::vector<ConnectionSpecification> OperationConnectivity::getConnectionsFromOutput(const Operation& op, int outPort,
                                                                                     int chan) const {
    ConnectionList connections;
    mImpl->lookupFromOutput(TerminalSpecification(OperationPortPair(&op, outPort), chan), &connections);
    return connections;
}

std::vector<TerminalSpecification> OperationConnectivity::lookupFromInput(const Operation& op, int inPort) const {
    return mImpl->lookupFromInput(TerminalSpecification(OperationPortPair(&op, inPort)), nullptr);
}

TerminalSpecification OperationConnectivity::lookupFromInput(const Operation& op, int inPort, int chan) const {
    return mImpl->lookupFromInput(op, inPort, chan);
}

std::vector<ConnectionSpecification> OperationConnectivity::getConnectionsFromInput(const Operation& op,
                                                                                    int inPort) const {
    ConnectionList connections;
    mImpl->lookupFromInput(TerminalSpecification(OperationPortPair(&op, inPort)), &connections);
    return connections;
}

ConnectionSpecification OperationConnectivity::getConnectionFromInput(const Operation& op, int inPort, int chan) const {
    return mImpl->getConnectionFromInput(op, inPort, chan);
}

}  // namespace folder
