// The reader of feature files (format in features.h). The whole file is
// parsed before the store is touched, so a refused file changes nothing.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/feature_store.h"
#include "unitcore/features.h"
#include "unitcore/messages.h"

namespace unitcore {

namespace {

// Feature files are a handful of lines; anything much larger is not one.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One line being read, with the position of the next unread character.
class LineReader {
public:
    // Keeps references to both strings, so they must outlive the reader.
    LineReader(const std::string& text, const std::string& source, int lineNumber)
        : mText(text), mSource(source), mLine(std::to_string(lineNumber)) {}

    void skipBlanks() {
        while (mPos < mText.size() && isBlank(mText[mPos])) ++mPos;
    }
    // A '#' counts as the end, so this may be asked only between tokens; inside a string quoted()
    // takes '#' as an ordinary character.
    bool atEnd() const { return mPos >= mText.size() || mText[mPos] == '#'; }
    bool accept(char c) {
        if (mPos < mText.size() && mText[mPos] == c) {
            ++mPos;
            return true;
        }
        return false;
    }
    // Gives '\0' past the end, which is no letter, quote or bracket, so callers need no bounds
    // check of their own.
    char peek() const { return mPos < mText.size() ? mText[mPos] : '\0'; }

    // An identifier, or a malformed-line error naming what was expected.
    std::string name(const char* what) {
        if (!isLetter(peek())) malformed(std::string("expected ") + what);
        const std::size_t start = mPos;
        while (mPos < mText.size() && isNameChar(mText[mPos])) ++mPos;
        return mText.substr(start, mPos - start);
    }

    std::string quoted() {
        if (!accept('"')) malformed("expected a \"string\"");
        std::string out;
        while (mPos < mText.size()) {
            const char c = mText[mPos++];
            if (c == '"') return out;
            if (c == '\\') {
                // A backslash that ends the line makes peek() give '\0', which is refused like any
                // other unknown escape.
                const char escaped = peek();
                if (escaped != '"' && escaped != '\\') malformed("unknown escape in a string; use \\\" or \\\\");
                ++mPos;
                out += escaped;
            } else {
                out += c;
            }
        }
        malformed("unterminated string");
    }

    // The characters from here to the end of the line or a comment, without
    // trailing blanks.
    std::string rest() const {
        // Unlike quoted(), a bare value ends at the first '#': for "12 # note" this gives "12".
        // The position stays where it is; the caller moves it with skip().
        std::size_t end = mText.find('#', mPos);
        if (end == std::string::npos) end = mText.size();
        while (end > mPos && isBlank(mText[end - 1])) --end;
        return mText.substr(mPos, end - mPos);
    }
    void skip(std::size_t n) { mPos += n; }

    [[noreturn]] void malformed(const std::string& reason) const {
        FENBA_showErrorMessage("FEATURE_FILE_MALFORMED_LINE", {{"file", mSource}, {"line", mLine}, {"reason", reason}});
    }
    [[noreturn]] void fail(const char* key, const std::string& name, const std::string& value) const {
        FENBA_showErrorMessage(key, {{"file", mSource}, {"line", mLine}, {"name", name}, {"value", value}});
    }

private:
    const std::string& mText;
    const std::string& mSource;
    std::string mLine;
    std::size_t mPos = 0;
};

// Items of a bracketed, comma-separated sequence, each read by `item`.
template <class Item>
void sequence(LineReader& in, char close, Item item) {
    in.skipBlanks();
    // An empty sequence is accepted only here. After a comma an item must follow, so "[]" is fine,
    // but in "[\"a\",]" the item reader meets ']' and reports a malformed line.
    if (in.accept(close)) return;
    do {
        in.skipBlanks();
        item();
        in.skipBlanks();
    } while (in.accept(','));
    if (!in.accept(close)) in.malformed(std::string("expected ',' or '") + close + "'");
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
bool isDecimalNumber(const std::string& text) {
    // Checked by hand because strtod also takes forms such as "inf", "nan" and "0x10", which are
    // no numbers in this format.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        // digits() has to stand first: it moves i past the fraction, and with the operands swapped
        // "1.5" would stop before the 5 and be refused. Digits on one side are enough, so "5." and
        // ".5" pass and "." does not.
        mantissa = digits() || mantissa;
    }
    if (!mantissa) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Leftover characters refuse the word: "12ab" stops at i = 2 of 4.
    return i == text.size();
}

FeatureValue number(LineReader& in, const std::string& name, const std::string& text) {
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    // Subnormal results are fine; overflow and underflow to zero are not.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) in.fail("FEATURE_FILE_VALUE_OUT_OF_RANGE", name, text);
    // A number from a file is stored as a double even when it is whole;
    // GetFeatureIntegerWithDefault turns 8.0 back into 8.
    return value;
}

FeatureValue value(LineReader& in, const std::string& name) {
    // The first character chooses the kind: a quote, '[' or '{', and otherwise a bare word. The
    // reader is left just behind the value, and the caller checks that nothing else follows.
    if (in.peek() == '"') return in.quoted();
    if (in.accept('[')) {
        FeatureList list;
        sequence(in, ']', [&] { list.push_back(in.quoted()); });
        return list;
    }
    if (in.accept('{')) {
        FeatureMap map;
        sequence(in, '}', [&] {
            const std::string key = in.name("a key");
            in.skipBlanks();
            if (!in.accept('=')) in.malformed("expected '=' after the key");
            in.skipBlanks();
            // A key given twice keeps its last text, whereas a feature name given twice refuses
            // the file.
            map[key] = in.quoted();
        });
        return map;
    }
    // A bare word: a logical, a number or a value of no known type.
    std::string word = in.rest();
    const std::size_t blank = word.find_first_of(" \t");
    // Only the first word is the value. For "1 2" the number 1 is read, and the caller then
    // refuses the 2 as unexpected text.
    if (blank != std::string::npos) word.erase(blank);
    FeatureValue result;
    if (word == "true" || word == "false")
        result = (word == "true");
    else if (isDecimalNumber(word))
        result = number(in, name, word);
    else
        in.fail("FEATURE_FILE_UNKNOWN_TYPE", name, in.rest());
    in.skip(word.size());
    return result;
}

}  // namespace

FeatureSet parseFeatureText(const std::string& text, const std::string& source) {
    FeatureSet features;
    std::size_t start = 0;
    // The comparison includes text.size(), so an empty text and the piece after a final newline
    // each count as one empty line, which is skipped. With "a=1\n" start goes 0, 4, 5, and 5 ends
    // the loop.
    for (int lineNumber = 1; start <= text.size(); ++lineNumber) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The file is read in binary mode, so lines ending in "\r\n" still carry their '\r' here.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        LineReader in(line, source, lineNumber);
        in.skipBlanks();
        if (in.atEnd()) continue;
        const std::string name = in.name("a feature name");
        in.skipBlanks();
        if (!in.accept('=')) in.malformed("expected '=' after the name");
        in.skipBlanks();
        if (in.atEnd()) in.malformed("missing value");
        FeatureValue parsed = value(in, name);
        in.skipBlanks();
        if (!in.atEnd()) in.malformed("unexpected text after the value");
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // is noticed.
        if (!features.emplace(name, std::move(parsed)).second) in.fail("FEATURE_FILE_DUPLICATE_NAME", name, "");
    }
    return features;
}

}  // namespace unitcore

void LoadFeaturesFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    auto refuse = [&](const char* reason) {
        FENBA_showErrorMessage("FEATURE_FILE_NOT_READABLE", {{"file", path}, {"reason", reason}});
    };
    if (!file) refuse("it cannot be opened");
    // One byte more than the limit is asked for, so that a file of exactly 1 MiB can be told from
    // a larger one without asking for its size first.
    std::string text(static_cast<std::size_t>(unitcore::kMaxFileBytes) + 1, '\0');
    file.read(&text[0], unitcore::kMaxFileBytes + 1);
    // A file shorter than the buffer sets the stream's eof and fail flags on a normal read, so
    // only bad() means an error here.
    if (file.bad()) refuse("reading it failed");
    if (file.gcount() > unitcore::kMaxFileBytes) refuse("it is larger than 1 MiB");
    // Drops the unused zero bytes, which the parser would otherwise read as text after the last
    // line.
    text.resize(static_cast<std::size_t>(file.gcount()));
    unitcore::replaceFeatures(unitcore::parseFeatureText(text, path));
}
