// White space skipped the way `is >> std::ws` skips it, without its cost.
// The value text form skips white space before every token, and std::ws
// looks the stream's character classes up anew at each call (a copy of the
// locale and a facet search), which cost more than the token itself.
#pragma once

#include <istream>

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

}  // namespace internal
}  // namespace fsdk
