// The vexpr command: compiles the C source named on the command line into
// "vgen.vhd" in the current directory and prints the report.
#pragma once

#include <cstdio>

namespace vexpr {

// Runs the whole compiler; returns the exit status.
int runCompiler(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace vexpr
