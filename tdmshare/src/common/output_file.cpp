#include "output_file.h"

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

}  // namespace folder
