/*
 * Keeps one process-wide map from pass name to factory, with a mutex held around each registration
 * and lookup; the map is built on first use.
 */
#include "fsdk/passregistry.h"

#include <map>
#include <mutex>

namespace fsdk {
namespace internal {

namespace {

struct PassRegistry {
    std::mutex mutex;
    std::map<std::string, PassFactory> factories;
};

PassRegistry& registry() {
    static PassRegistry instance;
    return instance;
}

}  // namespace

void registerPass(const std::string& name, PassFactory factory) {
    PassRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering a name again replaces its earlier factory.
    r.factories[name] = factory;
}

PassFactory findPass(const std::string& name) {
    PassRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find(name);
    // An unknown name gives null, which the caller must test before calling it.
    return it == r.factories.end() ? nullptr : it->second;
}

}  // namespace internal
}  // namespace fsdk
