// The program entry and its fatal-error exit.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <console/exit.h>
#include <fileout/interrupt.h>
#include <unitcore/messages.h>

#include "arithgen/driver.h"
#include "session.h"

namespace arithgen {

namespace {

// Written once by programMain before the handlers are armed; read only by
// onFatalSignal.
int gArgumentCount = 0;
char** gArguments = nullptr;

void (*gGenerationHook)() = nullptr;

void writeText(const char* text) {
    // In signal context only write is safe; a short write is not retried.
    ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

}  // namespace

void onFatalSignal(int signal) {
    // The files of the run not moved in yet go; after an exception they
    // went as it left the generation tail.
    fileout::removeTemporaries();
    // Output printed before the failure comes first, unless the failure is
    // a signal, which may have struck inside the output library.
    if (signal == 0) std::fflush(stdout);
    writeText("Exception occured processing command: ");
    for (int k = 0; k < gArgumentCount; ++k) {
        writeText(gArguments[k]);
        writeText(" ");
    }
    writeText("\n");
    if (signal == 0) std::exit(3);
    ::_exit(3);
}

namespace {

void fatalSignal(int signal) { onFatalSignal(signal == 0 ? -1 : signal); }

}  // namespace

int programMain(int argc, char** argv) {
    gArgumentCount = argc;
    gArguments = argv;
    // A crash ends in the fatal exit, after the clean-up every tool has.
    fileout::armInterruptCleanup(fatalSignal);
    try {
        return console::checkedExit(safeMain(argc, argv), "Error: ", -1);
    } catch (const std::exception& error) {
        // What the unit library reports of a failed check or an error.
        std::fflush(stdout);
        FENBAMessageHandler::getMessageHandler()->show(FENBAMessageHandler::Error, error.what());
    } catch (...) {
    }
    onFatalSignal(0);
}

void setGenerationHook(void (*hook)()) { gGenerationHook = hook; }

void runGenerationHook() {
    if (gGenerationHook) gGenerationHook();
}

}  // namespace arithgen
