// Fuzz target: any model description must give a model or be refused with
// a ModelError, and a model it gives must compile or be refused: never a
// crash, a hang or a leak. No S-function is on the search path, so only
// the harness's own blocks compile.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh host each time: the base workspace must not grow from run to run.
    mexhost::Host host;
    try {
        const auto model = slhost::parseModel(host, std::string(reinterpret_cast<const char*>(data), size));
        model->compile();
    } catch (const slhost::ModelError&) {
    }
    return 0;
}
