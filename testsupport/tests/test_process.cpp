// Commands run in a directory: where they run, their status and output.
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

}  // namespace
