// The checked writes against real failures: a full device (/dev/full), a
// folder that is missing or in the way, and a file-size limit that cuts a
// write short (RLIMIT_FSIZE, which holds for every user).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fileout/fileout.h>
#include <testsupport/filesize.h>
#include <testsupport/tempdir.h>

namespace {

namespace fs = std::filesystem;
using testsupport::FileSizeLimit;
using testsupport::readFile;
using testsupport::TempDir;

// Failures are compared as text, so this and the other expected messages in the tests are the
// strings strerror gives for the errno values, here ENOSPC.
const std::string kFull = "No space left on device";

// More than any buffer of the C library or the streams holds, so that a
// write fails before the close does.
const std::string kLong(1 << 20, 'x');

// stat follows links, so a link gives the mode of its target. The struct starts zeroed, so a path
// that cannot be looked up gives 0 instead of stray bits.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky, so the
    // result compares directly with an octal mode such as 0640.
    return info.st_mode & 07777;
}

// The names in a folder, its hidden files included.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator returns names in no particular order; sorted, they can be compared with
    // a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileOut, EveryWayOfWritingReportsTheFailureOfAnyStep) {
    TempDir dir;
    // A regular file used as a parent folder below, which gives ENOTDIR where a missing parent
    // gives ENOENT.
    testsupport::writeFile(dir.file("plain"), "");
    fs::create_directory(dir.file("folder"));
    using Writer = std::function<fileout::Failure(const std::string& path, const std::string& text)>;
    const struct {
        const char* way;
        Writer write;
    } ways[] = {
        {"writeFile", [](const std::string& path, const std::string& text) { return fileout::writeFile(path, text); }},
        {"replaceFile",
         [](const std::string& path, const std::string& text) { return fileout::replaceFile(path, text); }},
        {"closeFile after fputs",
         [](const std::string& path, const std::string& text) -> fileout::Failure {
             std::FILE* file = std::fopen(path.c_str(), "w");
             if (!file) return std::strerror(errno);
             // The result is dropped on purpose: closeFile alone has to report the failure,
             // whether fputs already hit it (kLong) or the text was still buffered until the close
             // (the short text).
             std::fputs(text.c_str(), file);
             return fileout::closeFile(file);
         }},
        {"closeStream after <<",
         [](const std::string& path, const std::string& text) -> fileout::Failure {
             std::ofstream stream(path);
             // errno is read straight after the open, since the stream itself keeps no reason for
             // the failure.
             if (!stream.is_open()) return std::strerror(errno);
             stream << text;
             return fileout::closeStream(stream);
         }},
    };
    const struct {
        std::string path;
        std::string text;
        fileout::Failure expected;
    } cases[] = {
        {dir.file("written"), "some text\n", std::nullopt},
        {dir.file("empty"), "", std::nullopt},
        {"/dev/full", "short\n", kFull},
        {"/dev/full", kLong, kFull},
        {dir.file("missing/file"), "text", "No such file or directory"},
        {dir.file("plain/file"), "text", "Not a directory"},
        {dir.file("folder"), "text", "Is a directory"},
    };
    for (const auto& way : ways) {
        // The folder is shared by all the ways: the first creates "written" and "empty", the later
        // ones find them there and write over them.
        for (const auto& c : cases) {
            const fileout::Failure failure = way.write(c.path, c.text);
            EXPECT_EQ(c.expected, failure) << way.way << " " << c.path << " " << c.text.size();
            // Only a successful case is read back; reading /dev/full would yield zero bytes
            // without end.
            if (!c.expected) {
                EXPECT_EQ(c.text, readFile(c.path)) << way.way << " " << c.path;
            }
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

TEST(FileOut, ALinkToAFullDeviceIsWrittenThrough) {
    TempDir dir;
    fs::create_symlink("/dev/full", dir.file("out.vhd"));
    EXPECT_EQ(kFull, fileout::writeFile(dir.file("out.vhd"), "text"));
    // Renaming a new file over the link would succeed and leave a regular file in its place; the
    // device's error shows that the text went through the link.
    EXPECT_EQ(kFull, fileout::replaceFile(dir.file("out.vhd"), "text"));
    EXPECT_TRUE(fs::is_symlink(dir.file("out.vhd")));
    EXPECT_EQ((std::vector<std::string>{"out.vhd"}), entries(dir.path()));
}

TEST(FileOut, AWriteCutShortIsAFailure) {
    TempDir dir;
    const FileSizeLimit limit(4096);
    EXPECT_EQ(std::string("File too large"), fileout::writeFile(dir.file("big"), kLong));
    std::FILE* file = std::fopen(dir.file("streamed").c_str(), "w");
    ASSERT_NE(nullptr, file);
    // The lines add up to 20 + 270 + 3600 + 45000 = 48890 bytes, far past the limit of 4096, so a
    // write fails during the loop with its result ignored, and closeFile must still report it.
    for (int line = 0; line < 10000; ++line) std::fprintf(file, "%d\n", line);
    EXPECT_EQ(std::string("File too large"), fileout::closeFile(file));
}

TEST(FileOut, AFailedReplacementLeavesTheOldFileWholeAndNothingBeside) {
    TempDir dir;
    const std::string path = dir.file("vgen.vhd");
    testsupport::writeFile(path, "the old design\n");
    {
        // The block confines the limit to this one replacement.
        const FileSizeLimit limit(4096);
        EXPECT_EQ(std::string("File too large"), fileout::replaceFile(path, kLong));
    }
    EXPECT_EQ("the old design\n", readFile(path));
    // A folder in the way of the rename.
    fs::create_directories(dir.file("folder/kept"));
    EXPECT_EQ(std::string("Is a directory"), fileout::replaceFile(dir.file("folder"), "text"));
    EXPECT_EQ((std::vector<std::string>{"folder", "vgen.vhd"}), entries(dir.path()));
    EXPECT_EQ((std::vector<std::string>{"kept"}), entries(dir.file("folder")));
}

TEST(FileOut, AReplacementKeepsTheModeAndTheLink) {
    TempDir dir;
    const std::string target = dir.file("design.vhd");
    testsupport::writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("design.vhd", dir.file("link.vhd"));
    EXPECT_EQ(std::nullopt, fileout::replaceFile(dir.file("link.vhd"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.vhd")));
    EXPECT_EQ("new", readFile(target));
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a lost mode
    // would show.
    EXPECT_EQ(0640u, modeOf(target));

    // A new file gets the mode the umask leaves, as a file opened for
    // writing does.
    const mode_t mask = ::umask(027);
    // The umask belongs to the whole process; a failed EXPECT goes on to the line that restores
    // it, where an ASSERT would return first.
    EXPECT_EQ(std::nullopt, fileout::replaceFile(dir.file("new.vhd"), "text"));
    ::umask(mask);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(0640u, modeOf(dir.file("new.vhd")));
    EXPECT_EQ((std::vector<std::string>{"design.vhd", "link.vhd", "new.vhd"}), entries(dir.path()));
}

}  // namespace
