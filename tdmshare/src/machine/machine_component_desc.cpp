// Machine components, their factory and their database.
#include <tdmshare/machine/machine_component_desc.h>

#include "../common/check.h"

namespace folder {

namespace {
const char* const kSourceFile = "tdmshare/machine_component_desc";
}

int getSiTypeLatency(StorageImplementationType type) {
    switch (type) {
        case STORAGE_DUAL_MEM:
            return 3;
        case STORAGE_NONE:
        case STORAGE_FEEDTHROUGH:
        case STORAGE_DELAY_CHAIN:
        case STORAGE_REGISTER:
            return 0;
    }
    TDMSHARE_UNREACHABLE();
}

FuDescription::~FuDescription() = default;

bool FuDescription::operator==(const FuDescription& other) const {
    if (mIdentifier != other.mIdentifier) return false;
    TDMSHARE_REQUIRE(mOpType == other.mOpType, "m_opType == other.m_opType");
    return true;
}

SiDescription::~SiDescription() = default;

bool SiDescription::operator==(const SiDescription& other) const {
    if (mIdentifier != other.mIdentifier) return false;
    TDMSHARE_REQUIRE(mStorageImplementationType == other.mStorageImplementationType,
                     "m_storageImplementationType == other.m_storageImplementationType");
    return true;
}

bool DualMemDescription::isControlPort(int input) const {
    TDMSHARE_REQUIRE(input >= 0 && input < NUM_INPUTS, "input >= 0 && input < NUM_INPUTS");
    return input != DATA_INPUT;
}

bool SiFeedthroughDescription::isControlPort(int input) const {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return false;
}

bool DelayChainDescription::isControlPort(int input) const {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return false;
}

void DelayChainDescription::addTap(int offset) {
    mTapOffsetToPortNumMap.emplace(offset, static_cast<int>(mTapOffsetToPortNumMap.size()));
}

int DelayChainDescription::getPortNum(int offset) const {
    const auto it = mTapOffsetToPortNumMap.find(offset);
    TDMSHARE_REQUIRE(it != mTapOffsetToPortNumMap.end(), "it != m_tapOffsetToPortNumMap.end()");
    return it->second;
}

std::vector<int> DelayChainDescription::getTapOffsets() const {
    std::vector<int> offsets(mTapOffsetToPortNumMap.size());
    for (const auto& tap : mTapOffsetToPortNumMap) offsets[tap.second] = tap.first;
    return offsets;
}

bool RegisterDescription::isControlPort(int input) const {
    TDMSHARE_REQUIRE(input >= 0 && input < numInputs(), "input >= 0 && input < numInputs()");
    return input == WRITE_SELECT_INPUT;
}

// ------------------------------------------------------------ factory

boost::shared_ptr<MachineComponentFactory> MachineComponentFactory::createFactory() {
    return boost::shared_ptr<MachineComponentFactory>(new MachineComponentFactory);
}

// Units first, then storages, each in creation order.
MachineComponentFactory::~MachineComponentFactory() {
    mFuDescriptions.clear();
    mSiDescriptions.clear();
}

FuDescription* MachineComponentFactory::createFuDescription(const OperationType& type) {
    mFuDescriptions.push_back(std::unique_ptr<FuDescription>(new FuDescription(mNextFuIdentifier, type)));
    ++mNextFuIdentifier;
    return mFuDescriptions.back().get();
}

template <class S>
S* MachineComponentFactory::keep(std::unique_ptr<S> storage) {
    S* kept = storage.get();
    mSiDescriptions.push_back(std::move(storage));
    ++mNextSiIdentifier;
    return kept;
}

DualMemDescription* MachineComponentFactory::createDualMemDescription(int wordSize, int memorySize) {
    return keep(std::unique_ptr<DualMemDescription>(new DualMemDescription(mNextSiIdentifier, wordSize, memorySize)));
}

RegisterDescription* MachineComponentFactory::createRegisterDescription(int wordSize, int numDataInputs) {
    return keep(std::make_unique<RegisterDescription>(mNextSiIdentifier, wordSize, numDataInputs));
}

SiFeedthroughDescription* MachineComponentFactory::createFeedthroughDescription(int wordSize) {
    return keep(std::make_unique<SiFeedthroughDescription>(mNextSiIdentifier, wordSize));
}

DelayChainDescription* MachineComponentFactory::createDelayChainDescription(int wordSize) {
    return keep(std::make_unique<DelayChainDescription>(mNextSiIdentifier, wordSize));
}

// ------------------------------------------------------------ database

boost::shared_ptr<MachineComponentDatabase> MachineComponentDatabase::createDatabase() {
    return boost::shared_ptr<MachineComponentDatabase>(new MachineComponentDatabase);
}

void MachineComponentDatabase::addFunctionalUnit(const FuDescription* fud) {
    TDMSHARE_REQUIRE(mFuDescriptionSet.find(fud) == mFuDescriptionSet.end(),
                     "m_fuDescriptionSet.find(fud) == m_fuDescriptionSet.end()");
    mFuDescriptionSet.insert(fud);
}

void MachineComponentDatabase::addStorageImplementation(const SiDescription* sid) {
    TDMSHARE_REQUIRE(mSiDescriptionSet.find(sid) == mSiDescriptionSet.end(),
                     "m_siDescriptionSet.find(sid) == m_siDescriptionSet.end()");
    mSiDescriptionSet.insert(sid);
}

bool MachineComponentDatabase::functionalUnitExists(const FuDescription* fud) const {
    return mFuDescriptionSet.count(fud) != 0;
}

bool MachineComponentDatabase::storageImplementationExists(const SiDescription* sid) const {
    return mSiDescriptionSet.count(sid) != 0;
}

std::vector<const FuDescription*> MachineComponentDatabase::getAllFunctionalUnits() const {
    return std::vector<const FuDescription*>(mFuDescriptionSet.begin(), mFuDescriptionSet.end());
}

std::vector<const SiDescription*> MachineComponentDatabase::getAllStorageImplementations() const {
    return std::vector<const SiDescription*>(mSiDescriptionSet.begin(), mSiDescriptionSet.end());
}

}  // namespace folder
