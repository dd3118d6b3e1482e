// Files replaced as a set and the clean-up after an interrupt, against real
// failures: a write cut short by a file-size limit, a full device, a folder
// in the way; and SIGINT and SIGTERM delivered to a process that is in the
// middle of writing its files (a death test's child), after which the old
// files must be there byte for byte and no new file beside them; names as
// long as a folder takes; and what a run killed by SIGKILL leaves, which the
// next run removes while a living run's files and a user's stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fileout/interrupt.h>
#include <fileout/outputfolder.h>
#include <fileout/replacement.h>
#include <fileout/runfolder.h>
#include <testsupport/filesize.h>
#include <testsupport/interrupt.h>
#include <testsupport/tempdir.h>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;

// Every name under a folder, relative to it, hidden ones included.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kLong(1 << 20, 'x');

TEST(ReplacementSet, MovesEveryFileInOnlyWhenCommitted) {
    TempDir dir;
    testsupport::writeFile(dir.file("a.vhd"), "old a\n");
    fs::create_symlink("b.target", dir.file("b.vhd"));
    testsupport::writeFile(dir.file("b.target"), "old b\n");
    {
        fileout::ReplacementSet set;
        EXPECT_EQ(std::nullopt, set.write(dir.file("a.vhd"), "new a\n"));
        EXPECT_EQ(std::nullopt, set.write(dir.file("b.vhd"), "new b\n"));
        EXPECT_EQ(std::nullopt, set.write(dir.file("c.vhd"), "first c\n"));
        // A path opened again starts anew.
        EXPECT_EQ(std::nullopt, set.write(dir.file("c.vhd"), "new c\n"));
        // Nothing is in place before the commit.
        EXPECT_EQ("old a\n", readFile(dir.file("a.vhd")));
        EXPECT_EQ("old b\n", readFile(dir.file("b.target")));
        EXPECT_FALSE(fs::exists(dir.file("c.vhd")));
        EXPECT_EQ(std::nullopt, set.commit());
    }
    EXPECT_EQ("new a\n", readFile(dir.file("a.vhd")));
    EXPECT_EQ("new b\n", readFile(dir.file("b.target")));
    EXPECT_TRUE(fs::is_symlink(dir.file("b.vhd")));
    EXPECT_EQ("new c\n", readFile(dir.file("c.vhd")));
    EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.target", "b.vhd", "c.vhd"}), tree(dir.path()));
}

// One file not written whole and the set is not committed: every old file
// stays, none of the new ones is left.
TEST(ReplacementSet, ASetNotCommittedLeavesTheOldFiles) {
    TempDir dir;
    testsupport::writeFile(dir.file("a.vhd"), "old a\n");
    testsupport::writeFile(dir.file("b.stm"), "old b\n");
    {
        fileout::ReplacementSet set;
        EXPECT_EQ(std::nullopt, set.write(dir.file("a.vhd"), "new a\n"));
        const testsupport::FileSizeLimit limit(4096);
        EXPECT_EQ(std::string("File too large"), set.write(dir.file("b.stm"), kLong));
    }
    EXPECT_EQ("old a\n", readFile(dir.file("a.vhd")));
    EXPECT_EQ("old b\n", readFile(dir.file("b.stm")));
    EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.stm"}), tree(dir.path()));

    // A name that is a folder is refused when opened, a full device is
    // written directly and fails there.
    fs::create_directories(dir.file("folder/kept"));
    fs::create_symlink("/dev/full", dir.file("full.stm"));
    fileout::ReplacementSet set;
    errno = 0;
    EXPECT_EQ(nullptr, set.open(dir.file("folder")));
    EXPECT_EQ(EISDIR, errno);
    EXPECT_EQ(std::string("No space left on device"), set.write(dir.file("full.stm"), "text"));
    EXPECT_EQ(std::nullopt, set.commit());
    EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.stm", "folder", "folder/kept", "full.stm"}), tree(dir.path()));
}

// A file opened with "w+" is read back before it is closed (as a writer
// that fills in a header after the body does), in the set as outside it.
TEST(ReplacementSet, AFileOpenedToReadBackReadsWhatItWrote) {
    TempDir dir;
    testsupport::writeFile(dir.file("h"), "old\n");
    fileout::ReplacementSet set;
    std::FILE* h = set.open(dir.file("h"), "w+");
    ASSERT_NE(nullptr, h) << std::strerror(errno);
    std::fputs("new\n", h);
    std::rewind(h);
    char line[8] = {};
    ASSERT_NE(nullptr, std::fgets(line, sizeof line, h));
    EXPECT_STREQ("new\n", line);
    EXPECT_EQ(std::nullopt, fileout::closeFile(h));
    EXPECT_EQ("old\n", readFile(dir.file("h")));
    EXPECT_EQ(std::nullopt, set.commit());
    EXPECT_EQ("new\n", readFile(dir.file("h")));
}

TEST(ReplacementSet, OpenForWritingJoinsTheInnermostScope) {
    TempDir dir;
    fileout::ReplacementSet outer, inner;
    {
        const fileout::ReplacementScope first(outer);
        std::FILE* a = fileout::openForWriting(dir.file("a"));
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(std::nullopt, fileout::writeAndClose(a, "a"));
        {
            const fileout::ReplacementScope second(inner);
            std::FILE* b = fileout::openForWriting(dir.file("b"));
            ASSERT_NE(nullptr, b);
            EXPECT_EQ(std::nullopt, fileout::writeAndClose(b, "b"));
        }
        std::FILE* c = fileout::openForWriting(dir.file("c"));
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(std::nullopt, fileout::writeAndClose(c, "c"));
    }
    // Without a scope the file is written where it is named.
    std::FILE* d = fileout::openForWriting(dir.file("d"));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(std::nullopt, fileout::writeAndClose(d, "d"));
    EXPECT_EQ(std::nullopt, inner.commit());
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_FALSE(fs::exists(dir.file("c")));
    EXPECT_EQ(std::nullopt, outer.commit());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), tree(dir.path()));
    EXPECT_EQ("a", readFile(dir.file("a")));
    EXPECT_EQ("c", readFile(dir.file("c")));
}

// Each thread has its own innermost scope: a file one thread opens goes
// into its own set, whatever scope another thread has opened or closed
// meanwhile.
TEST(ReplacementSet, EachThreadWritesIntoItsOwnScope) {
    TempDir dir;
    fileout::ReplacementSet first, second;
    std::promise<void> firstOpened, secondOpened, firstClosed;
    std::thread other([&] {
        firstOpened.get_future().wait();
        const fileout::ReplacementScope scope(second);
        std::FILE* b = fileout::openForWriting(dir.file("b"));
        if (b) (void)fileout::writeAndClose(b, "b");
        secondOpened.set_value();
        // Outlives the first thread's scope, which it must not bring back.
        firstClosed.get_future().wait();
    });
    {
        const fileout::ReplacementScope scope(first);
        firstOpened.set_value();
        secondOpened.get_future().wait();
        std::FILE* a = fileout::openForWriting(dir.file("a"));
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(std::nullopt, fileout::writeAndClose(a, "a"));
    }
    firstClosed.set_value();
    other.join();
    EXPECT_NE(std::nullopt, first.pending(dir.file("a")));
    EXPECT_EQ(std::nullopt, first.pending(dir.file("b")));
    EXPECT_NE(std::nullopt, second.pending(dir.file("b")));
    EXPECT_EQ(std::nullopt, second.pending(dir.file("a")));
    // With every scope gone, a file is written where it is named.
    std::FILE* c = fileout::openForWriting(dir.file("c"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(std::nullopt, fileout::writeAndClose(c, "c"));
    EXPECT_EQ("c", readFile(dir.file("c")));
}

TEST(ReplacementSet, AWriterReadsBackWhatItWroteBeforeTheCommit) {
    TempDir dir;
    testsupport::writeFile(dir.file("records.stm"), "old\n");
    // Outside a scope a name is read where it is.
    EXPECT_EQ(dir.file("records.stm"), fileout::readablePath(dir.file("records.stm")));
    fileout::ReplacementSet set;
    {
        const fileout::ReplacementScope scope(set);
        std::FILE* file = fileout::openForWriting(dir.file("records.stm"));
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(std::nullopt, fileout::writeAndClose(file, "new 1\nnew 2\n"));
        EXPECT_EQ("new 1\nnew 2\n", readFile(fileout::readablePath(dir.file("records.stm"))));
        // A name the set does not hold is read where it is.
        EXPECT_EQ(dir.file("other.stm"), fileout::readablePath(dir.file("other.stm")));
    }
    EXPECT_EQ("old\n", readFile(dir.file("records.stm")));
    EXPECT_EQ(std::nullopt, set.commit());
    EXPECT_EQ("new 1\nnew 2\n", readFile(dir.file("records.stm")));
}

// A library writes its files and makes their folders for its caller's set:
// the files are not in their places before the commit, and the folders go
// with a discarded set and stay with a committed one; a folder there
// already, or one that holds a file written on its own, is never the set's
// to remove. Without a set the folders are made and the files replaced at
// once.
TEST(ReplacementSet, FilesAndFoldersForTheScopeGoOrStayWithItsSet) {
    for (const bool committed : {false, true}) {
        TempDir dir;
        fs::create_directory(dir.file("there"));
        testsupport::writeFile(dir.file("file"), "");
        fileout::ReplacementSet set;
        {
            const fileout::ReplacementScope scope(set);
            for (const char* folder : {"there/new/deeper", "made", "there", "own/deeper"})
                ASSERT_EQ(std::nullopt, fileout::makeFoldersForWriting(dir.file(folder))) << folder;
            ASSERT_EQ(std::nullopt, fileout::replaceFile(dir.file("own/file"), "own\n"));
            EXPECT_EQ(std::string("Not a directory"), fileout::makeFoldersForWriting(dir.file("file/sub")));
            ASSERT_EQ(std::nullopt, fileout::replaceInScope(dir.file("there/new/deeper/a.vhd"), "a\n"));
            EXPECT_FALSE(fs::exists(dir.file("there/new/deeper/a.vhd")));
        }
        if (committed)
            EXPECT_EQ(std::nullopt, set.commit());
        else
            set.discard();
        std::vector<std::string> kept = {"file", "own", "own/file", "there"};
        if (committed) {
            const char* const moved[] = {"made", "own/deeper", "there/new", "there/new/deeper",
                                         "there/new/deeper/a.vhd"};
            kept.insert(kept.end(), std::begin(moved), std::end(moved));
            std::sort(kept.begin(), kept.end());
        }
        EXPECT_EQ(kept, tree(dir.path())) << committed;
    }
    TempDir dir;
    ASSERT_EQ(std::nullopt, fileout::makeFoldersForWriting(dir.file("made/deeper")));
    ASSERT_EQ(std::nullopt, fileout::replaceInScope(dir.file("made/deeper/a.vhd"), "a\n"));
    EXPECT_EQ("a\n", readFile(dir.file("made/deeper/a.vhd")));
    testsupport::writeFile(dir.file("file"), "");
    EXPECT_EQ(std::string("Not a directory"), fileout::makeFoldersForWriting(dir.file("file/sub")));
}

TEST(OutputFolder, RemovesTheFoldersItMadeUnlessKept) {
    TempDir dir;
    {
        fileout::OutputFolder folder(dir.file("made/deeper"));
        ASSERT_EQ(std::nullopt, folder.make());
        EXPECT_EQ(std::nullopt, folder.probe());
        fileout::ReplacementSet set;
        EXPECT_EQ(std::nullopt, set.write(dir.file("made/deeper/file"), "x"));
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
    {
        // Another run that found the folder there commits its files into it
        // while this one fails: they are theirs, and stay with the folders.
        fileout::OutputFolder mine(dir.file("shared/out"));
        ASSERT_EQ(std::nullopt, mine.make());
        fileout::OutputFolder theirs(dir.file("shared/out"));
        ASSERT_EQ(std::nullopt, theirs.make());
        fileout::ReplacementSet set;
        EXPECT_EQ(std::nullopt, set.write(dir.file("shared/out/theirs.vhd"), "theirs\n"));
        EXPECT_EQ(std::nullopt, set.commit());
        theirs.keep();
    }
    EXPECT_EQ((std::vector<std::string>{"shared", "shared/out", "shared/out/theirs.vhd"}), tree(dir.path()));
    EXPECT_EQ("theirs\n", readFile(dir.file("shared/out/theirs.vhd")));
    fs::remove_all(dir.file("shared"));
    fs::create_directory(dir.file("there"));
    testsupport::writeFile(dir.file("there/old"), "old");
    {
        fileout::OutputFolder folder(dir.file("there/new"));
        ASSERT_EQ(std::nullopt, folder.make());
        folder.keep();
    }
    {
        // A folder there already is not the run's to remove.
        fileout::OutputFolder folder(dir.file("there"));
        ASSERT_EQ(std::nullopt, folder.make());
    }
    EXPECT_EQ((std::vector<std::string>{"there", "there/new", "there/old"}), tree(dir.path()));
    testsupport::writeFile(dir.file("file"), "");
    EXPECT_EQ(std::string("Not a directory"), fileout::OutputFolder(dir.file("file/sub")).make());
    EXPECT_EQ(std::string("Not a directory"), fileout::OutputFolder(dir.file("file")).make());
    // A folder of the kernel's takes no file, whatever its permissions say.
    EXPECT_NE(std::nullopt, fileout::OutputFolder("/proc").probe());
}

// A run of more files than a folder's first read returns, and more than
// any fixed table would hold, moves every one in; interrupted, it leaves
// none of them.
TEST(ReplacementSet, ARunOfThousandsOfFilesIsOneSet) {
    constexpr int kFiles = 2500;
    const auto name = [](const TempDir& dir, int k) { return dir.file("f" + std::to_string(k) + ".stm"); };
    TempDir dir;
    {
        fileout::ReplacementSet set;
        for (int k = 0; k < kFiles; ++k) ASSERT_EQ(std::nullopt, set.write(name(dir, k), std::to_string(k))) << k;
        EXPECT_EQ(std::nullopt, set.commit());
    }
    EXPECT_EQ(static_cast<size_t>(kFiles), tree(dir.path()).size());
    EXPECT_EQ(std::to_string(kFiles - 1), readFile(name(dir, kFiles - 1)));
    TempDir interrupted;
    EXPECT_EXIT(
        {
            fileout::armInterruptCleanup();
            fileout::ReplacementSet set;
            for (int k = 0; k < kFiles; ++k)
                if (set.write(name(interrupted, k), "x")) std::_Exit(10);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::is_empty(interrupted.path()));
}

// What an interrupted writer leaves: the test's child writes a set of
// files, one of them into a folder it made, and is interrupted before it
// moved them in (or while it moves them in); then the parent looks.
struct Interrupted {
    TempDir dir;
    Interrupted() {
        testsupport::writeFile(dir.file("a.vhd"), "old a\n");
        testsupport::writeFile(dir.file("b.stm"), "old b\n");
    }
    // The child's run: the new files written, `signal` raised when `stage`
    // is reached ("writing", "written" or "moving"), the run left there.
    [[noreturn]] void run(int signal, const std::string& stage) const {
        fileout::armInterruptCleanup();
        fileout::OutputFolder folder(dir.file("made"));
        if (folder.make()) std::_Exit(10);
        fileout::ReplacementSet set;
        if (set.write(dir.file("a.vhd"), "new a\n") || set.write(dir.file("made/c.stm"), "new c\n")) std::_Exit(11);
        std::FILE* b = set.open(dir.file("b.stm"));
        if (!b) std::_Exit(12);
        std::fputs(kLong.c_str(), b);
        if (stage == "writing") std::raise(signal);
        if (fileout::closeFile(b)) std::_Exit(13);
        if (stage == "written") std::raise(signal);
        {
            const fileout::InterruptsHeld held;
            if (stage == "moving") std::raise(signal);
            if (set.commit()) std::_Exit(14);
            folder.keep();
        }
        std::_Exit(0);
    }
};

TEST(InterruptCleanup, AnInterruptedWriterLeavesTheOldFilesAndNothingElse) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT})
        for (const char* stage : {"writing", "written"}) {
            Interrupted run;
            EXPECT_EXIT(run.run(signal, stage), testing::KilledBySignal(signal), "") << stage;
            EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.stm"}), tree(run.dir.path())) << stage;
            EXPECT_EQ("old a\n", readFile(run.dir.file("a.vhd"))) << stage;
            EXPECT_EQ("old b\n", readFile(run.dir.file("b.stm"))) << stage;
        }
    // While the set moves in the signal waits: the new files are all in,
    // and the run still ends interrupted.
    Interrupted run;
    EXPECT_EXIT(run.run(SIGINT, "moving"), testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.stm", "made", "made/c.stm"}), tree(run.dir.path()));
    EXPECT_EQ("new a\n", readFile(run.dir.file("a.vhd")));
    EXPECT_EQ(kLong, readFile(run.dir.file("b.stm")));
}

// A run folder registered as a tree goes with all it holds, more entries
// than one read of a folder returns and folders in folders; a link in it
// goes, never what it points to. Released first, it stays.
TEST(InterruptCleanup, ARunFolderGoesWithAllItHolds) {
    for (const bool released : {false, true}) {
        TempDir dir;
        testsupport::writeFile(dir.file("kept"), "kept\n");
        EXPECT_EXIT(
            {
                fileout::armInterruptCleanup();
                std::string run = dir.file(".run-XXXXXX");
                fileout::TemporaryPath registration;
                if (!::mkdtemp(run.data()) || !registration.assign(run, fileout::TemporaryPath::Kind::kTree))
                    std::_Exit(10);
                fs::create_directories(run + "/a/b/c");
                for (int k = 0; k < 300; ++k) testsupport::writeFile(run + "/a/file" + std::to_string(k), "x");
                testsupport::writeFile(run + "/a/b/c/deep", "x");
                fs::create_symlink(dir.file("kept"), run + "/a/link");
                fs::create_directory_symlink(dir.path(), run + "/a/b/up");
                if (released) registration.release();
                std::raise(SIGTERM);
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGTERM), "")
            << released;
        EXPECT_EQ(released, testsupport::holdsEntry(dir.path(), ".run-")) << released;
        EXPECT_EQ("kept\n", readFile(dir.file("kept"))) << released;
        if (!released) {
            EXPECT_EQ((std::vector<std::string>{"kept"}), tree(dir.path()));
        }
    }
}

// After a crash's clean-up the tool's own exit ends the process; a write
// into a closed pipe fails with EPIPE instead of ending it.
TEST(InterruptCleanup, ACrashEndsInTheToolsExitAndAClosedPipeFailsTheWrite) {
    Interrupted run;
    EXPECT_EXIT(
        {
            fileout::armInterruptCleanup([](int signal) { ::_exit(signal == SIGSEGV ? 3 : 4); });
            run.run(SIGSEGV, "written");
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ((std::vector<std::string>{"a.vhd", "b.stm"}), tree(run.dir.path()));
    EXPECT_EXIT(
        {
            fileout::armInterruptCleanup();
            int ends[2];
            if (::pipe(ends) != 0) std::_Exit(10);
            ::close(ends[0]);
            const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
            std::_Exit(failed ? 0 : 11);
        },
        testing::ExitedWithCode(0), "");
}

// A process started with SIGINT ignored (a shell's background job) keeps
// ignoring it.
TEST(InterruptCleanup, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            fileout::armInterruptCleanup();
            std::raise(SIGINT);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Standard output into a full device: whatever wrote to it, through C's
// stdio or the C++ stream, the flush says so.
TEST(StandardOutput, AFullDeviceIsAFailure) {
    const auto onFullDevice = [](void (*print)()) {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) std::_Exit(2);
        print();
        const fileout::Failure failure = fileout::flushStandardOutput();
        std::fprintf(stderr, "[%s]", failure ? failure->c_str() : "written");
        std::_Exit(failure ? 1 : 0);
    };
    EXPECT_EXIT(onFullDevice([] { std::printf("report\n"); }), testing::ExitedWithCode(1),
                "\\[No space left on device\\]");
    EXPECT_EXIT(onFullDevice([] { std::cout << "report\n"; }), testing::ExitedWithCode(1),
                "\\[No space left on device\\]");
    // More than a buffer holds: the failed write came long before.
    EXPECT_EXIT(onFullDevice([] { std::printf("%s", kLong.c_str()); }), testing::ExitedWithCode(1),
                "\\[No space left on device\\]");
    EXPECT_EXIT(onFullDevice([] {}), testing::ExitedWithCode(0), "\\[written\\]");
}

// Whether `text` is well-formed UTF-8: each lead byte followed by as many
// continuation bytes as it announces.
bool wellFormedUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const int following = byte < 0x80 ? 0 : byte >> 5 == 6 ? 1 : byte >> 4 == 14 ? 2 : byte >> 3 == 30 ? 3 : -1;
        if (following < 0 || at + following >= text.size()) return false;
        for (int k = 1; k <= following; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return false;
        at += 1 + following;
    }
    return true;
}

std::string repeated(const std::string& unit, long count) {
    std::string text;
    for (long k = 0; k < count; ++k) text += unit;
    return text;
}

// Every name a folder takes gets a new file beside it whose name the folder
// takes too (pathconf's limit, 255 bytes here), as hidden
// ".<file>.<process>.<n>.fenba-tmp" with the file's name cut where the
// whole would be longer; a cut keeps every UTF-8 character whole, and two
// names alike as far as the cut still get new files of their own.
TEST(Temporaries, EveryNameTheFolderTakesGetsANewFileWithinItsLimit) {
    TempDir dir;
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 64);
    const std::string longest = std::string(nameMax - 4, 'a') + ".vhd";
    const std::string cases[] = {
        "a.vhd",
        std::string(247, 'c') + ".vhd",
        longest,
        std::string(nameMax - 5, 'b') + "1",
        std::string(nameMax - 5, 'b') + "2",
        repeated("\xC3\xA9", (nameMax - 4) / 2) + ".vhd",       // é, two bytes
        repeated("\xE2\x82\xAC", (nameMax - 1) / 3) + "x",      // €, three bytes
        "d" + repeated("\xF0\x9F\x98\x80", (nameMax - 1) / 4),  // an emoji, four bytes
    };
    const std::regex form("\\.(.+)\\." + std::to_string(::getpid()) + "\\.[0-9]+\\.fenba-tmp");
    fileout::ReplacementSet set;
    std::vector<std::string> temporaries;
    for (const std::string& name : cases) {
        ASSERT_LE(static_cast<long>(name.size()), nameMax) << name;
        ASSERT_EQ(std::nullopt, set.write(dir.file(name), name)) << name;
        const std::optional<std::string> pending = set.pending(dir.file(name));
        ASSERT_NE(std::nullopt, pending) << name;
        const std::string temporary = fs::path(*pending).filename().string();
        temporaries.push_back(temporary);
        EXPECT_LE(static_cast<long>(temporary.size()), nameMax) << name;
        EXPECT_TRUE(wellFormedUtf8(temporary)) << temporary;
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(temporary, parts, form)) << temporary;
        EXPECT_EQ(0u, name.rfind(parts[1].str(), 0)) << temporary;
        if (name == "a.vhd") {
            EXPECT_EQ(".a.vhd." + std::to_string(::getpid()) + ".0.fenba-tmp", temporary);
        }
    }
    // The two alike as far as the cut: the second's name is its next one.
    EXPECT_NE(temporaries[3], temporaries[4]);
    EXPECT_EQ(std::nullopt, set.commit());
    std::vector<std::string> names(std::begin(cases), std::end(cases));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, tree(dir.path()));
    for (const std::string& name : cases) EXPECT_EQ(name, readFile(dir.file(name))) << name;
    // The same through a file replaced on its own, and a probe of the folder.
    EXPECT_EQ(std::nullopt, fileout::replaceFile(dir.file(longest), "again"));
    EXPECT_EQ("again", readFile(dir.file(longest)));
    EXPECT_EQ(std::nullopt, fileout::OutputFolder(dir.path()).probe());
    EXPECT_EQ(names, tree(dir.path()));
}

// One folder named two ways by two sets at once, relative to a working
// folder the writer then leaves, and absolute: each new file is made beside
// its place as the writer named it.
TEST(Temporaries, AFolderNamedTwoWaysGetsEachNewFileBesideItsPlace) {
    TempDir dir;
    fs::create_directories(dir.file("sub"));
    fs::create_directories(dir.file("elsewhere"));
    const fs::path previous = fs::current_path();
    fileout::ReplacementSet first, second;
    fs::current_path(dir.path());
    const fileout::Failure relative = first.write("sub/a", "a");
    fs::current_path(dir.file("elsewhere"));
    const fileout::Failure absolute = second.write(dir.file("sub/b"), "b");
    const std::optional<std::string> pending = second.pending(dir.file("sub/b"));
    fs::current_path(dir.path());
    const std::optional<fileout::FileFailure> firstIn = first.commit();
    fs::current_path(previous);
    EXPECT_EQ(std::nullopt, relative);
    EXPECT_EQ(std::nullopt, absolute);
    EXPECT_EQ(std::nullopt, firstIn);
    ASSERT_NE(std::nullopt, pending);
    EXPECT_EQ(dir.file("sub"), fs::path(*pending).parent_path().string());
    EXPECT_EQ(std::nullopt, second.commit());
    EXPECT_EQ((std::vector<std::string>{"elsewhere", "sub", "sub/a", "sub/b"}), tree(dir.path()));
}

// What dead runs left, and what only looks like it. A new file's form with
// a process number no living run holds its folder for: every regular file
// goes with the next set written there, a run folder of the form with the
// next run folder of its stem; a link or a folder of a file's form, another
// tool's run folder, a kept one and every name of another form stay.
TEST(Temporaries, TheNextRunRemovesWhatDeadRunsLeftAndNothingElse) {
    enum What { kFile, kFolder, kLink };
    const struct {
        std::string name;
        What what;
        bool goesWithFiles, goesWithRunFolder;
    } cases[] = {
        {".a.vhd.123.0.fenba-tmp", kFile, true, true},
        {".x.y.z.4567.3.fenba-tmp", kFile, true, true},
        {"." + std::string(221, 'l') + ".2147483647.2147483647.fenba-tmp", kFile, true, true},
        {".tool-run.123.0.fenba-tmp", kFolder, false, true},
        {".tool-run.88.12.fenba-tmp", kFolder, false, true},
        {".tool-run.123.0.fenba-kept", kFolder, false, false},
        {".other-run.123.0.fenba-tmp", kFolder, false, false},
        {".c.vhd.123.0.fenba-tmp", kFolder, false, false},
        {".b.vhd.123.0.fenba-tmp", kLink, false, false},
        {".a.vhd.123.0", kFile, false, false},
        {"a.vhd.123.0.fenba-tmp", kFile, false, false},
        {".a.vhd.0123.0.fenba-tmp", kFile, false, false},
        {".a.vhd.123.01.fenba-tmp", kFile, false, false},
        {".a.vhd.0.0.fenba-tmp", kFile, false, false},
        {".a.vhd.-1.0.fenba-tmp", kFile, false, false},
        {".a.vhd.x.0.fenba-tmp", kFile, false, false},
        {".a.vhd.12345678901.0.fenba-tmp", kFile, false, false},
        {"..123.0.fenba-tmp", kFile, false, false},
        {".123.0.fenba-tmp", kFile, false, false},
        {".tool-run.123.fenba-tmp", kFolder, false, false},
        {".a.vhd.123.0.fenba-tmp~", kFile, false, false},
        {".a.vhd.123.0.fenba-kept", kFile, false, false},
        {".a.vhd.123.0.fenba-tm", kFile, false, false},
    };
    TempDir dir;
    fs::create_directory(dir.file("kept"));
    testsupport::writeFile(dir.file("kept/target"), "target\n");
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.what == kFile) testsupport::writeFile(path, "x");
        if (c.what == kLink) fs::create_symlink("kept/target", path);
        if (c.what == kFolder) {
            fs::create_directories(path + "/deeper/still");
            testsupport::writeFile(path + "/deeper/still/file", "x");
            fs::create_directory_symlink("../kept", path + "/deeper/up");
        }
    }
    // The names left after each step, with what they hold.
    const auto left = [&](bool runFolderMade) {
        std::vector<std::string> names = {"a.vhd", "kept", "kept/target"};
        for (const auto& c : cases) {
            if (c.goesWithFiles || (runFolderMade && c.goesWithRunFolder)) continue;
            names.push_back(c.name);
            if (c.what == kFolder)
                for (const char* below : {"/deeper", "/deeper/still", "/deeper/still/file", "/deeper/up"})
                    names.push_back(c.name + below);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(std::nullopt, fileout::replaceFile(dir.file("a.vhd"), "a\n"));
    EXPECT_EQ(left(false), tree(dir.path()));
    {
        fileout::RunFolder other;
        ASSERT_EQ(std::nullopt, other.make(dir.path(), "another-run"));
    }
    EXPECT_EQ(left(false), tree(dir.path()));
    {
        fileout::RunFolder run;
        ASSERT_EQ(std::nullopt, run.make(dir.path(), "tool-run"));
    }
    EXPECT_EQ(left(true), tree(dir.path()));
    EXPECT_EQ("target\n", readFile(dir.file("kept/target")));
}

// A living run's new files and run folder stay through a second run beside
// it, which writes its own and moves them in; killed (SIGKILL: no handler
// runs), it leaves them, and the next run removes them.
TEST(Temporaries, ALivingRunsTemporariesStayAndAKilledRunsGo) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t living = ::fork();
    ASSERT_GE(living, 0);
    if (living == 0) {
        ::close(ready[0]);
        fileout::ReplacementSet set;
        fileout::RunFolder run;
        const bool made = !set.write(dir.file("a.vhd"), "a") && !run.make(dir.path(), "tool-run");
        if (made) testsupport::writeFile(run.path() + "/inside", "x");
        const char state = made ? 'y' : 'n';
        if (::write(ready[1], &state, 1) != 1) std::_Exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(1, ::read(ready[0], &state, 1));
    ::close(ready[0]);
    ASSERT_EQ('y', state);
    std::vector<std::string> names = tree(dir.path());
    ASSERT_EQ(3u, names.size());
    {
        fileout::RunFolder run;
        ASSERT_EQ(std::nullopt, run.make(dir.path(), "tool-run"));
        ASSERT_EQ(std::nullopt, fileout::replaceFile(dir.file("b.vhd"), "b"));
        EXPECT_EQ(std::nullopt, fileout::OutputFolder(dir.path()).probe());
    }
    names.push_back("b.vhd");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, tree(dir.path()));
    ::kill(living, SIGKILL);
    int status = 0;
    ASSERT_EQ(living, ::waitpid(living, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(names, tree(dir.path()));
    fileout::RunFolder next;
    ASSERT_EQ(std::nullopt, next.make(dir.path(), "tool-run"));
    EXPECT_EQ((std::vector<std::string>{fs::path(next.path()).filename().string(), "b.vhd"}), tree(dir.path()));
}

// A run folder goes with what it holds when its run ends, or is
// interrupted; kept, it stays under a name of its own, which no later run
// takes for a dead run's.
TEST(Temporaries, ARunFolderGoesUnlessKept) {
    TempDir dir;
    {
        fileout::RunFolder run;
        ASSERT_EQ(std::nullopt, run.make(dir.path(), "tool-run"));
        EXPECT_EQ(dir.file(".tool-run." + std::to_string(::getpid()) + ".0.fenba-tmp"), run.path());
        fs::create_directories(run.path() + "/a/b");
        testsupport::writeFile(run.path() + "/a/b/file", "x");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EXIT(
        {
            fileout::armInterruptCleanup();
            fileout::RunFolder run;
            if (run.make(dir.path(), "tool-run")) std::_Exit(10);
            fs::create_directories(run.path() + "/a/b");
            testsupport::writeFile(run.path() + "/a/b/file", "x");
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    std::string kept;
    {
        fileout::RunFolder run;
        ASSERT_EQ(std::nullopt, run.make(dir.path(), "tool-run"));
        testsupport::writeFile(run.path() + "/old", "old\n");
        kept = run.keep();
        EXPECT_EQ("", run.path());
    }
    EXPECT_EQ(dir.file(".tool-run." + std::to_string(::getpid()) + ".0.fenba-kept"), kept);
    {
        fileout::RunFolder run;
        ASSERT_EQ(std::nullopt, run.make(dir.path(), "tool-run"));
    }
    EXPECT_EQ(
        (std::vector<std::string>{fs::path(kept).filename().string(), fs::path(kept).filename().string() + "/old"}),
        tree(dir.path()));
    EXPECT_EQ("old\n", readFile(kept + "/old"));
    // A folder that takes no new entry says why.
    EXPECT_EQ(std::string("No such file or directory"), fileout::RunFolder().make(dir.file("missing"), "tool-run"));
}

}  // namespace
