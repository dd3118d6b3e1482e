// What a run leaves behind: the files of the last good run, byte for byte,
// through runs that fail to write (a full device, a file-size limit), runs
// interrupted by SIGINT, SIGTERM or SIGHUP while they write or crashing, and
// runs whose reports cannot reach standard output; a run into a folder of its own that does
// not complete leaves no folder.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/filesize.h>
#include <testsupport/interrupt.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// Every entry under a folder with its content (a link: where it points).
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            entries[name] = testsupport::readFile(entry.path().string());
        else
            entries[name] = "(folder)";
    }
    return entries;
}

const char* const kGoodRun = "-name sq -testbench 100 -randomTests FPSqrt 5 10";

// The files of a good run in `dir`, and the run after it.
struct LastGoodOutput {
    testsupport::TempDir dir;
    std::map<std::string, std::string> before;
    LastGoodOutput() {
        const testsupport::CommandResult good = agtest::arithgen(dir.path(), kGoodRun);
        EXPECT_EQ(0, good.status) << good.output;
        before = snapshot(dir.path());
        EXPECT_EQ(1u, before.count("sq/sq_xOut.stm"));
    }
    testsupport::StartedProgram start(const std::string& arguments,
                                      const testsupport::SignalAtClose& atClose = {"", 0}) {
        std::vector<std::string> argv = {ARITHGEN_EXECUTABLE};
        std::istringstream words(arguments);
        for (std::string word; words >> word;) argv.push_back(word);
        return testsupport::StartedProgram(argv, dir.path(), "/dev/null", "/dev/null", atClose);
    }
};

TEST(RunOutput, AFailedWriteKeepsTheLastGoodOutput) {
    {
        LastGoodOutput run;
        fs::remove(run.dir.file("sq/sq_xOut.stm"));
        fs::create_symlink("/dev/full", run.dir.file("sq/sq_xOut.stm"));
        const std::map<std::string, std::string> linked = snapshot(run.dir.path());
        const testsupport::CommandResult failed = agtest::arithgen(run.dir.path(), kGoodRun);
        EXPECT_EQ(255, failed.status);
        EXPECT_NE(std::string::npos,
                  failed.output.find("Error: cannot write './sq/sq_xOut.stm': No space left on device"))
            << failed.output;
        EXPECT_EQ(linked, snapshot(run.dir.path()));
    }
    LastGoodOutput run;
    const testsupport::FileSizeLimit limit(64 << 10);
    const testsupport::CommandResult failed =
        agtest::arithgen(run.dir.path(), "-name sq -testbench 5000 -randomTests FPSqrt 5 10");
    EXPECT_EQ(255, failed.status);
    EXPECT_NE(std::string::npos, failed.output.find("': File too large")) << failed.output;
    EXPECT_EQ(run.before, snapshot(run.dir.path()));
}

// Interrupted while it writes the stimuli of a large test bench, or at the
// moment it closes its last file before moving them all in.
TEST(RunOutput, AnInterruptedRunKeepsTheLastGoodOutput) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        LastGoodOutput run;
        testsupport::StartedProgram program = run.start("-name sq -testbench 5000000 -randomTests FPSqrt 5 10");
        ASSERT_TRUE(
            program.waitUntil([&] { return testsupport::holdsEntry(run.dir.file("sq"), ".sq_xOut.stm."); }, 120));
        program.signal(signal);
        const int status = program.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
        EXPECT_EQ(run.before, snapshot(run.dir.path())) << signal;
    }
    LastGoodOutput run;
    testsupport::StartedProgram program = run.start(kGoodRun, {"sq_xOut.stm", SIGINT});
    const int status = program.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(run.before, snapshot(run.dir.path()));
    // A crash there ends in the fatal exit, after the same clean-up.
    for (const int crash : {SIGSEGV, SIGABRT}) {
        LastGoodOutput crashed;
        testsupport::StartedProgram failing = crashed.start(kGoodRun, {"sq_xOut.stm", crash});
        const int ended = failing.wait();
        EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 3) << crash << ": " << ended;
        EXPECT_EQ(crashed.before, snapshot(crashed.dir.path())) << crash;
    }
}

// A run into a folder of its own leaves none when interrupted.
TEST(RunOutput, AnInterruptedFirstRunLeavesNoFolder) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("notes.txt"), "kept\n");
    for (const char* file : {"sq.vhd", "sq_xOut.stm"}) {
        testsupport::StartedProgram program(
            {ARITHGEN_EXECUTABLE, "-name", "sq", "-testbench", "100", "FPSqrt", "5", "10"}, dir.path(), "/dev/null",
            "/dev/null", {file, SIGTERM});
        const int status = program.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << file << ": " << status;
        EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", "kept\n"}}), snapshot(dir.path())) << file;
    }
}

// Reports printed into a full device are lost as a file would be: the run
// fails and moves no file in.
TEST(RunOutput, StandardOutputThatCannotBeWrittenFailsTheRun) {
    for (const char* options : {"-printMachineReadable", "-noFileGenerate -printMachineReadable", "--help",
                                "-vsimToFile -printMachineReadable"}) {
        LastGoodOutput run;
        testsupport::TempDir errors;
        const testsupport::CommandResult failed =
            testsupport::runIn(run.dir.path(), std::string("'") + ARITHGEN_EXECUTABLE + "' " + options + " " +
                                                   kGoodRun + " >/dev/full 2>'" + errors.file("err") + "'");
        EXPECT_EQ(255, failed.status) << options;
        EXPECT_EQ("Error: cannot write the standard output: No space left on device\n",
                  testsupport::readFile(errors.file("err")))
            << options;
        EXPECT_EQ(run.before, snapshot(run.dir.path())) << options;
    }
    // A closed pipe fails the run the same way, not ending it by SIGPIPE.
    LastGoodOutput run;
    testsupport::TempDir errors;
    int status = 0;
    {
        const testsupport::ClosedPipeOutput closed;
        testsupport::StartedProgram program(
            {ARITHGEN_EXECUTABLE, "-name", "sq", "-testbench", "100", "-randomTests", "FPSqrt", "5", "10"},
            run.dir.path(), "", errors.file("err"));
        status = program.wait();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
    EXPECT_EQ("Error: cannot write the standard output: Broken pipe\n", testsupport::readFile(errors.file("err")));
    EXPECT_EQ(run.before, snapshot(run.dir.path()));
}

// A core whose name is as long as a name the file system takes, with its
// extension, is written under it (the new file beside it within the limit
// too), in place of an earlier run's; nothing else is left beside it.
TEST(RunOutput, ACoreOfTheLongestNameIsWritten) {
    testsupport::TempDir dir;
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 247 + 4);
    for (const long length : {247L, nameMax - 4}) {
        const std::string name(static_cast<std::size_t>(length), 'a');
        for (int run = 0; run < 2; ++run) {
            const testsupport::CommandResult made = agtest::arithgen(dir.path(), "-name " + name + " FPSqrt 5 10");
            ASSERT_EQ(0, made.status) << length << ": " << made.output;
            const std::map<std::string, std::string> files = snapshot(dir.path());
            EXPECT_EQ(2u, files.size()) << length;
            ASSERT_EQ(1u, files.count(name + ".vhd")) << length;
            EXPECT_EQ(1u, files.count("fenba_cells.vhd")) << length;
            EXPECT_NE(std::string::npos, files.at(name + ".vhd").find("entity " + name + " is")) << length;
        }
        fs::remove(dir.file(name + ".vhd"));
    }
}

}  // namespace
