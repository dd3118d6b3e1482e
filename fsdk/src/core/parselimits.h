// Bounds on what one top-level Value::parse may build. Value text comes from
// design files, so a short text must not expand into a huge allocation, a
// deep recursion, a value too large to print or a number no conversion can
// hold.
#pragma once

#include <cstddef>

namespace fsdk {
namespace internal {

// Nesting of values inside one another (tuples within tuples).
constexpr int kMaxParseDepth = 256;

// Tuple elements of the value written out in full: a repeat counts each
// further copy with everything inside it, since the text form shares
// nothing and prints every copy.
constexpr std::size_t kMaxParsedElements = std::size_t(1) << 22;

// Tuple elements of all the values of one document together: a design file
// whose values each stay within their own budget must still not add up to a
// huge allocation.
constexpr std::size_t kMaxDocumentElements = std::size_t(1) << 24;

// Magnitude of the binary exponent of a parsed number.
constexpr long kMaxParsedExponent = 1L << 20;

// Takes `copies` times `each` tuple elements from the running parse's
// budget; false, taking nothing, when fewer are left.
bool takeParsedElements(std::size_t copies, std::size_t each = 1);

// What is left of the running parse's budget.
std::size_t parsedElementsLeft();

// While it lives, every top-level parse on the constructing thread takes its
// elements from this budget as well as from its own, so the values read
// under it share `total` elements. The innermost scope is the one that
// counts; scopes end in the reverse order of their beginnings.
class SharedParseBudget {
public:
    explicit SharedParseBudget(std::size_t total);
    ~SharedParseBudget();
    SharedParseBudget(const SharedParseBudget&) = delete;
    SharedParseBudget& operator=(const SharedParseBudget&) = delete;

private:
    std::size_t mLeft;
    std::size_t* mOuter;
};

}  // namespace internal
}  // namespace fsdk
