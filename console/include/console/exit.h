// How every console tool ends a run: a run that succeeded is a success only
// when what it printed reached its standard output, which a full disk or a
// closed pipe takes away as it takes a file. Each tool passes its status
// through checkedExit on its way out of main:
//
//   return console::checkedExit(run(argc, argv), "polycache-gen: ");
#pragma once

#include <cstdio>

#include <fileout/fileout.h>

namespace console {

// `status`, unless it is 0 and what the tool printed on standard output did
// not all reach it: then "<prefix>cannot write the standard output:
// <reason>" on standard error, and `failed`.
inline int checkedExit(int status, const char* prefix, int failed = 1) {
    const fileout::Failure failure = fileout::flushStandardOutput();
    if (status != 0 || !failure) return status;
    std::fprintf(stderr, "%scannot write the standard output: %s\n", prefix, failure->c_str());
    return failed;
}

}  // namespace console
