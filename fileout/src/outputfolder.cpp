// Output folders: made where missing, removed again unless kept.
#include "fileout/outputfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fileoutimpl.h"

namespace fileout {

namespace fs = std::filesystem;

OutputFolder::~OutputFolder() {
    // Innermost first, each only when empty: what the run wrote went with
    // its sets, and whatever is there by then is another run's, which found
    // the folder made and moved its files in.
    for (auto folder = mMade.rbegin(); folder != mMade.rend(); ++folder) ::rmdir(folder->c_str());
    mRegistrations.clear();
}

Failure makeMissingFolders(const std::string& path, std::vector<std::string>& made,
                           std::vector<TemporaryPath>& registrations) {
    fs::path folder;
    for (const fs::path& part : fs::path(path)) {
        folder /= part;
        std::error_code error;
        const fs::file_status status = fs::status(folder, error);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return reasonOf(ENOTDIR);
        const InterruptsHeld held;
        if (::mkdir(folder.c_str(), 0777) != 0) {
            // Made by someone else meanwhile: theirs, and there.
            if (errno == EEXIST && fs::is_directory(folder, error)) continue;
            return reasonOf(errno);
        }
        made.push_back(folder.string());
        if (!registrations.emplace_back().assign(folder.string(), TemporaryPath::Kind::kFolder)) return reasonOf(errno);
    }
    return std::nullopt;
}

Failure OutputFolder::make() { return makeMissingFolders(mPath, mMade, mRegistrations); }

Failure OutputFolder::probe() const {
    const std::shared_ptr<FolderHold> hold = holdFolder(mPath);
    std::string probe;
    const InterruptsHeld held;
    const int fd = makeFresh(mPath, *hold, "probe", kTemporaryMark, probe,
                             [](const char* path) { return createNew(path, O_WRONLY); });
    if (fd < 0) return reasonOf(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

void OutputFolder::keep() {
    mMade.clear();
    mRegistrations.clear();
}

}  // namespace fileout
