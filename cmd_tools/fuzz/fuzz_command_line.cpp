// arithgen's command line from anywhere: the bytes split at blanks into at
// most 32 words, run as the program runs them, in a folder of this process
// whose contents are removed after each run. A line builds its core or ends
// as a usage error; the fatal path (a failed internal check, any exception
// leaving safeMain) aborts here. Lines are kept small and inside the folder:
// a line with a number beyond 8 in magnitude, a word naming a path, or the
// exhaustive and special-value tests (whose counts grow with the formats) is
// not run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t k = 0; k < size; ++k) {
        const char c = static_cast<char>(data[k]);
        if (c == ' ' || c == '\n' || c == '\t' || c == '\0') {
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

bool small(const std::vector<std::string>& words) {
    if (words.size() > 32) return false;
    for (const std::string& w : words) {
        if (w.size() > 40 || w.find('/') != std::string::npos) return false;
        if (w == "-exhaustiveTests" || w == "-specialCaseTests") return false;
        char* end = nullptr;
        const long long n = std::strtoll(w.c_str(), &end, 10);
        if (end != w.c_str() && (n > 8 || n < -8)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    arithgenfuzz::enterFolder("/tmp/arithgen-fuzz-XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = wordsOf(data, size);
    if (!small(words)) return 0;
    words.insert(words.begin(), "arithgen");
    arithgenfuzz::run(words);
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    return 0;
}
