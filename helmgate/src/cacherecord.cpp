/*
 * Writes, reads back and checks the record of generated files. Text goes through formatCacheRecord
 * and parseCacheRecord, which mirror each other, so a change to the line layout has to be made in
 * both. File contents, whether of the record itself or of a recorded file, go through
 * readRegularFile, which passes them on in pieces. vouchedFilesProblem takes a fresh recordFile of
 * each entry and compares it with the stored one.
 */
#include "helmgate/cacherecord.h"

#include <fileout/replacement.h>
#include <unitcore/model.h>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// Version 1 named no kinds.
const char kFirstLine[] = "fenba design cache files 2";

// Keeps each entry on one line, since the parser splits at line ends. Blanks stay as they are,
// because the path is the last field of its line.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// False for a lone backslash or one before anything but "\" and "n".
bool unescaped(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\') {
            out += text[k];
            continue;
        }
        // The increment steps onto the escaped character, and the loop's own increment then passes
        // it.
        if (++k == text.size()) return false;
        if (text[k] == '\\')
            out += '\\';
        else if (text[k] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

// Splits off the text before the first blank and leaves the rest in `text`. An empty word, as two
// blanks in a row would give, is refused, and so is a last word with no blank after it.
bool takeWord(std::string_view& text, std::string_view& word) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    word = text.substr(0, blank);
    text.remove_prefix(blank + 1);
    return true;
}

// Decimal digits only, within std::uintmax_t.
bool sizeOf(std::string_view word, std::uintmax_t& size) {
    if (word.empty()) return false;
    size = 0;
    for (char c : word) {
        const auto digit = static_cast<std::uintmax_t>(c - '0');
        // Tests for overflow before multiplying: size * 10 + digit fits exactly when size is at
        // most (UINTMAX_MAX - digit) / 10, rounded down. The digit wraps for a character below
        // '0', but the range tests come first and refuse it.
        if (c < '0' || c > '9' || size > (UINTMAX_MAX - digit) / 10) return false;
        size = size * 10 + digit;
    }
    return true;
}

// One digit, a kind of CModel::FileKind.
bool kindOf(std::string_view word, int& kind) {
    // The record holds a kind as a single character, so a kind above 9 would need another format
    // here.
    if (word.size() != 1 || word[0] < '0' + CModel::kFileHDL || word[0] > '0' + CModel::kFileHeader) return false;
    kind = word[0] - '0';
    return true;
}

bool isDigest(std::string_view word) {
    if (word.size() != 64) return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A file open for reading, closed with this. Opening does not block on a
// pipe.
class ReadOnly {
public:
    explicit ReadOnly(const std::string& path) : mFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnly() {
        if (mFd >= 0) ::close(mFd);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

// Hands the contents of the file `path` to `take` piece by piece; false
// when it is no file that opens and reads to its end, or `take` refuses a
// piece. Only a file: a device (a link to /dev/full) reads without end, and
// a pipe keeps nothing.
bool readRegularFile(const std::string& path, const std::function<bool(const char*, std::size_t)>& take) {
    const ReadOnly file(path);
    struct stat status {};
    // The type is taken from the open descriptor, not the path, so the file checked is the one
    // read.
    if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file and a success; an empty file succeeds without a call of
        // `take`. After a failure `take` may already have had some pieces, so callers drop what
        // they gathered.
        if (n <= 0) return n == 0;
        if (!take(buffer, static_cast<std::size_t>(n))) return false;
    }
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string cacheRecordPath(const std::string& cachePath) {
    const std::string xml = ".xml";
    const bool endsInXml =
        cachePath.size() >= xml.size() && cachePath.compare(cachePath.size() - xml.size(), xml.size(), xml) == 0;
    // "m_simulink.xml" gives "m_simulink.files"; a path without the ending just gets ".files"
    // appended.
    return (endsInXml ? cachePath.substr(0, cachePath.size() - xml.size()) : cachePath) + ".files";
}

std::string formatCacheRecord(const CacheRecord& record) {
    std::ostringstream out;
    out << kFirstLine << '\n';
    for (const auto& [subsystem, files] : record) {
        out << "subsystem " << escaped(subsystem) << '\n';
        for (const RecordedFile& file : files)
            out << "file " << file.kind << ' ' << file.size << ' ' << file.digest << ' ' << escaped(file.path) << '\n';
    }
    return out.str();
}

std::optional<CacheRecord> parseCacheRecord(std::string_view text) {
    const std::string_view first = kFirstLine;
    // The line end is part of the comparison, so a first line that merely starts with the expected
    // text is refused. A text shorter than that compares unequal.
    if (text.substr(0, first.size() + 1) != std::string(kFirstLine) + "\n") return std::nullopt;
    text.remove_prefix(first.size() + 1);
    CacheRecord record;
    // Points at the file list of the latest subsystem line. Entries of a std::map do not move when
    // others are added, so the pointer stays good.
    std::vector<RecordedFile>* files = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // a record cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::string_view kind;
        if (!takeWord(line, kind)) return std::nullopt;
        std::string path;
        if (kind == "subsystem") {
            if (!unescaped(line, path)) return std::nullopt;
            const auto [entry, added] = record.emplace(path, std::vector<RecordedFile>());
            if (!added) return std::nullopt;
            files = &entry->second;
        } else if (kind == "file") {
            std::string_view kindWord, size, digest;
            RecordedFile file;
            // The words are taken in the order formatCacheRecord writes them, each call shortening
            // `line`; what is left at the end is the path, blanks included, and it may not be
            // empty.
            if (!files || !takeWord(line, kindWord) || !kindOf(kindWord, file.kind) || !takeWord(line, size) ||
                !sizeOf(size, file.size) || !takeWord(line, digest) || !isDigest(digest) || line.empty() ||
                !unescaped(line, file.path))
                return std::nullopt;
            file.digest = std::string(digest);
            files->push_back(std::move(file));
        } else {
            return std::nullopt;
        }
    }
    return record;
}

std::optional<CacheRecord> readCacheRecord(const std::string& path) {
    std::string text;
    if (!readRegularFile(path, [&](const char* data, std::size_t n) {
            text.append(data, n);
            return true;
        }))
        return std::nullopt;
    return parseCacheRecord(text);
}

std::optional<RecordedFile> recordFile(const std::string& path, int kind) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) return std::nullopt;
    // Keeps the path as given, not the one readablePath returns, so that the entry compares equal
    // to the recorded one.
    RecordedFile recorded{path, kind, 0, ""};
    if (!readRegularFile(fileout::readablePath(path), [&](const char* data, std::size_t n) {
            // The size counts the bytes that went into the digest, so both describe the same
            // reading of the file.
            recorded.size += n;
            return EVP_DigestUpdate(context.get(), data, n) == 1;
        }))
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &length)) return std::nullopt;
    static const char hex[] = "0123456789abcdef";
    // Two digits a byte, high half first: 0xaf becomes "af". The 32 bytes of SHA-256 give the 64
    // lower-case digits isDigest asks for.
    for (unsigned int k = 0; k < length; ++k) {
        recorded.digest += hex[digest[k] >> 4];
        recorded.digest += hex[digest[k] & 15];
    }
    return recorded;
}

// Stops at the first file with a problem. An empty list has none, so a subsystem recorded without
// files is kept.
const char* vouchedFilesProblem(const std::vector<RecordedFile>& files) {
    for (const RecordedFile& file : files) {
        const std::optional<RecordedFile> now = recordFile(file.path, file.kind);
        if (!now) return "file missing";
        // Path and kind were handed to recordFile from the entry itself, so only size and digest
        // can differ here.
        if (!(*now == file)) return "file changed";
    }
    return nullptr;
}
