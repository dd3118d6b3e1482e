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

// Magnitude of the binary exponent of a parsed number.
constexpr long kMaxParsedExponent = 1L << 20;

// Takes `copies` times `each` tuple elements from the running parse's
// budget; false, taking nothing, when fewer are left.
bool takeParsedElements(std::size_t copies, std::size_t each = 1);

// What is left of the running parse's budget.
std::size_t parsedElementsLeft();

}  // namespace internal
}  // namespace fsdk
