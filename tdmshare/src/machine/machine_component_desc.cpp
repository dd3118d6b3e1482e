// Machine components, their factory and their database.
#include <tdmshare/machine/machine_component_desc.h>

#include <fsdk/context.h>
#include <fsdk/corevalues.h>

#include <boost/format.hpp>

#include "../common/check.h"

namespace folder {

namespace {
// Describes the units and storages a machine is built from, creates them and records which are in
// use. The factory numbers and owns every component it creates, with one counter for units and
// another for storages, and hands out plain pointers that stay valid until it is destroyed. Those
// numbers decide equality and appear in debug names. The database only registers such pointers, so
// adding or removing an entry neither creates nor destroys a component.
const char* const kSourceFile = "tdmshare/machine_component_desc";
}

int getSiTypeLatency(StorageImplementationType type) {
    // There is no default label: a type not listed falls out of the switch into the unreachable
    // check. STORAGE_NONE counts as zero latency here, though getDebugName has no word for it.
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

fsdk::PureValueRef FuDescription::getName() const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    return fsdk::PureTupleValue::get(fsdk::StringValue::get("fu", ctx), mOpType.getName(), ctx);
}

// The identifier tells apart units of one type, whose getName() is equal: numbers 3 and 4 give the
// same text ending in _3 and _4.
std::string FuDescription::getDebugName() const {
    return (boost::format("%s_%d") % getName()->toString() % mIdentifier).str();
}

ConstRomFuDescription::~ConstRomFuDescription() = default;

// The identifier alone decides; the type check catches units that share a number but not an
// operation type.
bool FuDescription::operator==(const FuDescription& other) const {
    if (mIdentifier != other.mIdentifier) return false;
    TDMSHARE_REQUIRE(mOpType == other.mOpType, "m_opType == other.m_opType");
    return true;
}

SiDescription::~SiDescription() = default;

// Same scheme as for units, with the storage kind as the cross-check. Word sizes are not compared.
bool SiDescription::operator==(const SiDescription& other) const {
    if (mIdentifier != other.mIdentifier) return false;
    TDMSHARE_REQUIRE(mStorageImplementationType == other.mStorageImplementationType,
                     "m_storageImplementationType == other.m_storageImplementationType");
    return true;
}

std::string SiDescription::getDebugName() const {
    const char* word;
    switch (mStorageImplementationType) {
        case STORAGE_DUAL_MEM:
            word = "DualMem";
            break;
        case STORAGE_FEEDTHROUGH:
            word = "Feedthrough";
            break;
        case STORAGE_DELAY_CHAIN:
            word = "DelayChain";
            break;
        case STORAGE_REGISTER:
            word = "Register";
            break;
        default:
            TDMSHARE_UNREACHABLE();
    }
    return (boost::format("%s_%d") % word % mIdentifier).str();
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

// Port numbers follow the order of first adding. The size is read before the insertion, so adding
// offsets 5, 2, 5 gives port 0 to 5 and port 1 to 2, and the repeat changes nothing.
void DelayChainDescription::addTap(int offset) {
    mTapOffsetToPortNumMap.emplace(offset, static_cast<int>(mTapOffsetToPortNumMap.size()));
}

// The offset must have been added with addTap before.
int DelayChainDescription::getPortNum(int offset) const {
    const auto it = mTapOffsetToPortNumMap.find(offset);
    TDMSHARE_REQUIRE(it != mTapOffsetToPortNumMap.end(), "it != m_tapOffsetToPortNumMap.end()");
    return it->second;
}

// Inverse of the map, indexed by port: adding 5 and then 2 returns {5, 2}. The direct indexing
// relies on addTap numbering ports from 0 without gaps.
std::vector<int> DelayChainDescription::getTapOffsets() const {
    std::vector<int> offsets(mTapOffsetToPortNumMap.size());
    for (const auto& tap : mTapOffsetToPortNumMap) offsets[tap.second] = tap.first;
    return offsets;
}

// The upper bound comes from numInputs() rather than a constant as in the dual memory; only the
// write select is control, and every other input is data.
bool RegisterDescription::isControlPort(int input) const {
    TDMSHARE_REQUIRE(input >= 0 && input < numInputs(), "input >= 0 && input < numInputs()");
    return input == WRITE_SELECT_INPUT;
}

std::string RomDescription::getLogDescription() const {
    return (boost::format("ROM(Size: %d, OutputBitWidth: %d, %s)") % mRomSize % mOutputBitWidth %
            (mDefaultValue == DEFAULT_DONT_CARE ? "DEFAULT_DONT_CARE" : "DEFAULT_ZERO"))
        .str();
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

// The caller has already built the unit with the current counter value, and the increment here
// prepares the next: at 4 the unit is number 4 and the counter becomes 5. The raw pointer is read
// before the move, which empties the unique_ptr.
template <class U>
U* MachineComponentFactory::keepUnit(std::unique_ptr<U> unit) {
    U* kept = unit.get();
    mFuDescriptions.push_back(std::move(unit));
    ++mNextFuIdentifier;
    return kept;
}

FuDescription* MachineComponentFactory::createFuDescription(const OperationType& type) {
    return keepUnit(std::unique_ptr<FuDescription>(new FuDescription(mNextFuIdentifier, type)));
}

// Draws from the same counter as the ordinary units. The factory does not take over the ROM, so
// its owner must keep it alive as long as the unit uses it.
ConstRomFuDescription* MachineComponentFactory::createConstRomFuDescription(const OperationType& type,
                                                                            const RomDescription* rom) {
    return keepUnit(std::unique_ptr<ConstRomFuDescription>(new ConstRomFuDescription(mNextFuIdentifier, type, rom)));
}

// Counterpart of keepUnit with its own counter, so a storage and a unit may carry the same number.
template <class S>
S* MachineComponentFactory::keepStorage(std::unique_ptr<S> storage) {
    S* kept = storage.get();
    mSiDescriptions.push_back(std::move(storage));
    ++mNextSiIdentifier;
    return kept;
}

DualMemDescription* MachineComponentFactory::createDualMemDescription(int wordSize, int memorySize) {
    return keepStorage(
        std::unique_ptr<DualMemDescription>(new DualMemDescription(mNextSiIdentifier, wordSize, memorySize)));
}

RegisterDescription* MachineComponentFactory::createRegisterDescription(int wordSize, int numDataInputs) {
    return keepStorage(std::make_unique<RegisterDescription>(mNextSiIdentifier, wordSize, numDataInputs));
}

SiFeedthroughDescription* MachineComponentFactory::createFeedthroughDescription(int wordSize) {
    return keepStorage(std::make_unique<SiFeedthroughDescription>(mNextSiIdentifier, wordSize));
}

DelayChainDescription* MachineComponentFactory::createDelayChainDescription(int wordSize) {
    return keepStorage(std::make_unique<DelayChainDescription>(mNextSiIdentifier, wordSize));
}

// ------------------------------------------------------------ database

boost::shared_ptr<MachineComponentDatabase> MachineComponentDatabase::createDatabase() {
    return boost::shared_ptr<MachineComponentDatabase>(new MachineComponentDatabase);
}

// Registering a component twice is a failed check, not a silent no-op.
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

void MachineComponentDatabase::removeFunctionalUnit(const FuDescription* fud) {
    TDMSHARE_REQUIRE(mFuDescriptionSet.find(fud) != mFuDescriptionSet.end(),
                     "m_fuDescriptionSet.find(fud) != m_fuDescriptionSet.end()");
    mFuDescriptionSet.erase(fud);
}

void MachineComponentDatabase::removeStorageImplementation(const SiDescription* sid) {
    TDMSHARE_REQUIRE(mSiDescriptionSet.find(sid) != mSiDescriptionSet.end(),
                     "m_siDescriptionSet.find(sid) != m_siDescriptionSet.end()");
    mSiDescriptionSet.erase(sid);
}

bool MachineComponentDatabase::functionalUnitExists(const FuDescription* fud) const {
    return mFuDescriptionSet.count(fud) != 0;
}

// Lets a caller test before removeStorageImplementation, whose check rejects an unregistered
// storage; combineInput does so.
bool MachineComponentDatabase::storageImplementationExists(const SiDescription* sid) const {
    return mSiDescriptionSet.count(sid) != 0;
}

// Returned as a copy, so a caller may add or remove units while walking the result.
std::vector<const FuDescription*> MachineComponentDatabase::getAllFunctionalUnits() const {
    return std::vector<const FuDescription*>(mFuDescriptionSet.begin(), mFuDescriptionSet.end());
}

std::vector<const SiDescription*> MachineComponentDatabase::getAllStorageImplementations() const {
    return std::vector<const SiDescription*>(mSiDescriptionSet.begin(), mSiDescriptionSet.end());
}

}  // namespace folder
