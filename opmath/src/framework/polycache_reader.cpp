// The polynomial cache reader: strict on everything the file says, since
// the file is outside input, and lenient only where the format is (white
// space between the values of the record being read).
#include "framework/polycache_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace opmath {

namespace {

// Limits of the format.
constexpr std::size_t kMaxNameLength = 55;
// Counts decimal digits, leading zeros included. Whether the number fits its coefficient's width
// is a separate test in parseAt.
constexpr std::size_t kMaxValueLength = 127;
// The newline is not counted, but a carriage return before it is.
constexpr std::size_t kMaxLineLength = 998;

// Written out rather than taken from the C library, whose versions depend on the locale and are
// undefined for negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string keyText(int wIn, int wOut, int degree) {
    return "(" + std::to_string(wIn) + ", " + std::to_string(wOut) + ", " + std::to_string(degree) + ")";
}
std::string keyText(const TabGenParams& key) { return keyText(key.wIn, key.wOut, key.degree); }

// Gives the offset where the first overlong line starts, or npos if there is none. A line of 998
// characters passes and one of 999 does not.
std::size_t firstLongLine(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end - start > kMaxLineLength) return start;
        start = end + 1;
    }
    return std::string::npos;
}

}  // namespace

// Reading position in a file's text, and the errors it reports.
class CacheFile::Cursor {
public:
    // The token start begins at the position itself, so an error raised before any token is read
    // still reports the right line.
    Cursor(const CacheFile& file, std::size_t pos) : mFile(file), mPos(pos), mTokenStart(pos) {}

    std::size_t pos() const { return mPos; }
    // The record the reader is in, for messages ("" before its key is read).
    void setRecord(const std::string& key) { mRecord = key; }

    // The next token, or an empty one at the end of the text.
    std::string token() {
        const std::string& text = mFile.mText;
        while (mPos < text.size() && isSpace(text[mPos])) ++mPos;
        mTokenStart = mPos;
        while (mPos < text.size() && !isSpace(text[mPos])) ++mPos;
        // Tested before the token is handed out, so no text from an overlong line reaches a
        // caller.
        checkLine();
        return text.substr(mTokenStart, mPos - mTokenStart);
    }

    // Turns the end of the text into an error, which also guarantees callers a first character to
    // look at.
    std::string requiredToken(const char* what) {
        std::string t = token();
        if (t.empty()) fail(std::string("the file ends before ") + what);
        return t;
    }

    // A decimal integer of int range, optionally negative.
    int integer(const char* what) {
        const std::string t = requiredToken(what);
        const std::size_t digits = t[0] == '-' ? 1 : 0;
        // At most ten digits may follow the sign, which keeps stoll from overflowing. 2147483648
        // passes this test and is refused by the range check below; a lone minus sign fails here
        // because no digit follows it.
        bool ok = t.size() > digits && t.size() <= digits + 10;
        for (std::size_t i = digits; ok && i < t.size(); ++i) ok = isDigit(t[i]);
        const long long v = ok ? std::stoll(t) : 0;
        if (!ok || v < INT_MIN || v > INT_MAX) fail(std::string(what) + " '" + t + "' is no decimal integer");
        return static_cast<int>(v);
    }

    // The rest of the current line, which must hold no token.
    void endOfLine(const char* what) {
        const std::string& text = mFile.mText;
        while (mPos < text.size() && text[mPos] != '\n') {
            if (!isSpace(text[mPos])) {
                mTokenStart = mPos;
                fail(std::string("unexpected text after ") + what);
            }
            ++mPos;
        }
        // Stepping over the newline leaves the position at the start of the first value line,
        // where skipValueLine begins counting.
        if (mPos < text.size()) ++mPos;
    }

    // One line of exactly `tokens` tokens.
    void skipValueLine(int tokens, long row) {
        // Counts tokens without converting them, so a skipped record is checked for its shape but
        // not for its values. Those are checked only if parseAt reads the record.
        const std::string& text = mFile.mText;
        mTokenStart = mPos;
        if (mPos >= text.size()) fail("the record ends before value line " + std::to_string(row));
        int count = 0;
        while (mPos < text.size() && text[mPos] != '\n') {
            // A token is counted at its first character: one that opens the line or follows white
            // space. "12 7  3" counts 3.
            if (!isSpace(text[mPos]) && (mPos == mTokenStart || isSpace(text[mPos - 1]))) ++count;
            ++mPos;
        }
        checkLine();
        if (count != tokens)
            fail("value line " + std::to_string(row) + " holds " + std::to_string(count) + " values, not " +
                 std::to_string(tokens));
        if (mPos < text.size()) ++mPos;
    }

    // The line number comes from counting the newlines before mTokenStart, so that member must
    // point at the offending text when this is called.
    [[noreturn]] void fail(const std::string& reason) const {
        const std::string& text = mFile.mText;
        const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(mTokenStart), '\n');
        FENBAException::Params params{{"file", mFile.mSource}, {"line", std::to_string(line)}};
        std::string where = "line " + std::to_string(line);
        if (!mRecord.empty()) {
            params["key"] = mRecord;
            where += ", record " + mRecord;
        }
        throw PolyCacheError(
            "POLYCACHE_RECORD_MALFORMED", params,
            "table generator: malformed polynomial cache file " + mFile.mSource + " (" + where + "): " + reason + "\n");
    }

private:
    void checkLine() const {
        // Reaching the start of the long line is still fine; only going beyond it fails. Records
        // that lie wholly before it therefore stay readable, and npos makes the test false for
        // every position. Moving the token start makes the message name the long line.
        if (mPos > mFile.mLongLine) {
            const_cast<Cursor*>(this)->mTokenStart = mFile.mLongLine;
            fail("a line is longer than " + std::to_string(kMaxLineLength) + " characters");
        }
    }

    const CacheFile& mFile;
    std::size_t mPos;
    std::size_t mTokenStart;
    std::string mRecord;
};

// mLongLine is computed from the member because the parameter has been moved from by then. This
// relies on mText being declared before mLongLine.
CacheFile::CacheFile(std::string text, std::string source)
    : mText(std::move(text)), mSource(std::move(source)), mLongLine(firstLongLine(mText)) {}

namespace {

struct Header {
    int wIn, wOut, degree;
};

// A record's header; false at the end of the text.
bool readHeader(CacheFile::Cursor& in, Header& header) {
    in.setRecord("");
    // The name is only checked for its length. Lookup goes by the three integers that follow it.
    const std::string name = in.token();
    if (name.empty()) return false;
    if (name.size() > kMaxNameLength)
        in.fail("the record name '" + name.substr(0, kMaxNameLength) + "...' is longer than " +
                std::to_string(kMaxNameLength) + " characters");
    header.wIn = in.integer("wIn");
    header.wOut = in.integer("wOut");
    header.degree = in.integer("the degree");
    // Set before the degree is checked, so that a bad degree is reported with its record's key.
    in.setRecord(keyText(header.wIn, header.wOut, header.degree));
    if (header.degree < 0 || header.degree > kMaxCacheDegree)
        in.fail("the degree is not in [0, " + std::to_string(kMaxCacheDegree) + "]");
    return true;
}

// The interval count and the coefficient formats, up to the end of their
// line.
long readBody(CacheFile::Cursor& in, int degree, std::vector<CoefficientFormat>* formats) {
    const int m = in.integer("the interval count");
    // Bounded before anything depends on it, since the count sets how many lines are scanned or
    // values stored.
    if (m < 1 || m > kMaxCacheIntervals)
        in.fail("the interval count " + std::to_string(m) + " is not in [1, " + std::to_string(kMaxCacheIntervals) +
                "]");
    for (int j = 0; j <= degree; ++j) {
        CoefficientFormat f;
        f.width = in.integer("a coefficient width");
        f.fraction = in.integer("a coefficient fraction");
        // Any non-zero integer means signed.
        f.isSigned = in.integer("a coefficient signedness") != 0;
        if (f.width < 1 || f.width > kMaxCoefficientWidth)
            in.fail("coefficient " + std::to_string(j) + " has the width " + std::to_string(f.width) + ", not in [1, " +
                    std::to_string(kMaxCoefficientWidth) + "]");
        if (f.fraction < -kMaxCoefficientFraction || f.fraction > kMaxCoefficientFraction)
            in.fail("coefficient " + std::to_string(j) + " has the fraction " + std::to_string(f.fraction) +
                    ", not in [-" + std::to_string(kMaxCoefficientFraction) + ", " +
                    std::to_string(kMaxCoefficientFraction) + "]");
        // scanNext passes null: it needs the checks and the position after the formats, not the
        // formats themselves.
        if (formats) formats->push_back(f);
    }
    in.endOfLine("the coefficient formats");
    return m;
}

}  // namespace

// Problems are stored instead of thrown, so keys found earlier in the file can still be served
// after a later record turns out to be malformed.
void CacheFile::scanNext() {
    Cursor in(*this, mScanned);
    try {
        Header header;
        if (!readHeader(in, header)) {
            mScanEnded = true;
            return;
        }
        // Indexed before the body is read, so a lookup of a record with a broken body reaches
        // parseAt and gets that record's own error. emplace leaves an existing entry alone, which
        // is what makes the first of two equal keys win.
        mHeaders.emplace(Key(header.wIn, header.wOut, header.degree), mScanned);
        const long m = readBody(in, header.degree, nullptr);
        for (long row = 0; row < m; ++row) in.skipValueLine(header.degree + 1, row);
        // Moves on only after the whole body has been skipped, so the next scan starts right at
        // the following record.
        mScanned = in.pos();
    } catch (const PolyCacheError& error) {
        mScanError = error;
        mScanEnded = true;
    }
}

// Reads the record in full from an offset that scanNext has indexed, so its header is known to
// parse. Values are taken token by token and may break across lines here, whereas skipping a
// record demands one line per interval.
CacheRecord CacheFile::parseAt(std::size_t offset) const {
    Cursor in(*this, offset);
    Header header;
    readHeader(in, header);
    CacheRecord record;
    record.intervals = static_cast<unsigned>(readBody(in, header.degree, &record.formats));
    record.values.resize(record.formats.size());
    // The file runs interval by interval with all coefficients of one together; the record stores
    // them by coefficient first.
    for (unsigned row = 0; row < record.intervals; ++row)
        for (std::size_t j = 0; j < record.formats.size(); ++j) {
            const std::string t = in.requiredToken("the record's last value");
            // No sign is accepted: a negative coefficient is written as its two's complement
            // pattern, such as 255 for -1 in 8 bits.
            const bool digits = std::all_of(t.begin(), t.end(), isDigit);
            if (!digits || t.size() > kMaxValueLength)
                in.fail("value '" + t.substr(0, kMaxValueLength) + "' of interval " + std::to_string(row) +
                        " is no decimal pattern of at most " + std::to_string(kMaxValueLength) + " digits");
            simulation::MPZ& v = record.values[j].emplace_back();
            mpz_set_str(v, t.c_str(), 10);
            // For a width of 8, 255 needs 8 bits and passes while 256 needs 9 and fails. GMP
            // reports size 1 for zero, so zero fits even a width of 1.
            if (mpz_sizeinbase(v, 2) > static_cast<std::size_t>(record.formats[j].width))
                in.fail("value " + t + " of coefficient " + std::to_string(j) + ", interval " + std::to_string(row) +
                        " does not fit its " + std::to_string(record.formats[j].width) + " bits");
        }
    return record;
}

// Tries the parsed records, then the indexed headers, then scans on just until the key turns up.
// The reference returned stays valid as more records are added, because std::map does not move its
// elements.
const CacheRecord& CacheFile::find(const TabGenParams& key) {
    const Key k(key.wIn, key.wOut, key.degree);
    if (auto known = mRecords.find(k); known != mRecords.end()) return known->second;
    auto header = mHeaders.find(k);
    while (header == mHeaders.end() && !mScanEnded) {
        scanNext();
        header = mHeaders.find(k);
    }
    if (header == mHeaders.end()) {
        // When the scan broke off, the key may lie beyond the bad spot, so the scan's error is
        // raised rather than a claim that the record is missing.
        if (mScanError) mScanError->raise();
        throw PolyCacheError("POLYCACHE_RECORD_NOT_FOUND", {{"file", mSource}, {"key", keyText(key)}},
                             "table generator: Failed fetching cached coefficients from file \n");
    }
    // If parsing throws, nothing is stored, and a repeated lookup parses again and fails the same
    // way.
    return mRecords.emplace(k, parseAt(header->second)).first->second;
}

const CacheRecord& readCacheRecord(const std::filesystem::path& path, const TabGenParams& key) {
    // The files read, by path, for the life of the process.
    static std::map<std::string, std::unique_ptr<CacheFile>> files;
    // The path is the key as spelled, so two spellings of one file are read separately. Changes on
    // disk after the first read are not seen, while a failed open is not remembered and is tried
    // again on the next call.
    const std::string name = path.string();
    auto known = files.find(name);
    if (known == files.end()) {
        std::ifstream in(path, std::ios::binary);
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(path, sizeError);
        if (!in || sizeError) {
            std::printf("Could not open polynomial cache file %s\n", name.c_str());
            std::fflush(stdout);
            throw PolyCacheError("POLYCACHE_FILE_NOT_OPENED", {{"file", name}},
                                 "table generator: Could not open polynomial cache file \n");
        }
        // Checked before the contents are loaded, so an oversized file costs no memory.
        if (size > kMaxCacheFileBytes)
            throw PolyCacheError("POLYCACHE_RECORD_MALFORMED", {{"file", name}},
                                 "table generator: malformed polynomial cache file " + name + ": larger than " +
                                     std::to_string(kMaxCacheFileBytes >> 20) + " MiB\n");
        std::ostringstream text;
        text << in.rdbuf();
        known = files.emplace(name, std::make_unique<CacheFile>(text.str(), name)).first;
    }
    try {
        return known->second->find(key);
    } catch (const PolyCacheError& error) {
        // Only a missing record prints a line; a malformed one is passed on with its message
        // alone.
        if (error.getKey() == "POLYCACHE_RECORD_NOT_FOUND") {
            std::printf("Failed fetching cached coefficients from file %s", name.c_str());
            std::fflush(stdout);
        }
        throw;
    }
}

}  // namespace opmath
