// The folder's report files (the log, the data-path graph, the schedule
// chart, the block inventory): a file that cannot be opened or written whole
// is reported to the user as a warning, never dropped silently. A report
// written at once replaces its earlier file only when whole; the log, which
// must hold every line up to a failure, is written as it goes.
#pragma once

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <string_view>

namespace folder {

// `text` as the file, replacing an earlier one only when all of it is
// written; false after warning "FILE_NOT_OPENED" or "FILE_NOT_WRITTEN" with
// the file and the system's reason.
bool writeOutputFile(const boost::filesystem::path& file, std::string_view text);

// Opens the file for writing, replacing an earlier one; false after
// warning "FILE_NOT_OPENED" with the file and the system's reason.
bool openOutputFile(std::ofstream& stream, const boost::filesystem::path& file);

// Closes the stream openOutputFile opened; false after warning
// "FILE_NOT_WRITTEN" with the file and the system's reason when anything
// written to it was lost. A stream that did not open is left as it is.
bool closeOutputFile(std::ofstream& stream, const boost::filesystem::path& file);

}  // namespace folder
