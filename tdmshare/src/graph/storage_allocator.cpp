// Storage kinds, their relaxation, bin packing and the storages made for the
// bins.
#include <tdmshare/graph/storage_allocator.h>

#include <algorithm>
#include <utility>

#include "../common/check.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/storage_allocator";

// A delay chain serves reads up to this many cycles after the write.
const int kMaxDelayChainSpan = 15;
// A DualMem variable read this soon after its write is relaxed first.
const int kRelaxWithin = 4;

}  // namespace

StorageImplementationType chooseInitialStorageType(const Variable& var, const Schedule& schedule) {
    const int w = schedule.getVariableWriteTime(var);
    const std::set<int> reads = schedule.getVariableReadTimesSet(var);
    if (reads.empty()) return STORAGE_NONE;
    if (*reads.begin() < w) return STORAGE_DUAL_MEM;
    return *reads.rbegin() - w <= kMaxDelayChainSpan ? STORAGE_DELAY_CHAIN : STORAGE_DUAL_MEM;
}

StorageTypeAllocation generateInitialStorageTypes(const InputDescription& description, const Schedule& schedule) {
    StorageTypeAllocation storageTypes;
    for (const Operation* op : description.getOperationsConst()) {
        const bool scheduled = op->getOpType().isScheduledOpType();
        for (const Variable& var : op->getVariables())
            storageTypes.setStorageType(var, scheduled ? chooseInitialStorageType(var, schedule) : STORAGE_FEEDTHROUGH);
    }
    return storageTypes;
}

bool relaxStorageTypes(StorageTypeAllocation& storageTypes, const InputDescription& description,
                       const Schedule& schedule) {
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables()) {
            if (storageTypes.getStorageType(var) != STORAGE_DUAL_MEM) continue;
            const int w = schedule.getVariableWriteTime(var);
            const std::set<int> reads = schedule.getVariableReadTimesSet(var);
            // Read in the next period: a delay chain would need a negative tap.
            if (reads.empty() || *reads.begin() < w) continue;
            if (*reads.begin() - w < kRelaxWithin) {
                storageTypes.setStorageType(var, STORAGE_DELAY_CHAIN);
                return true;
            }
        }
    return false;
}

// ------------------------------------------------------------ bins

class StorageAllocatorImpl {
public:
    using Lifetime = std::vector<std::pair<int, int>>;

    static Lifetime getVariableLifetimes(const Variable& var, const Schedule& schedule);
    static bool conflict(const Lifetime& a, const Lifetime& b);

    class StorageBin {
    public:
        StorageBin(StorageImplementationType type, const Schedule& schedule, const StorageTypeAllocation& kinds,
                   int wordWidth)
            : mType(type), mWordWidth(wordWidth), mSchedule(&schedule), mKinds(&kinds) {}
        virtual bool tryToPlace(const Variable& var) const {
            return mKinds->getStorageType(var) == mType && getVariableBitWidth(var) == mWordWidth;
        }
        virtual void addVariable(const Variable& var) { mVariables.insert(var); }
        virtual ~StorageBin() = default;

        std::set<Variable, VariableCompare> getVariables() const { return mVariables; }
        StorageImplementationType getType() const { return mType; }
        int getWordWidth() const { return mWordWidth; }

    protected:
        bool sharesWriteCycle(const Variable& var) const {
            const int w = mSchedule->getVariableWriteTime(var);
            return std::any_of(mVariables.begin(), mVariables.end(),
                               [&](const Variable& other) { return mSchedule->getVariableWriteTime(other) == w; });
        }

        std::set<Variable, VariableCompare> mVariables;
        StorageImplementationType mType;
        int mWordWidth;
        const Schedule* mSchedule;
        const StorageTypeAllocation* mKinds;
    };

    class DelayChainStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        bool tryToPlace(const Variable& var) const override {
            return StorageBin::tryToPlace(var) && !sharesWriteCycle(var);
        }
    };

    class RegisterStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        bool tryToPlace(const Variable& var) const override {
            if (!StorageBin::tryToPlace(var)) return false;
            const Lifetime lifetime = getVariableLifetimes(var, *mSchedule);
            return std::none_of(mVariables.begin(), mVariables.end(), [&](const Variable& other) {
                return conflict(lifetime, getVariableLifetimes(other, *mSchedule));
            });
        }
    };

    class DualMemStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        bool tryToPlace(const Variable& var) const override;
        void addVariable(const Variable& var) override;
        int getRegisterNum(const Variable& var) const;
        int getNumRegisters() const { return mNumRegisters; }

    private:
        int mNumRegisters = 0;
        std::map<Variable, int, VariableCompare> mRegNumMap;
        std::map<int, std::vector<Lifetime>> mRegisterLifetimes;
    };

    class StorageBinFactory {
    public:
        StorageBin* newStorageBin(StorageImplementationType type, const Schedule& schedule,
                                  const StorageTypeAllocation& kinds, int wordWidth);
        const std::vector<std::unique_ptr<StorageBin>>& bins() const { return mBins; }

    private:
        std::vector<std::unique_ptr<StorageBin>> mBins;
    };

    static SiDescription* createSiDescriptionFromStorageBin(boost::shared_ptr<MachineComponentFactory>& factory,
                                                            const Schedule& schedule, const FuAllocation& units,
                                                            const StorageBin& bin);
    static StorageAllocation generateAndAllocateStorage(boost::shared_ptr<MachineComponentFactory>& factory,
                                                        boost::shared_ptr<MachineComponentDatabase>& database,
                                                        const InputDescription& description, const FuAllocation& units,
                                                        const StorageTypeAllocation& storageTypes,
                                                        const Schedule& schedule);

private:
    static void allocateFeedthroughs(MachineComponentFactory& factory, MachineComponentDatabase& database,
                                     const std::vector<const Operation*>& unscheduled, const FuAllocation& units,
                                     StorageAllocation& result);
};

StorageAllocatorImpl::Lifetime StorageAllocatorImpl::getVariableLifetimes(const Variable& var,
                                                                          const Schedule& schedule) {
    const int w = schedule.getVariableWriteTime(var);
    const std::set<int> reads = schedule.getVariableReadTimesSet(var);
    const auto firstNotBefore = reads.lower_bound(w);
    if (firstNotBefore != reads.begin()) {
        // Read in the next period: held from the period's start to the last
        // such read, and from the write to the end of the period.
        return {{0, *std::prev(firstNotBefore)}, {w, schedule.getLastEventTimestep()}};
    }
    return {{w, reads.empty() ? w : std::max(w, *reads.rbegin())}};
}

bool StorageAllocatorImpl::conflict(const Lifetime& a, const Lifetime& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (std::max(x.first, y.first) <= std::min(x.second, y.second)) return true;
    return false;
}

bool StorageAllocatorImpl::DualMemStorageBin::tryToPlace(const Variable& var) const {
    if (!StorageBin::tryToPlace(var) || sharesWriteCycle(var)) return false;
    const std::set<int> reads = mSchedule->getVariableReadTimesSet(var);
    return std::none_of(mVariables.begin(), mVariables.end(), [&](const Variable& other) {
        const std::set<int> otherReads = mSchedule->getVariableReadTimesSet(other);
        return std::any_of(reads.begin(), reads.end(), [&](int t) { return otherReads.count(t) != 0; });
    });
}

// The lowest address whose earlier holders' lifetimes all miss this one.
void StorageAllocatorImpl::DualMemStorageBin::addVariable(const Variable& var) {
    StorageBin::addVariable(var);
    const Lifetime lifetime = getVariableLifetimes(var, *mSchedule);
    int address = 0;
    for (; address < mNumRegisters; ++address) {
        const std::vector<Lifetime>& held = mRegisterLifetimes[address];
        if (std::none_of(held.begin(), held.end(), [&](const Lifetime& other) { return conflict(lifetime, other); }))
            break;
    }
    if (address == mNumRegisters) ++mNumRegisters;
    mRegNumMap[var] = address;
    mRegisterLifetimes[address].push_back(lifetime);
}

int StorageAllocatorImpl::DualMemStorageBin::getRegisterNum(const Variable& var) const {
    const auto it = mRegNumMap.find(var);
    TDMSHARE_REQUIRE(it != mRegNumMap.end(), "it != m_regNumMap.end()");
    return it->second;
}

StorageAllocatorImpl::StorageBin* StorageAllocatorImpl::StorageBinFactory::newStorageBin(
    StorageImplementationType type, const Schedule& schedule, const StorageTypeAllocation& kinds, int wordWidth) {
    switch (type) {
        case STORAGE_DUAL_MEM:
            mBins.push_back(std::make_unique<DualMemStorageBin>(type, schedule, kinds, wordWidth));
            break;
        case STORAGE_DELAY_CHAIN:
            mBins.push_back(std::make_unique<DelayChainStorageBin>(type, schedule, kinds, wordWidth));
            break;
        case STORAGE_REGISTER:
            mBins.push_back(std::make_unique<RegisterStorageBin>(type, schedule, kinds, wordWidth));
            break;
        default:
            TDMSHARE_UNREACHABLE();
    }
    return mBins.back().get();
}

SiDescription* StorageAllocatorImpl::createSiDescriptionFromStorageBin(
    boost::shared_ptr<MachineComponentFactory>& factory, const Schedule& schedule, const FuAllocation& units,
    const StorageBin& bin) {
    const int wordWidth = bin.getWordWidth();
    switch (bin.getType()) {
        case STORAGE_DUAL_MEM:
            return factory->createDualMemDescription(wordWidth,
                                                     static_cast<const DualMemStorageBin&>(bin).getNumRegisters());
        case STORAGE_DELAY_CHAIN: {
            std::set<int> taps;
            for (const Variable& var : bin.getVariables()) {
                const int w = schedule.getVariableWriteTime(var);
                for (int read : schedule.getVariableReadTimesSet(var)) {
                    const bool possibleToPlaceInDelayChain = read - w >= 0;
                    TDMSHARE_REQUIRE(possibleToPlaceInDelayChain, "possibleToPlaceInDelayChain");
                    taps.insert(read - w);
                }
            }
            DelayChainDescription* chain = factory->createDelayChainDescription(wordWidth);
            for (int tap : taps) chain->addTap(tap);
            return chain;
        }
        case STORAGE_REGISTER: {
            std::set<FuPort> writers;
            for (const Variable& var : bin.getVariables())
                writers.insert(FuPort(units.getFuDescription(var.getOperation()), var.getPortNum()));
            return factory->createRegisterDescription(wordWidth, static_cast<int>(writers.size()));
        }
        default:
            TDMSHARE_UNREACHABLE();
    }
}

// Every variable of an unscheduled operation lives in the feed-through of
// its unit's output port, whatever its kind.
void StorageAllocatorImpl::allocateFeedthroughs(MachineComponentFactory& factory, MachineComponentDatabase& database,
                                                const std::vector<const Operation*>& unscheduled,
                                                const FuAllocation& units, StorageAllocation& result) {
    std::map<FuPort, const SiFeedthroughDescription*> feedthroughs;
    for (const Operation* op : unscheduled) {
        const FuDescription* unit = units.getFuDescription(op);
        for (const Variable& var : op->getVariables()) {
            const int varBitWidth = getVariableBitWidth(var);
            const FuPort port(unit, var.getPortNum());
            const auto found = feedthroughs.find(port);
            if (found == feedthroughs.end()) {
                const SiFeedthroughDescription* created = factory.createFeedthroughDescription(varBitWidth);
                database.addStorageImplementation(created);
                feedthroughs.emplace(port, created);
                result.setSiDescription(var, created);
            } else {
                const SiFeedthroughDescription* existingFeedthrough = found->second;
                TDMSHARE_REQUIRE(varBitWidth == existingFeedthrough->getWordSize(),
                                 "varBitWidth == existingFeedthrough->getWordSize()");
                result.setSiDescription(var, existingFeedthrough);
            }
        }
    }
}

StorageAllocation StorageAllocatorImpl::generateAndAllocateStorage(
    boost::shared_ptr<MachineComponentFactory>& factory, boost::shared_ptr<MachineComponentDatabase>& database,
    const InputDescription& description, const FuAllocation& units, const StorageTypeAllocation& storageTypes,
    const Schedule& schedule) {
    StorageAllocation storageAllocation(storageTypes, database, description);
    std::vector<const Operation*> scheduled, unscheduled;
    for (const Operation* op : description.getOperationsConst())
        (op->getOpType().isScheduledOpType() ? scheduled : unscheduled).push_back(op);
    allocateFeedthroughs(*factory, *database, unscheduled, units, storageAllocation);

    StorageBinFactory binFactory;
    for (const Operation* op : scheduled)
        for (const Variable& var : op->getVariables()) {
            if (storageTypes.getStorageType(var) == STORAGE_NONE) continue;
            const auto& bins = binFactory.bins();
            const auto bin = std::find_if(bins.begin(), bins.end(),
                                          [&](const std::unique_ptr<StorageBin>& b) { return b->tryToPlace(var); });
            if (bin != bins.end())
                (*bin)->addVariable(var);
            else
                binFactory
                    .newStorageBin(storageTypes.getStorageType(var), schedule, storageTypes, getVariableBitWidth(var))
                    ->addVariable(var);
        }

    DualMemRegisterAllocation registers;
    registers.setValid();
    for (const auto& bin : binFactory.bins()) {
        const SiDescription* storage = createSiDescriptionFromStorageBin(factory, schedule, units, *bin);
        database->addStorageImplementation(storage);
        for (const Variable& var : bin->getVariables()) storageAllocation.setSiDescription(var, storage);
        if (storage->getStorageImplementationType() == STORAGE_DUAL_MEM) {
            const auto* dualMemBinPtr = dynamic_cast<const DualMemStorageBin*>(bin.get());
            TDMSHARE_REQUIRE(dualMemBinPtr != NULL, "dualMemBinPtr != NULL");
            for (const Variable& var : bin->getVariables())
                registers.setRegisterNum(var, dualMemBinPtr->getRegisterNum(var));
        }
    }
    storageAllocation.setDualMemRegisterAllocation(registers);
    TDMSHARE_REQUIRE(storageAllocation.checkValid(), "storageAllocation.checkValid()");
    TDMSHARE_REQUIRE(storageAllocation.checkComplete(), "storageAllocation.checkComplete()");
    return storageAllocation;
}

StorageAllocation StorageAllocator::generateAndAllocateStorage(boost::shared_ptr<MachineComponentFactory>& factory,
                                                               boost::shared_ptr<MachineComponentDatabase>& database,
                                                               const InputDescription& description,
                                                               const FuAllocation& units,
                                                               const StorageTypeAllocation& storageTypes,
                                                               const Schedule& schedule) {
    return StorageAllocatorImpl::generateAndAllocateStorage(factory, database, description, units, storageTypes,
                                                            schedule);
}

}  // namespace folder
