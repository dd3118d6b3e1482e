// Interrupting a program as it writes, for the tests of what an interrupted
// run leaves. A program is started as a child of the test without a shell,
// with SIGINT, SIGTERM, SIGHUP and SIGPIPE at their default actions whatever
// the test's own are (a shell would have a background job ignore SIGINT),
// and no core file when it crashes; the test waits
// until the program has begun to write, sends the signal and reads the
// status. For a program that writes too quickly to be caught so, the signal
// can come from inside it at the moment it closes a file whose name holds
// a given text (a library preloaded into it interposes fclose): the last
// moment before a writer moves a finished file into place.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct SignalAtClose {
    std::string nameHolds;  // in the last part of the closed file's name
    int signal;
};

class StartedProgram {
public:
    // Starts argv[0] (found on PATH) in `cwd`, its standard output and
    // error into the files named (the parent's own when empty); with a
    // signal at close when `atClose` has a text. Throws std::runtime_error
    // when the program cannot be started.
    StartedProgram(const std::vector<std::string>& argv, const std::string& cwd, const std::string& outPath = "",
                   const std::string& errPath = "", const SignalAtClose& atClose = {"", 0});
    // A program still running is killed and reaped.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    void signal(int signal) const;
    // Polls `condition` until it holds (true), the program ended or
    // `seconds` passed (false).
    bool waitUntil(const std::function<bool()>& condition, double seconds);
    // The program's wait status (WIFSIGNALED, WEXITSTATUS...), once it
    // ended.
    int wait();

private:
    pid_t mPid = -1;
    bool mEnded = false;
    int mStatus = 0;
};

// While this lives, the test's own standard output is a pipe whose reading
// end is closed: a program started meanwhile with the parent's standard
// output (an empty outPath) prints into a closed pipe.
class ClosedPipeOutput {
public:
    ClosedPipeOutput();
    ~ClosedPipeOutput();
    ClosedPipeOutput(const ClosedPipeOutput&) = delete;
    ClosedPipeOutput& operator=(const ClosedPipeOutput&) = delete;

private:
    int mSaved = -1;
};

// Whether `folder` holds an entry whose name starts with `prefix` (a
// writer's new file beside its place is hidden: ".name.").
bool holdsEntry(const std::string& folder, const std::string& prefix);

}  // namespace testsupport
