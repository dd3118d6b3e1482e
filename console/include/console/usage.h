// The command-line conventions every console tool keeps: "-h" or "--help"
// anywhere on the command line prints the usage on standard output and ends
// the run with status 0; a command line the tool cannot take prints the usage
// on standard error and ends with status 2; every other failure is a message
// on standard error and status 1. Status 0 means success and nothing else:
// on its way out a tool passes its status through console::checkedExit
// (exit.h), which fails a run whose standard output was lost.
//
//   if (const std::optional<int> status = console::usageExit(argc, argv, argc == 3, kUsage)) return *status;
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace console {

inline constexpr int kUsageError = 2;

inline bool asksForHelp(int argc, char** argv) {
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "-h") == 0 || std::strcmp(argv[k], "--help") == 0) return true;
    return false;
}

// The status to end with when the command line asks for the usage or is
// not `acceptable`, the usage printed where the convention puts it; nothing
// when the tool goes on.
inline std::optional<int> usageExit(int argc, char** argv, bool acceptable, const char* usage) {
    if (asksForHelp(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (acceptable) return std::nullopt;
    std::fputs(usage, stderr);
    return kUsageError;
}

// The status of a command line the tool cannot take, after the line saying
// what is wrong with it ("<prefix><reason>") and the usage on standard error.
inline int usageError(const char* prefix, const std::string& reason, const char* usage) {
    std::fprintf(stderr, "%s%s\n", prefix, reason.c_str());
    std::fputs(usage, stderr);
    return kUsageError;
}

// For a tool whose arguments are all names, after usageExit took "-h" and
// "--help": the status to end with when one starts with a dash, a mistyped
// option rather than a name (a file whose name starts with one is given as
// "./-name"), after "<prefix>unknown option '<argument>'" and the usage on
// standard error; nothing when none does.
inline std::optional<int> optionExit(int argc, char** argv, const char* prefix, const char* usage) {
    for (int k = 1; k < argc; ++k)
        if (argv[k][0] == '-') return usageError(prefix, std::string("unknown option '") + argv[k] + "'", usage);
    return std::nullopt;
}

}  // namespace console
