// The type store: one record per block per model instance, solved to a
// fixed point per instance and across instances through the model-reference,
// input and output blocks. A change to a model re-infers its instances, and
// when one of them sends out other types, the records around it that rest
// on them, as long as that provably gives what inferring the whole design
// again would; otherwise the root is inferred again.
#include "fsdk/typeinferpass.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/workqueue.h"

namespace fsdk {

// ----------------------------------------------------------- enumerators

bool NameEnumerator::next() {
    mCurrent = mSource ? mSource->nextName() : PureValueRef();
    return mCurrent.valid();
}

namespace internal {

// The input keys of a block, in key order.
class PortsEnumeratorSrc : public NameEnumeratorSrc {
public:
    explicit PortsEnumeratorSrc(const Block& block) : mPos(block.port_begin()), mEnd(block.port_end()) {}
    PureValueRef nextName() override { return mPos == mEnd ? PureValueRef() : (mPos++)->getName(); }

private:
    ConstBlockPortIterator mPos;
    ConstBlockPortIterator mEnd;
};

// The output wire names of a block, in name order.
class WiresEnumeratorSrc : public NameEnumeratorSrc {
public:
    explicit WiresEnumeratorSrc(const Block& block) : mPos(block.begin()), mEnd(block.end()) {}
    PureValueRef nextName() override { return mPos == mEnd ? PureValueRef() : (mPos++)->getName(); }

private:
    Block::const_iterator mPos;
    Block::const_iterator mEnd;
};

// ------------------------------------------------------------ the store

// Entries in insertion order, found by the identity of their key. Iteration
// (boundary copies, the order in which child instances are queued) is then
// the same in every run; an index makes lookups constant time once a block
// has more than a handful of entries.
template <class K, class V>
class IdentityMap {
    using Entries = std::vector<std::pair<K, V>>;

public:
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    iterator begin() { return mEntries.begin(); }
    iterator end() { return mEntries.end(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

    iterator find(const K& key) {
        const void* id = identity(key);
        if (mIndex.empty()) {
            for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
                if (identity(it->first) == id) return it;
            return mEntries.end();
        }
        auto found = mIndex.find(id);
        return found == mIndex.end() ? mEntries.end() : mEntries.begin() + found->second;
    }
    const_iterator find(const K& key) const { return const_cast<IdentityMap*>(this)->find(key); }

    // The entry under the key, made empty when missing. References to
    // entries do not survive the next insertion.
    V& operator[](const K& key) {
        auto it = find(key);
        if (it != mEntries.end()) return it->second;
        mEntries.emplace_back(key, V());
        if (!mIndex.empty()) {
            mIndex.emplace(identity(key), mEntries.size() - 1);
        } else if (mEntries.size() > kLinearLimit) {
            for (std::size_t i = 0; i < mEntries.size(); ++i) mIndex.emplace(identity(mEntries[i].first), i);
        }
        return mEntries.back().second;
    }

private:
    static constexpr std::size_t kLinearLimit = 8;
    static const void* identity(const PureValueRef& key) { return key.get_ptr(); }
    static const void* identity(const Block* key) { return key; }

    Entries mEntries;
    std::unordered_map<const void*, std::size_t> mIndex;
};

struct TypeEntry {
    PureValueRef mType;
};

struct WireTypeEntry {
    PureValueRef mType;       // the wire's own record
    PureValueRef mKnown;      // the first type recorded on the wire or on a port it feeds
    bool mDisputed = false;   // a later record there differed from mKnown
    bool mKnownRead = false;  // a handler read mKnown where the wire or port had no record of its own
};

class ModelTypeInfo;

// The type handlers of each block class met, looked up once per store: the
// registry's lookups compare type names.
class HandlerCache {
public:
    struct Handlers {
        const TypeInferHandler2* generation2;
        const TypeInferHandler* generation1;
    };
    const Handlers& of(const BlockClass* blockClass);

private:
    std::unordered_map<const BlockClass*, Handlers> mHandlers;
};

// The blocks that carry types across a model boundary.
enum class BoundaryKind : std::uint8_t { None, Input, Output, Reference };

// A wire in one instance.
struct Net {
    ModelTypeInfo* instance;
    const Wire* wire;
};

// What every instance of one store shares: the handlers, the instances of
// each model, whether a trial re-inference of one instance or of a region
// still holds, and the wires disputed since the last check. A trial fails
// where a full inference would report a conflict, or where the order of
// the visits could matter; in a region, boundary blocks are visited pin by
// pin and only the instances whose boundary records change are stepped.
struct StoreShared {
    HandlerCache handlers;
    std::unordered_map<const Model*, std::vector<ModelTypeInfo*>> instances;
    bool trial = false;
    bool region = false;
    bool trialFailed = false;
    std::vector<Net> disputes;
    std::vector<ModelTypeInfo*> sensitive;  // instances with a dispute that was read, since the last check
};

// A record an instance made on its model-reference block in the parent.
struct BoundaryExport {
    bool isPort;
    PureValueRef name;
    PureValueRef type;
};

// A block's types in one model instance, and the access object its
// second-generation handler works through.
class BlockTypeInfo final : public TypeInferAPI2 {
public:
    BlockTypeInfo(const Block& block, ModelTypeInfo& modelInfo, BoundaryKind kind, bool pinwise)
        : TypeInferAPI2(InferenceModeDefault),
          mBlock(&block),
          mModelInfo(&modelInfo),
          mKind(kind),
          mPinwise(pinwise),
          mSetCount(0),
          mPendingInputs(static_cast<std::int32_t>(block.port_size())),
          mPendingOutputs(static_cast<std::int32_t>(block.size())) {}

    ValueRefBase<const Value> getParam(PureValueRef name) override { return mBlock->getParam(name); }
    ValueRefBase<const Value> getModelParam(PureValueRef name) override { return mBlock->getModel().getParam(name); }
    NameEnumerator getInputNames() override { return NameEnumerator(new PortsEnumeratorSrc(*mBlock)); }
    NameEnumerator getOutputNames() override { return NameEnumerator(new WiresEnumeratorSrc(*mBlock)); }
    PureValueRef getInputType(PureValueRef name) override;
    PureValueRef getOutputType(PureValueRef name) override;
    void setInputType(PureValueRef name, PureValueRef type) override;
    void setOutputType(PureValueRef name, PureValueRef type) override;
    const Block& getBlock() const override { return *mBlock; }

    // The reads of other passes: the same answers, nothing recorded; an
    // input read while the store is frozen answers as `mWireInputs` says.
    PureValueRef peekInputType(const PureValueRef& name, bool frozen) const;
    PureValueRef peekOutputType(const PureValueRef& name) const;

    const Block* mBlock;
    ModelTypeInfo* mModelInfo;
    BoundaryKind mKind;
    // A boundary block with a first-generation handler: it records each of
    // its pins as it reads it, so a pin's record rests on that pin alone.
    bool mPinwise;
    std::int32_t mSetCount;
    std::int32_t mPendingInputs;   // inputs whose wire has no known type yet
    std::int32_t mPendingOutputs;  // output wires without a known type yet
    IdentityMap<PureValueRef, TypeEntry> mPortTypes;
    IdentityMap<PureValueRef, WireTypeEntry> mWireTypes;
    // The type each input had through its wire when the store was solved,
    // kept as the wire's type became known. While the store is frozen an
    // input without a record of its own answers with it, so that a block
    // put in front of it since (the pack tree of unrolling) does not take it
    // away; kept here rather than copied at each freeze, which would cost
    // every record of the store each time.
    IdentityMap<PureValueRef, PureValueRef> mWireInputs;

    // What a visit of a pin-wise block does on one pin; true when it recorded.
    bool visitPin(bool isPort, const PureValueRef& name);

    // The wire feeding the input got its known type, or lost it.
    void wireBecameKnown(const PureValueRef& name, const PureValueRef& type) {
        --mPendingInputs;
        mWireInputs[name] = type;
    }
    void wireBecameUnknown(const PureValueRef& name) {
        ++mPendingInputs;
        mWireInputs[name] = PureValueRef();
    }

private:
    // The entry of the wire feeding the input, when its block has one.
    WireTypeEntry* feedingEntry(const PureValueRef& name) const;
    // A record differing from the wire's known type: the known type then
    // depends on which came first, which matters once it is read.
    void dispute(WireTypeEntry& entry, const Wire& wire);
    // A handler reads the wire's known type.
    PureValueRef readKnown(WireTypeEntry& entry);
    // Makes `type` the record unless it is empty, the same, or refused; true
    // when it did.
    bool record(PureValueRef& recorded, const PureValueRef& type, bool isPort, const PureValueRef& name);
};

// One model reached through one chain of model-reference blocks.
class ModelTypeInfo {
public:
    ModelTypeInfo(ModelTypeInfo* parent, BlockTypeInfo* parentRecord, const Model& model, StoreShared& shared)
        : mParent(parent),
          mParentRecord(parentRecord),
          mInputBlock(nullptr),
          mOutputBlock(nullptr),
          mInitialised(false),
          mModel(&model),
          mQueue(model),
          mShared(shared) {
        mShared.instances[mModel].push_back(this);
    }
    ~ModelTypeInfo() {
        // The children go first, so each leaves the index itself.
        mChainMap = IdentityMap<const Block*, std::unique_ptr<ModelTypeInfo>>();
        std::vector<ModelTypeInfo*>& list = mShared.instances[mModel];
        list.erase(std::find(list.begin(), list.end(), this));
    }

    ModelTypeInfo(const ModelTypeInfo&) = delete;
    ModelTypeInfo& operator=(const ModelTypeInfo&) = delete;

    BlockTypeInfo& record(const Block& block) {
        auto it = mBlockMap.find(&block);
        if (it != mBlockMap.end()) return it->second;
        const BoundaryKind kind = kindOf(block);
        const HandlerCache::Handlers& handlers = mShared.handlers.of(block.getClass());
        const bool pinwise = kind != BoundaryKind::None && !handlers.generation2 && handlers.generation1;
        return mBlockMap.try_emplace(&block, block, *this, kind, pinwise).first->second;
    }
    BlockTypeInfo* findRecord(const Block& block) {
        auto it = mBlockMap.find(&block);
        return it == mBlockMap.end() ? nullptr : &it->second;
    }
    // The record a query reads; every block of a stepped instance has one.
    const BlockTypeInfo* queryRecord(const Block& block) const {
        auto it = mBlockMap.find(&block);
        return FSDK_ASSERT(mBlockMap.end() != it) ? &it->second : nullptr;
    }
    // Asks for another visit because the pin's net changed: of the pin
    // alone for a pin-wise block in a region, of the block otherwise.
    void push(const Block& block, bool isPort, const PureValueRef& name) {
        if (mShared.region) {
            BlockTypeInfo& info = record(block);
            if (info.mPinwise) {
                mPins.push_back({&info, isPort, name});
                return;
            }
        }
        mQueue.push(block);
    }
    void push(const Block& block) { mQueue.push(block); }
    // The instance reached through a model-reference block of this model.
    ModelTypeInfo* childOf(const Block& block) const {
        auto it = mChainMap.find(&block);
        return it == mChainMap.end() ? nullptr : it->second.get();
    }

    // One round of inference in this instance; true when it recorded
    // something new or created a child instance.
    bool step();

    // Whether the types in this instance and below can be inferred again on
    // their own: the types it received from the parent came before anything
    // it sent out, so none of them rests on what it sent.
    bool reinferable() const { return !mSeedsAfterExport; }
    ModelTypeInfo& root() {
        ModelTypeInfo* info = this;
        while (info->mParent) info = info->mParent;
        return *info;
    }
    // Prepares a trial instance standing in for `old`: it reads the parent's
    // records except those `old` made, and checks what it sends out against
    // them instead of recording it.
    void standIn(const ModelTypeInfo& old) {
        mReplaced = &old;
        mMatched.assign(old.mExports.size(), false);
        // The parent's records came in as late for the old one as they
        // would for this one.
        mLateSeeds = old.mLateSeeds;
    }
    // After the trial: false when it met a conflict; otherwise it takes
    // over `old`'s place in the parent's bookkeeping, and `changed` lists
    // the parent's records it sent otherwise than `old` did (another type,
    // a new one, or no longer).
    bool takeOver(std::vector<BoundaryExport>& changed);

    // Sends every type found inside out through the model-reference block.
    void sendAll();
    // The parent's record of the pin is gone: it is no longer this
    // instance's, and the records read from the parent are counted again.
    void forgetExport(bool isPort, const PureValueRef& name);
    void recountSeeds() { mSeedCount = seedCount(); }
    // The model-reference blocks of this model whose records changed in a
    // region since the last call.
    std::vector<const Block*> takeTouchedLinks() { return std::move(mTouchedLinks); }
    void touchedLink(const Block& block) { mTouchedLinks.push_back(&block); }

    // The blocks of the model that carry types across its boundary.
    BoundaryKind kindOf(const Block& block) const;

    ModelTypeInfo* mParent;
    BlockTypeInfo* mParentRecord;
    BlockTypeInfo* mInputBlock;
    BlockTypeInfo* mOutputBlock;
    IdentityMap<const Block*, std::unique_ptr<ModelTypeInfo>> mChainMap;
    bool mInitialised;
    const Model* mModel;
    WorkQueueImpl<const Block> mQueue;
    std::unordered_map<const Block*, BlockTypeInfo> mBlockMap;
    StoreShared& mShared;
    // Of a root: the order of the visits could decide a type, so that only
    // a full inference gives the types a full inference gives. So it is
    // after a conflict, and after a type read on a disputed wire (or
    // answered there by a port or wire without a record of its own) in an
    // instance that is not self-contained.
    bool mOrderMatters = false;
    // A type read on a disputed wire here rests on the order of the visits.
    bool mSensitive = false;
    // Records of the parent came in after the first step (or were inferred
    // again around it).
    bool mLateSeeds = false;
    // The instance's visits all happen in its first step, in an order that
    // depends on nothing outside: no child instances, and every record read
    // from the parent there from the start.
    bool selfContained() const { return mChainMap.begin() == mChainMap.end() && !mLateSeeds; }
    void sensitiveDispute() {
        mSensitive = true;
        mShared.sensitive.push_back(this);
        // What a region visits again comes out in another order.
        if (mShared.region) mShared.trialFailed = true;
    }

    // A pin of a block record: an input key or an output wire name.
    struct Pin {
        BlockTypeInfo* info;
        bool isPort;
        PureValueRef name;
    };
    std::deque<Pin> mPins;  // in a region, the pins of pin-wise blocks to visit

private:
    // The parent's records read as types from outside: those it did not make.
    std::size_t seedCount() const;
    // The parent's record of the name and side; empty when it has none.
    PureValueRef parentType(bool isPort, const PureValueRef& name) const;
    bool madeByThis(bool isPort, const PureValueRef& name) const;
    // Sends one type out through the model-reference block.
    void send(bool isPort, const PureValueRef& name, const PureValueRef& type);
    // One visit by the calling rule; true when the block got a new record.
    bool visit(BlockTypeInfo& info);
    // Finds the boundary blocks and makes the child instances; true when it
    // made one.
    bool classifyBlocks();
    // Whether the model is this instance's or an enclosing one's: a
    // reference to it would nest instances without end.
    bool encloses(const Model& model) const {
        for (const ModelTypeInfo* info = this; info; info = info->mParent)
            if (info->mModel == &model) return true;
        return false;
    }

    std::vector<BoundaryExport> mExports;  // the parent records this instance made
    std::size_t mSeedCount = 0;            // parent records it has read, its own aside
    bool mSeeded = false;                  // the first step has read them
    bool mSeedsAfterExport = false;
    const ModelTypeInfo* mReplaced = nullptr;  // during a trial, the instance it stands in for
    std::vector<bool> mMatched;                // during a trial, which of its records were sent again
    std::vector<BoundaryExport> mChanged;      // during a trial, the records it sent otherwise
    std::vector<const Block*> mTouchedLinks;
};

class GlobalTypeImpl {
public:
    // The instance a chain names, solved when its root is new; null after a
    // failed check.
    const ModelTypeInfo* instance(const Block& block, const RefChain& refChain);
    // The record of the block in that instance.
    const BlockTypeInfo* record(const Block& block, const RefChain& refChain) {
        const ModelTypeInfo* info = instance(block, refChain);
        return info ? info->queryRecord(block) : nullptr;
    }
    void clear() {
        mRoots.clear();
        mDirty.clear();
    }
    // The model changed: its instances are inferred again at the next query,
    // or at the first after thaw when the change came while frozen.
    void changed(const Model& model) { (mFrozen ? mFrozenDirty : mDirty).emplace(&model, model.value()); }
    void freeze() {
        FSDK_ASSERT(!mFrozen);
        mFrozen = true;
    }
    void thaw() {
        FSDK_ASSERT(mFrozen);
        mFrozen = false;
        mDirty.insert(mFrozenDirty.begin(), mFrozenDirty.end());
        mFrozenDirty.clear();
    }
    // First, so that it outlives the instances.
    StoreShared mShared;
    std::unordered_map<const Model*, std::unique_ptr<ModelTypeInfo>> mRoots;
    bool mFrozen = false;

private:
    using Instances = std::unordered_set<const ModelTypeInfo*>;

    // The changed models' instances inferred again, or their roots dropped.
    void refresh();
    void reinferDirty();
    // Infers the instance again in place, and what rests on the types it
    // sends out; false when the result could differ from inferring its root
    // again. The pending instances are still to be inferred again.
    bool reinfer(ModelTypeInfo& info, const Instances& pending);
    // After a solve: a disputed wire where a port or the wire itself has no
    // record of its own answers with whichever record came first. Then
    // whether the order of the visits could decide a type: the trial fails,
    // or the root is marked (`trialInstance`: the instance a trial infers).
    void checkDisputes(const ModelTypeInfo* trialInstance = nullptr);
    // The fresh instance sent out the changed types: the records that rest
    // on the old ones are cleared and inferred again.
    bool reinferAround(ModelTypeInfo& fresh, const std::vector<BoundaryExport>& changed, const Instances& pending);

    // The changed models, with a value that tells whether each still exists.
    std::unordered_map<const Model*, ValueRefBase<const NodeValue>> mDirty;
    std::unordered_map<const Model*, ValueRefBase<const NodeValue>> mFrozenDirty;

    // Solves the instance and, across their boundaries, the instances below
    // it and, unless it is `start`, above.
    static void solve(ModelTypeInfo& start);
    // Solves a cleared region from the instances with work queued: only the
    // instances whose boundary records change are stepped again.
    static void solveRegion(const std::vector<ModelTypeInfo*>& start);
};

// ------------------------------------------------------------ records

bool BlockTypeInfo::record(PureValueRef& recorded, const PureValueRef& type, bool isPort, const PureValueRef& name) {
    if (!type.valid() || recorded == type) return false;
    if (recorded.valid()) {
        // A conflict makes the outcome depend on the order of the visits: a
        // trial gives up silently and the root is inferred again in full.
        if (mModelInfo->mShared.trial) {
            mModelInfo->mShared.trialFailed = true;
            return false;
        }
        mModelInfo->root().mOrderMatters = true;
        log::warn(isPort ? "MODIFYING_PORT_TYPE" : "MODIFYING_WIRE_TYPE",
                  log::makeLogParams("block", mBlock->value()) % log::makeLogParams(isPort ? "port" : "wire", name) %
                      log::makeLogParams("oldType", recorded) % log::makeLogParams("newType", type));
        return false;
    }
    recorded = type;
    ++mSetCount;
    if (mKind == BoundaryKind::Reference && mModelInfo->mShared.region) mModelInfo->touchedLink(*mBlock);
    return true;
}

void BlockTypeInfo::dispute(WireTypeEntry& entry, const Wire& wire) {
    if (!entry.mDisputed) mModelInfo->mShared.disputes.push_back({mModelInfo, &wire});
    entry.mDisputed = true;
    if (entry.mKnownRead) mModelInfo->sensitiveDispute();
}

PureValueRef BlockTypeInfo::readKnown(WireTypeEntry& entry) {
    entry.mKnownRead = true;
    if (entry.mDisputed) mModelInfo->sensitiveDispute();
    return entry.mKnown;
}

bool BlockTypeInfo::visitPin(bool isPort, const PureValueRef& name) {
    const std::int32_t before = mSetCount;
    if (isPort)
        setInputType(name, getInputType(name));
    else
        setOutputType(name, getOutputType(name));
    return mSetCount != before;
}

WireTypeEntry* BlockTypeInfo::feedingEntry(const PureValueRef& name) const {
    const Port* port = mBlock->getPort(name);
    if (!port) return nullptr;
    const Wire& wire = port->getWire();
    BlockTypeInfo* driver = mModelInfo->findRecord(wire.getBlock());
    if (!driver) return nullptr;
    auto it = driver->mWireTypes.find(wire.getName());
    return it == driver->mWireTypes.end() ? nullptr : &it->second;
}

PureValueRef BlockTypeInfo::peekInputType(const PureValueRef& name, bool frozen) const {
    auto it = mPortTypes.find(name);
    if (it != mPortTypes.end() && it->second.mType.valid()) return it->second.mType;
    if (frozen) {
        auto kept = mWireInputs.find(name);
        if (kept != mWireInputs.end() && kept->second.valid()) return kept->second;
    }
    const WireTypeEntry* wire = feedingEntry(name);
    return wire ? wire->mKnown : PureValueRef();
}

PureValueRef BlockTypeInfo::peekOutputType(const PureValueRef& name) const {
    auto it = mWireTypes.find(name);
    if (it == mWireTypes.end()) return {};
    return it->second.mType.valid() ? it->second.mType : it->second.mKnown;
}

PureValueRef BlockTypeInfo::getInputType(PureValueRef name) {
    auto it = mPortTypes.find(name);
    if (it != mPortTypes.end() && it->second.mType.valid()) return it->second.mType;
    WireTypeEntry* wire = feedingEntry(name);
    if (!wire || !wire->mKnown.valid()) return {};
    // A copy: the entry may be this record's own, and the insertion below
    // must not leave us reading through a stale reference.
    const PureValueRef known = readKnown(*wire);
    record(mPortTypes[name].mType, known, true, name);
    return known;
}

PureValueRef BlockTypeInfo::getOutputType(PureValueRef name) {
    auto it = mWireTypes.find(name);
    if (it == mWireTypes.end()) return {};
    WireTypeEntry& entry = it->second;
    if (entry.mType.valid() || !entry.mKnown.valid()) return entry.mType;
    const PureValueRef known = readKnown(entry);
    record(entry.mType, known, false, name);
    return known;
}

void BlockTypeInfo::setInputType(PureValueRef name, PureValueRef type) {
    if (!type.valid() || !record(mPortTypes[name].mType, type, true, name)) return;

    // The type becomes the known type of the feeding wire, and the blocks on
    // that wire are visited again.
    const Port* port = mBlock->getPort(name);
    if (!port) return;
    const Wire& wire = port->getWire();
    const Block& driver = wire.getBlock();
    BlockTypeInfo& driverInfo = mModelInfo->record(driver);
    WireTypeEntry& entry = driverInfo.mWireTypes[wire.getName()];
    const bool becameKnown = !entry.mKnown.valid();
    if (becameKnown) {
        entry.mKnown = type;
        --driverInfo.mPendingOutputs;
    } else if (entry.mKnown != type) {
        dispute(entry, wire);
    }
    mModelInfo->push(driver, false, wire.getName());
    for (const Port& fed : wire.ports()) {
        if (&fed != port) mModelInfo->push(fed.getBlock(), true, fed.getName());
        if (becameKnown) mModelInfo->record(fed.getBlock()).wireBecameKnown(fed.getName(), type);
    }
}

void BlockTypeInfo::setOutputType(PureValueRef name, PureValueRef type) {
    if (!type.valid()) return;
    WireTypeEntry& entry = mWireTypes[name];
    if (!record(entry.mType, type, false, name)) return;

    const Wire* wire = mBlock->getWire(name);
    if (!wire) return;
    const bool becameKnown = !entry.mKnown.valid();
    if (becameKnown) {
        entry.mKnown = type;
        --mPendingOutputs;
    } else if (entry.mKnown != type) {
        dispute(entry, *wire);
    }
    for (const Port& fed : wire->ports()) {
        mModelInfo->push(fed.getBlock(), true, fed.getName());
        if (becameKnown) mModelInfo->record(fed.getBlock()).wireBecameKnown(fed.getName(), type);
    }
}

// ------------------------------------------------------------ instances

const HandlerCache::Handlers& HandlerCache::of(const BlockClass* blockClass) {
    auto it = mHandlers.find(blockClass);
    if (it == mHandlers.end())
        it = mHandlers
                 .emplace(blockClass, Handlers{blockClass->lookupHandler<TypeInferHandler2>(),
                                               blockClass->lookupHandler<TypeInferHandler>()})
                 .first;
    return it->second;
}

bool ModelTypeInfo::visit(BlockTypeInfo& info) {
    const HandlerCache::Handlers& handlers = mShared.handlers.of(info.mBlock->getClass());
    const std::int32_t before = info.mSetCount;
    if (const TypeInferHandler2* handler = handlers.generation2) {
        // Each condition is read after the phase before has run.
        if (info.mSetCount == 0) handler->inferStatic(info);
        if (info.mPendingInputs == 0) handler->inferForward(info);
        if (info.mPendingOutputs == 0) handler->inferBackward(info);
    } else if (const TypeInferHandler* firstGeneration = handlers.generation1) {
        TypeInferAPI api(info);
        firstGeneration->inferTypes(api);
    }
    return info.mSetCount != before;
}

BoundaryKind ModelTypeInfo::kindOf(const Block& block) const {
    Context* ctx = mModel->getContext();
    const ValueRefBase<const Value> blockType = block.getParam(A_BLOCK_TYPE.get(ctx));
    if (blockType == A_INPUT_BLOCK.get(ctx)) return BoundaryKind::Input;
    if (blockType == A_OUTPUT_BLOCK.get(ctx)) return BoundaryKind::Output;
    if (blockType == A_MODEL_BLOCK.get(ctx)) return BoundaryKind::Reference;
    return BoundaryKind::None;
}

bool ModelTypeInfo::classifyBlocks() {
    bool createdChild = false;
    const PureValueRef modelKey = A_MODEL_NODE.get(mModel->getContext());
    for (const Block& block : *mModel) {
        BlockTypeInfo& info = record(block);
        if (info.mKind == BoundaryKind::Input) {
            mInputBlock = &info;
        } else if (info.mKind == BoundaryKind::Output) {
            mOutputBlock = &info;
        } else if (info.mKind == BoundaryKind::Reference) {
            const Model* referenced = nodeValueToNode<const Model>(block.getParam(modelKey));
            if (!referenced || mChainMap.find(&block) != mChainMap.end()) continue;
            if (encloses(*referenced)) {
                // Refused: the block's types then stay unknown, which the
                // failure diagnosis explains. A trial leaves the report to
                // the full inference that follows it.
                if (mShared.trial) {
                    mShared.trialFailed = true;
                    continue;
                }
                log::error("RECURSIVE_MODEL_REFERENCE", log::makeLogParams("block", block.value()) %
                                                            log::makeLogParams("model", referenced->value()));
                continue;
            }
            mChainMap[&block].reset(new ModelTypeInfo(this, &info, *referenced, mShared));
            createdChild = true;
        }
    }
    mInitialised = true;
    return createdChild;
}

bool ModelTypeInfo::step() {
    const bool createdChild = !mInitialised && classifyBlocks();

    // Types that reached the model-reference block from outside; those this
    // instance sent out come back unchanged and are not counted.
    if (mParentRecord) {
        for (const auto& entry : mParentRecord->mPortTypes)
            if (mInputBlock && entry.second.mType.valid() && !madeByThis(true, entry.first))
                mInputBlock->setOutputType(entry.first, entry.second.mType);
        for (const auto& entry : mParentRecord->mWireTypes)
            if (mOutputBlock && entry.second.mType.valid() && !madeByThis(false, entry.first))
                mOutputBlock->setInputType(entry.first, entry.second.mType);
        const std::size_t seeds = seedCount();
        if (seeds != mSeedCount && !mExports.empty()) mSeedsAfterExport = true;
        if (seeds != mSeedCount && mSeeded && !mLateSeeds) {
            mLateSeeds = true;
            if (mSensitive) mShared.sensitive.push_back(this);
        }
        mSeedCount = seeds;
        mSeeded = true;
    }

    // Any later change to the model, or below it, reaches `invalidate`.
    mModel->process(Node::PROCESSED_SELF | Node::PROCESSED_BELOW);
    bool progress = false;
    for (bool more = true; more;) {
        more = false;
        while (mQueue.next()) {
            more = true;
            if (visit(record(mQueue.block()))) progress = true;
        }
        while (!mPins.empty()) {
            more = true;
            const Pin pin = mPins.front();
            mPins.pop_front();
            if (pin.info->visitPin(pin.isPort, pin.name)) progress = true;
        }
    }
    if (!progress) return createdChild;
    sendAll();
    return true;
}

void ModelTypeInfo::sendAll() {
    if (!mParentRecord) return;
    if (mInputBlock)
        for (const auto& entry : mInputBlock->mWireTypes) send(true, entry.first, entry.second.mType);
    if (mOutputBlock)
        for (const auto& entry : mOutputBlock->mPortTypes) send(false, entry.first, entry.second.mType);
}

std::size_t ModelTypeInfo::seedCount() const {
    std::size_t seeds = 0;
    for (const auto& entry : mParentRecord->mPortTypes)
        if (entry.second.mType.valid() && !madeByThis(true, entry.first)) ++seeds;
    for (const auto& entry : mParentRecord->mWireTypes)
        if (entry.second.mType.valid() && !madeByThis(false, entry.first)) ++seeds;
    return seeds;
}

void ModelTypeInfo::forgetExport(bool isPort, const PureValueRef& name) {
    mExports.erase(std::remove_if(mExports.begin(), mExports.end(),
                                  [&](const BoundaryExport& e) {
                                      return e.isPort == isPort && e.name.get_ptr() == name.get_ptr();
                                  }),
                   mExports.end());
}

PureValueRef ModelTypeInfo::parentType(bool isPort, const PureValueRef& name) const {
    if (isPort) {
        auto it = mParentRecord->mPortTypes.find(name);
        return it == mParentRecord->mPortTypes.end() ? PureValueRef() : it->second.mType;
    }
    auto it = mParentRecord->mWireTypes.find(name);
    return it == mParentRecord->mWireTypes.end() ? PureValueRef() : it->second.mType;
}

bool ModelTypeInfo::madeByThis(bool isPort, const PureValueRef& name) const {
    const std::vector<BoundaryExport>& made = mReplaced ? mReplaced->mExports : mExports;
    return std::any_of(made.begin(), made.end(), [&](const BoundaryExport& e) {
        return e.isPort == isPort && e.name.get_ptr() == name.get_ptr();
    });
}

void ModelTypeInfo::send(bool isPort, const PureValueRef& name, const PureValueRef& type) {
    if (!type.valid()) return;
    if (mReplaced) {
        // A trial records nothing outside: each type is one the old instance
        // sent, one the parent holds on its own, or a change to the parent's
        // records the old instance made or that are still empty.
        const auto changed = [&] {
            for (const BoundaryExport& e : mChanged)
                if (e.isPort == isPort && e.name.get_ptr() == name.get_ptr()) return;
            mChanged.push_back({isPort, name, type});
        };
        const std::vector<BoundaryExport>& made = mReplaced->mExports;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i].isPort != isPort || made[i].name.get_ptr() != name.get_ptr()) continue;
            mMatched[i] = true;
            if (made[i].type != type) changed();
            return;
        }
        const PureValueRef held = parentType(isPort, name);
        if (!held.valid())
            changed();
        else if (held != type)
            mShared.trialFailed = true;
        return;
    }
    const bool known = parentType(isPort, name).valid();
    if (isPort)
        mParentRecord->setInputType(name, type);
    else
        mParentRecord->setOutputType(name, type);
    if (!known && parentType(isPort, name).valid()) mExports.push_back({isPort, name, type});
}

bool ModelTypeInfo::takeOver(std::vector<BoundaryExport>& changed) {
    const ModelTypeInfo& old = *mReplaced;
    mReplaced = nullptr;
    if (mShared.trialFailed) return false;
    for (std::size_t i = 0; i < old.mExports.size(); ++i)
        if (!mMatched[i]) mChanged.push_back(old.mExports[i]);
    // The parent's records of the changed pins are inferred again, and this
    // instance's once it sends them again.
    for (const BoundaryExport& e : old.mExports) {
        const bool isChanged = std::any_of(mChanged.begin(), mChanged.end(), [&](const BoundaryExport& c) {
            return c.isPort == e.isPort && c.name.get_ptr() == e.name.get_ptr();
        });
        if (!isChanged) mExports.push_back(e);
    }
    changed = std::move(mChanged);
    mChanged.clear();
    return true;
}

// ------------------------------------------------------------ regions

// The records that may rest on some pins of a model-reference block: the
// nets of those pins (a wire with the ports it feeds, or a pin without a
// port or wire), and from each block on such a net every pin the block may
// have recorded by what it read there (all of its pins for most blocks, the
// pin alone for a pin-wise boundary block), across model boundaries the pin
// the type is copied to, and so on. No record outside reads one inside, so
// once the region is cleared and visited again the store holds what a
// fresh inference gives, as long as the order of the visits cannot matter:
// no record in the region disagrees with another, before or after.
class Region {
public:
    using Instances = std::unordered_set<const ModelTypeInfo*>;

    // `fresh` has just replaced an instance and stays as it is; the
    // pending instances are still to be inferred again.
    Region(ModelTypeInfo& fresh, const Instances& pending) : mFresh(fresh), mPending(pending) {}

    // The region of the changed pins of fresh's model-reference block;
    // false when it reaches a disputed net, a block without a record, or
    // an instance that is fresh, pending or below one of them.
    bool grow(const std::vector<BoundaryExport>& changed);
    // Clears the region's records and queues its blocks and pins; the
    // instances with work queued.
    std::vector<ModelTypeInfo*> clear();

private:
    using Pin = ModelTypeInfo::Pin;
    struct Item {
        ModelTypeInfo* instance;
        Pin pin;
    };
    struct PairHash {
        template <class A, class B>
        std::size_t operator()(const std::pair<A, B>& p) const {
            return std::hash<A>()(p.first) * 31 + std::hash<B>()(p.second);
        }
    };

    // The pin's net joins the region.
    bool spread(const Item& item);
    // A pin on a net of the region: what rests on it joins too.
    bool reach(const Item& item);
    bool settled(const ModelTypeInfo* instance);
    bool isStart(const Pin& pin) const {
        return pin.info == mFresh.mParentRecord &&
               std::any_of(mStart.begin(), mStart.end(), [&](const BoundaryExport& e) {
                   return e.isPort == pin.isPort && e.name.get_ptr() == pin.name.get_ptr();
               });
    }
    // Clears one pin's record.
    static void clearPin(ModelTypeInfo& instance, BlockTypeInfo& info, bool isPort, const PureValueRef& name,
                         std::vector<ModelTypeInfo*>& recount);

    ModelTypeInfo& mFresh;
    const Instances& mPending;
    std::vector<BoundaryExport> mStart;
    std::vector<Item> mWork;
    std::unordered_map<const ModelTypeInfo*, bool> mSettled;
    std::unordered_set<std::pair<const ModelTypeInfo*, const Wire*>, PairHash> mNetSet;
    std::vector<std::pair<ModelTypeInfo*, const Wire*>> mNets;
    std::unordered_set<std::pair<const BlockTypeInfo*, const void*>, PairHash> mLoneSet[2];
    std::vector<Item> mLone;
    std::unordered_set<const BlockTypeInfo*> mBlockSet;
    std::vector<std::pair<ModelTypeInfo*, BlockTypeInfo*>> mBlocks;
    std::vector<Item> mPins;
};

bool Region::settled(const ModelTypeInfo* instance) {
    auto found = mSettled.find(instance);
    if (found != mSettled.end()) return found->second;
    // An instance whose types rest on the order of its visits would see
    // them in another order.
    bool ok = !instance->mSensitive;
    for (const ModelTypeInfo* up = instance; up && ok; up = up->mParent) ok = up != &mFresh && mPending.count(up) == 0;
    mSettled.emplace(instance, ok);
    return ok;
}

bool Region::grow(const std::vector<BoundaryExport>& changed) {
    mStart = changed;
    ModelTypeInfo& parent = *mFresh.mParent;
    if (!settled(&parent)) return false;
    for (const BoundaryExport& e : changed) mWork.push_back({&parent, {mFresh.mParentRecord, e.isPort, e.name}});
    while (!mWork.empty()) {
        const Item item = mWork.back();
        mWork.pop_back();
        if (!spread(item)) return false;
    }
    return true;
}

bool Region::spread(const Item& item) {
    ModelTypeInfo& instance = *item.instance;
    const Block& block = *item.pin.info->mBlock;
    const Port* port = item.pin.isPort ? block.getPort(item.pin.name) : nullptr;
    const Wire* wire = item.pin.isPort ? (port ? &port->getWire() : nullptr) : block.getWire(item.pin.name);
    if (!wire) {
        if (!mLoneSet[item.pin.isPort].emplace(item.pin.info, item.pin.name.get_ptr()).second) return true;
        mLone.push_back(item);
        return reach(item);
    }
    if (!mNetSet.emplace(&instance, wire).second) return true;
    mNets.emplace_back(&instance, wire);
    BlockTypeInfo* driver = instance.findRecord(wire->getBlock());
    if (!driver || !reach({&instance, {driver, false, wire->getName()}})) return false;
    for (const Port& fed : wire->ports()) {
        BlockTypeInfo* consumer = instance.findRecord(fed.getBlock());
        if (!consumer || !reach({&instance, {consumer, true, fed.getName()}})) return false;
    }
    return true;
}

bool Region::reach(const Item& item) {
    ModelTypeInfo& instance = *item.instance;
    BlockTypeInfo& info = *item.pin.info;
    const bool isPort = item.pin.isPort;

    // Across the model boundary: the model-reference block's inputs are the
    // input block's wires inside, its wires the output block's inputs.
    ModelTypeInfo* across = nullptr;
    BlockTypeInfo* linked = nullptr;
    if (info.mKind == BoundaryKind::Reference) {
        across = instance.childOf(*info.mBlock);
        if (across) linked = isPort ? across->mInputBlock : across->mOutputBlock;
    } else if (instance.mParentRecord &&
               ((!isPort && &info == instance.mInputBlock) || (isPort && &info == instance.mOutputBlock))) {
        across = instance.mParent;
        linked = instance.mParentRecord;
    }
    if (linked && !(across == &mFresh && isStart(item.pin))) {
        if (!settled(across)) return false;
        mWork.push_back({across, {linked, !isPort, item.pin.name}});
    }

    if (info.mPinwise) {
        mPins.push_back(item);
        return true;
    }
    if (!mBlockSet.insert(&info).second) return true;
    mBlocks.emplace_back(&instance, &info);
    const Block& block = *info.mBlock;
    for (const Port& port : block.ports()) mWork.push_back({&instance, {&info, true, port.getName()}});
    for (const Wire& wire : block) mWork.push_back({&instance, {&info, false, wire.getName()}});
    // Records under names that are no port or wire of the block.
    for (const auto& entry : info.mPortTypes)
        if (!block.getPort(entry.first)) mWork.push_back({&instance, {&info, true, entry.first}});
    for (const auto& entry : info.mWireTypes)
        if (!block.getWire(entry.first)) mWork.push_back({&instance, {&info, false, entry.first}});
    return true;
}

void Region::clearPin(ModelTypeInfo& instance, BlockTypeInfo& info, bool isPort, const PureValueRef& name,
                      std::vector<ModelTypeInfo*>& recount) {
    PureValueRef* recorded = nullptr;
    if (isPort) {
        auto it = info.mPortTypes.find(name);
        if (it != info.mPortTypes.end()) recorded = &it->second.mType;
    } else {
        auto it = info.mWireTypes.find(name);
        if (it != info.mWireTypes.end()) recorded = &it->second.mType;
    }
    if (!recorded || !recorded->valid()) return;
    *recorded = PureValueRef();
    --info.mSetCount;
    if (info.mKind != BoundaryKind::Reference) return;
    if (ModelTypeInfo* child = instance.childOf(*info.mBlock)) {
        child->forgetExport(isPort, name);
        recount.push_back(child);
    }
}

std::vector<ModelTypeInfo*> Region::clear() {
    std::vector<ModelTypeInfo*> recount;
    for (const auto& net : mNets) {
        ModelTypeInfo& instance = *net.first;
        const Wire& wire = *net.second;
        BlockTypeInfo* driver = instance.findRecord(wire.getBlock());
        auto entry = driver->mWireTypes.find(wire.getName());
        if (entry != driver->mWireTypes.end() && entry->second.mKnown.valid()) {
            entry->second = WireTypeEntry{entry->second.mType, PureValueRef()};
            ++driver->mPendingOutputs;
            for (const Port& fed : wire.ports()) instance.record(fed.getBlock()).wireBecameUnknown(fed.getName());
        }
        clearPin(instance, *driver, false, wire.getName(), recount);
        for (const Port& fed : wire.ports())
            clearPin(instance, *instance.findRecord(fed.getBlock()), true, fed.getName(), recount);
    }
    for (const Item& item : mLone) clearPin(*item.instance, *item.pin.info, item.pin.isPort, item.pin.name, recount);
    for (ModelTypeInfo* child : recount) child->recountSeeds();

    // The blocks are visited in name order, as a first inference would.
    std::sort(mBlocks.begin(), mBlocks.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? std::less<const ModelTypeInfo*>()(a.first, b.first)
                                  : DeepValueCmp()(a.second->mBlock->getName(), b.second->mBlock->getName());
    });
    std::vector<ModelTypeInfo*> queued;
    std::unordered_set<const ModelTypeInfo*> seen;
    const auto queue = [&](ModelTypeInfo* instance) {
        if (seen.insert(instance).second) queued.push_back(instance);
    };
    for (const auto& block : mBlocks) {
        block.first->push(*block.second->mBlock);
        queue(block.first);
    }
    for (const Item& item : mPins) {
        item.instance->mPins.push_back(item.pin);
        queue(item.instance);
    }
    return queued;
}

void GlobalTypeImpl::solve(ModelTypeInfo& start) {
    // Records are never changed or removed, and a step reports progress only
    // when it added one or created an instance: the queue runs dry.
    std::deque<ModelTypeInfo*> queue{&start};
    while (!queue.empty()) {
        ModelTypeInfo* info = queue.front();
        queue.pop_front();
        if (!info->step()) continue;
        if (info->mParent && info != &start) queue.push_back(info->mParent);
        for (auto& child : info->mChainMap) queue.push_back(child.second.get());
    }
}

namespace {

// The wire itself or a port it feeds has no record of its own: a query
// there answers with the wire's known type.
bool answersKnown(ModelTypeInfo& instance, const Wire& wire) {
    const BlockTypeInfo* driver = instance.findRecord(wire.getBlock());
    auto entry = driver->mWireTypes.find(wire.getName());
    if (entry == driver->mWireTypes.end() || !entry->second.mType.valid()) return true;
    for (const Port& fed : wire.ports()) {
        const BlockTypeInfo* consumer = instance.findRecord(fed.getBlock());
        if (!consumer) return true;
        auto port = consumer->mPortTypes.find(fed.getName());
        if (port == consumer->mPortTypes.end() || !port->second.mType.valid()) return true;
    }
    return false;
}

}  // namespace

void GlobalTypeImpl::checkDisputes(const ModelTypeInfo* trialInstance) {
    for (const Net& net : mShared.disputes)
        if (answersKnown(*net.instance, *net.wire)) net.instance->sensitiveDispute();
    mShared.disputes.clear();
    // A trial must come out as the full inference: only its own instance
    // may have a sensitive dispute, and only when self-contained there.
    for (ModelTypeInfo* instance : mShared.sensitive) {
        if (instance->selfContained() && (!mShared.trial || instance == trialInstance)) continue;
        if (mShared.trial)
            mShared.trialFailed = true;
        else
            instance->root().mOrderMatters = true;
    }
    mShared.sensitive.clear();
}

void GlobalTypeImpl::solveRegion(const std::vector<ModelTypeInfo*>& start) {
    std::deque<ModelTypeInfo*> queue(start.begin(), start.end());
    while (!queue.empty()) {
        ModelTypeInfo* info = queue.front();
        queue.pop_front();
        const bool progress = info->step();
        if (progress && info->mParent) queue.push_back(info->mParent);
        for (const Block* link : info->takeTouchedLinks())
            if (ModelTypeInfo* child = info->childOf(*link)) queue.push_back(child);
    }
}

bool GlobalTypeImpl::reinfer(ModelTypeInfo& info, const Instances& pending) {
    // The parent's records stand unless the instance sends out something
    // else: a fresh instance is solved on the parent's own records alone and
    // kept; what it sends otherwise than the old one did is inferred again
    // around it. Records resting on the old one's would take it in a
    // circle, and a conflict anywhere makes the order of the visits matter:
    // both leave it to the full inference.
    if (!info.reinferable() || info.root().mOrderMatters) return false;
    ModelTypeInfo& parent = *info.mParent;
    std::unique_ptr<ModelTypeInfo> fresh(new ModelTypeInfo(&parent, info.mParentRecord, *info.mModel, mShared));
    fresh->standIn(info);
    mShared.trial = true;
    mShared.trialFailed = false;
    solve(*fresh);
    checkDisputes(fresh.get());
    mShared.trial = false;
    std::vector<BoundaryExport> changed;
    if (!fresh->takeOver(changed)) return false;
    ModelTypeInfo& settled = *fresh;
    parent.mChainMap[info.mParentRecord->mBlock] = std::move(fresh);
    return changed.empty() || reinferAround(settled, changed, pending);
}

bool GlobalTypeImpl::reinferAround(ModelTypeInfo& fresh, const std::vector<BoundaryExport>& changed,
                                   const Instances& pending) {
    Region region(fresh, pending);
    if (!region.grow(changed)) return false;
    const std::vector<ModelTypeInfo*> start = region.clear();
    mShared.trial = mShared.region = true;
    mShared.trialFailed = false;
    fresh.sendAll();
    solveRegion(start);
    checkDisputes();
    mShared.trial = mShared.region = false;
    return !mShared.trialFailed;
}

void GlobalTypeImpl::refresh() {
    if (!mDirty.empty()) reinferDirty();
}

void GlobalTypeImpl::reinferDirty() {
    // A removed model leaves references that no longer resolve: everything
    // is inferred again.
    for (const auto& entry : mDirty)
        if (!entry.second->getNode()) {
            clear();
            return;
        }
    // The outermost changed instances; those below them go with them.
    std::vector<ModelTypeInfo*> outermost;
    Instances pending;
    for (const auto& entry : mDirty) {
        auto found = mShared.instances.find(entry.first);
        if (found == mShared.instances.end()) continue;
        for (ModelTypeInfo* info : found->second) {
            bool below = false;
            for (const ModelTypeInfo* up = info->mParent; up && !below; up = up->mParent)
                below = mDirty.count(up->mModel) != 0;
            if (!below) {
                outermost.push_back(info);
                pending.insert(info);
            }
        }
    }
    mDirty.clear();
    // Roots whose inference starts over; each changed instance in them then
    // goes with them.
    std::vector<const Model*> dropped;
    for (ModelTypeInfo* info : outermost) {
        pending.erase(info);
        const Model* rootModel = info->root().mModel;
        if (std::find(dropped.begin(), dropped.end(), rootModel) != dropped.end()) continue;
        if (!info->mParent || !reinfer(*info, pending)) dropped.push_back(rootModel);
    }
    for (const Model* rootModel : dropped) mRoots.erase(rootModel);
}

const ModelTypeInfo* GlobalTypeImpl::instance(const Block& block, const RefChain& refChain) {
    refresh();
    const Block& rootBlock = refChain.empty() ? block : *refChain.front();
    const Model* rootModel = &rootBlock.getModel();
    std::unique_ptr<ModelTypeInfo>& root = mRoots[rootModel];
    if (!root) {
        root.reset(new ModelTypeInfo(nullptr, nullptr, *rootModel, mShared));
        solve(*root);
        checkDisputes();
    }
    ModelTypeInfo* linkPtr = root.get();
    for (const Block* link : refChain) {
        auto it = linkPtr->mChainMap.find(link);
        if (!FSDK_ASSERT(linkPtr->mChainMap.end() != it)) return nullptr;
        linkPtr = it->second.get();
    }
    return linkPtr;
}

}  // namespace internal

// ------------------------------------------------------ access objects

const Block& TypeInferAPI::getBlock() const { return *mInfo.mBlock; }

ValueRefBase<const Value> TypeInferAPI::getParam(PureValueRef name) const { return mInfo.mBlock->getParam(name); }

const Port* TypeInferAPI::getPort(PureValueRef name) const { return mInfo.mBlock->getPort(name); }

const Wire* TypeInferAPI::getWire(const PureValueRef& name) const { return mInfo.mBlock->getWire(name); }

PureValueRef TypeInferAPI::getConnectedType(const Port& port) const {
    FSDK_ASSERT(mInfo.mBlock == &port.getBlock());
    return mInfo.getInputType(port.getName());
}

PureValueRef TypeInferAPI::getConnectedType(const Port* port) const {
    return port ? getConnectedType(*port) : PureValueRef();
}

PureValueRef TypeInferAPI::getConnectedType(const Wire& wire) const {
    FSDK_ASSERT(mInfo.mBlock == &wire.getBlock());
    return mInfo.getOutputType(wire.getName());
}

PureValueRef TypeInferAPI::getConnectedType(const Wire* wire) const {
    return wire ? getConnectedType(*wire) : PureValueRef();
}

bool TypeInferAPI::inputsKnown() const { return mInfo.mPendingInputs == 0; }

void TypeInferAPI::setType(const Port& port, PureValueRef type) { mInfo.setInputType(port.getName(), type); }

void TypeInferAPI::setType(const Port* port, PureValueRef type) {
    if (port) setType(*port, type);
}

void TypeInferAPI::setType(const Wire& wire, PureValueRef type) { mInfo.setOutputType(wire.getName(), type); }

void TypeInferAPI::setType(const Wire* wire, PureValueRef type) {
    if (wire) setType(*wire, type);
}

void TypeInferHandler::inferTypes(TypeInferAPI&) const {}

void TypeInferHandler2::inferStatic(TypeInferAPI2&) const {}
void TypeInferHandler2::inferForward(TypeInferAPI2&) const {}
void TypeInferHandler2::inferBackward(TypeInferAPI2&) const {}

// ------------------------------------------------------------ the pass

const std::string GlobalTypePass::sName("GlobalTypePass");

Pass* GlobalTypePass::create() { return new GlobalTypePass; }

GlobalTypePass::GlobalTypePass() : mImpl(new internal::GlobalTypeImpl) {}

GlobalTypePass::~GlobalTypePass() = default;

void GlobalTypePass::invalidate(Model& model) { mImpl->changed(model); }

PureValueRef GlobalTypePass::getType(const Port& port, const RefChain& refChain) {
    const internal::BlockTypeInfo* info = mImpl->record(port.getBlock(), refChain);
    return info ? info->peekInputType(port.getName(), mImpl->mFrozen) : PureValueRef();
}

PureValueRef GlobalTypePass::getType(const Port* port, const RefChain& refChain) {
    return port ? getType(*port, refChain) : PureValueRef();
}

PureValueRef GlobalTypePass::getType(const Wire& wire, const RefChain& refChain) {
    const internal::BlockTypeInfo* info = mImpl->record(wire.getBlock(), refChain);
    return info ? info->peekOutputType(wire.getName()) : PureValueRef();
}

PureValueRef GlobalTypePass::getType(const Wire* wire, const RefChain& refChain) {
    return wire ? getType(*wire, refChain) : PureValueRef();
}

void GlobalTypePass::freeze() { mImpl->freeze(); }

void GlobalTypePass::thaw() { mImpl->thaw(); }

}  // namespace fsdk
