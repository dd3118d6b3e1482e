// Reading MATLAB character arguments of the netlist commands, and the
// MATLAB errors they raise for a wrong call, a file they cannot read and a
// netlist they cannot parse.
#pragma once

#include "mex.h"

#include <optional>
#include <string>

class CyclarC_Gateway;
class VoParser;

// The text of a character row: a buffer of its column count plus one,
// filled by the MATLAB string copy (empty for anything else).
std::string argumentText(const mxArray* array);

// The text of argument `position` (from 1), a file or folder the usage calls
// `name`. Anything but a character row is the error "<command>:usage": read
// as text it would be empty, and an empty path means the current folder.
std::string pathArgument(const char* command, const char* name, int position, const mxArray* array);

// After the usage text was printed for a call the command cannot take: the
// error "<command>:usage", what the call gave against what the command
// takes (`takes`, such as "8 arguments and 4 results"); the host names the
// command before an error's text. Called bare (no arguments, no results),
// the command shows its usage and nothing more.
void refuseWrongCall(const char* command, const char* takes, int nrhs, int nlhs);

// The error "<command>:cannotOpenFile" naming the file, its role (such as
// "netlist") and the reason, unless the file opens for reading and is no
// folder.
void requireReadable(const char* command, const char* role, const std::string& path);

// The text with a full stop, unless it ends in one.
std::string sentence(const std::string& text);

// A MATLAB error to raise once the command has released what it holds.
struct CommandError {
    std::string identifier;
    std::string text;
};

// Why gateway.ParseNetlist failed for the netlist and the name map:
// "<command>:cannotParse" naming the netlist and the parser's reason, or the
// name map and why it is none, or "<command>:cannotWriteFile" naming the
// file that could not be written (the database, the working copy) and why.
CommandError parseFailure(const char* command, const std::string& netlist, const std::string& map,
                          const CyclarC_Gateway& gateway);

// The flag argument at `position` (from 1) that the usage calls `name`: true
// for the text 'true' or 'TRUE', false for 'false' or 'FALSE'; anything else
// is the error "<command>:usage".
bool flagArgument(const char* command, const char* name, int position, const mxArray* array);

// Raises the error; does not return.
void raise(const CommandError& error);
