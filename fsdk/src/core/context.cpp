#include "contextimpl.h"

#include <algorithm>
#include <iostream>

namespace fsdk {
namespace internal {

namespace {
thread_local Context* tCurrentContext = nullptr;
}

std::mutex& staticSlotMutex() {
    // Never destroyed: constants of libraries unloaded at exit still take it.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

ContextImpl::ContextImpl(Context* owner) : mOwner(owner), mThread(std::this_thread::get_id()) {}

ContextImpl::~ContextImpl() {
    // Handlers may hold values: the classes go first.
    mBlockClasses.clear();

    FSDK_ASSERT(isContextThread());
    std::vector<ValueRefBase<Value>> released;
    {
        // Give the slots back and take the handed-over values in one step, so
        // no constant can hand a value to this Context in between.
        std::lock_guard<std::mutex> lock(staticSlotMutex());
        released.swap(mUnloadedValues);
        for (StaticValueData* slot = mClaimedSlots; slot;) {
            StaticValueData* next = slot->next;
            released.emplace_back();
            released.back().swap(slot->value);
            slot->next = nullptr;
            slot->claim.store(nullptr);
            slot = next;
        }
        mClaimedSlots = nullptr;
    }
    released.clear();
    mPinnedValues.clear();

    if (!mInternTable.empty()) {
        std::cerr << "Values live beyond Context lifetime!\n";
        std::vector<const Value*> survivors(mInternTable.begin(), mInternTable.end());
        std::sort(survivors.begin(), survivors.end(), ShallowValueLess());
        for (const Value* value : survivors) std::cerr << "-> " << value->toString() << "\n";
        std::cerr.flush();
        // The survivors stay allocated; detached, their last release will
        // not touch this Context.
        for (Value* value : mInternTable) value->mContext = nullptr;
    }
}

Context* ContextImpl::getThreadContext() { return tCurrentContext; }

void ContextImpl::setThreadContext(Context* ctx) { tCurrentContext = ctx; }

ValueRefBase<Value> ContextImpl::internValue(Value& prototype) {
    FSDK_ASSERT(isContextThread());
    auto it = mInternTable.find(&prototype);
    if (it != mInternTable.end()) return ValueRefBase<Value>(FromPtr<Value>(*it));
    Value* copy = prototype.createOnHeap();
    copy->mKindRank = static_cast<std::int8_t>(rankOfKind(*copy));
    mInternTable.insert(copy);
    return ValueRefBase<Value>(FromPtr<Value>(copy));
}

void ContextImpl::releaseValue(const Value* valPtr) {
    FSDK_ASSERT(!valPtr->mRefCount);
    auto it = mInternTable.find(const_cast<Value*>(valPtr));
    if (it != mInternTable.end() && *it == valPtr) mInternTable.erase(it);
}

Context::StaticValueClaim ContextImpl::tryClaimStaticValue(StaticValueData& slot) {
    FSDK_ASSERT(isContextThread());
    // Only this thread ever stores this Context into a claim, so a plain
    // read settles the common case; a free slot is raced for.
    Context* previous = slot.claim.load();
    if (previous == mOwner) return Context::Owned;
    if (previous) return Context::Foreign;
    if (slot.claim.compare_exchange_strong(previous, mOwner)) {
        std::lock_guard<std::mutex> lock(staticSlotMutex());
        slot.next = mClaimedSlots;
        mClaimedSlots = &slot;
        return Context::Claimed;
    }
    return previous == mOwner ? Context::Owned : Context::Foreign;
}

void ContextImpl::handOverStaticValue(StaticValueData& slot) {
    // Swapped, not copied: no count changes off this Context's thread.
    mUnloadedValues.emplace_back();
    mUnloadedValues.back().swap(slot.value);
    for (StaticValueData** link = &mClaimedSlots; *link; link = &(*link)->next) {
        if (*link == &slot) {
            *link = slot.next;
            break;
        }
    }
    slot.next = nullptr;
    slot.claim.store(nullptr);
}

void ContextImpl::pinStaticValue(const ValueRefBase<Value>& value) { mPinnedValues.insert(value); }

BlockClass* ContextImpl::getBlockClass(const ValueRefBase<Value>& blockType) {
    auto it = mBlockClasses.find(blockType);
    if (it == mBlockClasses.end())
        it = mBlockClasses.emplace(blockType, std::unique_ptr<BlockClass>(new BlockClass)).first;
    return it->second.get();
}

}  // namespace internal

Context::Context() : mImpl(new internal::ContextImpl(this)) { internal::initialiseLibrary(this); }

Context::~Context() { delete mImpl; }

Context* Context::create() { return new Context(); }

ValueRefBase<Value> Context::internValue(Value& prototype) { return mImpl->internValue(prototype); }

Context::StaticValueClaim Context::tryClaimStaticValue(StaticValueData& slot) {
    return mImpl->tryClaimStaticValue(slot);
}

BlockClass* Context::getBlockClass(const ValueRefBase<Value>& blockType) { return mImpl->getBlockClass(blockType); }

void Context::setListener(ContextListener* listener) { mImpl->setListener(listener); }

ContextMgr::ContextMgr() : mContext(nullptr), mPrevious(internal::ContextImpl::getThreadContext()), mOwned(true) {
    mContext = Context::create();
    internal::ContextImpl::setThreadContext(mContext);
}

ContextMgr::ContextMgr(Context* ctx)
    : mContext(ctx), mPrevious(internal::ContextImpl::getThreadContext()), mOwned(false) {
    FSDK_ASSERT(mContext);
    internal::ContextImpl::setThreadContext(mContext);
}

ContextMgr::~ContextMgr() {
    FSDK_ASSERT(internal::ContextImpl::getThreadContext() == mContext);
    internal::ContextImpl::setThreadContext(mPrevious);
    if (mOwned) delete mContext;
}

Context* ContextMgr::get() {
    Context* ctx = internal::ContextImpl::getThreadContext();
    FSDK_ASSERT(ctx);
    return ctx;
}

}  // namespace fsdk
