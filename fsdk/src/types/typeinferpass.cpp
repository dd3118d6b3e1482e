// The type store: one record per block per model instance, solved to a
// fixed point per instance and across instances through the model-reference,
// input and output blocks. A change to a model re-infers only its instances
// when that provably gives what inferring the whole design again would.
#include "fsdk/typeinferpass.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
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
    PureValueRef mType;   // the wire's own record
    PureValueRef mKnown;  // the first type recorded on the wire or on a port it feeds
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

// What every instance of one store shares: the handlers, the instances of
// each model, and whether a trial re-inference of one instance still holds.
struct StoreShared {
    HandlerCache handlers;
    std::unordered_map<const Model*, std::vector<ModelTypeInfo*>> instances;
    bool trial = false;
    bool trialFailed = false;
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
    BlockTypeInfo(const Block& block, ModelTypeInfo& modelInfo)
        : TypeInferAPI2(InferenceModeDefault),
          mBlock(&block),
          mModelInfo(&modelInfo),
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

    // The reads of other passes: the same answers, nothing recorded.
    PureValueRef peekInputType(const PureValueRef& name) const;
    PureValueRef peekOutputType(const PureValueRef& name) const;

    const Block* mBlock;
    ModelTypeInfo* mModelInfo;
    std::int32_t mSetCount;
    std::int32_t mPendingInputs;   // inputs whose wire has no known type yet
    std::int32_t mPendingOutputs;  // output wires without a known type yet
    IdentityMap<PureValueRef, TypeEntry> mPortTypes;
    IdentityMap<PureValueRef, WireTypeEntry> mWireTypes;

private:
    // The entry of the wire feeding the input, when its block has one.
    const WireTypeEntry* feedingEntry(const PureValueRef& name) const;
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

    BlockTypeInfo& record(const Block& block) { return mBlockMap.try_emplace(&block, block, *this).first->second; }
    BlockTypeInfo* findRecord(const Block& block) {
        auto it = mBlockMap.find(&block);
        return it == mBlockMap.end() ? nullptr : &it->second;
    }
    // The record a query reads; every block of a stepped instance has one.
    const BlockTypeInfo* queryRecord(const Block& block) const {
        auto it = mBlockMap.find(&block);
        return FSDK_ASSERT(mBlockMap.end() != it) ? &it->second : nullptr;
    }
    void push(const Block& block) { mQueue.push(block); }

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
    }
    // After the trial: whether it sent out exactly what `old` did. It then
    // takes over `old`'s place in the parent's bookkeeping.
    bool takeOver();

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
    bool mConflicted = false;  // of a root: two records met on one port or wire

private:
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
    bool mSeedsAfterExport = false;
    const ModelTypeInfo* mReplaced = nullptr;  // during a trial, the instance it stands in for
    std::vector<bool> mMatched;                // during a trial, which of its records were sent again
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
    // The changed models' instances inferred again, or their roots dropped.
    void refresh();
    // Infers the instance again in place; false when the result could differ
    // from inferring its root again.
    bool reinfer(ModelTypeInfo& info);

    // The changed models, with a value that tells whether each still exists.
    std::unordered_map<const Model*, ValueRefBase<const NodeValue>> mDirty;
    std::unordered_map<const Model*, ValueRefBase<const NodeValue>> mFrozenDirty;

    // Solves the instance and, across their boundaries, the instances below
    // it and, unless it is `start`, above.
    static void solve(ModelTypeInfo& start);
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
        mModelInfo->root().mConflicted = true;
        log::warn(isPort ? "MODIFYING_PORT_TYPE" : "MODIFYING_WIRE_TYPE",
                  log::makeLogParams("block", mBlock->value()) % log::makeLogParams(isPort ? "port" : "wire", name) %
                      log::makeLogParams("oldType", recorded) % log::makeLogParams("newType", type));
        return false;
    }
    recorded = type;
    ++mSetCount;
    return true;
}

const WireTypeEntry* BlockTypeInfo::feedingEntry(const PureValueRef& name) const {
    const Port* port = mBlock->getPort(name);
    if (!port) return nullptr;
    const Wire& wire = port->getWire();
    const BlockTypeInfo* driver = mModelInfo->findRecord(wire.getBlock());
    if (!driver) return nullptr;
    auto it = driver->mWireTypes.find(wire.getName());
    return it == driver->mWireTypes.end() ? nullptr : &it->second;
}

PureValueRef BlockTypeInfo::peekInputType(const PureValueRef& name) const {
    auto it = mPortTypes.find(name);
    if (it != mPortTypes.end() && it->second.mType.valid()) return it->second.mType;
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
    const WireTypeEntry* wire = feedingEntry(name);
    if (!wire || !wire->mKnown.valid()) return {};
    // A copy: the entry may be this record's own, and the insertion below
    // must not leave us reading through a stale reference.
    const PureValueRef known = wire->mKnown;
    record(mPortTypes[name].mType, known, true, name);
    return known;
}

PureValueRef BlockTypeInfo::getOutputType(PureValueRef name) {
    auto it = mWireTypes.find(name);
    if (it == mWireTypes.end()) return {};
    WireTypeEntry& entry = it->second;
    if (entry.mType.valid()) return entry.mType;
    record(entry.mType, entry.mKnown, false, name);
    return entry.mKnown;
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
    }
    mModelInfo->push(driver);
    for (const Port& fed : wire.ports()) {
        if (&fed != port) mModelInfo->push(fed.getBlock());
        if (becameKnown) --mModelInfo->record(fed.getBlock()).mPendingInputs;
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
    }
    for (const Port& fed : wire->ports()) {
        mModelInfo->push(fed.getBlock());
        if (becameKnown) --mModelInfo->record(fed.getBlock()).mPendingInputs;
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

bool ModelTypeInfo::classifyBlocks() {
    bool createdChild = false;
    Context* ctx = mModel->getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const PureValueRef modelKey = A_MODEL_NODE.get(ctx);
    const ValueRefBase<StringValue> inputBlock = A_INPUT_BLOCK.get(ctx);
    const ValueRefBase<StringValue> outputBlock = A_OUTPUT_BLOCK.get(ctx);
    const ValueRefBase<StringValue> modelBlock = A_MODEL_BLOCK.get(ctx);
    for (const Block& block : *mModel) {
        const ValueRefBase<const Value> blockType = block.getParam(typeKey);
        if (blockType == inputBlock) {
            mInputBlock = &record(block);
        } else if (blockType == outputBlock) {
            mOutputBlock = &record(block);
        } else if (blockType == modelBlock) {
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
            mChainMap[&block].reset(new ModelTypeInfo(this, &record(block), *referenced, mShared));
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
        std::size_t seeds = 0;
        for (const auto& entry : mParentRecord->mPortTypes) {
            if (!entry.second.mType.valid() || madeByThis(true, entry.first)) continue;
            ++seeds;
            if (mInputBlock) mInputBlock->setOutputType(entry.first, entry.second.mType);
        }
        for (const auto& entry : mParentRecord->mWireTypes) {
            if (!entry.second.mType.valid() || madeByThis(false, entry.first)) continue;
            ++seeds;
            if (mOutputBlock) mOutputBlock->setInputType(entry.first, entry.second.mType);
        }
        if (seeds != mSeedCount && !mExports.empty()) mSeedsAfterExport = true;
        mSeedCount = seeds;
    }

    // Any later change to the model, or below it, reaches `invalidate`.
    mModel->process(Node::PROCESSED_SELF | Node::PROCESSED_BELOW);
    bool progress = false;
    while (mQueue.next())
        if (visit(record(mQueue.block()))) progress = true;
    if (!progress) return createdChild;

    // Types found inside go out through the model-reference block.
    if (mParentRecord) {
        if (mInputBlock)
            for (const auto& entry : mInputBlock->mWireTypes) send(true, entry.first, entry.second.mType);
        if (mOutputBlock)
            for (const auto& entry : mOutputBlock->mPortTypes) send(false, entry.first, entry.second.mType);
    }
    return true;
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
        // A trial records nothing outside: each type must be one the old
        // instance sent, or one the parent holds on its own.
        const std::vector<BoundaryExport>& made = mReplaced->mExports;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i].isPort != isPort || made[i].name.get_ptr() != name.get_ptr()) continue;
            if (made[i].type == type)
                mMatched[i] = true;
            else
                mShared.trialFailed = true;
            return;
        }
        if (parentType(isPort, name) != type) mShared.trialFailed = true;
        return;
    }
    const bool known = parentType(isPort, name).valid();
    if (isPort)
        mParentRecord->setInputType(name, type);
    else
        mParentRecord->setOutputType(name, type);
    if (!known && parentType(isPort, name).valid()) mExports.push_back({isPort, name, type});
}

bool ModelTypeInfo::takeOver() {
    const bool same = !mShared.trialFailed && std::find(mMatched.begin(), mMatched.end(), false) == mMatched.end();
    if (same) {
        mExports = mReplaced->mExports;
    }
    mReplaced = nullptr;
    return same;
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

bool GlobalTypeImpl::reinfer(ModelTypeInfo& info) {
    // The parent's records stand unless the instance sends out something
    // else: a fresh instance is solved on the parent's own records alone and
    // kept when it sends exactly what the old one did. Records resting on
    // the old one's would take it in a circle, and a conflict anywhere makes
    // the order of the visits matter: both leave it to the full inference.
    if (!info.reinferable() || info.root().mConflicted) return false;
    ModelTypeInfo& parent = *info.mParent;
    std::unique_ptr<ModelTypeInfo> fresh(new ModelTypeInfo(&parent, info.mParentRecord, *info.mModel, mShared));
    fresh->standIn(info);
    mShared.trial = true;
    mShared.trialFailed = false;
    solve(*fresh);
    mShared.trial = false;
    if (!fresh->takeOver()) return false;
    parent.mChainMap[info.mParentRecord->mBlock] = std::move(fresh);
    return true;
}

void GlobalTypeImpl::refresh() {
    if (mDirty.empty()) return;
    // A removed model leaves references that no longer resolve: everything
    // is inferred again.
    for (const auto& entry : mDirty)
        if (!entry.second->getNode()) {
            clear();
            return;
        }
    // The outermost changed instances; those below them go with them.
    std::vector<ModelTypeInfo*> outermost;
    for (const auto& entry : mDirty) {
        auto found = mShared.instances.find(entry.first);
        if (found == mShared.instances.end()) continue;
        for (ModelTypeInfo* info : found->second) {
            bool below = false;
            for (const ModelTypeInfo* up = info->mParent; up && !below; up = up->mParent)
                below = mDirty.count(up->mModel) != 0;
            if (!below) outermost.push_back(info);
        }
    }
    mDirty.clear();
    // Roots whose inference starts over; each changed instance in them then
    // goes with them.
    std::vector<const Model*> dropped;
    for (ModelTypeInfo* info : outermost) {
        const Model* rootModel = info->root().mModel;
        if (std::find(dropped.begin(), dropped.end(), rootModel) != dropped.end()) continue;
        if (!info->mParent || !reinfer(*info)) dropped.push_back(rootModel);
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
    return info ? info->peekInputType(port.getName()) : PureValueRef();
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
