// Fuzz target: model descriptions compiled by the harness with the control
// block and the primitives on the search path. Any text gives a model or is
// refused with a ModelError; the model compiles or is refused; every block
// whose sizes ran is terminated when the model goes, so the control block
// leaves nothing behind: never a crash, a hang or a leak. Models are
// compiled, not started: the start generates the system into the folder the
// control block's dialog names.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The modules stay loaded from the first run on, though each run's host
// unloads what it loaded: the fuzzer reads their coverage counters after
// every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* module : {"helmgate.mexa64", "primsim.mexa64"})
        if (!dlopen((std::string(SFUNCTIONS) + "/" + module).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh host each time: modules, workspaces and caches start anew.
    mexhost::Host host;
    slhost::Options options;
    options.sfunctionPath = {SFUNCTIONS};
    try {
        const auto model =
            slhost::parseModel(host, std::string(reinterpret_cast<const char*>(data), size), std::move(options));
        model->compile();
    } catch (const slhost::ModelError&) {
    }
    return 0;
}
