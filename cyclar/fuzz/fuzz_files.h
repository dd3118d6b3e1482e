// Input files of the netlist simulator's fuzz targets: its readers take file
// names, so each input is written to a file of this process first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace cyclarfuzz {

// A new file holding the bytes, named with the suffix, removed with this.
class TempFile {
public:
    TempFile(const char* suffix, const void* data, size_t size) : mPath(std::string("/tmp/cyclar-fuzz-XXXXXX") + suffix)
    {
        int fd = mkstemps(mPath.data(), int(std::string(suffix).size()));
        if (fd < 0)
            std::abort();
        if (size && write(fd, data, size) != ssize_t(size))
            std::abort();
        close(fd);
    }
    ~TempFile() { std::remove(mPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// A new empty folder, removed with this when it is empty again.
class TempFolder {
public:
    explicit TempFolder(const char* prefix) : mPath(std::string("/tmp/") + prefix + "-XXXXXX")
    {
        if (!mkdtemp(mPath.data()))
            std::abort();
    }
    ~TempFolder() { rmdir(mPath.c_str()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace cyclarfuzz
