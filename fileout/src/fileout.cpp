// The checked writes: every step's failure becomes the caller's Failure.
#include "fileout/fileout.h"

#include <cerrno>
#include <iostream>

#include "fileout/replacement.h"
#include "fileoutimpl.h"

namespace fileout {

Failure writeFile(const std::string& path, std::string_view text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return reasonOf(errno);
    return writeAndClose(file, text);
}

Failure replaceFile(const std::string& path, std::string_view text) {
    ReplacementSet file;
    if (Failure failure = file.write(path, text)) return failure;
    if (const std::optional<FileFailure> failure = file.commit()) return failure->reason;
    return std::nullopt;
}

Failure writeAndClose(std::FILE* file, std::string_view text) {
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    Failure closed = closeFile(file);
    if (!whole && !closed) return reasonOf(writeError);
    return closed;
}

Failure closeFile(std::FILE* file) {
    // A write that failed earlier leaves its error number behind unless a
    // later call failed too; the flush, which writes what is still
    // buffered, usually fails again the same way.
    const int earlier = errno;
    const bool failedBefore = std::ferror(file) != 0;
    Failure failure;
    if (std::fflush(file) != 0) failure = reasonOf(errno);
    if (std::fclose(file) != 0 && !failure) failure = reasonOf(errno);
    if (failedBefore && !failure) failure = reasonOf(earlier);
    return failure;
}

Failure closeStream(std::ofstream& stream) {
    if (!stream.is_open()) return std::nullopt;
    // Closing writes what is still buffered: a stream that failed before
    // usually fails there again with the reason.
    const int earlier = errno;
    errno = 0;
    stream.close();
    if (!stream) return reasonOf(errno ? errno : earlier);
    return std::nullopt;
}

Failure writeAndFlush(std::FILE* file, std::string_view text) {
    // The reason of an earlier failed write is gone; this write, tried
    // afresh, usually fails again the same way and says why.
    const bool failedBefore = std::ferror(file) != 0;
    std::clearerr(file);
    errno = 0;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    errno = 0;
    if (std::fflush(file) != 0) return reasonOf(errno);
    if (!whole) return reasonOf(writeError);
    if (failedBefore) return reasonOf(0);
    return std::nullopt;
}

Failure flushStandardOutput() {
    const int earlier = errno;
    errno = 0;
    std::cout.flush();
    const bool streamed = !std::cout.fail();
    const int streamError = errno;
    errno = 0;
    if (std::fflush(stdout) != 0) return reasonOf(errno);
    if (std::ferror(stdout)) return reasonOf(streamError ? streamError : earlier);
    if (!streamed) return reasonOf(streamError);
    return std::nullopt;
}

}  // namespace fileout
