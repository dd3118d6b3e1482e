// Named string constants of namespace scope (the A_ attribute names). A
// constant exists before any Context and outlives them, yet names compare by
// the identity of values interned per Context: each constant caches its
// interned value for up to three Contexts at a time.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "fsdk/corevalues.h"

namespace fsdk {

// One cache slot of a constant, claimed by one Context at a time.
struct StaticValueData {
    StaticValueData() = default;
    // A slot belongs to its constant: copies start free (see StaticString).
    StaticValueData(const StaticValueData&) = delete;
    StaticValueData& operator=(const StaticValueData&) = delete;
    // A slot destroyed while claimed hands its value over to its Context.
    ~StaticValueData();

    std::atomic<Context*> claim{nullptr};
    StaticValueData* next = nullptr;  // in the claiming Context's list
    ValueRefBase<Value> value;
};

class StaticString : public RefLikeBase<StringValue, StaticString> {
public:
    explicit StaticString(std::string name) : mName(std::move(name)) {}
    // A copy has the same text and free slots of its own.
    StaticString(const StaticString& other) : mName(other.mName) {}
    StaticString& operator=(const StaticString&) = delete;

    // The interned StringValue of the text in `ctx`.
    ValueRefBase<StringValue> get(Context* ctx) const;
    // The same in the calling thread's current Context. The value lives at
    // least as long as that Context.
    StringValue* get_ptr() const;
    std::string getString() const { return mName; }

private:
    // `get`, telling whether a slot of this constant keeps the value.
    ValueRefBase<StringValue> lookup(Context* ctx, bool& cached) const;

    std::string mName;
    mutable std::array<StaticValueData, 3> mSlots;
};

}  // namespace fsdk
