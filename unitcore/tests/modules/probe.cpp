// A module loaded the way a host loads an S-function (its own shared object,
// hidden symbols, dlopen with RTLD_LOCAL) whose entry points fail inside the
// libraries below it.
#include <fsdk/assertion.h>
#include <simulation/amath.h>
#include <simulation/messages.h>

#include <cstring>
#include <string>

#include "unitcore/helpers.h"
#include "unitcore/messages.h"

#define PROBE_API extern "C" __attribute__((visibility("default")))

// An error message of the engine, with the layer's functions installed as
// its message handlers (as the generation driver installs them).
PROBE_API void probeEngineError(const char* key, const char* name, const char* value) {
    simulation::setMessageHandler(simulation::MT_ERROR, FENBA_showErrorMessage);
    simulation::reportMessage(simulation::MT_ERROR, key, {{name, value}});
}

// A failed check inside the engine: a mask wider than a word.
PROBE_API long long probeEngineCheck() { return simulation::AMMask(1, 70); }

// A failed check inside the design kit: a null handler is refused.
PROBE_API void probeKitCheck() { fsdk::UnreachableHandler::setUnreachableHandler(nullptr); }

PROBE_API void probeLibraryLocation(char* buffer, std::size_t size) {
    const std::string location = GetCurrentLibraryLocation();
    std::strncpy(buffer, location.c_str(), size - 1);
    buffer[size - 1] = '\0';
}
