/*
 * Loads the catalogued cache files from the build's data directory and extracts digests from
 * manifest text. cacheData parses what cacheText reads on its first call and keeps the result; if
 * a file is missing or malformed the exception leaves nothing stored, and the next call tries
 * again.
 */
#include "cachedata.h"

#include "polycache/catalogue.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace polycachetest {

std::string cacheText(const std::string& name) {
    std::ifstream in(std::string(POLYCACHE_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing " + name + " in " POLYCACHE_DATA_DIR);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::map<std::string, std::vector<polycache::CacheRecord>>& cacheData() {
    static const auto data = [] {
        std::map<std::string, std::vector<polycache::CacheRecord>> d;
        for (const polycache::FileSpec& f : polycache::cacheFiles())
            d[f.stem] = polycache::parseCache(cacheText(f.fileName()), f.fileName());
        return d;
    }();
    return data;
}

std::map<std::string, std::string> manifestDigests(const std::string& manifestText) {
    std::map<std::string, std::string> out;
    std::istringstream in(manifestText);
    std::string word, file;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        l >> word;
        // The name outlives the loop turn, so a sha256 line belongs to the latest file line before
        // it.
        if (word == "file")
            l >> file;
        else if (word == "sha256")
            l >> out[file];
    }
    return out;
}

}  // namespace polycachetest
