// The reader of polynomial cache files (the format is described in
// opmath/framework/hw_fxp_table_generator.h).
//
// A CacheFile holds one file's text and finds records in it as the table
// generator's lookup defines: from the beginning, skipping non-matching
// records line by line, the first record with the key winning. The headers
// passed on the way are remembered, so a file is scanned once however many
// keys are looked up, and a record parsed once is kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <simulation/amath.h>

#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath {

struct CoefficientFormat {
    int width;
    int fraction;
    bool isSigned;
};

struct CacheRecord {
    unsigned intervals = 0;
    std::vector<CoefficientFormat> formats;            // degree + 1
    std::vector<std::vector<simulation::MPZ>> values;  // [coefficient][interval], patterns
};

// Bounds beyond the format's own limits that keep a hostile file from
// asking for absurd work.
constexpr int kMaxCacheDegree = 16;
constexpr long kMaxCacheIntervals = 1L << 24;
constexpr int kMaxCoefficientWidth = 1024;
constexpr int kMaxCoefficientFraction = 4096;
constexpr std::size_t kMaxCacheFileBytes = std::size_t(64) << 20;

class CacheFile {
public:
    // `source` names the file in messages.
    CacheFile(std::string text, std::string source);

    // The first record of `key`. A missing record or a malformed one is a
    // PolyCacheError (without the standard-output line of readCacheRecord).
    const CacheRecord& find(const TabGenParams& key);

    // The reading position of the parsing steps.
    class Cursor;

private:
    using Key = std::tuple<int, int, int>;

    // Indexes the next record's header and skips its body.
    void scanNext();
    CacheRecord parseAt(std::size_t offset) const;

    std::string mText;
    std::string mSource;
    std::size_t mLongLine;                // start of the first line over the limit, or npos
    std::map<Key, std::size_t> mHeaders;  // first header of each key seen
    std::size_t mScanned = 0;
    bool mScanEnded = false;
    std::optional<PolyCacheError> mScanError;
    std::map<Key, CacheRecord> mRecords;
};

// The record of `key` in the cache file at `path`, through the process-wide
// store of files read. A file that cannot be opened or has no such record
// prints its line to standard output and throws PolyCacheError.
const CacheRecord& readCacheRecord(const std::filesystem::path& path, const TabGenParams& key);

}  // namespace opmath
