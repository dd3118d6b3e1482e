// slrun: compiles and runs a model written in the harness's model text,
// for trying models from the command line.
// Usage: slrun MODEL_FILE SFUNCTION_DIR...
// The S-functions are looked up in the directories given, in order. Prints
// the command window's text; on an error prints "slrun: <text>" and exits
// with 1; a command line it cannot take (too few names, an option) prints
// the usage and exits with 2. The files the blocks write through the
// system's writers move in only when the whole run succeeded; interrupted
// by SIGINT or SIGTERM, a run removes them and ends by the signal.
#include "slhost/model.h"

#include <console/exit.h>
#include <console/usage.h>
#include <fileout/interrupt.h>
#include <fileout/replacement.h>
#include <mexhost/host.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: slrun MODEL_FILE SFUNCTION_DIR...\n"
    "Compiles the model written in MODEL_FILE and runs it to its stop time, with the\n"
    "S-functions looked up in the folders given, in order; prints the command window's text.\n";

bool isFolder(const char* path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool exists(const char* path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    // First: the usage printed into a closed pipe is a failed write too.
    fileout::armInterruptCleanup();
    // -h and --help anywhere first, then a mistyped option, then the count.
    std::optional<int> status = console::usageExit(argc, argv, true, kUsage);
    if (!status) status = console::optionExit(argc, argv, "slrun: ", kUsage);
    if (!status) status = console::usageExit(argc, argv, argc >= 3, kUsage);
    if (status) return console::checkedExit(*status, "slrun: ");
    // A folder opens as a stream that reads as an empty model.
    if (isFolder(argv[1])) {
        std::fprintf(stderr, "slrun: '%s' is a folder, not a model file\n", argv[1]);
        return 1;
    }
    for (int k = 2; k < argc; ++k)
        if (!isFolder(argv[k])) {
            std::fprintf(stderr, "slrun: the S-function folder '%s' %s\n", argv[k],
                         exists(argv[k]) ? "is not a folder" : "does not exist");
            return 1;
        }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "slrun: cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    mexhost::Host host;
    int failed = 0;
    {
        // The files the model's blocks write go beside their places and
        // move in together once the whole run succeeded, every block gone:
        // a run that fails or is interrupted leaves the files of the last
        // good run as they were.
        fileout::ReplacementSet files;
        const fileout::ReplacementScope scope(files);
        try {
            slhost::Options options;
            for (int k = 2; k < argc; ++k) options.sfunctionPath.push_back(argv[k]);
            std::unique_ptr<slhost::Model> model = slhost::parseModel(host, text.str(), options);
            model->run();
            model.reset();
            if (const std::optional<fileout::FileFailure> failure = files.commit()) {
                std::fprintf(stderr, "slrun: cannot write %s: %s\n", failure->path.c_str(), failure->reason.c_str());
                failed = 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "slrun: %s\n", e.what());
            failed = 1;
        }
    }
    std::fputs(host.transcript().c_str(), stdout);
    return console::checkedExit(failed, "slrun: ");
}
