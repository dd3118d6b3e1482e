// The files a design cache vouches for. A subsystem the cache finds
// unchanged is not generated again: its files from the cached run stay.
// That holds only while they are there and what that run wrote, so the
// cache keeps a record beside it, "<model>_simulink.files": for every
// subsystem of the run, the files its generation wrote, each with its kind
// (the model's list of generated files gives it), its size and SHA-256
// digest as the run left them. The record is written as the run ends, when
// the test benches and their records are complete, and moves in with the
// run's other files. A run that keeps a subsystem lists its files from the
// record, so that the lists of the system name them as the run that wrote
// them did.
//
// The record is text, one entry a line: a first line naming the format,
// then "subsystem <path>" and, below it, "file <kind> <size> <digest>
// <path>" for each of its files. A backslash and a line end in a path are
// written "\\" and "\n".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedFile {
    std::string path;
    int kind = 0;  // CModel::FileKind
    std::uintmax_t size = 0;
    std::string digest;  // SHA-256, 64 lower-case hexadecimal digits

    bool operator==(const RecordedFile& other) const {
        return path == other.path && kind == other.kind && size == other.size && digest == other.digest;
    }
};

// The files of each subsystem, by the subsystem's Simulink path.
using CacheRecord = std::map<std::string, std::vector<RecordedFile>>;

// The record beside the design cache file "<dir>/<model>_simulink.xml".
std::string cacheRecordPath(const std::string& cachePath);

std::string formatCacheRecord(const CacheRecord& record);
// None for a text that is not a whole record: another first line (an
// earlier version's too), an unknown or malformed line, a kind that is no
// CModel::FileKind, a file before any subsystem, a subsystem twice.
std::optional<CacheRecord> parseCacheRecord(std::string_view text);
// The record in a file; none when the file is absent, unreadable or no
// record (a cache of a version that kept none has none).
std::optional<CacheRecord> readCacheRecord(const std::string& path);

// The file `path` of kind `kind` as it stands: its size and digest, read
// where the run's writers last wrote it (fileout::readablePath); none when
// it cannot be read.
std::optional<RecordedFile> recordFile(const std::string& path, int kind);

// Why the files a subsystem left are not as recorded: "file missing" when
// one cannot be read, "file changed" when one differs in size or digest;
// null when all are as recorded.
const char* vouchedFilesProblem(const std::vector<RecordedFile>& files);
