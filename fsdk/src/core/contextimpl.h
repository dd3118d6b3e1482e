// Internal state of a Context. Not installed: only the kit's sources see it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "fsdk/blockclass.h"
#include "fsdk/context.h"
#include "fsdk/staticstring.h"
#include "valueorder.h"

namespace fsdk {
namespace internal {

// Serialises the bookkeeping of static slots (claims, the claimed lists and
// the hand-over of values of destroyed constants) across threads. One lock
// for the process: a constant may be destroyed on any thread, possibly while
// its claiming Context is being torn down, so the lock cannot live in that
// Context.
std::mutex& staticSlotMutex();

class ContextImpl {
public:
    explicit ContextImpl(Context* owner);
    ~ContextImpl();

    static ContextImpl& of(Context& ctx) { return *ctx.mImpl; }
    static Context* getThreadContext();
    static void setThreadContext(Context* ctx);

    bool isContextThread() const { return std::this_thread::get_id() == mThread; }

    ValueRefBase<Value> internValue(Value& prototype);
    void releaseValue(const Value* valPtr);

    Context::StaticValueClaim tryClaimStaticValue(StaticValueData& slot);
    // A claimed slot's constant is going away (any thread, slot lock held):
    // keep its value for this Context's own clean-up and drop the slot.
    void handOverStaticValue(StaticValueData& slot);
    // Keeps a constant's value alive when no slot of the constant is free.
    void pinStaticValue(const ValueRefBase<Value>& value);

    BlockClass* getBlockClass(const ValueRefBase<Value>& blockType);

    ContextListener* listener() const { return mListener; }
    void setListener(ContextListener* listener) { mListener = listener; }

private:
    struct AddressLess {
        bool operator()(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b) const {
            return std::less<const Value*>()(a.get_ptr(), b.get_ptr());
        }
    };

    Context* mOwner;
    std::thread::id mThread;
    std::unordered_set<Value*, ShallowValueHash, ShallowValueEqual> mInternTable;
    StaticValueData* mClaimedSlots = nullptr;
    std::vector<ValueRefBase<Value>> mUnloadedValues;
    std::set<ValueRefBase<Value>, AddressLess> mPinnedValues;
    ContextListener* mListener = nullptr;
    std::map<ValueRefBase<Value>, std::unique_ptr<BlockClass>, AddressLess> mBlockClasses;
};

// Registers, once per process, the value kinds and the kit's passes, then
// the block-handler libraries into `ctx`.
void initialiseLibrary(Context* ctx);

}  // namespace internal
}  // namespace fsdk
