// Text and file helpers, the message queue and the log file.
#include "cyclar/messages.h"
#include "cyclar/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <testsupport/tempdir.h>

namespace {

using testsupport::readFile;

// A fresh directory per test; tests run in parallel.
class TempDir : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    const std::string dir = tmp.path();
};

// The log is opened once per process: a test of it runs `checks` in a
// process started afresh (not a fork of one that may have opened it), which
// passes when no check failed there and which removes its directory `dir`
// before it ends.
template <class Checks>
void inAProcessOfItsOwn(const std::string& dir, Checks&& checks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checks();
            std::filesystem::remove_all(dir);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TextUtils, Numbers)
{
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(INT32_MIN), "-2147483648");
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"  42abc", 42},
                 {"-7", -7},
                 {"+3", 3},
                 {"abc", 0},
                 {"", 0},
                 {"  ", 0},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(stringToInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(TextUtils, Unquote)
{
    EXPECT_EQ(unquote("a\"b\"c\"d"), "b\"c");
    EXPECT_EQ(unquote("x\"y"), "x\"y");
    EXPECT_EQ(unquote("plain"), "plain");
    EXPECT_EQ(unquote("\"\""), "");
}

TEST(TextUtils, PopToken)
{
    std::string line = "  ab cd";
    EXPECT_EQ(popToken(line, " "), "ab");
    EXPECT_EQ(line, "cd");
    EXPECT_EQ(popToken(line, " "), "cd");
    EXPECT_EQ(line, "");
    EXPECT_EQ(popToken(line, " "), "");

    std::string delims = " \r\n\t";
    std::string only = " \t\r\n ";
    EXPECT_EQ(popToken(only, delims), "");
    EXPECT_EQ(only, "");

    std::string whole = "a b";
    EXPECT_EQ(popToken(whole, ""), "a b");
    EXPECT_EQ(whole, "");

    std::string mixed = "\tmodule\r\n  name ";
    EXPECT_EQ(popToken(mixed, delims), "module");
    EXPECT_EQ(popToken(mixed, delims), "name");
    EXPECT_EQ(mixed, "");
}

TEST_F(TempDir, FilesExistAndCopy)
{
    const std::string src = dir + "/src.txt", dst = dir + "/dst.txt", empty = dir + "/empty.txt";
    EXPECT_FALSE(fileExists(src));
    std::ofstream(src) << "line 1\nline 2\n";
    std::ofstream(empty).close();
    EXPECT_TRUE(fileExists(src));

    EXPECT_EQ(copyTextFile(src, dst), std::nullopt);
    EXPECT_EQ(readFile(dst), "line 1\nline 2\n\n");
    EXPECT_EQ(copyTextFile(empty, dst), std::nullopt);
    EXPECT_EQ(readFile(dst), "");
    std::ofstream(dst) << "old";
    EXPECT_EQ(copyTextFile(dir + "/missing.txt", dst), std::nullopt);
    EXPECT_EQ(readFile(dst), "");  // opened, so emptied, but nothing copied
    // A destination not written whole says why.
    EXPECT_EQ(copyTextFile(src, "/dev/full"), std::string("No space left on device"));
    EXPECT_EQ(copyTextFile(src, dir + "/no/such/dir.txt"), std::string("No such file or directory"));
}

TEST(Messages, QueueKeepsOrderAndCopies)
{
    messageQueue().clear();
    std::string text = "first";
    postMessage(MessageSeverity::Warning, text);
    text = "changed";
    postMessage(MessageSeverity::InternalError, "second");
    ASSERT_EQ(messageQueue().size(), 2u);
    EXPECT_EQ(messageQueue().front().severity, 2);
    EXPECT_EQ(messageQueue().front().text, "first");
    EXPECT_EQ(messageQueue().back().severity, 5);
    messageQueue().clear();
}

TEST_F(TempDir, LogFileIndentsAndAppends)
{
    inAProcessOfItsOwn(dir, [&] {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        log_write("top %d", 1);
        log_indent(40);  // capped at 32
        log_write("deep");
        log_unindent(31);
        log_write("%s", "one tab, 100% literal");
        log_indent(256);  // only the low 8 bits count: nothing
        log_write("still one");
        log_unindent(5);  // floored at 0
        log_write("none");
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(readFile(dir + "/log.txt"),
                  "top 1\n" + std::string(32, '\t') + "deep\n\tone tab, 100% literal\n\tstill one\nnone\n");
    });
}

// A log on a full device is said once, with the reason, and the lines after
// it are dropped.
TEST_F(TempDir, ALogThatCannotBeWrittenIsSaidOnce)
{
    inAProcessOfItsOwn(dir, [&] {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(symlink("/dev/full", "log.txt"), 0);
        testing::internal::CaptureStdout();
        log_write("first");
        log_write("second");
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(said, "\n\nCRITICAL LOGFILE FAILURE (log.txt: No space left on device)\n\n");
    });
}

}  // namespace
