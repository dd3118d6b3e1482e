// The registry stand-in: a registry file parsed line by line into the one key
// asked for.
#include "winreg/registry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace winreg {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can be.
std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// A cursor over one line: pos_ moves forward only and stops at line_.size(), since each read is
// preceded by an atEnd check. The line is owned but the source name is held by reference, so it
// must outlive the reader.
class LineReader {
public:
    LineReader(const std::string& source, size_t number, std::string line)
        : source_(source), number_(number), line_(std::move(line)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw RegistryError(source_ + ": line " + std::to_string(number_) + ": " + what);
    }

    bool atEnd() const { return pos_ == line_.size(); }
    void skipBlanks() {
        while (!atEnd() && isBlank(line_[pos_])) ++pos_;
    }
    void expect(char c, const char* what) {
        if (atEnd() || line_[pos_] != c) fail(what);
        ++pos_;
    }

    // "text" with \\ and \" inside.
    std::string quoted() {
        expect('"', "expected '\"'");
        std::string text;
        for (;;) {
            if (atEnd()) fail("unterminated quoted text");
            const char c = line_[pos_++];
            if (c == '"') return text;
            if (c == '\\') {
                // The atEnd test comes first because the backslash may be the line's last
                // character. "C:\dir" fails here at the d, while "C:\\dir" yields C:\dir.
                if (atEnd() || (line_[pos_] != '\\' && line_[pos_] != '"')) fail("unknown escape in quoted text");
                text += line_[pos_++];
            } else {
                text += c;
            }
        }
    }

private:
    const std::string& source_;
    size_t number_;
    std::string line_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<Key> Key::open(const std::string& root, const std::string& path) {
    const char* file = std::getenv(kRegistryFileVariable);
    // Unset and empty both mean that there is no registry, which is not an error.
    if (!file || !*file) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), std::fclose);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while (in && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike, so ferror tells them apart; a
    // directory that opens but cannot be read ends here. A failed fopen skips the loop and is
    // caught by the first test.
    if (!in || std::ferror(in.get()))
        throw RegistryError(std::string("cannot read the registry file '") + file + "': " + std::strerror(errno));
    return fromText(text, file, root, path);
}

std::optional<Key> Key::fromText(const std::string& text, const std::string& source, const std::string& root,
                                 const std::string& path) {
    // Headers are compared with the whole path, so neither a parent key nor a subkey matches.
    const std::string wanted = lowerCase(root + "\\" + path);
    Key key;
    // found stays set once the key was seen, inKey is set from the first header on, and inWanted
    // follows the latest header.
    bool found = false, inKey = false, inWanted = false;
    std::istringstream lines(text);
    std::string raw;
    for (size_t number = 1; std::getline(lines, raw); ++number) {
        // isBlank does not count a carriage return, so without this a CRLF header would not end
        // with ']'.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        LineReader reader(source, number, line);
        if (line[0] == '[') {
            // A lone "[" fails here too, so the line has at least two characters when the brackets
            // are cut off.
            if (line.back() != ']') reader.fail("a key header must end with ']'");
            const std::string name = line.substr(1, line.size() - 2);
            if (trimmed(name).empty()) reader.fail("a key header needs a name");
            inKey = true;
            inWanted = lowerCase(name) == wanted;
            found = found || inWanted;
            continue;
        }
        if (line[0] != '"') reader.fail("expected a key header or a quoted value name");
        if (!inKey) reader.fail("a value before any key header");
        Value value;
        value.name = reader.quoted();
        reader.skipBlanks();
        reader.expect('=', "expected '=' after the value name");
        reader.skipBlanks();
        value.data = reader.quoted();
        reader.skipBlanks();
        if (!reader.atEnd()) reader.fail("unexpected text after the value");
        // Skipped only after the full parse, so a malformed value under another key still fails
        // the whole read.
        if (!inWanted) continue;
        // The index is the place the value would take if new. With a=1, b=2, A=3, the third
        // emplace finds "a" at 0, so that entry keeps its name and its data becomes 3.
        const auto [at, isNew] = key.indexByLowerName_.emplace(lowerCase(value.name), key.values_.size());
        if (isNew)
            key.values_.push_back(std::move(value));
        else
            key.values_[at->second].data = std::move(value.data);
    }
    // A header without values still gives a key, an empty one.
    if (!found) return std::nullopt;
    return key;
}

std::optional<std::string> Key::enumerate(size_t index, size_t nameCapacity, size_t dataCapacity) const {
    if (index >= values_.size()) return std::nullopt;
    const Value& v = values_[index];
    // With >=, one place is left for the terminating zero: 9 characters fit a capacity of 10 but
    // not 9.
    if (v.name.size() >= nameCapacity || v.data.size() >= dataCapacity) return std::nullopt;
    return v.name;
}

std::optional<std::string> Key::query(const std::string& name, size_t capacity) const {
    const auto at = indexByLowerName_.find(lowerCase(name));
    if (at == indexByLowerName_.end() || values_[at->second].data.size() >= capacity) return std::nullopt;
    return values_[at->second].data;
}

}  // namespace winreg
