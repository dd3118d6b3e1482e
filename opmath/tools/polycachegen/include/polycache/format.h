// Polynomial cache files: records of piecewise-polynomial coefficients, one
// file per approximated function.
//
// A record is a header line "name wIn wOut degree", a line with the number of
// intervals m, a line with width, fraction bits and signedness of each
// coefficient, and m lines with the bit patterns of coefficients 0..degree of
// one interval each. A pattern is the coefficient's integer image at the
// least significant bit of its format, two's complement for signed formats.
//
// The table generator reads these files with formatted input and skips a
// non-matching record line by line, so the layout is strict: the writer
// emits exactly that layout and this reader refuses anything else, with the
// file, line and key in the message. Nothing here trusts the file.
#pragma once

#include <gmpxx.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace polycache {

// Limits of the format, as the table generator's reader sizes its buffers.
constexpr std::size_t kMaxNameLength = 55;
constexpr std::size_t kMaxValueLength = 127;
constexpr std::size_t kMaxLineLength = 998;
// Bounds that keep a hostile file from asking for absurd allocations.
constexpr int kMaxDegree = 16;
constexpr long kMaxIntervals = 1L << 24;
constexpr int kMaxWidth = 400;

struct CoefFormat {
    int width = 1;
    int fraction = 0;
    bool isSigned = false;

    bool operator==(const CoefFormat& o) const {
        return width == o.width && fraction == o.fraction && isSigned == o.isSigned;
    }
    bool operator!=(const CoefFormat& o) const { return !(*this == o); }
};

struct CacheKey {
    int wIn = 0;
    int wOut = 0;
    int degree = 0;

    auto tie() const { return std::tie(wIn, wOut, degree); }
    bool operator==(const CacheKey& o) const { return tie() == o.tie(); }
    bool operator!=(const CacheKey& o) const { return tie() != o.tie(); }
    bool operator<(const CacheKey& o) const { return tie() < o.tie(); }
    std::string text() const;  // "(wIn,wOut,degree)"
};

struct CacheRecord {
    std::string name;
    CacheKey key;
    std::vector<CoefFormat> formats;           // degree + 1 entries
    std::vector<std::vector<mpz_class>> rows;  // rows[interval][coefficient], bit patterns

    std::size_t intervals() const { return rows.size(); }
};

// A malformed file or record; the text names the source, the line and,
// once the header is read, the record's key.
class CacheFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a whole file's text. `source` names it in error messages.
std::vector<CacheRecord> parseCache(const std::string& text, const std::string& source);
std::vector<CacheRecord> readCacheFile(const std::filesystem::path& path);

// The file text of the records, in the order given.
std::string writeCache(const std::vector<CacheRecord>& records);

// The two's complement value of a pattern in its format.
mpz_class signedValue(const mpz_class& pattern, const CoefFormat& format);
// The pattern of a value that fits the format.
mpz_class patternOf(const mpz_class& value, const CoefFormat& format);

}  // namespace polycache
