// The program entry with a generation that fails: the first argument says
// how ("check", "exception", "abort" or "segv"), the others are arithgen's command
// line, whose first word the fatal exit repeats as the program's name.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <unitcore/messages.h>

#include "arithgen/driver.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "check") == 0)
        arithgen::setGenerationHook(
            [] { umbrel_assert_handler("false", __FILE__, __LINE__, __func__, "provoked check"); });
    else if (std::strcmp(argv[1], "exception") == 0)
        arithgen::setGenerationHook([] { throw std::runtime_error("provoked"); });
    else if (std::strcmp(argv[1], "abort") == 0)
        arithgen::setGenerationHook([] { std::abort(); });
    else if (std::strcmp(argv[1], "segv") == 0)
        arithgen::setGenerationHook([] { std::raise(SIGSEGV); });
    return arithgen::programMain(argc - 1, argv + 1);
}
