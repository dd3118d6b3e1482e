// Storage kinds, their relaxation, bin packing and the storages made for the
// bins.
#include <tdmshare/graph/storage_allocator.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "../common/check.h"
#include "address_index.h"

namespace folder {

namespace {

// Turns a schedule into storages: it picks a kind for each variable from its write and read times,
// packs the scheduled operations' variables of one kind and word width into bins by first fit, and
// makes one storage per bin. Variables of unscheduled operations bypass the bins and get a
// feed-through per unit output port. Relaxation sits between the two steps and moves DualMem
// variables to delay chains, one per call. The bins read times through a Timing that only points
// at the schedule, so the schedule must outlive them. DualMem bins also number the addresses that
// end up in the register allocation of the result.
const char* const kSourceFile = "tdmshare/storage_allocator";

// A delay chain serves reads up to this many cycles after the write.
const int kMaxDelayChainSpan = 15;
// A DualMem variable read this soon after its write is relaxed first.
const int kRelaxWithin = 4;

}  // namespace

StorageImplementationType chooseInitialStorageType(const Variable& var, const Schedule& schedule) {
    const int w = schedule.getVariableWriteTime(var);
    const std::set<int> reads = schedule.getVariableReadTimesSet(var);
    // A value that is not read needs no storage. Leaving here also keeps the dereferences of
    // begin() and rbegin() below off an empty set.
    if (reads.empty()) return STORAGE_NONE;
    // A read cycle before the write cycle belongs to the next period. With a write at 10 and a
    // read at 3 the delay would come out as -7, which no tap can give.
    if (*reads.begin() < w) return STORAGE_DUAL_MEM;
    // The last read alone decides, as the first is known to be no earlier than the write. For a
    // write at 5, a last read at 20 is 15 cycles away and still gets a delay chain, while one at
    // 21 gets a DualMem.
    return *reads.rbegin() - w <= kMaxDelayChainSpan ? STORAGE_DELAY_CHAIN : STORAGE_DUAL_MEM;
}

StorageTypeAllocation generateInitialStorageTypes(const InputDescription& description, const Schedule& schedule) {
    StorageTypeAllocation storageTypes;
    for (const Operation* op : description.getOperationsConst()) {
        // Variables of unscheduled operations are not looked up in the schedule at all. They
        // become feed-throughs even when nothing reads them.
        const bool scheduled = op->getOpType().isScheduledOpType();
        for (const Variable& var : op->getVariables())
            storageTypes.setStorageType(var, scheduled ? chooseInitialStorageType(var, schedule) : STORAGE_FEEDTHROUGH);
    }
    return storageTypes;
}

namespace {

// The first read decides, not the last. For a write at 5, reads {8, 30} qualify because 8 - 5 = 3
// is below 4, though the last read is 25 cycles away; reads {9, 30} do not. The kind is tested
// first, so times are looked up for DualMem variables only.
bool isRelaxable(const StorageTypeAllocation& storageTypes, const Variable& var, const Schedule& schedule) {
    if (storageTypes.getStorageType(var) != STORAGE_DUAL_MEM) return false;
    const int w = schedule.getVariableWriteTime(var);
    const std::set<int> reads = schedule.getVariableReadTimesSet(var);
    // Read in the next period: a delay chain would need a negative tap.
    return !reads.empty() && *reads.begin() >= w && *reads.begin() - w < kRelaxWithin;
}

}  // namespace

// Changes the first candidate in graph order and reports whether there was one. The changed
// variable is no longer a DualMem one and so no longer a candidate, which means that repeated
// calls on the same schedule end with false.
bool relaxStorageTypes(StorageTypeAllocation& storageTypes, const InputDescription& description,
                       const Schedule& schedule) {
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables())
            if (isRelaxable(storageTypes, var, schedule)) {
                storageTypes.setStorageType(var, STORAGE_DELAY_CHAIN);
                return true;
            }
    return false;
}

// Element k is the variable that call k of relaxStorageTypes would change, counted from the same
// kinds and schedule. The kinds passed in stay untouched.
std::vector<Variable> storageRelaxations(const StorageTypeAllocation& storageTypes, const InputDescription& description,
                                         const Schedule& schedule) {
    // A relaxation changes only its own variable, so the next call finds the
    // next candidate in the same walk.
    std::vector<Variable> order;
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables())
            if (isRelaxable(storageTypes, var, schedule)) order.push_back(var);
    return order;
}

// ------------------------------------------------------------ bins

class StorageAllocatorImpl {
public:
    using Lifetime = AddressIndex::Lifetime;

    // What the bins of one allocation read of the schedule.
    struct Timing {
        const Schedule* schedule;
        int lastEvent;  // the schedule's last event, the end of a period-crossing lifetime
    };

    static Lifetime getVariableLifetimes(const Variable& var, const Timing& timing);
    // Of a value written at `w` and read at `reads`.
    static Lifetime lifetimeOf(int w, const std::set<int>& reads, const Timing& timing);
    static bool conflict(const Lifetime& a, const Lifetime& b);

    // A variable as the bins ask about it, looked up once for all the bins
    // a first fit tries: with many units it tries hundreds for a variable.
    struct Offer {
        Offer(const Variable& v, const Timing& timing)
            : var(v),
              write(timing.schedule->getVariableWriteTime(v)),
              reads(timing.schedule->getVariableReadTimesSet(v)),
              lifetime(lifetimeOf(write, reads, timing)) {}
        // Only a reference is kept, so the variable must outlive the offer.
        const Variable& var;
        int write;
        std::set<int> reads;
        // Must stay declared after write and reads: its initialiser uses both, and members are
        // initialised in the order of their declaration.
        Lifetime lifetime;
    };

    // A bin is offered only variables of its kind and word width.
    class StorageBin {
    public:
        StorageBin(StorageImplementationType type, const Timing& timing, int wordWidth)
            : mType(type), mWordWidth(wordWidth), mTiming(timing) {}
        // Only answers and changes nothing. addVariable does not ask again, so a caller must have
        // a yes from here first, unless the bin is still empty.
        virtual bool tryToPlace(const Offer& offer) const = 0;
        virtual void addVariable(const Offer& offer) {
            mVariables.insert(offer.var);
            mWriteCycles.insert(offer.write);
        }
        virtual ~StorageBin() = default;

        std::set<Variable, VariableCompare> getVariables() const { return mVariables; }
        StorageImplementationType getType() const { return mType; }
        int getWordWidth() const { return mWordWidth; }

    protected:
        bool sharesWriteCycle(const Offer& offer) const { return mWriteCycles.count(offer.write) != 0; }

        std::set<Variable, VariableCompare> mVariables;
        // The write cycles of the variables, looked up where scanning them
        // would make the packing quadratic.
        std::set<int> mWriteCycles;
        // Must name the class of the bin, as the storage made for the bin is chosen by this value
        // and the bin is cast accordingly.
        StorageImplementationType mType;
        int mWordWidth;
        Timing mTiming;
    };

    class DelayChainStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        // Values move along the chain, so overlapping lifetimes do no harm and only two writes in
        // one cycle collide. Writes at 3 and 4 can share a chain; two writes at 3 cannot.
        bool tryToPlace(const Offer& offer) const override { return !sharesWriteCycle(offer); }
    };

    class RegisterStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        bool tryToPlace(const Offer& offer) const override {
            // A register holds one value at a time, so the new lifetime must miss that of every
            // variable already held. Those lifetimes are worked out from the schedule again for
            // each test, as the bin keeps the variables alone.
            return std::none_of(mVariables.begin(), mVariables.end(), [&](const Variable& other) {
                return conflict(offer.lifetime, getVariableLifetimes(other, mTiming));
            });
        }
    };

    class DualMemStorageBin : public StorageBin {
    public:
        using StorageBin::StorageBin;
        bool tryToPlace(const Offer& offer) const override;
        void addVariable(const Offer& offer) override;
        int getRegisterNum(const Variable& var) const;
        int getNumRegisters() const { return mAddresses.size(); }

    private:
        std::map<Variable, int, VariableCompare> mRegNumMap;
        AddressIndex mAddresses;
        // The read cycles of the variables.
        std::set<int> mReadCycles;
    };

    class StorageBinFactory {
    public:
        // The factory owns the bin and the caller gets a plain pointer. It stays valid while more
        // bins are made, as growing the vector moves the owning pointers and not the bins, but it
        // must not be used after the factory is gone.
        StorageBin* newStorageBin(StorageImplementationType type, const Timing& timing, int wordWidth);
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

StorageAllocatorImpl::Lifetime StorageAllocatorImpl::getVariableLifetimes(const Variable& var, const Timing& timing) {
    return lifetimeOf(timing.schedule->getVariableWriteTime(var), timing.schedule->getVariableReadTimesSet(var),
                      timing);
}

StorageAllocatorImpl::Lifetime StorageAllocatorImpl::lifetimeOf(int w, const std::set<int>& reads,
                                                                const Timing& timing) {
    // Finds the first read at or after the write; if that is not the first read of all, some read
    // comes before the write. With a write at 10, reads {2, 4, 12} and a last event at 20, the
    // value is held over {0, 4} and {10, 20}, and the second span covers the read at 12.
    const auto firstNotBefore = reads.lower_bound(w);
    if (firstNotBefore != reads.begin()) {
        // Read in the next period: held from the period's start to the last
        // such read, and from the write to the end of the period.
        return {{0, *std::prev(firstNotBefore)}, {w, timing.lastEvent}};
    }
    // A value without reads still takes up its write cycle. A write at 5 with reads {7, 9} gives
    // the one span {5, 9}.
    return {{w, reads.empty() ? w : std::max(w, *reads.rbegin())}};
}

bool StorageAllocatorImpl::conflict(const Lifetime& a, const Lifetime& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (std::max(x.first, y.first) <= std::min(x.second, y.second)) return true;
    return false;
}

// No cycle with two writes or two reads of the memory.
bool StorageAllocatorImpl::DualMemStorageBin::tryToPlace(const Offer& offer) const {
    // Writes are compared with writes and reads with reads, so a write and a read may fall in the
    // same cycle. Overlapping lifetimes are no reason to refuse: addVariable gives such variables
    // different addresses.
    return !sharesWriteCycle(offer) &&
           std::none_of(offer.reads.begin(), offer.reads.end(), [&](int t) { return mReadCycles.count(t) != 0; });
}

// The lowest address whose earlier holders' lifetimes all miss this one.
void StorageAllocatorImpl::DualMemStorageBin::addVariable(const Offer& offer) {
    // The base class records the write cycle that the next tryToPlace tests; without this call two
    // writes in one cycle would be accepted.
    StorageBin::addVariable(offer);
    mReadCycles.insert(offer.reads.begin(), offer.reads.end());
    mRegNumMap[offer.var] = mAddresses.place(offer.lifetime);
}

int StorageAllocatorImpl::DualMemStorageBin::getRegisterNum(const Variable& var) const {
    const auto it = mRegNumMap.find(var);
    TDMSHARE_REQUIRE(it != mRegNumMap.end(), "it != m_regNumMap.end()");
    return it->second;
}

StorageAllocatorImpl::StorageBin* StorageAllocatorImpl::StorageBinFactory::newStorageBin(StorageImplementationType type,
                                                                                         const Timing& timing,
                                                                                         int wordWidth) {
    switch (type) {
        case STORAGE_DUAL_MEM:
            mBins.push_back(std::make_unique<DualMemStorageBin>(type, timing, wordWidth));
            break;
        case STORAGE_DELAY_CHAIN:
            mBins.push_back(std::make_unique<DelayChainStorageBin>(type, timing, wordWidth));
            break;
        case STORAGE_REGISTER:
            mBins.push_back(std::make_unique<RegisterStorageBin>(type, timing, wordWidth));
            break;
        // Feed-throughs and unstored variables have no bins. A scheduled operation's variable must
        // therefore not carry the feed-through kind when it reaches the packing.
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
            // The cast relies on newStorageBin making a DualMemStorageBin for exactly this kind.
            // The memory is sized by the addresses in use, which can be fewer than the variables
            // where lifetimes allow reuse.
            return factory->createDualMemDescription(wordWidth,
                                                     static_cast<const DualMemStorageBin&>(bin).getNumRegisters());
        case STORAGE_DELAY_CHAIN: {
            // Collects the distinct delays of all variables in the bin, so equal delays share a
            // tap. A write at 3 with reads {5, 9} and a write at 4 with a read at 6 need only the
            // taps 2 and 6, added in ascending order.
            std::set<int> taps;
            for (const Variable& var : bin.getVariables()) {
                const int w = schedule.getVariableWriteTime(var);
                for (int read : schedule.getVariableReadTimesSet(var)) {
                    const bool possibleToPlaceInDelayChain = read - w >= 0;
                    // Kinds and schedule arrive as separate arguments. The kinds chosen above meet
                    // this for the schedule they were chosen from, but with another schedule a
                    // read may come before its write and fail here.
                    TDMSHARE_REQUIRE(possibleToPlaceInDelayChain, "possibleToPlaceInDelayChain");
                    taps.insert(read - w);
                }
            }
            DelayChainDescription* chain = factory->createDelayChainDescription(wordWidth);
            for (int tap : taps) chain->addTap(tap);
            return chain;
        }
        case STORAGE_REGISTER: {
            // Counts distinct writing ports, not variables: two operations on the same unit that
            // write through the same port number are one input of the register.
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
    // Keyed by unit and port number, so operations bound to the same unit share the feed-through
    // of each port.
    std::map<FuPort, const SiFeedthroughDescription*> feedthroughs;
    for (const Operation* op : unscheduled) {
        const FuDescription* unit = units.getFuDescription(op);
        for (const Variable& var : op->getVariables()) {
            const int varBitWidth = getVariableBitWidth(var);
            const FuPort port(unit, var.getPortNum());
            const auto found = feedthroughs.find(port);
            if (found == feedthroughs.end()) {
                const SiFeedthroughDescription* created = factory.createFeedthroughDescription(varBitWidth);
                // Must come before setSiDescription, which requires the storage to be in the
                // database.
                database.addStorageImplementation(created);
                feedthroughs.emplace(port, created);
                result.setSiDescription(var, created);
            } else {
                const SiFeedthroughDescription* existingFeedthrough = found->second;
                // The feed-through took its word size from the first variable on this port, so
                // each later one must have the same width.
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
    // Both lists keep the graph's order. First fit depends on that order, so changing it can
    // change the bins and the addresses.
    for (const Operation* op : description.getOperationsConst())
        (op->getOpType().isScheduledOpType() ? scheduled : unscheduled).push_back(op);
    allocateFeedthroughs(*factory, *database, unscheduled, units, storageAllocation);

    StorageBinFactory binFactory;
    const Timing timing{&schedule, schedule.getLastEventTimestep()};
    // First fit, among the bins of the variable's kind and word width (no
    // other bin takes it) in the order they were made. The delay chains of
    // a width that hold a write cycle are always the first ones: those the
    // cycle's count passes over would refuse.
    using Kind = std::pair<StorageImplementationType, int>;
    std::map<Kind, std::vector<StorageBin*>> binsOfKind;
    std::map<std::pair<int, int>, std::size_t> chainsWriting;  // by width and write cycle
    for (const Operation* op : scheduled)
        for (const Variable& var : op->getVariables()) {
            const StorageImplementationType type = storageTypes.getStorageType(var);
            // An unread variable gets no bin and no storage, which checkComplete accepts for this
            // kind.
            if (type == STORAGE_NONE) continue;
            const int width = getVariableBitWidth(var);
            const Offer offer(var, timing);
            std::vector<StorageBin*>& bins = binsOfKind[{type, width}];
            // For a delay chain, the number of variables of this width already placed with this
            // write cycle, which is also the index of the first chain without that cycle. After
            // three writes at cycle 4 in chains 0, 1 and 2, a fourth starts at index 3, while a
            // first write at cycle 7 starts at 0. Other kinds search from the first bin.
            std::size_t* writing = type == STORAGE_DELAY_CHAIN ? &chainsWriting[{width, offer.write}] : nullptr;
            // Stays within the vector: each counted variable sits in a chain of its own, so the
            // count cannot exceed the number of chains.
            const auto first = bins.begin() + static_cast<std::ptrdiff_t>(writing ? *writing : 0);
            const auto bin = std::find_if(first, bins.end(), [&](const StorageBin* b) { return b->tryToPlace(offer); });
            if (bin != bins.end()) {
                (*bin)->addVariable(offer);
            } else {
                // An empty bin takes its first variable without being asked. The push may
                // invalidate the iterators first and bin, so neither is used after it.
                bins.push_back(binFactory.newStorageBin(type, timing, width));
                bins.back()->addVariable(offer);
            }
            // Counts the placement whether the chain was found or newly made. Leaving out either
            // case would break the link between the count and the first chain free of this cycle.
            if (writing) ++*writing;
        }

    DualMemRegisterAllocation registers;
    // Needed before setRegisterNum is called. It also makes the allocation valid, with an empty
    // table, when there is no DualMem bin.
    registers.setValid();
    for (const auto& bin : binFactory.bins()) {
        const SiDescription* storage = createSiDescriptionFromStorageBin(factory, schedule, units, *bin);
        // Each storage goes into the database before its variables are mapped to it, as
        // setSiDescription checks for it there.
        database->addStorageImplementation(storage);
        for (const Variable& var : bin->getVariables()) storageAllocation.setSiDescription(var, storage);
        if (storage->getStorageImplementationType() == STORAGE_DUAL_MEM) {
            const auto* dualMemBinPtr = dynamic_cast<const DualMemStorageBin*>(bin.get());
            TDMSHARE_REQUIRE(dualMemBinPtr != NULL, "dualMemBinPtr != NULL");
            for (const Variable& var : bin->getVariables())
                registers.setRegisterNum(var, dualMemBinPtr->getRegisterNum(var));
        }
    }
    // Handed over only once the numbers of every DualMem bin are in.
    storageAllocation.setDualMemRegisterAllocation(registers);
    TDMSHARE_REQUIRE(storageAllocation.checkValid(), "storageAllocation.checkValid()");
    // Confirms that each variable with a kind other than STORAGE_NONE, from bins and feed-throughs
    // alike, ended up with a storage.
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
