/*
 * Hands out shared, immutable number formats, so that equal parameters of one class give the same
 * pointer. The get functions build a key and go through one interning helper; the arithmetic
 * functions work out the parameters of a result format and end in get as well, as do the named
 * shorthands. A Boolean is therefore the very object that Unsigned(1) returns.
 */
#include "unitcore/types.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "base/check.h"

namespace {

// The shared instance of each format, made on first request.
template <class T, class Key, class... Args>
const T* intern(const Key& key, Args... args) {
    // Each format class has a map of its own here. Nothing is erased and each instance has its own
    // allocation, so a returned pointer stays good while the map grows; callers do not own it.
    static std::map<Key, std::unique_ptr<T>> instances;
    auto found = instances.find(key);
    if (found == instances.end()) {
        auto made = std::make_unique<T>(args...);  // checks the arguments first
        found = instances.emplace(key, std::move(made)).first;
    }
    return found->second.get();
}

}  // namespace

Type::~Type() = default;

FixedPoint::FixedPoint(int width, int fraction, bool isSigned) : mWidth(width), mFraction(fraction), mSigned(isSigned) {
    UNITCORE_CHECK(width >= 1, "a fixed-point format needs a bit");
}

const FixedPoint* FixedPoint::get(int width, int fraction, bool isSigned) {
    return intern<FixedPoint>(std::make_tuple(width, fraction, isSigned), width, fraction, isSigned);
}

// Wide enough for each product: 8 bits with 3 of fraction times 6 bits with 2 gives 14 bits with
// 5.
const FixedPoint* FixedPoint::mul(const FixedPoint& a, const FixedPoint& b) {
    return get(a.width() + b.width(), a.fraction() + b.fraction(), a.sign() || b.sign());
}

const FixedPoint* FixedPoint::add(const FixedPoint& a, const FixedPoint& b) {
    const bool isSigned = a.sign() || b.sign();
    // An unsigned operand needs a bit more to sit below a sign bit.
    const int intA = a.intBits() + (isSigned && !a.sign() ? 1 : 0);
    const int intB = b.intBits() + (isSigned && !b.sign() ? 1 : 0);
    const int fraction = std::max(a.fraction(), b.fraction());
    // The added bit takes the carry. Unsigned with 4 integer and 2 fraction bits plus signed with
    // 3 and 5: the integer parts count as 5 and 3, so the sum has 5 + 1 + 5 = 11 bits, 5 of them
    // fraction.
    return get(std::max(intA, intB) + 1 + fraction, fraction, isSigned);
}

const FixedPoint* FixedPoint::trunc(const FixedPoint& format, int type, int n) {
    UNITCORE_CHECK(type == 0 || type == 1, "unknown truncation type");
    // Bits dropped below the current lowest one.
    const int dropped = type == 0 ? n : format.fraction() + n;
    // A cut at or below the lowest bit changes nothing; the format is never widened.
    if (dropped <= 0) return get(format.width(), format.fraction(), format.sign());
    UNITCORE_CHECK(dropped < format.width(), "truncation drops every bit");
    return get(format.width() - dropped, format.fraction() - dropped, format.sign());
}

const FixedPoint* Unsigned(int width) { return FixedPoint::get(width, 0, false); }
const FixedPoint* Signed(int width) { return FixedPoint::get(width, 0, true); }
const FixedPoint* Fraction(int width, bool isSigned) { return FixedPoint::get(width, width, isSigned); }
// The bit beyond the fraction is the sign, so the range is -1 to 1 - 2^-n.
const FixedPoint* SignedFraction(int n) { return FixedPoint::get(n + 1, n, true); }
const FixedPoint* Boolean() { return FixedPoint::get(1, 0, false); }

FloatingPoint::FloatingPoint(int wE, int wF) : mWE(wE), mWF(wF) {
    UNITCORE_CHECK(wE >= 1 && wF >= 1, "a floating-point format needs exponent and fraction bits");
}

const FloatingPoint* FloatingPoint::get(int wE, int wF) {
    return intern<FloatingPoint>(std::make_pair(wE, wF), wE, wF);
}

const FPLib* FPLib::get(int wE, int wF) { return intern<FPLib>(std::make_pair(wE, wF), wE, wF); }
