// Reading MATLAB character arguments of the netlist commands, and the
// MATLAB errors they raise for a wrong call or a file they cannot read.
#pragma once

#include "mex.h"

#include <string>

// The text of a character row: a buffer of its column count plus one,
// filled by the MATLAB string copy (empty for anything else).
std::string argumentText(const mxArray* array);

// After the usage text was printed for a call the command cannot take: the
// error "<command>:usage", what the call gave against what the command
// takes (`takes`, such as "8 arguments and 4 results"); the host names the
// command before an error's text. Called bare (no arguments, no results),
// the command shows its usage and nothing more.
void refuseWrongCall(const char* command, const char* takes, int nrhs, int nlhs);

// The error "<command>:cannotOpenFile" naming the file, its role (such as
// "netlist") and the reason, unless the file opens for reading.
void requireReadable(const char* command, const char* role, const std::string& path);
