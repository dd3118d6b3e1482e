// A command run through the shell in a directory, for tests that check
// files with an outside tool (a simulator, a compiler): its exit status and
// what it wrote to standard output and error, together.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int status;  // -1 when the command did not exit normally
    std::string output;
};

CommandResult runIn(const std::string& directory, const std::string& command);

// Runs a program found on PATH with these arguments, in directory `cwd` and
// with its standard output into `outPath` (each when given). No shell, so no
// argument is ever reinterpreted. The exit status, or -1 when the program
// did not start or did not exit normally.
int runProgram(const std::vector<std::string>& argv, const std::string& outPath = std::string(),
               const std::string& cwd = std::string());

// GHDL (the program `ghdl`) in `directory`: analyses the VHDL-2008
// `sources` in order, elaborates the entity `top` and runs it.
CommandResult runGhdl(const std::string& ghdl, const std::string& directory, const std::vector<std::string>& sources,
                      const std::string& top);

}  // namespace testsupport
