// Nets, units and signals register with their model when they are
// constructed, and the model deletes them with itself (unitcore/netlist.h).
// The layer makes them here only.
#pragma once

#include <utility>

namespace unitcore {

template <class T, class... Args>
T* makeOwned(Args&&... args) {
    return new T(std::forward<Args>(args)...);
}

}  // namespace unitcore
