// What the checked writes share.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fileout/fileout.h"
#include "fileout/interrupt.h"

namespace fileout {

// The text of an error number; a stream that failed without one (its error
// indicator set long before) still failed.
inline std::string reasonOf(int error) { return error ? std::strerror(error) : "a write to it failed"; }

// Makes the folder `path` where missing, with every missing folder above
// it, each added to `made` (outermost first) and registered for the
// interrupt clean-up in `registrations` from its making. A name on the way
// taken by a file is "Not a directory"; a folder someone else made
// meanwhile is theirs, and not added.
Failure makeMissingFolders(const std::string& path, std::vector<std::string>& made,
                           std::vector<TemporaryPath>& registrations);

// Removes the entry `name` of the folder `parent` with everything below it,
// down to `depth` levels, without following a link; true when it is gone.
// Async-signal-safe.
bool removeTree(int parent, const char* name, int depth) noexcept;

// The temporaries of the tools, a new file written beside its place and a
// folder a run makes for itself, are named in one form:
//     "." + stem + "." + process + "." + n + kTemporaryMark
// where the stem is the name of the file it replaces (a run folder's: the
// tool's), cut short where the whole would not fit in a name of the folder,
// and the process's number with n keep the names of concurrent runs apart.
inline constexpr std::string_view kTemporaryMark = ".fenba-tmp";
// A run folder kept for its user (RunFolder::keep) leaves the form: no
// run takes it for a dead run's.
inline constexpr std::string_view kKeptMark = ".fenba-kept";

// The name of the `attempt`-th try for `stem` with `mark`, within `nameMax`
// bytes.
std::string temporaryName(const std::string& stem, int attempt, std::string_view mark, long nameMax);

// The stem of `name` when it is of the temporaries' form, however short its
// stem was cut; empty for any other name.
std::string_view temporaryStem(std::string_view name);

// A folder while a run has temporaries in it: held shared (flock) by every
// living run, so that a run that finds it held by none knows that every
// temporary there is a dead run's, whatever process numbers a system or a
// container gives. The kernel lets go of the lock with the process, however
// it ends.
class FolderHold {
public:
    FolderHold(int descriptor, dev_t device, ino_t inode, long nameMax);
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // The longest name the folder takes.
    long nameMax() const { return mNameMax; }
    // Whether this holds the folder that is file `inode` of `device`.
    bool holds(dev_t device, ino_t inode) const { return mDevice == device && mInode == inode; }

private:
    int mDescriptor;  // open while held: the lock goes with it
    dev_t mDevice;
    ino_t mInode;
    long mNameMax;
};

// Holds `folder` ("" for the working folder) for a temporary of this run.
// The process's first hold on a folder, finding no other run holding it,
// first removes what dead runs left there of the kinds this run makes:
// every regular file of the temporaries' form, and, given `runStem`, every
// folder of that form of the stem, with what it holds. A folder that cannot
// be locked (a file system without locks) is held without, and cleaned
// never.
std::shared_ptr<FolderHold> holdFolder(const std::string& folder, const std::string& runStem = "");

// The path of the entry `name` of `folder` ("" for the working folder), as
// the caller named the folder.
std::string entryOf(const std::string& folder, const std::string& name);

// Calls `make` with the path of a fresh name of `stem` and `mark` in
// `folder`, held by `hold`, again with the next name while the name is taken
// (EEXIST); what `make` returned, -1 with errno set when it failed
// otherwise. The path made is in `path`.
template <typename Make>
int makeFresh(const std::string& folder, const FolderHold& hold, const std::string& stem, std::string_view mark,
              std::string& path, Make make) {
    for (int attempt = 0;; ++attempt) {
        path = entryOf(folder, temporaryName(stem, attempt, mark, hold.nameMax()));
        const int made = make(path.c_str());
        if (made >= 0 || errno != EEXIST) return made;
    }
}

// A new file at `path`, none of that name there before (O_EXCL), open with
// `access` (O_WRONLY or O_RDWR); -1 with errno set when it cannot be made.
int createNew(const char* path, int access);

}  // namespace fileout
