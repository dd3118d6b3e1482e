// Programs interrupted as they write: a signal sent once the program has
// begun, and one raised inside it as it closes a file of a given name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <testsupport/interrupt.h>
#include <testsupport/tempdir.h>

namespace {

TEST(StartedProgram, ASignalSentOnceItBegan) {
    testsupport::TempDir dir;
    // A shell that ignored SIGINT would hand that on; the program still
    // takes it.
    std::signal(SIGINT, SIG_IGN);
    testsupport::StartedProgram program({"sh", "-c", "echo > begun; exec sleep 30"}, dir.path());
    std::signal(SIGINT, SIG_DFL);
    ASSERT_TRUE(program.waitUntil([&] { return testsupport::holdsEntry(dir.path(), "begun"); }, 10));
    program.signal(SIGINT);
    const int status = program.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // A program that ends first ends the wait.
    testsupport::StartedProgram quick({"true"}, dir.path());
    EXPECT_FALSE(quick.waitUntil([] { return false; }, 10));
    EXPECT_EQ(0, quick.wait());
}

TEST(StartedProgram, ASignalAtTheCloseOfANamedFile) {
    testsupport::TempDir dir;
    // sort closes its output with fclose.
    testsupport::writeFile(dir.file("in.txt"), "b\na\n");
    testsupport::StartedProgram program({"sort", "-o", "sorted.txt", "in.txt"}, dir.path(), "", "",
                                        {"sorted", SIGTERM});
    const int status = program.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    testsupport::StartedProgram other({"sort", "-o", "sorted.txt", "in.txt"}, dir.path(), "", "", {"other", SIGTERM});
    EXPECT_EQ(0, other.wait());
    EXPECT_EQ("a\nb\n", testsupport::readFile(dir.file("sorted.txt")));
}

}  // namespace
