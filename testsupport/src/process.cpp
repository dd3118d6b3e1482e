/*
 * Runs shell commands and returns their exit status with standard output and standard error in one
 * text.
 */
#include "testsupport/process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "testsupport/tempdir.h"

namespace testsupport {

CommandResult runIn(const std::string& directory, const std::string& command) {
    TempDir logDir;
    const std::string log = logDir.file("output");
    // The braces put the whole of an && chain under one redirection. A single quote in directory
    // would end the quoting.
    const std::string line = "cd '" + directory + "' && { " + command + " ; } > '" + log + "' 2>&1";
    const int raw = std::system(line.c_str());
    // The log is read before logDir is destroyed; -1 stands for a shell that did not exit
    // normally.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(log)};
}

CommandResult runGhdl(const std::string& ghdl, const std::string& directory, const std::vector<std::string>& sources,
                      const std::string& top) {
    const std::string options = " --std=08 -frelaxed ";
    std::string analyse = ghdl + " -a" + options;
    for (const std::string& source : sources) analyse += "'" + source + "' ";
    // The chain ends at the first step that fails, so its status is the one returned.
    return runIn(directory, analyse + "&& " + ghdl + " -e" + options + top + " && " + ghdl + " -r" + options + top);
}

}  // namespace testsupport
