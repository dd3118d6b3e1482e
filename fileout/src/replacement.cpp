// Replacement sets: new files beside their places, moved in together.
#include "fileout/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fileoutimpl.h"

namespace fileout {

namespace {

namespace fs = std::filesystem;

// Per thread: a writer on another thread neither joins this thread's set
// nor is left with a scope this thread closed.
thread_local ReplacementScope* gInnermost = nullptr;

// The file a replacement goes to: a link is replaced where it points.
fs::path replacedFile(const std::string& path, std::error_code& error) {
    std::error_code missing;  // a file not there yet is no link
    if (!fs::is_symlink(path, missing)) return path;
    return fs::weakly_canonical(path, error);
}

// A new file beside `target`, open for writing (and reading, for a mode
// with "+") with the mode a new file gets (the process's umask applies) or
// the mode of the file it replaces, and registered for the interrupt
// clean-up, its folder held while it is there; -1 with errno set when it
// cannot be made.
int createBeside(const fs::path& target, const fs::file_status& replaced, const char* mode, std::string& name,
                 TemporaryPath& registration, std::shared_ptr<FolderHold>& hold) {
    const int access = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
    const std::string folder = target.parent_path().string();
    hold = holdFolder(folder);
    const InterruptsHeld held;
    const int fd = makeFresh(folder, *hold, target.filename().string(), kTemporaryMark, name,
                             [access](const char* path) { return createNew(path, access); });
    if (fd < 0) return -1;
    const bool moded = !fs::is_regular_file(replaced) ||
                       ::fchmod(fd, static_cast<mode_t>(replaced.permissions() & fs::perms::mask)) == 0;
    if (moded && registration.assign(name, TemporaryPath::Kind::kFile)) return fd;
    const int reason = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = reason;
    return -1;
}

}  // namespace

std::FILE* ReplacementSet::open(const std::string& path, const char* mode) {
    std::error_code error;
    const fs::path target = replacedFile(path, error);
    if (error) {
        errno = error.value();
        return nullptr;
    }
    const fs::file_status replaced = fs::status(target, error);
    if (fs::is_directory(replaced)) {
        errno = EISDIR;
        return nullptr;
    }
    if (fs::exists(replaced) && !fs::is_regular_file(replaced)) return std::fopen(target.c_str(), mode);
    Entry* entry = nullptr;
    for (Entry& e : mEntries)
        if (e.target == target.string()) entry = &e;
    if (entry) {
        ::unlink(entry->temporary.c_str());
        entry->registration.release();
    } else {
        entry = &mEntries.emplace_back();
        entry->path = path;
        entry->target = target.string();
    }
    const int fd = createBeside(target, replaced, mode, entry->temporary, entry->registration, entry->hold);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, mode);
    if (fd >= 0 && !file) {
        const int reason = errno;
        ::close(fd);
        ::unlink(entry->temporary.c_str());
        entry->registration.release();
        errno = reason;
    }
    if (!file) {
        const int reason = errno;
        mEntries.erase(mEntries.begin() + (entry - mEntries.data()));
        errno = reason;
    }
    return file;
}

Failure ReplacementSet::write(const std::string& path, std::string_view text) {
    std::FILE* file = open(path);
    if (!file) return reasonOf(errno);
    return writeAndClose(file, text);
}

Failure ReplacementSet::makeFolders(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return std::nullopt;
    return makeMissingFolders(path, mFolders, mFolderRegistrations);
}

std::optional<FileFailure> ReplacementSet::commit() {
    std::optional<FileFailure> failure;
    {
        const InterruptsHeld held;
        mFolders.clear();
        mFolderRegistrations.clear();
        for (Entry& entry : mEntries) {
            if (std::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) {
                failure = FileFailure{entry.path, reasonOf(errno)};
                break;
            }
            entry.registration.release();
        }
        if (!failure) mEntries.clear();
    }
    discard();
    return failure;
}

void ReplacementSet::discard() noexcept {
    for (Entry& entry : mEntries)
        if (entry.registration.registered()) {
            ::unlink(entry.temporary.c_str());
            entry.registration.release();
        }
    mEntries.clear();
    // The innermost first: an outer folder is empty only once they are gone.
    for (auto folder = mFolders.rbegin(); folder != mFolders.rend(); ++folder) ::rmdir(folder->c_str());
    mFolders.clear();
    mFolderRegistrations.clear();
}

std::optional<std::string> ReplacementSet::pending(const std::string& path) const {
    std::error_code error;
    const fs::path target = replacedFile(path, error);
    if (error) return std::nullopt;
    for (const Entry& entry : mEntries)
        if (entry.target == target.string() && entry.registration.registered()) return entry.temporary;
    return std::nullopt;
}

ReplacementScope::ReplacementScope(ReplacementSet& set) : mSet(set), mOuter(gInnermost) { gInnermost = this; }

ReplacementScope::~ReplacementScope() { gInnermost = mOuter; }

std::FILE* openForWriting(const std::string& path, const char* mode) {
    return gInnermost ? gInnermost->mSet.open(path, mode) : std::fopen(path.c_str(), mode);
}

Failure replaceInScope(const std::string& path, std::string_view text) {
    return gInnermost ? gInnermost->mSet.write(path, text) : replaceFile(path, text);
}

Failure makeFoldersForWriting(const std::string& path) {
    if (gInnermost) return gInnermost->mSet.makeFolders(path);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return error ? Failure(error.message()) : std::nullopt;
}

std::string readablePath(const std::string& path) {
    const std::optional<std::string> pending = gInnermost ? gInnermost->mSet.pending(path) : std::nullopt;
    return pending ? *pending : path;
}

}  // namespace fileout
