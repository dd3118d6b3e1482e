#include "fsdk/assertion.h"

#include <boost/format.hpp>
#include <cstdlib>
#include <iostream>

namespace fsdk {

namespace {

// Prints the restriction report and ends the process.
class DefaultUnreachableHandler final : public UnreachableHandler {
public:
    void operator()(const char* condition, const char* file, unsigned line, const char* function,
                    const char* message) override {
        std::cerr << boost::format("FSDK restriction: '%s'. %s in %s at %s:%u.") % (condition ? condition : "") %
                         (message ? message : "") % (function ? function : "") % (file ? file : "") % line;
        std::cerr.flush();
        std::exit(1);
    }
};

DefaultUnreachableHandler sDefaultHandler;
UnreachableHandler* sCurrentHandler = &sDefaultHandler;

}  // namespace

void UnreachableHandler::setUnreachableHandler(UnreachableHandler* handler) {
    if (FSDK_ASSERT(handler)) sCurrentHandler = handler;
}

void fsdkAssertHandler(const char* condition, const char* file, unsigned line, const char* function,
                       const char* message) {
    (*sCurrentHandler)(condition, file, line, function, message);
}

}  // namespace fsdk
