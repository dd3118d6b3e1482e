// The restriction handlers that the layer puts in place of the defaults of
// the simulation engine and the design kit, whose defaults end the process.
#include <fsdk/assertion.h>
#include <simulation/messages.h>

#include "unitcore/messages.h"

namespace {

class EngineRestrictions : public simulation::UnreachableHandler {
public:
    void operator()(const char* condition, const char* file, unsigned line, const char* function,
                    const char* message) override {
        umbrel_assert_handler(condition, file, line, function, message);
    }
};

class KitRestrictions final : public fsdk::UnreachableHandler {
public:
    void operator()(const char* condition, const char* file, unsigned line, const char* function,
                    const char* message) override {
        umbrel_assert_handler(condition, file, line, function, message);
    }
};

// Whoever loads the layer gets throwing checks from the start.
[[maybe_unused]] const bool sInstalledAtLoad = (replaceDefaultUnreachable(), true);

}  // namespace

void replaceDefaultUnreachable() {
    static EngineRestrictions engine;
    static KitRestrictions kit;
    simulation::UnreachableHandler::setUnreachableHandler(&engine);
    fsdk::UnreachableHandler::setUnreachableHandler(&kit);
}
