// The folder's report files (the log, the data-path graph, the schedule
// chart): opened for writing anew, and a file that cannot be opened is
// reported to the user as a warning, never dropped silently.
#pragma once

#include <boost/filesystem/path.hpp>

#include <fstream>

namespace folder {

// Opens the file for writing, replacing an earlier one; false after
// warning "FILE_NOT_OPENED" with the file and the system's reason.
bool openOutputFile(std::ofstream& stream, const boost::filesystem::path& file);

}  // namespace folder
