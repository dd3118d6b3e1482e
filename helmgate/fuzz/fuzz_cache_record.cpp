// Fuzz target: the record of the files a design cache vouches for, as the
// next run reads it back. Any text is a record or none; a record written
// again reads back as the same record.
#include "helmgate/cacherecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<CacheRecord> record =
        parseCacheRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    if (record && parseCacheRecord(formatCacheRecord(*record)) != record) std::abort();
    return 0;
}
