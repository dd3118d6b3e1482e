// SHA-256 of file contents, as the cache's MANIFEST records them.
#pragma once

#include <string>

namespace polycache {

// Lower-case hexadecimal SHA-256 of `data`.
std::string sha256Hex(const std::string& data);

}  // namespace polycache
