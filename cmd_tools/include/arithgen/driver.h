// The core generator arithgen: one operator core per run, from a command
// line of options and one command word with its positional parameters.
//
// safeMain reads the line from left to right: options change settings, the
// command word builds the operator's units (the command tables, one per
// family of operators, in src/commands_*.cpp). Then the generation tail
// builds the core, reports its latency and resources (and,
// with -printMachineReadable, a report between "@@start" and "@@end"),
// evaluates hardware responses (-evaluateAccuracy), generates the core's
// files and writes the stimulus and response files of its test bench
// (-testbench N). The run's messages and reports go to standard output,
// its errors to standard error. Its files are moved into place together
// when the run completes: a run that fails leaves no file it wrote and
// every file of an earlier run as it was.
#pragma once

#include <cstdio>

namespace arithgen {

// 0 after a completed run or the usage text asked for (-h, --help); -1 when
// no unit was built or the run ended on a user's error (no word at all, an
// unknown option or command, a missing parameter, an unreadable file, ...),
// which is reported on standard error.
int safeMain(int argc, char** argv);

void printUsage(std::FILE* out);

// The program entry: saves the command line, arms the clean-up of the
// interrupts and crashes (an interrupted run removes the files it had not
// moved in and the folder it made: fileout/interrupt.h), a crash ending in
// onFatalSignal, and runs safeMain; an exception leaving it is
// reported (the unit library's message, on standard error) and ends in
// onFatalSignal. A run that completed but whose standard output did not all
// reach it ends with -1.
int programMain(int argc, char** argv);

// Removes the files of the run not moved in yet, prints "Exception occured
// processing command: " and the saved command line on standard error, and
// ends the process with exit code 3.
[[noreturn]] void onFatalSignal(int signal);

// A function the generation tail calls just before it builds the core; null
// by default. Probes of the fatal-error exit install one that fails.
void setGenerationHook(void (*hook)());

}  // namespace arithgen
