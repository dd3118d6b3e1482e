// The files a stretch of generation could not open for writing. While a
// FileWriteCheck lives, every file the layer and its callers fail to open
// for writing (CModel::OpenFileDesc, which also warns FILE_NOT_OPENED) is
// noted in the innermost one, so that a front end can end a run that lost
// files with an error naming the first of them rather than as a success.
// One thread at a time, as the layer runs.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class FileWriteCheck {
public:
    FileWriteCheck();
    ~FileWriteCheck();
    FileWriteCheck(const FileWriteCheck&) = delete;
    FileWriteCheck& operator=(const FileWriteCheck&) = delete;

    // The files noted so far, each with the reason it could not be opened.
    const std::vector<std::pair<std::string, std::string>>& failures() const { return mFailures; }
    // Ends the run with FILE_NOT_WRITTEN {file, reason} of the first file
    // noted; returns when none was.
    void raiseIfAnyFailed() const;

    // Opens `path` (std::fopen's modes); null, with the warning
    // FILE_NOT_OPENED, when it cannot be, and then, when the mode writes,
    // noted in the innermost check (if one lives). The caller closes it.
    static std::FILE* open(const std::string& path, const char* mode);

private:
    FileWriteCheck* mOuter;
    std::vector<std::pair<std::string, std::string>> mFailures;
};
