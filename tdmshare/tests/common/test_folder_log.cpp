// The folder's log (levels, flushing, the process-wide handle) and the text
// of its exception root.
#include <gtest/gtest.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/common/tdmshare_exception.h>

#include <fsdk/context.h>
#include <fsdk/design.h>
#include <testsupport/tempdir.h>
#include <unitcore/messages.h>

namespace folder {
namespace {

using testsupport::readFile;
using testsupport::TempDir;

// Writes real logs into a temporary directory and compares the bytes read back, so the level
// threshold, line joining and replacement of an older file show in one text. The handle test needs
// the process-wide log to be unset. The exception test builds each message with and without a
// model and checks that copies and derived kinds keep the text.
TEST(FolderLog, WritesLevelsUpToItsThresholdAsGivenAndFlushed) {
    TempDir dir;
    const std::string file = dir.file("tdmshare.log");
    FolderLog log(file, FolderLog::LOG_STRUCTURE);
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(log.willPrint(FolderLog::LOG_STRUCTURE));
    EXPECT_FALSE(log.willPrint(FolderLog::LOG_DETAIL));
    log.log("a");  // essential, no line end: the next text continues the line
    // LOG_SUMMARY passes the LOG_STRUCTURE threshold, so "b1" joins the "a" already written and
    // the line reads "ab1".
    log.log(FolderLog::LOG_SUMMARY, boost::format("b%d\n") % 1);
    log.log(FolderLog::LOG_DETAIL, "hidden\n");
    log.log(FolderLog::LOG_FULL_DETAIL, boost::format("%s") % "hidden");
    log.log(FolderLog::LOG_STRUCTURE, "c\n");
    // Read while the log is still open: every write is already on disk.
    EXPECT_EQ(readFile(file), "ab1\nc\n");
}

TEST(FolderLog, ReplacesAnEarlierFileAndReportsAnUnopenableOne) {
    TempDir dir;
    const std::string file = dir.file("tdmshare.log");
    { FolderLog(file, FolderLog::LOG_FULL_DETAIL).log("first run\n"); }
    { FolderLog(file, FolderLog::LOG_FULL_DETAIL).log("second\n"); }
    // Each temporary log above is destroyed at the end of its statement, so the files are opened
    // one after the other and the second opening drops "first run".
    EXPECT_EQ(readFile(file), "second\n");

    FolderLog failed(dir.file("no/such/dir/tdmshare.log"), FolderLog::LOG_FULL_DETAIL);
    EXPECT_FALSE(failed.isOpen());
    failed.log("dropped\n");  // must not throw
}

TEST(FolderLog, HandleIsCheckedWhileNoFoldingIsInProgress) {
    // With a log already set, folderLog() would have no reason to fail its check, so the test
    // stops here.
    ASSERT_EQ(g_folderLog, nullptr);
    try {
        folderLog();
        FAIL() << "no failed check";
    } catch (const FENBAException& e) {
        EXPECT_NE(std::string(e.what()).find("g_folderLog != NULL"), std::string::npos) << e.what();
    }
}

TEST(TdmshareException, MessageWithAndWithoutModel) {
    fsdk::ContextMgr scope;
    fsdk::Design design(scope.context());
    fsdk::Model* model = fsdk::Model::create(design, "core");
    struct Row {
        const fsdk::Model* model;
        std::string message;
        std::string expected;
    };
    // The colon appears only when both a model and a message are given; a model with an empty
    // message ends right after the closing quote.
    const Row rows[] = {
        {model, "no schedule", "Error during ALU Folding of model \"core\": no schedule"},
        {model, "", "Error during ALU Folding of model \"core\""},
        {nullptr, "no schedule", "no schedule"},
        {nullptr, "", ""},
    };
    for (const Row& row : rows) {
        const TdmshareException e(row.model, row.message);
        EXPECT_EQ(e.getErrorMessage(), row.expected);
        const TdmshareException copy = e;
        EXPECT_EQ(copy.getErrorMessage(), row.expected);
    }
    EXPECT_EQ(TdmshareException(model).getErrorMessage(), "Error during ALU Folding of model \"core\"");
    // A kind is caught as the root and keeps its text.
    try {
        throw ImpossibleToProgramException(model, "two values for one word");
    } catch (const TdmshareException& e) {
        EXPECT_EQ(e.getErrorMessage(), "Error during ALU Folding of model \"core\": two values for one word");
    }
}

}  // namespace
}  // namespace folder
