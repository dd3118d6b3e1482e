// The generator: deterministic output equal to the committed files, a
// refusal, with key and achieved error, of a record its degree cannot carry,
// and what failed and interrupted runs leave in the output folder.
#include "generator.h"

#include "polycache/catalogue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <testsupport/filesize.h>
#include <testsupport/interrupt.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace polycachegen {
namespace {

TEST(Generator, RegeneratingAFileGivesTheCommittedBytes) {
    testsupport::TempDir dir;
    for (const char* stem : {"twoatxo2", "recipSqrtEven"}) {
        const std::string cmd = std::string(POLYCACHE_GEN) + " --jobs 2 --file " + stem + " --out " + dir.path();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string name = std::string(stem) + ".cache";
        EXPECT_EQ(testsupport::readFile(dir.file(name)),
                  testsupport::readFile(std::string(POLYCACHE_SOURCE_DIR) + "/" + name))
            << name;
    }
}

// The files of the last good run, byte for byte, with nothing beside them.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder))
        entries[entry.path().lexically_relative(folder).string()] = testsupport::readFile(entry.path().string());
    return entries;
}

const std::vector<std::string> kTwoFiles = {POLYCACHE_GEN, "--jobs",        "2",     "--file", "twoatxo2",
                                            "--file",      "recipSqrtEven", "--out", "."};

// A cache file that cannot be written whole fails the run with the file and
// the reason, and the run replaces none of the earlier files: a link to a
// full device, a file-size limit between the two files' sizes.
TEST(Generator, ACacheFileNotWrittenWholeFailsTheRunAndKeepsTheLastOutput) {
    {
        testsupport::TempDir dir;
        ASSERT_EQ(::symlink("/dev/full", dir.file("twoatxo2.cache").c_str()), 0);
        const testsupport::CommandResult run =
            testsupport::runIn(dir.path(), std::string(POLYCACHE_GEN) + " --jobs 2 --file twoatxo2 --out .");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("polycache-gen: cannot write ./twoatxo2.cache: No space left on device\n"),
                  std::string::npos)
            << run.output;
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("twoatxo2.cache"), "the earlier file\n");
    testsupport::writeFile(dir.file("recipSqrtEven.cache"), "the earlier file\n");
    const auto before = snapshot(dir.path());
    const testsupport::FileSizeLimit limit(32 << 10);
    EXPECT_EQ(testsupport::runProgram(kTwoFiles, "", dir.path()), 1);
    EXPECT_EQ(before, snapshot(dir.path()));
}

// --out naming a file, or a folder that cannot be made, is refused before
// the generation begins.
TEST(Generator, AnOutputFolderThatCannotBeWrittenIsRefusedAtOnce) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("file"), "kept\n");
    const struct {
        std::string out, message;
        int status;
    } cases[] = {
        {"file", "polycache-gen: --out DIR names a file, not a folder: it is \"file\"\n", 2},
        {"file/sub", "polycache-gen: cannot write into file/sub: Not a directory\n", 1},
        {"/proc/sub", "polycache-gen: cannot write into /proc/sub: ", 1},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The whole catalogue would take an hour to generate.
        const testsupport::CommandResult run =
            testsupport::runIn(dir.path(), std::string(POLYCACHE_GEN) + " --out " + c.out);
        EXPECT_EQ(run.status, c.status) << c.out << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.out << "\n" << run.output;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.out;
    }
    EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{{"file", "kept\n"}}));
}

// Interrupted while it generates into a folder it made, or as it closes
// its last file before moving the files in, a run leaves the folder as it
// was; and standard output that cannot be written fails the run.
TEST(Generator, AnInterruptedRunLeavesTheFolderAsItWas) {
    {
        testsupport::TempDir dir;
        testsupport::StartedProgram run({POLYCACHE_GEN, "--jobs", "2", "--file", "sin", "--out", "made/deeper"},
                                        dir.path(), "/dev/null", "/dev/null");
        ASSERT_TRUE(run.waitUntil([&] { return std::filesystem::exists(dir.file("made/deeper")); }, 60));
        run.signal(SIGINT);
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("twoatxo2.cache"), "the earlier file\n");
    const auto before = snapshot(dir.path());
    // A hang-up and a crash clean up as an interrupt does.
    const testsupport::SignalAtClose cases[] = {{"twoatxo2.cache", SIGTERM},
                                                {"recipSqrtEven.cache", SIGTERM},
                                                {"twoatxo2.cache", SIGHUP},
                                                {"recipSqrtEven.cache", SIGSEGV}};
    for (const testsupport::SignalAtClose& at : cases) {
        testsupport::StartedProgram run(kTwoFiles, dir.path(), "/dev/null", "/dev/null", at);
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == at.signal) << at.nameHolds << ": " << status;
        EXPECT_EQ(before, snapshot(dir.path())) << at.nameHolds;
    }
    const testsupport::CommandResult help =
        testsupport::runIn(dir.path(), std::string(POLYCACHE_GEN) + " --help >/dev/full");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.output, "polycache-gen: cannot write the standard output: No space left on device\n");
    // A closed pipe is a failed write, not the end of the process by SIGPIPE.
    int status = 0;
    {
        const testsupport::ClosedPipeOutput closed;
        testsupport::StartedProgram run({POLYCACHE_GEN, "--help"}, dir.path(), "", dir.file(".err"));
        status = run.wait();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(testsupport::readFile(dir.file(".err")),
              "polycache-gen: cannot write the standard output: Broken pipe\n");
}

TEST(Generator, RefusesADegreeTooLowForItsPrecision) {
    polycache::RecordSpec spec = polycache::fileRecords(polycache::cacheFile("inverse")).front();
    spec.selection.key = {23, 40, 1};
    spec.argumentMin = spec.argumentMax = 23;
    spec.maxAddressBits = 12;
    try {
        generateComponent(Component{{{&spec, 0, true}}});
        FAIL() << "accepted";
    } catch (const GenerationError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("inverse.cache (23,40,1)"), std::string::npos) << m;
        EXPECT_NE(m.find("reaches an error of 2^-"), std::string::npos) << m;
        EXPECT_NE(m.find("2^12 intervals"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace polycachegen
