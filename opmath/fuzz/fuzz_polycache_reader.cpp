// libFuzzer target of the table generator's cache reader: any text is either
// read (a record found, or a record reported missing) or refused with a
// PolyCacheError; a record read has the shape its header gives. Nothing
// else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/polycache_reader.h"

namespace {

// The key of the text's first header, when it has one.
bool firstKey(const std::string& text, TabGenParams& key) {
    std::istringstream in(text);
    std::string name;
    return static_cast<bool>(in >> name >> key.wIn >> key.wOut >> key.degree);
}

void lookUp(opmath::CacheFile& file, const TabGenParams& key) {
    try {
        const opmath::CacheRecord& r = file.find(key);
        if (r.formats.size() != static_cast<std::size_t>(key.degree) + 1 || r.values.size() != r.formats.size())
            std::abort();
        for (std::size_t j = 0; j < r.values.size(); ++j) {
            if (r.values[j].size() != r.intervals) std::abort();
            for (const simulation::MPZ& v : r.values[j])
                if (mpz_sgn(v.value) < 0 || mpz_sizeinbase(v, 2) > static_cast<std::size_t>(r.formats[j].width))
                    std::abort();
        }
    } catch (const PolyCacheError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    opmath::CacheFile file(text, "fuzz");
    TabGenParams key{};
    if (firstKey(text, key)) lookUp(file, key);
    // A key further on, so that records are skipped line by line, and the
    // first one again, now from the file's store.
    lookUp(file, {23, 26, 2});
    if (firstKey(text, key)) lookUp(file, key);
    return 0;
}
