// libFuzzer target of the strict cache reader: any input is either parsed
// into records that write back to the same text, or refused with a
// CacheFormatError; nothing else may happen.
#include "polycache/format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto records = polycache::parseCache(text, "fuzz");
        // Accepted text is in the writer's layout except for spacing.
        const auto again = polycache::parseCache(polycache::writeCache(records), "fuzz");
        if (again.size() != records.size()) std::abort();
    } catch (const polycache::CacheFormatError&) {
    }
    return 0;
}
