#include "output_file.h"

#include <fileout/fileout.h>
#include <unitcore/messages.h>

#include <cerrno>
#include <cstring>

namespace folder {

bool openOutputFile(std::ofstream& stream, const boost::filesystem::path& file) {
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
