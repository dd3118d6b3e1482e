// slrun: compiles and runs a model written in the harness's model text,
// for trying models from the command line.
// Usage: slrun MODEL_FILE SFUNCTION_DIR...
// The S-functions are looked up in the directories given, in order. Prints
// the command window's text; on an error prints "slrun: <text>" and exits
// with 1.
#include "slhost/model.h"

#include <console/exit.h>
#include <console/usage.h>
#include <mexhost/host.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char kUsage[] =
    "usage: slrun MODEL_FILE SFUNCTION_DIR...\n"
    "Compiles the model written in MODEL_FILE and runs it to its stop time, with the\n"
    "S-functions looked up in the folders given, in order; prints the command window's text.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = console::usageExit(argc, argv, argc >= 3, kUsage))
        return console::checkedExit(*status, "slrun: ");
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "slrun: cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    mexhost::Host host;
    int status = 0;
    try {
        slhost::Options options;
        for (int k = 2; k < argc; ++k) options.sfunctionPath.push_back(argv[k]);
        std::unique_ptr<slhost::Model> model = slhost::parseModel(host, text.str(), options);
        model->run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "slrun: %s\n", e.what());
        status = 1;
    }
    std::fputs(host.transcript().c_str(), stdout);
    return console::checkedExit(status, "slrun: ");
}
