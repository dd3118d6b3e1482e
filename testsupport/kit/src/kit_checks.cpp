/*
 * Installs a handler that turns the kit's failed checks into CheckFailure exceptions from program
 * start, and swaps in a recording one while checksRecordedDuring runs its function. Both handlers
 * are single static objects, so one recording at a time is possible.
 */
#include <fsdk/assertion.h>

#include "testsupport/kitchecks.h"

namespace testsupport {

namespace {

class ThrowingHandler final : public fsdk::UnreachableHandler {
public:
    void operator()(const char* condition, const char*, unsigned, const char*, const char*) override {
        // A null condition becomes an empty text, as a std::string cannot be made from a null
        // pointer.
        throw CheckFailure(condition ? condition : "");
    }
};

class RecordingHandler final : public fsdk::UnreachableHandler {
public:
    void operator()(const char* condition, const char*, unsigned, const char*, const char*) override {
        record->push_back(condition ? condition : "");
    }
    std::vector<std::string>* record = nullptr;
};

// Statics of one file are constructed in order, so the handlers must stay above sInstall, which
// hands one of them to the kit.
ThrowingHandler sThrowing;
RecordingHandler sRecording;

// CheckFailure is defined in this file, so every binary that can catch one
// also gets this installation.
struct Install {
    Install() { fsdk::UnreachableHandler::setUnreachableHandler(&sThrowing); }
} sInstall;

}  // namespace

CheckFailure::CheckFailure(const std::string& condition) : std::runtime_error(condition) {}

CheckFailure::~CheckFailure() = default;

std::vector<std::string> checksRecordedDuring(const std::function<void()>& f) {
    std::vector<std::string> record;
    // Checks throw again afterwards, also when f throws.
    struct Recording {
        explicit Recording(std::vector<std::string>* record) {
            // The record is set before the handler is installed and cleared after it is replaced,
            // so no check meets a null record.
            sRecording.record = record;
            fsdk::UnreachableHandler::setUnreachableHandler(&sRecording);
        }
        ~Recording() {
            fsdk::UnreachableHandler::setUnreachableHandler(&sThrowing);
            sRecording.record = nullptr;
        }
    } recording(&record);
    f();
    return record;
}

}  // namespace testsupport
