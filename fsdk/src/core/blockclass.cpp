#include "fsdk/blockclass.h"

#include <set>

namespace fsdk {

BlockClass::~BlockClass() {
    // Each handler once, even if a caller registered one object twice.
    std::set<const BlockHandler*> owned(mReplaced.begin(), mReplaced.end());
    for (const auto& entry : mHandlers) owned.insert(entry.second);
    for (const BlockHandler* handler : owned) delete handler;
}

void BlockClass::registerHandler(const std::type_info& iface, const BlockHandler* handler) {
    const BlockHandler*& stored = mHandlers[&iface];
    if (stored && stored != handler) mReplaced.push_back(stored);
    stored = handler;
}

const BlockHandler* BlockClass::lookupHandler(const std::type_info& iface) const {
    auto it = mHandlers.find(&iface);
    return it == mHandlers.end() ? nullptr : it->second;
}

}  // namespace fsdk
