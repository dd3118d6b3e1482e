// Feature files from anywhere: every input is either read or refused with a
// FENBAException, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/feature_store.h"
#include "unitcore/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        unitcore::parseFeatureText(text, "fuzz.txt");
    } catch (const FENBAException&) {
    }
    return 0;
}
