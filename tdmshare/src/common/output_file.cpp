/*
 * Writes report files either from a complete text in one step or through a stream that the caller
 * opens, fills and closes. Both ways turn a failure into a warning and a false result instead of
 * throwing, so callers that care must test the result.
 */
#include "output_file.h"

#include <fileout/fileout.h>
#include <fileout/replacement.h>
#include <unitcore/messages.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace folder {

bool writeOutputFile(const boost::filesystem::path& file, std::string_view text) {
    fileout::ReplacementSet set;
    std::FILE* out = set.open(file.string());
    if (!out) {
        FENBA_showWarningMessage("FILE_NOT_OPENED", {{"file", file.string()}, {"reason", std::strerror(errno)}});
        return false;
    }
    fileout::Failure failure = fileout::writeAndClose(out, text);
    // The commit is tried only after a clean write and close; its own failure lands in the same
    // variable, so one warning covers both stages.
    if (!failure)
        if (const std::optional<fileout::FileFailure> moved = set.commit()) failure = moved->reason;
    if (failure) FENBA_showWarningMessage("FILE_NOT_WRITTEN", {{"file", file.string()}, {"reason", *failure}});
    return !failure;
}

bool openOutputFile(std::ofstream& stream, const boost::filesystem::path& file) {
    // Stream opening is not bound to set errno, so it is cleared first; otherwise a stale code
    // could be shown as the reason.
    errno = 0;
    stream.open(file.string(), std::ios::out | std::ios::trunc);
    if (stream.is_open()) return true;
    const int reason = errno;
    FENBA_showWarningMessage("FILE_NOT_OPENED",
                             {{"file", file.string()}, {"reason", reason ? std::strerror(reason) : "unknown error"}});
    return false;
}

bool closeOutputFile(std::ofstream& stream, const boost::filesystem::path& file) {
    const fileout::Failure failure = fileout::closeStream(stream);
    if (failure) FENBA_showWarningMessage("FILE_NOT_WRITTEN", {{"file", file.string()}, {"reason", *failure}});
    return !failure;
}

}  // namespace folder
