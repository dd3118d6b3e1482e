// The checked writes: every step's failure becomes the caller's Failure.
#include "fileout/fileout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fileout {

namespace {

namespace fs = std::filesystem;

// The text of an error number; a stream that failed without one (its
// error indicator set long before) still failed.
std::string reasonOf(int error) { return error ? std::strerror(error) : "a write to it failed"; }

// The file a replacement goes to: a link is replaced where it points.
fs::path replacedFile(const std::string& path, std::error_code& error) {
    std::error_code missing;  // a file not there yet is no link
    if (!fs::is_symlink(path, missing)) return path;
    return fs::weakly_canonical(path, error);
}

// A new file beside `target`, open for writing with the mode a new file
// gets (the process's umask applies) or the mode of the file it replaces.
int createBeside(const fs::path& target, const fs::file_status& replaced, std::string& name) {
    const std::string stem =
        (target.parent_path() / ("." + target.filename().string() + ".")).string() + std::to_string(::getpid()) + ".";
    for (int attempt = 0;; ++attempt) {
        name = stem + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && fs::is_regular_file(replaced) &&
            ::fchmod(fd, static_cast<mode_t>(replaced.permissions() & fs::perms::mask)) != 0) {
            const int reason = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = reason;
            return -1;
        }
        return fd;
    }
}

}  // namespace

Failure writeFile(const std::string& path, std::string_view text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return reasonOf(errno);
    return writeAndClose(file, text);
}

Failure replaceFile(const std::string& path, std::string_view text) {
    std::error_code error;
    const fs::path target = replacedFile(path, error);
    if (error) return error.message();
    const fs::file_status replaced = fs::status(target, error);
    if (fs::exists(replaced) && !fs::is_regular_file(replaced) && !fs::is_directory(replaced))
        return writeFile(target.string(), text);
    std::string temporary;
    const int fd = createBeside(target, replaced, temporary);
    if (fd < 0) return reasonOf(errno);
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return reasonOf(reason);
    }
    Failure failure = writeAndClose(file, text);
    if (!failure && std::rename(temporary.c_str(), target.c_str()) != 0) failure = reasonOf(errno);
    if (failure) ::unlink(temporary.c_str());
    return failure;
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

}  // namespace fileout
