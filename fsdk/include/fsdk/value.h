// The value base class: immutable, counted, interned by its Context, with a
// shallow order for interning, a deep order for sorted containers, a text
// form and the dispatcher that turns text into values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "fsdk/refbase.h"

namespace fsdk {

class Context;
class Design;

class Value;

namespace internal {
class ContextImpl;
struct ShallowValueLess;
struct ShallowValueEqual;
struct ShallowValueHash;
int kindRank(const Value& value);
}  // namespace internal

// How the text form of a kind begins: the tokens the parse dispatcher routes
// to the kind's parse function.
struct ValueMetaData {
    const char* const* tokens;
    std::size_t count;
};

class Value {
public:
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    virtual const ValueMetaData& getMetaData() const = 0;

    // The value with node paths resolved against `design`; by default the
    // value itself.
    virtual ValueRefBase<Value> resolve(Design* design);

    std::string toString() const;

    // Reads one value in text form. On failure the result is empty and the
    // stream's failure flag is set. The string form ignores what follows the
    // first value.
    static ValueRefBase<Value> parse(std::istream& is, Context* ctx);
    static ValueRefBase<Value> parse(const std::string& text, Context* ctx);

protected:
    explicit Value(Context* ctx) : mContext(ctx), mRefCount(0) {}
    virtual ~Value() = default;

    virtual bool deepBefore(const Value* rhs) const = 0;
    virtual void print(std::ostream& os) const = 0;
    virtual bool before(const Value* rhs) const = 0;
    // Agrees with `before`: values of a kind that it leaves unordered hash
    // alike, so that the Context interns by hash. The default, one hash for
    // every value, suits any kind.
    virtual std::size_t hashValue() const;
    // A heap copy of this prototype, count 0, owned by the same Context. The
    // prototype is dropped afterwards, so its contents may be moved.
    virtual Value* createOnHeap() = 0;

    // The last-reference step: the Context forgets the value, then it dies.
    void release() const;

    // Empty only for values no Context interns, and for values that outlived
    // their Context (which detaches them).
    Context* mContext;

private:
    void add_ref_() const { ++mRefCount; }
    void del_ref_() const {
        FSDK_ASSERT(mRefCount > 0);
        if (--mRefCount == 0) release();
    }

    mutable std::int32_t mRefCount;
    // The kind's rank in the orders, kept once the Context interned the
    // value (the orders ask for it at every comparison); -1 before.
    std::int8_t mKindRank = -1;

    template <class T, class D>
    friend class RefBase;
    friend class internal::ContextImpl;
    friend struct internal::ShallowValueLess;
    friend struct internal::ShallowValueEqual;
    friend struct internal::ShallowValueHash;
    friend int internal::kindRank(const Value& value);
    friend struct DeepValueCmp;
    friend std::ostream& operator<<(std::ostream& os, const Value& value);
};

std::ostream& operator<<(std::ostream& os, const Value& value);

// A counted reference restricted to pure values (numbers, strings and pure
// tuples), the only values that name nodes and key parameters and ports.
// Building one from a value that is not pure gives an empty reference.
class PureValueRef : public RefBase<Value, PureValueRef>, public RefLikeBase<Value, PureValueRef> {
    using Base = RefBase<Value, PureValueRef>;

public:
    PureValueRef() = default;
    explicit PureValueRef(FromPtr<Value> p) : Base(checkValue(p.ptr)) {}

    template <class U, class D, class = std::enable_if_t<!std::is_same<D, PureValueRef>::value>>
    PureValueRef(const RefLikeBase<U, D>& other)
        : Base(checkValue(const_cast<Value*>(static_cast<const Value*>(other.crtp().get_ptr())))) {}

    PureValueRef(const PureValueRef&) = default;
    PureValueRef(PureValueRef&&) noexcept = default;
    PureValueRef& operator=(const PureValueRef&) = default;
    PureValueRef& operator=(PureValueRef&&) noexcept = default;

private:
    // The value itself when it is pure, else null.
    static Value* checkValue(Value* value);

    // For elements of pure tuples, which are pure by construction.
    static PureValueRef unchecked(Value* value) {
        PureValueRef ref;
        ref.reset(value);
        return ref;
    }
    friend struct unsafe_to_pure_fn;
    friend class PureTupleValue;
};

// The deep strict order: by kind rank, then by contents, never by address,
// so sorted containers keyed by values iterate alike in every run. An empty
// reference comes before any value.
struct DeepValueCmp {
    bool operator()(const Value* a, const Value* b) const;

    template <class T1, class D1, class T2, class D2>
    bool operator()(const RefLikeBase<T1, D1>& a, const RefLikeBase<T2, D2>& b) const {
        return (*this)(static_cast<const Value*>(a.crtp().get_ptr()), static_cast<const Value*>(b.crtp().get_ptr()));
    }
};

namespace internal {

// A kind's parse function: called with the stream before the value's first
// character; consumes exactly the value's text.
using ParseFunction = ValueRefBase<Value> (*)(Context* ctx, std::istream& is);

// Routes each of the kind's tokens to `parse`; a later registration of a
// token wins.
void registerValue(const ValueMetaData& metaData, ParseFunction parse);

// A parse function that accepts nothing.
ValueRefBase<Value> parseValueReturnInvalid(Context* ctx, std::istream& is);

}  // namespace internal

}  // namespace fsdk
