// Bounds on what one top-level Value::parse may build. Value text comes from
// design files, so a short text must not expand into a huge allocation, a
// deep recursion or a number no conversion can hold.
#pragma once

#include <cstddef>

namespace fsdk {
namespace internal {

// Nesting of values inside one another (tuples within tuples).
constexpr int kMaxParseDepth = 256;

// Tuple elements built in all, repeat runs counted in full.
constexpr std::size_t kMaxParsedElements = std::size_t(1) << 22;

// Magnitude of the binary exponent of a parsed number.
constexpr long kMaxParsedExponent = 1L << 20;

// Takes n tuple elements from the running parse's budget; false, taking
// nothing, when fewer are left.
bool takeParsedElements(std::size_t n);

}  // namespace internal
}  // namespace fsdk
