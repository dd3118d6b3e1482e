/*
 * Starts a program as a child process, sends it signals and collects its end, so that a test can
 * interrupt it at a chosen moment. The constructor spawns the child, waitUntil polls a condition
 * and the child in turn, and wait blocks until the end. mEnded records that the child has been
 * reaped; from then on the stored status is used and the destructor leaves the process id alone.
 * Separate helpers give the test process a standard output without a reader and look for a file by
 * prefix.
 */
#include "testsupport/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// The test's environment, with what the signal at close needs: the library
// preloaded (after a sanitizer's run time, which must come first, so told
// not to mind) and its two settings.
std::vector<std::string> environmentWith(const SignalAtClose& atClose) {
    // An empty list tells the constructor to hand on the test's own environment unchanged.
    if (atClose.nameHolds.empty()) return {};
    std::vector<std::string> entries;
    std::string preload = TESTSUPPORT_SIGNAL_AT_CLOSE, sanitizer = "verify_asan_link_order=0";
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Both variables are taken out and written back once, since a name that occurs twice
        // leaves open which entry counts. An existing preload "a.so" stays in front and the new
        // library follows after a colon.
        if (text.rfind("LD_PRELOAD=", 0) == 0)
            preload = text.substr(11) + ":" + preload;
        else if (text.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizer = text.substr(13) + ":" + sanitizer;
        else
            entries.push_back(text);
    }
    entries.push_back("LD_PRELOAD=" + preload);
    entries.push_back("ASAN_OPTIONS=" + sanitizer);
    entries.push_back("FENBA_SIGNAL_AT_CLOSE=" + atClose.nameHolds);
    entries.push_back("FENBA_SIGNAL_NUMBER=" + std::to_string(atClose.signal));
    return entries;
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const std::string& cwd, const std::string& outPath,
                               const std::string& errPath, const SignalAtClose& atClose) {
    std::vector<char*> args;
    // The arrays point into argv and environment, which therefore have to stay unchanged until the
    // spawn has returned.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> environment = environmentWith(atClose);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so relative output paths are opened from the
    // test's folder, before the change to cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t standard, none;
    sigemptyset(&standard);
    // Ignored signals and the signal mask survive an exec. Without the reset, a child of a test
    // that ignores or blocks one of these would not react to it.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&standard, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // A crash the test provokes leaves no core file in the test's folders:
    // the limit the child inherits.
    rlimit core{}, noCore{0, 0};
    ::getrlimit(RLIMIT_CORE, &core);
    // Only the soft limit becomes 0. A process without privileges cannot raise a lowered hard
    // limit, so the restoring call after the spawn would fail.
    noCore.rlim_max = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int failed =
        posix_spawnp(&mPid, args[0], &actions, &attributes, args.data(), environment.empty() ? environ : env.data());
    ::setrlimit(RLIMIT_CORE, &core);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno. The throw comes after the
    // clean-up, as no destructor runs for an object whose constructor throws.
    if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
}

StartedProgram::~StartedProgram() {
    if (mEnded) return;
    ::kill(mPid, SIGKILL);
    // A killed child stays a zombie until it is waited for.
    wait();
}

// Call this only while the child has not been reaped, as the system may give its process id to
// another process afterwards.
void StartedProgram::signal(int signal) const { ::kill(mPid, signal); }

// False means that the time ran out or that the child ended, whose status is then kept for wait().
// With seconds at 0 or below, the condition is not tested at all.
bool StartedProgram::waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        if (::waitpid(mPid, &mStatus, WNOHANG) == mPid) {
            mEnded = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Returns the raw status of waitpid, to be taken apart with WIFEXITED and its kin. Further calls
// return the stored value.
int StartedProgram::wait() {
    if (!mEnded && ::waitpid(mPid, &mStatus, 0) == mPid) mEnded = true;
    return mStatus;
}

ClosedPipeOutput::ClosedPipeOutput() {
    // Text still buffered belongs to the real output and would otherwise go into the pipe.
    std::fflush(stdout);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    // Keeps the real output for the destructor. With the read end closed, later writes raise
    // SIGPIPE, or fail with EPIPE where that is ignored.
    mSaved = ::dup(STDOUT_FILENO);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
}

ClosedPipeOutput::~ClosedPipeOutput() {
    ::dup2(mSaved, STDOUT_FILENO);
    ::close(mSaved);
}

bool holdsEntry(const std::string& folder, const std::string& prefix) {
    std::error_code error;
    // The error code makes a missing or unreadable folder give false instead of an exception.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace testsupport
