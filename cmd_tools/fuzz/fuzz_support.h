// What the fuzz targets that run arithgen share: a folder of the process to
// run in, removed when the process ends, standard output silenced (the run's
// messages, not the fuzzer's), and a run that ends in the usage error or the
// report, the fatal path aborting the fuzzer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arithgen/driver.h"

namespace arithgenfuzz {

// `pattern` ends in "XXXXXX"; the process works in the folder made of it.
inline void enterFolder(const char* pattern) {
    static std::string folder;
    folder = pattern;
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
    std::atexit([] { std::filesystem::remove_all(folder); });
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

// safeMain on the words (the program's name first): status 0 or -1, never
// an exception.
inline void run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
        const int status = arithgen::safeMain(static_cast<int>(words.size()), argv.data());
        if (status != 0 && status != -1) std::abort();
    } catch (...) {
        std::abort();
    }
}

}  // namespace arithgenfuzz
