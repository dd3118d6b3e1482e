// What the checked writes share.
#pragma once

#include <cstring>
#include <string>

namespace fileout {

// The text of an error number; a stream that failed without one (its error
// indicator set long before) still failed.
inline std::string reasonOf(int error) { return error ? std::strerror(error) : "a write to it failed"; }

}  // namespace fileout
