// Strict reader and writer of polynomial cache files.
#include "polycache/format.h"

#include <fstream>
#include <sstream>

namespace polycache {

std::string CacheKey::text() const {
    return "(" + std::to_string(wIn) + "," + std::to_string(wOut) + "," + std::to_string(degree) + ")";
}

// Reads a stored pattern as two's complement when the format is signed. With width 4, pattern 13
// has its top bit set and becomes 13 - 16 = -3; pattern 5 stays 5. The pattern must already fit
// the width, which the parser checks.
mpz_class signedValue(const mpz_class& pattern, const CoefFormat& format) {
    if (format.isSigned && mpz_tstbit(pattern.get_mpz_t(), format.width - 1)) {
        mpz_class full;
        mpz_ui_pow_ui(full.get_mpz_t(), 2, format.width);
        return pattern - full;
    }
    return pattern;
}

// Inverse of signedValue: -3 at width 4 becomes 13. The range is not checked, so the caller must
// pass a value the format can hold.
mpz_class patternOf(const mpz_class& value, const CoefFormat& format) {
    if (value >= 0) return value;
    mpz_class full;
    mpz_ui_pow_ui(full.get_mpz_t(), 2, format.width);
    return value + full;
}

namespace {

// Walks the lines with one cursor, mLine, that moves on after a line has been accepted, so an
// error names the line being read. mKey adds the current record to the message.
class Parser {
public:
    // mSource has to be set before splitting, because splitLines can already fail and quote it.
    Parser(const std::string& text, const std::string& source) : mSource(source) { splitLines(text); }

    // Empty text gives an empty list. A blank line between records is an error, since it is read
    // as a header with no tokens.
    std::vector<CacheRecord> records() {
        std::vector<CacheRecord> out;
        while (mLine < mLines.size()) out.push_back(record());
        return out;
    }

private:
    // Line indices count from 0 and messages from 1.
    [[noreturn]] void fail(std::size_t line, const std::string& what) const {
        std::string where = mSource + ": line " + std::to_string(line + 1);
        if (!mKey.empty()) where += " (record " + mKey + ")";
        throw CacheFormatError(where + ": " + what);
    }

    void splitLines(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // Demanding the final line end catches a file cut off in the middle of a line, whose
            // last number could otherwise still look valid.
            if (end == std::string::npos) fail(mLines.size(), "the last line has no line end");
            std::string line = text.substr(start, end - start);
            if (line.size() > kMaxLineLength)
                fail(mLines.size(), "line longer than " + std::to_string(kMaxLineLength) + " characters");
            if (line.find('\r') != std::string::npos) fail(mLines.size(), "carriage return in line");
            mLines.push_back(std::move(line));
            start = end + 1;
        }
    }

    // The tokens of the next line, which must hold exactly `count` of them.
    std::vector<std::string> tokens(std::size_t count, const char* what) {
        if (mLine >= mLines.size()) fail(mLine, std::string("file ends where ") + what + " is expected");
        std::istringstream in(mLines[mLine]);
        std::vector<std::string> out;
        for (std::string t; in >> t;) out.push_back(t);
        if (out.size() != count)
            fail(mLine, std::string(what) + ": expected " + std::to_string(count) + " tokens, found " +
                            std::to_string(out.size()));
        return out;
    }

    // A lone minus is refused: it has length 1, so it is checked as a digit and fails. An empty
    // token fails too.
    static bool isDecimal(const std::string& t, bool allowMinus) {
        std::size_t i = (allowMinus && t.size() > 1 && t[0] == '-') ? 1 : 0;
        if (i == t.size()) return false;
        for (; i < t.size(); ++i)
            if (t[i] < '0' || t[i] > '9') return false;
        return true;
    }

    long smallInt(const std::string& t, long lo, long hi, const char* what) const {
        // The length limit comes before the conversion, so std::stol sees at most 12 characters,
        // which a 64-bit long holds. A minus is accepted only where the range goes below zero.
        if (t.size() > 12 || !isDecimal(t, lo < 0))
            fail(mLine, std::string(what) + " \"" + t + "\" is not a decimal integer");
        long v = std::stol(t);
        if (v < lo || v > hi)
            fail(mLine,
                 std::string(what) + " " + t + " outside [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
        return v;
    }

    // Reads header, interval count, formats and rows in that order; the degree from the header
    // fixes how many tokens the later lines must have.
    CacheRecord record() {
        CacheRecord r;
        // Forgets the previous record, so an error in this header is not blamed on it.
        mKey.clear();
        auto head = tokens(4, "record header");
        if (head[0].size() > kMaxNameLength)
            fail(mLine, "name token longer than " + std::to_string(kMaxNameLength) + " characters");
        r.name = head[0];
        r.key.wIn = int(smallInt(head[1], 0, 1 << 16, "wIn"));
        r.key.wOut = int(smallInt(head[2], 0, 1 << 16, "wOut"));
        r.key.degree = int(smallInt(head[3], 0, kMaxDegree, "degree"));
        mKey = r.key.text();
        ++mLine;

        const long m = smallInt(tokens(1, "interval count")[0], 1, kMaxIntervals, "interval count");
        ++mLine;

        // Degree d needs d + 1 coefficients; index j is the power of the argument, so the leading
        // coefficient comes last.
        const std::size_t n = std::size_t(r.key.degree) + 1;
        auto fmt = tokens(3 * n, "coefficient formats");
        for (std::size_t j = 0; j < n; ++j) {
            CoefFormat f;
            f.width = int(smallInt(fmt[3 * j], 1, kMaxWidth, "width"));
            // The fraction may be negative or exceed the width: width 8 with fraction 10 describes
            // a value whose last bit weighs 2^-10.
            f.fraction = int(smallInt(fmt[3 * j + 1], -2 * kMaxWidth, 2 * kMaxWidth, "fraction"));
            f.isSigned = smallInt(fmt[3 * j + 2], 0, 1, "signedness") != 0;
            r.formats.push_back(f);
        }
        ++mLine;

        r.rows.reserve(std::size_t(m));
        for (long i = 0; i < m; ++i) {
            auto vals = tokens(n, "interval values");
            std::vector<mpz_class> row(n);
            for (std::size_t j = 0; j < n; ++j) {
                const std::string& t = vals[j];
                // Values are stored as raw bit patterns, so negative coefficients have no minus
                // sign here and signedValue recovers them. The length test runs before the
                // conversion and bounds its cost.
                if (t.size() > kMaxValueLength || !isDecimal(t, false))
                    fail(mLine, "value \"" + t.substr(0, 40) + "\" is not a non-negative decimal integer");
                row[j].set_str(t, 10);
                // In base 2 mpz_sizeinbase gives the exact bit count: 255 needs 8 bits and fits
                // width 8, 256 needs 9 and is refused.
                if (mpz_sizeinbase(row[j].get_mpz_t(), 2) > std::size_t(r.formats[j].width) && row[j] != 0)
                    fail(mLine, "value of coefficient " + std::to_string(j) + " does not fit its " +
                                    std::to_string(r.formats[j].width) + "-bit format");
            }
            r.rows.push_back(std::move(row));
            ++mLine;
        }
        return r;
    }

    std::string mSource;
    std::vector<std::string> mLines;
    std::size_t mLine = 0;
    std::string mKey;
};

}  // namespace

std::vector<CacheRecord> parseCache(const std::string& text, const std::string& source) {
    return Parser(text, source).records();
}

std::vector<CacheRecord> readCacheFile(const std::filesystem::path& path) {
    // Binary mode keeps carriage returns in the text, so the parser can refuse them on platforms
    // that would translate them.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CacheFormatError(path.string() + ": cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    return parseCache(text.str(), path.string());
}

// Writes the layout the parser reads, with single spaces and a line end after every line. Nothing
// is checked here: a name containing a space, or rows that disagree with the formats, would
// produce text that parseCache rejects.
std::string writeCache(const std::vector<CacheRecord>& records) {
    std::string out;
    for (const CacheRecord& r : records) {
        out += r.name + ' ' + std::to_string(r.key.wIn) + ' ' + std::to_string(r.key.wOut) + ' ' +
               std::to_string(r.key.degree) + '\n';
        out += std::to_string(r.rows.size()) + '\n';
        std::string line;
        for (const CoefFormat& f : r.formats) {
            if (!line.empty()) line += ' ';
            line += std::to_string(f.width) + ' ' + std::to_string(f.fraction) + ' ' + (f.isSigned ? '1' : '0');
        }
        out += line + '\n';
        for (const auto& row : r.rows) {
            line.clear();
            for (const mpz_class& v : row) {
                if (!line.empty()) line += ' ';
                line += v.get_str(10);
            }
            out += line + '\n';
        }
    }
    return out;
}

}  // namespace polycache
