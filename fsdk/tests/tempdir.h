// A fresh directory per test, removed afterwards; optionally the working
// directory while it lives (for the dumps, which write there).
#pragma once

#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fsdk {
namespace test {

class TempDir {
public:
    explicit TempDir(bool enter = false) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fsdk-test-XXXXXX";
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
        if (enter) {
            mPrevious = boost::filesystem::current_path();
            boost::filesystem::current_path(mPath);
        }
    }
    ~TempDir() {
        boost::system::error_code ignored;
        if (!mPrevious.empty()) boost::filesystem::current_path(mPrevious, ignored);
        boost::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
    boost::filesystem::path mPrevious;
};

inline std::string readFile(const std::string& name) {
    std::ifstream in(name.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name.c_str(), std::ios::binary);
    out << text;
}

// Runs a reference tool on a file the test wrote; true when it accepts it.
inline bool toolAccepts(const std::string& command, const std::string& file) {
    const std::string line = command + " '" + file + "' >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

}  // namespace test
}  // namespace fsdk
