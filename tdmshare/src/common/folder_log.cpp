// The folder's text log and its process-wide handle.
#include <tdmshare/common/folder_log.h>

#include <fileout/fileout.h>
#include <unitcore/messages.h>

#include "output_file.h"

namespace folder {

// The handle starts null and is a plain pointer, so whoever sets it also decides how long the log
// lives.
FolderLog* g_folderLog = nullptr;

FolderLog::FolderLog(const boost::filesystem::path& file, LogLevel threshold) : mThreshold(threshold) {
    openOutputFile(mStream, file);
}

FolderLog::~FolderLog() { mStream.flush(); }

bool FolderLog::isOpen() const { return mStream.is_open() && mStream.good(); }

std::optional<std::string> FolderLog::close() { return fileout::closeStream(mStream); }

void FolderLog::log(LogLevel level, const std::string& text) {
    if (!willPrint(level)) return;
    mStream << text;
    // Each entry is flushed by itself, so the messages before an abrupt end of the process do not
    // stay behind in the stream's buffer.
    mStream.flush();
}

void FolderLog::log(LogLevel level, const boost::format& message) {
    // str() throws when the format still lacks arguments; since the threshold is tested first,
    // such a message fails only at a level that prints.
    if (!willPrint(level)) return;
    mStream << message.str();
    mStream.flush();
}

// The log must be set up before the first call: nothing is created on demand, and a null handle
// ends in the assertion handler, which does not return.
FolderLog& folderLog() {
    if (!g_folderLog)
        umbrel_assert_handler("g_folderLog != NULL", "tdmshare/folder_log", static_cast<unsigned>(__LINE__),
                              __PRETTY_FUNCTION__, nullptr);
    return *g_folderLog;
}

}  // namespace folder
