// Character input of the value text form at the cost of the characters.
// The parsers read one character at a time and skip white space before
// every token; the stream's own calls pay a sentry per character, and
// std::ws looks the stream's character classes up anew at each call (a
// copy of the locale and a facet search), which cost more than the token.
#pragma once

#include <istream>
#include <sstream>
#include <typeinfo>

namespace fsdk {
namespace internal {

// As `is >> std::ws`: the same characters consumed and the same flags left.
inline void skipSpace(std::istream& is) {
    // The stream's own leading-space skip uses the character classes it
    // keeps; it runs only while the skip flag is set, and at the end of the
    // input it adds the failure flag that std::ws does not set.
    if (!(is.flags() & std::ios::skipws) || is.exceptions() != std::ios::goodbit || !is.good()) {
        is >> std::ws;
        return;
    }
    const std::istream::sentry skipped(is, false);
    if (!skipped && is.rdstate() == (std::ios::eofbit | std::ios::failbit)) is.clear(std::ios::eofbit);
}

// What the stream's get and peek do, reading a string stream's buffer
// directly while nothing can tell the difference: the stream good, tied to
// nothing, throwing nothing, and still reading that buffer (a string
// buffer's reads cannot throw). Anything else goes through the stream.
class CharInput {
public:
    explicit CharInput(std::istream& is) : mIs(is), mBuf(stringBuffer(is.rdbuf())) {}

    int get() {
        if (!direct()) return mIs.get();
        const int c = mBuf->sbumpc();
        if (c == std::char_traits<char>::eof()) mIs.setstate(std::ios::eofbit | std::ios::failbit);
        return c;
    }
    int peek() {
        if (!direct()) return mIs.peek();
        const int c = mBuf->sgetc();
        if (c == std::char_traits<char>::eof()) mIs.setstate(std::ios::eofbit);
        return c;
    }

private:
    static std::streambuf* stringBuffer(std::streambuf* buf) {
        return buf && typeid(*buf) == typeid(std::stringbuf) ? buf : nullptr;
    }
    bool direct() const {
        return mBuf && mIs.rdstate() == std::ios::goodbit && !mIs.tie() && mIs.exceptions() == std::ios::goodbit &&
               mIs.rdbuf() == mBuf;
    }

    std::istream& mIs;
    std::streambuf* mBuf;
};

}  // namespace internal
}  // namespace fsdk
