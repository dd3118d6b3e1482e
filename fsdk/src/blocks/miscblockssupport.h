// Helpers of the core block library's handlers and unrollers.
#pragma once

#include <vector>

#include "fsdk/corevalues.h"

namespace fsdk {
namespace internal {

// Whether the key or name is a number value naming position k: its integer
// part when that is not negative. Specials and negative numbers name none.
bool numberIndex(const PureValueRef& key, int& k);

// Sets entry k of a per-number list, extending it with empty entries.
template <class T>
void setEntry(std::vector<T>& list, int k, T value) {
    if (static_cast<std::size_t>(k) >= list.size()) list.resize(static_cast<std::size_t>(k) + 1, T());
    list[static_cast<std::size_t>(k)] = value;
}

}  // namespace internal
}  // namespace fsdk
