// Run folders: made under the temporaries' form, removed unless kept.
#include "fileout/runfolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fileoutimpl.h"

namespace fileout {

RunFolder::~RunFolder() {
    if (mPath.empty()) return;
    // Also while an exception passes: nothing here may throw.
    try {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    } catch (...) {
    }
}

Failure RunFolder::make(const std::string& parent, const std::string& stem) {
    mHold = holdFolder(parent, stem);
    mParent = parent;
    mStem = stem;
    const InterruptsHeld held;
    if (makeFresh(parent, *mHold, stem, kTemporaryMark, mPath, [](const char* path) { return ::mkdir(path, 0700); }) !=
        0) {
        mPath.clear();
        return reasonOf(errno);
    }
    if (mRegistration.assign(mPath, TemporaryPath::Kind::kTree)) return std::nullopt;
    const int reason = errno;
    ::rmdir(mPath.c_str());
    mPath.clear();
    return reasonOf(reason);
}

std::string RunFolder::keep() {
    if (mPath.empty()) return mPath;
    std::string kept = mPath;
    {
        const InterruptsHeld held;
        std::string renamed;
        // A name that is there already is never replaced.
        if (makeFresh(mParent, *mHold, mStem, kKeptMark, renamed, [this](const char* path) {
                return ::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, path, RENAME_NOREPLACE);
            }) == 0)
            kept = renamed;
        mRegistration.release();
    }
    mPath.clear();
    mHold.reset();
    return kept;
}

}  // namespace fileout
