/*
 * Switches failed kit checks between two static handlers, one that throws and one that records and
 * returns, starting with the throwing one during static initialization.
 */
#include "testsupport.h"

namespace fsdk {
namespace test {
namespace {

class ThrowingHandler : public UnreachableHandler {
public:
    void operator()(const char* condition, const char*, unsigned, const char*, const char*) override {
        // A null condition becomes empty text, since std::string must not be built from null.
        throw CheckFailure(condition ? condition : "");
    }
};

class RecordingHandler : public UnreachableHandler {
public:
    void operator()(const char* condition, const char*, unsigned, const char*, const char*) override {
        record->push_back(condition ? condition : "");
    }
    std::vector<std::string>* record = nullptr;
};

ThrowingHandler sThrowing;
RecordingHandler sRecording;

struct Install {
    Install() { UnreachableHandler::setUnreachableHandler(&sThrowing); }
} sInstall;

}  // namespace

void recordChecks(std::vector<std::string>* record) {
    // Set before installing the handler, which dereferences it unchecked; the caller keeps
    // ownership.
    sRecording.record = record;
    UnreachableHandler::setUnreachableHandler(&sRecording);
}

void throwOnChecks() { UnreachableHandler::setUnreachableHandler(&sThrowing); }

}  // namespace test
}  // namespace fsdk
