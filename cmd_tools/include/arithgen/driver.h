// The core generator arithgen: one operator core per run, from a command
// line of options and one command word with its positional parameters.
//
// safeMain reads the line from left to right: options change settings, the
// command word builds the operator's units (the command tables, one per
// family of operators, in src/commands_*.cpp). Then the generation tail
// builds and generates the core, reports its latency and resources (and,
// with -printMachineReadable, a report between "@@start" and "@@end"),
// evaluates hardware responses (-evaluateAccuracy) and writes the stimulus
// and response files of its test bench (-testbench N). Messages go to
// standard output exactly as the tool has always printed them.
#pragma once

namespace arithgen {

// 0 after a completed run, -1 when no unit was built or the run ended on a
// user's error (an unknown option or command, a missing parameter, an
// unreadable file, ...), which is reported first.
int safeMain(int argc, char** argv);

void printUsage();

// The program entry: saves the command line, routes SIGABRT and SIGSEGV to
// onFatalSignal, and runs safeMain; an exception leaving it is reported
// (the unit library's message, on standard error) and ends in onFatalSignal.
int programMain(int argc, char** argv);

// Prints "Exception occured processing command: " and the saved command
// line, and ends the process with exit code 3.
[[noreturn]] void onFatalSignal(int signal);

// A function the generation tail calls just before it builds the core; null
// by default. Probes of the fatal-error exit install one that fails.
void setGenerationHook(void (*hook)());

}  // namespace arithgen
