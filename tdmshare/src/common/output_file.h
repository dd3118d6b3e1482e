// The folder's report files (the log, the data-path graph, the schedule
// chart): opened for writing anew, and a file that cannot be opened or
// written whole is reported to the user as a warning, never dropped
// silently.
#pragma once

#include <boost/filesystem/path.hpp>

#include <fstream>

namespace folder {

// Opens the file for writing, replacing an earlier one; false after
// warning "FILE_NOT_OPENED" with the file and the system's reason.
bool openOutputFile(std::ofstream& stream, const boost::filesystem::path& file);

// Closes the stream openOutputFile opened; false after warning
// "FILE_NOT_WRITTEN" with the file and the system's reason when anything
// written to it was lost. A stream that did not open is left as it is.
bool closeOutputFile(std::ofstream& stream, const boost::filesystem::path& file);

}  // namespace folder
