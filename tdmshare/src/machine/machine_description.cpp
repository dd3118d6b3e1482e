// The unit and storage interconnect and the machine description.
#include <tdmshare/machine/machine_description.h>

#include <algorithm>
#include <map>
#include <set>

#include "../common/check.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/machine_description";
}  // namespace

class FuStorageInterconnectImpl {
public:
    std::map<FuPort, std::vector<SiPort>> mFuInputDrivingPortsMap;
    std::map<FuPort, const RomDescription*> mFuInputSelectRomMap;
    std::map<SiPort, std::vector<FuPort>> mSiInputDrivingPortsMap;
    std::map<FuPort, std::vector<SiPort>> mFuOutputDrivenPortsMap;
    std::map<SiPort, std::vector<FuPort>> mSiOutputDrivenPortsMap;
    std::set<std::pair<SiPort, FuPort>> mSiToFuConnectionSet;
    std::set<std::pair<FuPort, SiPort>> mFuToSiConnectionSet;
    const std::vector<SiPort> mEmptySiPortList;
    const std::vector<FuPort> mEmptyFuPortList;
};

FuStorageInterconnect::FuStorageInterconnect() : mImpl(std::make_unique<FuStorageInterconnectImpl>()) {}
FuStorageInterconnect::~FuStorageInterconnect() = default;

void FuStorageInterconnect::addInterconnectConnection(const FuDescription* fud, int outputPort,
                                                      const SiDescription* sid, int inputPort) {
    const FuPort unitOutput(fud, outputPort);
    const SiPort storageInput(sid, inputPort);
    if (!mImpl->mFuToSiConnectionSet.insert(std::make_pair(unitOutput, storageInput)).second) return;
    mImpl->mSiInputDrivingPortsMap[storageInput].push_back(unitOutput);
    mImpl->mFuOutputDrivenPortsMap[unitOutput].push_back(storageInput);
}

void FuStorageInterconnect::setDrivingPorts(const FuDescription* fud, int input, const std::vector<SiPort>& drivers) {
    const FuPort unitInput(fud, input);
    std::vector<SiPort>& list = mImpl->mFuInputDrivingPortsMap[unitInput];
    const std::set<SiPort> oldPorts(list.begin(), list.end());
    const std::set<SiPort> newPorts(drivers.begin(), drivers.end());
    list = drivers;
    for (const SiPort& removed : oldPorts) {
        if (newPorts.count(removed)) continue;
        std::vector<FuPort>& driven = mImpl->mSiOutputDrivenPortsMap[removed];
        driven.erase(std::remove(driven.begin(), driven.end(), unitInput), driven.end());
        mImpl->mSiToFuConnectionSet.erase(std::make_pair(removed, unitInput));
    }
    for (const SiPort& added : newPorts) {
        if (oldPorts.count(added)) continue;
        mImpl->mSiOutputDrivenPortsMap[added].push_back(unitInput);
        mImpl->mSiToFuConnectionSet.insert(std::make_pair(added, unitInput));
    }
}

const std::vector<SiPort>& FuStorageInterconnect::getDrivingPorts(const FuDescription* fud, int input) const {
    const auto it = mImpl->mFuInputDrivingPortsMap.find(FuPort(fud, input));
    return it == mImpl->mFuInputDrivingPortsMap.end() ? mImpl->mEmptySiPortList : it->second;
}

const std::vector<FuPort>& FuStorageInterconnect::getDrivingPorts(const SiDescription* sid, int input) const {
    const auto it = mImpl->mSiInputDrivingPortsMap.find(SiPort(sid, input));
    return it == mImpl->mSiInputDrivingPortsMap.end() ? mImpl->mEmptyFuPortList : it->second;
}

const RomDescription* FuStorageInterconnect::getDrivingRom(const FuDescription* fud, int input) const {
    const auto it = mImpl->mFuInputSelectRomMap.find(FuPort(fud, input));
    TDMSHARE_REQUIRE(it != mImpl->mFuInputSelectRomMap.end(), "it != m_fuInputSelectRomMap.end()");
    return it->second;
}

void FuStorageInterconnect::setRomDescription(const FuDescription* fud, int input, const RomDescription* rom) {
    mImpl->mFuInputSelectRomMap[FuPort(fud, input)] = rom;
}

// ------------------------------------------------------------ machine

MachineDescription::MachineDescription(const boost::shared_ptr<MachineComponentDatabase>& database)
    : componentDatabase(database) {}

std::vector<const FuDescription*> MachineDescription::getAllFuDescriptions() const {
    TDMSHARE_REQUIRE(componentDatabase != nullptr, "componentDatabase");
    return componentDatabase->getAllFunctionalUnits();
}

std::vector<const FuDescription*> MachineDescription::getScheduledFuDescriptions() const {
    std::vector<const FuDescription*> units;
    for (const FuDescription* fud : getAllFuDescriptions())
        if (fud->getOpType().isScheduledOpType()) units.push_back(fud);
    return units;
}

std::vector<const FuDescription*> MachineDescription::getNonScheduledFuDescriptions() const {
    std::vector<const FuDescription*> units;
    for (const FuDescription* fud : getAllFuDescriptions())
        if (!fud->getOpType().isScheduledOpType()) units.push_back(fud);
    return units;
}

}  // namespace folder
