// Commands run in a directory: where they run, their status and output;
// programs run by argument list, whose arguments no shell reads.
#include <gtest/gtest.h>

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

namespace {

TEST(RunIn, RunsInTheDirectoryAndGivesStatusAndBothStreams) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("here.txt"), "found\n");
    const testsupport::CommandResult ok = testsupport::runIn(dir.path(), "cat here.txt; echo err >&2");
    EXPECT_EQ(0, ok.status);
    EXPECT_EQ("found\nerr\n", ok.output);
    const testsupport::CommandResult failed = testsupport::runIn(dir.path(), "echo out; exit 3");
    EXPECT_EQ(3, failed.status);
    EXPECT_EQ("out\n", failed.output);
}

TEST(RunProgram, PassesArgumentsAsTheyAreAndGivesTheStatus) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("here.txt"), "found\n");
    const std::string out = dir.file("out.txt");
    // A shell would expand the variable and run the second command.
    EXPECT_EQ(0, testsupport::runProgram({"echo", "$HOME; exit 4"}, out));
    EXPECT_EQ("$HOME; exit 4\n", testsupport::readFile(out));
    EXPECT_EQ(0, testsupport::runProgram({"cat", "here.txt"}, out, dir.path()));
    EXPECT_EQ("found\n", testsupport::readFile(out));
    EXPECT_EQ(1, testsupport::runProgram({"false"}));
    EXPECT_EQ(-1, testsupport::runProgram({"no-such-program-anywhere"}));
}

}  // namespace
