// A fresh directory per test, removed with everything in it afterwards;
// optionally the working directory while it lives (for code that writes
// there). Tests run in parallel, so each directory has a name of its own
// under $TMPDIR (else /tmp).
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    // Throws std::runtime_error when no directory can be made.
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
    std::filesystem::path mPrevious;  // the working directory to go back to, when entered
};

// The whole content of a file, "" when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// Cuts a record file to its first `keep` lines; a negative `keep` keeps them
// all and writes the last once more (a record longer than its run).
void cutLines(const std::string& path, int keep);

}  // namespace testsupport
