// The cache files as the build tree holds them, read once with the strict
// reader, and the MANIFEST's digests.
#pragma once

#include "polycache/format.h"

#include <map>
#include <string>
#include <vector>

namespace polycachetest {

// File stem -> records, from <build>/polycache.
const std::map<std::string, std::vector<polycache::CacheRecord>>& cacheData();
// Raw text of <build>/polycache/<name>.
std::string cacheText(const std::string& name);
// File name -> SHA-256 listed in the MANIFEST.
std::map<std::string, std::string> manifestDigests(const std::string& manifestText);

}  // namespace polycachetest
