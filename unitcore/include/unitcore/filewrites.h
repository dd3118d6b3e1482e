// The files a stretch of generation could not write. While a FileWriteCheck
// lives, every file the layer and its callers fail to open for writing
// (CModel::OpenFileDesc, which also warns FILE_NOT_OPENED) or to write whole
// (a failed write, flush or close: a full disk) is noted in the innermost
// one, so that a front end can end a run that lost files with an error
// naming the first of them rather than as a success. A check destroyed with
// failures nobody took (failures, raiseIfAnyFailed) warns FILE_NOT_WRITTEN
// for each of them, so that a loss is told even where no error names it.
// One thread at a time, as the layer runs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FileWriteCheck {
public:
    FileWriteCheck();
    ~FileWriteCheck();
    FileWriteCheck(const FileWriteCheck&) = delete;
    FileWriteCheck& operator=(const FileWriteCheck&) = delete;

    // The files noted so far, each with the reason it could not be opened;
    // the caller takes them over.
    const std::vector<std::pair<std::string, std::string>>& failures() const;
    // Ends the run with FILE_NOT_WRITTEN {file, reason} of the first file
    // noted; returns when none was.
    void raiseIfAnyFailed() const;

    // Opens `path` (std::fopen's modes); null, with the warning
    // FILE_NOT_OPENED, when it cannot be, and then, when the mode writes,
    // noted in the innermost check (if one lives). The caller closes it. A
    // file opened to be written anew ("w") goes through
    // fileout::openForWriting: into the front end's set of files replaced
    // together while it has one (fileout/replacement.h).
    static std::FILE* open(const std::string& path, const char* mode);
    // Writes `text` to `file`, which open gave for `path`, and closes it.
    static bool writeAndClose(std::FILE* file, const std::string& path, const std::string& text);
    // Closes `file`, which open gave for `path`: false when anything
    // written to it was lost, which is then noted in the innermost check,
    // or warned about (FILE_NOT_WRITTEN) when none lives.
    static bool close(std::FILE* file, const std::string& path);

private:
    // Notes a file that could not be written, or warns without a check.
    static bool noted(const std::string& path, const std::optional<std::string>& failure);

    FileWriteCheck* mOuter;
    std::vector<std::pair<std::string, std::string>> mFailures;
    // How many of the failures were taken.
    mutable std::size_t mTaken = 0;
};
