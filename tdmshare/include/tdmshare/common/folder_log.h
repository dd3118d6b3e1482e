// The folder's own text log: one file per folding ("tdmshare.log" in the
// folding's output directory), written by every stage of the flow through
// the one process-wide handle g_folderLog.
//
// Texts are written as given (no time stamp, no level tag, no line end
// added) and flushed at once, so the file is complete up to the last
// message even when the folding stops with a failure. A message above the
// threshold costs only the level test; a boost::format message is rendered
// only when it is written. Callers guard expensive detail with willPrint.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>
#include <fstream>
#include <optional>
#include <string>

namespace folder {

class FolderLog {
public:
    // Lower means more important; a log writes every level up to its threshold.
    enum LogLevel { LOG_ESSENTIAL = 0, LOG_SUMMARY = 1, LOG_STRUCTURE = 2, LOG_DETAIL = 3, LOG_FULL_DETAIL = 4 };

    // Opens the file for writing, replacing an earlier file of that name.
    // A file that cannot be opened is warned about ("FILE_NOT_OPENED") and
    // leaves the log failed (isOpen false): its writes are dropped, and the
    // opener fails its step.
    FolderLog(const boost::filesystem::path& file, LogLevel threshold);
    ~FolderLog();
    FolderLog(const FolderLog&) = delete;
    FolderLog& operator=(const FolderLog&) = delete;

    bool isOpen() const;
    // Closes the file; later writes are dropped. The system's reason when
    // anything written to it was lost (a full disk), else none.
    std::optional<std::string> close();
    bool willPrint(LogLevel level) const { return level <= mThreshold; }

    void log(LogLevel level, const std::string& text);
    void log(LogLevel level, const boost::format& message);
    void log(const std::string& text) { log(LOG_ESSENTIAL, text); }
    void log(const boost::format& message) { log(LOG_ESSENTIAL, message); }

private:
    std::ofstream mStream;
    LogLevel mThreshold;
};

// The log of the folding in progress; null when none is. Logging through it
// while it is null is a failed internal check ("g_folderLog != NULL").
extern FolderLog* g_folderLog;

// The log of the folding in progress, checked.
FolderLog& folderLog();

}  // namespace folder
