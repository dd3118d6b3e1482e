// Input files of the netlist simulator's fuzz targets: its readers take file
// names, so each input is written to a file of this process first.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace cyclarfuzz {

// A new file holding the bytes, named with the suffix; the caller removes it.
inline std::string writeTemp(const char* suffix, const void* data, size_t size)
{
    std::string path = std::string("/tmp/cyclar-fuzz-XXXXXX") + suffix;
    int fd = mkstemps(path.data(), int(std::string(suffix).size()));
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != ssize_t(size))
        std::abort();
    close(fd);
    return path;
}

}  // namespace cyclarfuzz
