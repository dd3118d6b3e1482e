// Files written whole. Writing a file can fail at every step: the open, any
// write, and, as the C library and the system buffer what is written, the
// flush and the close, where a full disk or a failing device usually shows
// first. The writers of the system go through these functions so that a
// file that was not written whole is always known to its writer, with the
// system's reason.
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace fileout {

// Why a file was not written whole, in the system's words ("No space left
// on device"); none when it was.
using Failure = std::optional<std::string>;

// Writes `text` into `path`, replacing what the file held.
[[nodiscard]] Failure writeFile(const std::string& path, std::string_view text);

// Writes `text` into `path` so that the file is never left half written:
// the text goes into a new file beside it, which replaces the old one only
// when it is whole (a failed or interrupted write leaves the old file as it
// was). A link is followed and stays a link; a device or a pipe, with
// nothing to keep, is written directly. A set of one (replacement.h).
[[nodiscard]] Failure replaceFile(const std::string& path, std::string_view text);

// Writes `text` to `file`, open for writing, and closes it (closeFile).
[[nodiscard]] Failure writeAndClose(std::FILE* file, std::string_view text);

// Closes `file`, open for writing, and says whether everything written to
// it reached the file: an earlier failed write (the stream's error
// indicator), the flush and the close. The file is closed in any case.
[[nodiscard]] Failure closeFile(std::FILE* file);

// The same for a file stream, whose failed state stands for every earlier
// write. The stream is closed in any case; one that never opened has
// nothing to report.
[[nodiscard]] Failure closeStream(std::ofstream& stream);

// Writes `text` to `file` and flushes it: whether all of it, and all that
// was written to the file before (its error indicator), reached the file,
// with the reason of the write that failed. A report that must be out
// before its run's files move in is written so.
[[nodiscard]] Failure writeAndFlush(std::FILE* file, std::string_view text);

// Flushes what was written to standard output, through std::cout and C's
// stdout, and says whether all of it reached it, an earlier failed write
// included (the stream's failed state, stdout's error indicator): a report
// printed into a full disk or a closed pipe is lost as a file would be.
// Standard output stays open.
[[nodiscard]] Failure flushStandardOutput();

}  // namespace fileout
