// Counted handles on design-kit values. Every value is held through one of
// these; the last release destroys it (see value.h). Counts are plain
// integers: values are used on their Context's thread only.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "fsdk/assertion.h"

namespace fsdk {

class Value;

// Tag for explicit construction of a handle from a raw pointer.
template <class T>
struct FromPtr {
    explicit FromPtr(T* p) : ptr(p) {}
    T* ptr;
};

// The counting core: holds one pointer or none.
template <class T, class D>
class RefBase {
public:
    using element_type = T;

    T* get_ptr() const { return mPtr; }

    // Exchanges the pointers; counts are untouched.
    void swap(D& other) noexcept { std::swap(mPtr, static_cast<RefBase&>(other).mPtr); }

protected:
    RefBase() noexcept : mPtr(nullptr) {}
    explicit RefBase(T* p) : mPtr(p) {
        if (mPtr) mPtr->add_ref_();
    }
    RefBase(const RefBase& other) : RefBase(other.mPtr) {}
    RefBase(RefBase&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    ~RefBase() {
        if (mPtr) mPtr->del_ref_();
    }

    RefBase& operator=(const RefBase& other) {
        reset(other.mPtr);
        return *this;
    }
    RefBase& operator=(RefBase&& other) noexcept {
        if (this != &other) {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            if (old) old->del_ref_();
        }
        return *this;
    }

    // Takes the new count before dropping the old one, so self-assignment
    // and assignment from a value the old one keeps alive are safe.
    void reset(T* p) {
        if (p) p->add_ref_();
        T* old = mPtr;
        mPtr = p;
        if (old) old->del_ref_();
    }

private:
    T* mPtr;
};

// Mixin over a handle-like class D whose get_ptr yields a T*.
template <class T, class D>
class RefLikeBase {
public:
    bool valid() const { return crtp().get_ptr() != nullptr; }
    T* operator->() const { return crtp().get_ptr(); }
    const D& crtp() const { return static_cast<const D&>(*this); }
    D& crtp() { return static_cast<D&>(*this); }
};

namespace internal {
template <class T>
using RefLikeTest = decltype(std::declval<const T&>().crtp().get_ptr());
template <class T, class = void>
struct IsRefLike : std::false_type {};
template <class T>
struct IsRefLike<T, std::void_t<RefLikeTest<T>>> : std::true_type {};
}  // namespace internal

// True for every handle-like class: value references, static strings and
// node parameter references.
template <class T>
constexpr bool isRefLike = internal::IsRefLike<T>::value;

// The general counted reference to a value of kind T (or const T).
template <class T>
class ValueRefBase : public RefBase<T, ValueRefBase<T>>, public RefLikeBase<T, ValueRefBase<T>> {
    using Base = RefBase<T, ValueRefBase<T>>;

public:
    ValueRefBase() = default;
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    explicit ValueRefBase(FromPtr<U> p) : Base(p.ptr) {}

    // From any handle-like object (another reference, a static string, a node
    // parameter) whose values convert to T.
    template <class U, class D,
              class = std::enable_if_t<std::is_convertible<U*, T*>::value && !std::is_same<D, ValueRefBase>::value>>
    ValueRefBase(const RefLikeBase<U, D>& other) : Base(other.crtp().get_ptr()) {}

    ValueRefBase(const ValueRefBase&) = default;
    ValueRefBase(ValueRefBase&&) noexcept = default;
    ValueRefBase& operator=(const ValueRefBase&) = default;
    ValueRefBase& operator=(ValueRefBase&&) noexcept = default;
};

// The same value under a narrower handle T (a ValueRefBase of a kind, or
// PureValueRef). The source must hold a value of that kind.
template <class T, class S>
T static_ref_cast(const S& p) {
    static_assert(isRefLike<S>, "static_ref_cast needs a value handle");
    using E = typename T::element_type;
    FSDK_ASSERT(dynamic_cast<typename T::element_type*>(p.get_ptr()));
    return T(FromPtr<E>(dynamic_cast<E*>(p.get_ptr())));
}

// The value as a reference of kind K when it is of that kind, else empty.
template <class K, class S>
ValueRefBase<K> valueAs(const S& ref) {
    static_assert(isRefLike<S>, "valueAs needs a value handle");
    return ValueRefBase<K>(FromPtr<K>(dynamic_cast<K*>(ref.get_ptr())));
}

// Identity comparisons: interned values are equal exactly when they are the
// same object. The order by address is fixed within one run only.
template <class T1, class D1, class T2, class D2>
bool operator==(const RefLikeBase<T1, D1>& a, const RefLikeBase<T2, D2>& b) {
    return static_cast<const void*>(a.crtp().get_ptr()) == static_cast<const void*>(b.crtp().get_ptr());
}
template <class T1, class D1, class T2, class D2>
bool operator!=(const RefLikeBase<T1, D1>& a, const RefLikeBase<T2, D2>& b) {
    return !(a == b);
}
template <class T1, class D1, class T2, class D2>
bool operator<(const RefLikeBase<T1, D1>& a, const RefLikeBase<T2, D2>& b) {
    return std::less<const void*>()(a.crtp().get_ptr(), b.crtp().get_ptr());
}

}  // namespace fsdk
