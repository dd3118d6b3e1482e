/*
 * Turns a fixed name into its StringValue for a given context, keeping the value in a slot so that
 * repeated lookups skip the interning. A slot serves the one context that claimed it; when the
 * others hold all slots, lookup interns the name each time and reports it as not cached.
 */
#include "fsdk/staticstring.h"

#include "contextimpl.h"

namespace fsdk {

StaticValueData::~StaticValueData() {
    // The lock is taken before claim is read, so the owner is looked up and given the value in one
    // locked step.
    std::lock_guard<std::mutex> lock(internal::staticSlotMutex());
    if (Context* owner = claim.load()) internal::ContextImpl::of(*owner).handOverStaticValue(*this);
}

ValueRefBase<StringValue> StaticString::lookup(Context* ctx, bool& cached) const {
    cached = true;
    for (StaticValueData& slot : mSlots) {
        switch (ctx->tryClaimStaticValue(slot)) {
            case Context::Claimed: {
                ValueRefBase<StringValue> value = StringValue::get(mName, ctx);
                // Must be filled in the same call that claimed the slot, because the Owned case
                // reads it without a check.
                slot.value = value;
                return value;
            }
            case Context::Owned:
                // Filled with the StringValue when claimed.
                return ValueRefBase<StringValue>(FromPtr<StringValue>(static_cast<StringValue*>(slot.value.get_ptr())));
            case Context::Foreign:
                break;
        }
    }
    cached = false;
    return StringValue::get(mName, ctx);
}

ValueRefBase<StringValue> StaticString::get(Context* ctx) const {
    if (!FSDK_ASSERT(ctx)) return {};
    bool cached;
    return lookup(ctx, cached);
}

StringValue* StaticString::get_ptr() const {
    Context* ctx = ContextMgr::get();
    if (!ctx) return nullptr;
    bool cached;
    ValueRefBase<StringValue> value = lookup(ctx, cached);
    // Without a slot nothing may keep the value alive once we return.
    if (!cached) internal::ContextImpl::of(*ctx).pinStaticValue(value);
    return value.get_ptr();
}

}  // namespace fsdk
