// Directories that go away with what they hold, and file text both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <testsupport/tempdir.h>

namespace {

namespace fs = std::filesystem;

TEST(TempDir, RemovesItsTreeAndRestoresTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    std::string path;
    {
        testsupport::TempDir dir(true);
        path = dir.path();
        // The path is resolved first because a temporary directory may be reached through a
        // symbolic link, which the current path shows resolved.
        EXPECT_EQ(fs::canonical(path), fs::current_path());
        fs::create_directories(dir.file("a/b"));
        // The explicit length keeps the zero byte; without it the string would end after "x".
        testsupport::writeFile(dir.file("a/b/c.txt"), std::string("x\0y", 3));
        EXPECT_EQ(std::string("x\0y", 3), testsupport::readFile("a/b/c.txt"));
        testsupport::TempDir other;
        EXPECT_NE(path, other.path());
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(before, fs::current_path());
    // Reading a missing file gives empty text, not an exception.
    EXPECT_EQ("", testsupport::readFile(path + "/a/b/c.txt"));
}

}  // namespace
