// A limit on the size of the files the process writes, for tests of write
// failures that hold for every user (root included): while a FileSizeLimit
// lives, a write past `bytes` into any file fails with EFBIG ("File too
// large") instead of raising SIGXFSZ, as a disk that fills up fails it.
// Programs the process starts meanwhile inherit the limit.
#pragma once

#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mSignal)(int);
};

}  // namespace testsupport
