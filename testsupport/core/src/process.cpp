/*
 * Runs external programs to their end, either through the shell with the output captured, or
 * spawned directly, where arguments need no quoting and only the exit status comes back. An end by
 * a signal is reported as -1 in both cases.
 */
#include "testsupport/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "testsupport/tempdir.h"

extern char** environ;

namespace testsupport {

CommandResult runIn(const std::string& directory, const std::string& command) {
    TempDir logDir;
    const std::string log = logDir.file("output");
    // The braces put a whole && chain under one redirection. If the cd fails, nothing of the
    // command runs and the output is empty. The directory must hold no single quote.
    const std::string line = "cd '" + directory + "' && { " + command + " ; } > '" + log + "' 2>&1";
    const int raw = std::system(line.c_str());
    // The log is read before logDir's destructor deletes it.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(log)};
}

CommandResult runGhdl(const std::string& ghdl, const std::string& directory, const std::vector<std::string>& sources,
                      const std::string& top) {
    const std::string options = " --std=08 -frelaxed ";
    std::string analyse = ghdl + " -a" + options;
    for (const std::string& source : sources) analyse += "'" + source + "' ";
    return runIn(directory, analyse + "&& " + ghdl + " -e" + options + top + " && " + ghdl + " -r" + options + top);
}

int runProgram(const std::vector<std::string>& argv, const std::string& outPath, const std::string& cwd) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Added after the output file, so a relative outPath still refers to the caller's folder.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A program that could not be started or did not exit by itself gives -1, which no exit status
    // can be, as those are 0 to 255.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
