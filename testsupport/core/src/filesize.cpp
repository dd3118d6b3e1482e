/*
 * Lowers the process's soft file size limit for an object's lifetime, with SIGXFSZ ignored so that
 * a write beyond the limit fails with an error instead of ending the process.
 */
#include "testsupport/filesize.h"

#include <csignal>

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes) : mSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &mOld);
    rlimit limit = mOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mSignal);
}

}  // namespace testsupport
