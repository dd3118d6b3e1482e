// Files replaced only when whole, one or several together. Each file of a
// ReplacementSet is written into a new file beside its place (in the same
// folder, so that moving it in is a rename, never a copy), and commit moves
// every one in, replacing the file that had its name. A writer commits the
// set only when every file was written whole (closeFile says so); destroyed
// without a commit, the set removes its new files, so a failed run leaves
// every old file as it was. The new files are registered for the interrupt
// clean-up (interrupt.h) from their making to their moving in, and the set
// is moved in with the signals held: an interrupted run leaves either all
// the old files or all the new ones, and no new file beside them.
// A new file is hidden as ".<file>.<process>.<n>.fenba-tmp", the name of
// the file cut short where the whole would be longer than the folder takes;
// one that a killed run left is removed by the next run that writes into
// its folder (runfolder.h).
//
// A name that is a link is replaced where the link points, and stays a
// link; a name that is a device or a pipe, which keeps nothing, is opened
// directly (what is written there cannot be taken back). A new file gets the
// mode of the file it replaces, or the mode a file opened for writing gets.
//
// While a ReplacementScope lives, openForWriting and replaceInScope put
// every file they write into the scope's set, and makeFoldersForWriting
// every folder it makes: a library that writes its files through them
// takes part in its caller's set without knowing of it. Scopes are the
// calling thread's: a file another thread writes goes into that thread's
// innermost scope, or none. A set itself is one thread's at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileout/fileout.h"
#include "fileout/interrupt.h"

namespace fileout {

class FolderHold;

// A file of a set that could not be moved in, with the reason.
struct FileFailure {
    std::string path;
    std::string reason;
};

class ReplacementSet {
public:
    ReplacementSet() = default;
    ~ReplacementSet() { discard(); }
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    // A new file for `path`, open for writing with std::fopen's `mode` ("w",
    // "wb", "w+"); null, with errno set, when it cannot be made (a folder
    // that holds the name is EISDIR, as std::fopen says). Opening a path of
    // the set again starts its file anew. The caller closes the file before
    // the commit.
    std::FILE* open(const std::string& path, const char* mode = "w");
    // `text` as the file `path` of the set: open, then writeAndClose.
    [[nodiscard]] Failure write(const std::string& path, std::string_view text);
    // The folder `path` for files of the set, made where missing with every
    // missing folder above it (as OutputFolder::make makes them): the
    // folders made stay with a commit, and a discard, as the interrupt
    // clean-up before the commit, removes each that is empty once the set's
    // new files are gone (a file written on its own keeps its folder).
    [[nodiscard]] Failure makeFolders(const std::string& path);
    // Moves every new file into its place; the set is empty afterwards. A
    // rename that fails (a folder that took the name meanwhile) ends the
    // commit there: the files before it are in, the others are removed.
    // The folders made for the set stay in any case.
    [[nodiscard]] std::optional<FileFailure> commit();
    // Removes every new file, then every folder made for the set that is
    // empty by then; the set is empty afterwards.
    void discard() noexcept;
    // The new file of the set for `path` (a link followed as open follows
    // it), not yet moved in; none when the set holds none for it.
    std::optional<std::string> pending(const std::string& path) const;

private:
    struct Entry {
        std::string path;       // as the writer named it
        std::string target;     // the file it replaces: a link's target
        std::string temporary;  // the new file beside it
        TemporaryPath registration;
        std::shared_ptr<FolderHold> hold;  // its folder's, while it is there
    };
    std::vector<Entry> mEntries;
    // The folders made for the set, outermost first, each with its
    // registration.
    std::vector<std::string> mFolders;
    std::vector<TemporaryPath> mFolderRegistrations;
};

// Makes `set` the one openForWriting puts the calling thread's files into
// while this lives; scopes nest, the innermost holds.
class ReplacementScope {
public:
    explicit ReplacementScope(ReplacementSet& set);
    ~ReplacementScope();
    ReplacementScope(const ReplacementScope&) = delete;
    ReplacementScope& operator=(const ReplacementScope&) = delete;

private:
    friend std::FILE* openForWriting(const std::string& path, const char* mode);
    friend Failure replaceInScope(const std::string& path, std::string_view text);
    friend std::string readablePath(const std::string& path);
    friend Failure makeFoldersForWriting(const std::string& path);
    ReplacementSet& mSet;
    ReplacementScope* mOuter;
};

// std::fopen(path, mode) for writing; into the set of the innermost
// ReplacementScope when one lives.
std::FILE* openForWriting(const std::string& path, const char* mode = "w");

// `text` as the file `path` of the innermost ReplacementScope's set, moved
// in with the set, when one lives; else replaced at once (replaceFile). A
// file is never left half written either way.
[[nodiscard]] Failure replaceInScope(const std::string& path, std::string_view text);

// The folder `path` made where missing, with every missing folder above it,
// as std::filesystem::create_directories makes it; for the set of the
// innermost ReplacementScope when one lives (ReplacementSet::makeFolders).
[[nodiscard]] Failure makeFoldersForWriting(const std::string& path);

// Where a reader finds what was last written for `path`: the new file of
// the innermost ReplacementScope's set while it is not moved in, else `path`
// itself. A writer that reads back its own output before the commit (a test
// bench that counts its records) reads it there.
std::string readablePath(const std::string& path);

}  // namespace fileout
