// Fuzz target: arithgen's command line, one word per run of non-blank bytes,
// read as the console reads it. Every line ends in a user's error, an
// error of the unit library, or a command whose units are built, where the
// run stops before the core is made (generation is the work of the
// commands, not of reading them): never a crash, a hang or a leak.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "arithgen/driver.h"

namespace {

constexpr std::size_t kMaxBytes = 512;

std::string gFolder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

struct CoreNotMade {};

[[noreturn]] void stopBeforeTheCore() { throw CoreNotMade(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/fuzz_command_line.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    gFolder = folder;
    std::atexit(removeFolder);
    // The console's report and usage text would drown the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    arithgen::setGenerationHook(stopBeforeTheCore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxBytes) return 0;
    std::vector<std::string> words{"arithgen"};
    std::string word;
    for (std::size_t k = 0; k <= size; ++k) {
        const char c = k < size ? static_cast<char>(data[k]) : ' ';
        if (c != '\0' && !std::isspace(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
        arithgen::safeMain(static_cast<int>(words.size()), argv.data());
    } catch (const CoreNotMade&) {
    } catch (const std::exception&) {
        // The unit library's error, which the console reports and ends on.
    }
    return 0;
}
