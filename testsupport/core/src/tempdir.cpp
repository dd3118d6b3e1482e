/*
 * Gives a test a folder of its own and reads, writes and cuts whole files. On destruction a
 * TempDir goes back to the previous folder, if it had entered its own, and then deletes that with
 * its content.
 */
#include "testsupport/tempdir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir(bool enter) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so pattern holds the
    // real name afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fenba-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
    mPath = pattern;
    if (enter) {
        mPrevious = std::filesystem::current_path();
        std::error_code failed;
        std::filesystem::current_path(mPath, failed);
        if (failed) {
            // The destructor does not run when the constructor throws, so the new folder is
            // removed here.
            std::filesystem::remove_all(mPath, failed);
            throw std::runtime_error("cannot enter " + mPath);
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!mPrevious.empty()) std::filesystem::current_path(mPrevious, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives the same empty text as an empty one.
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void cutLines(const std::string& path, int keep) {
    std::istringstream in(readFile(path));
    std::string kept, line, last;
    for (int n = 0; (keep < 0 || n < keep) && std::getline(in, line); ++n) kept += (last = line) + "\n";
    // A negative keep leaves all lines and repeats the last: "a", "b" becomes "a", "b", "b".
    if (keep < 0) kept += last + "\n";
    writeFile(path, kept);
}

}  // namespace testsupport
