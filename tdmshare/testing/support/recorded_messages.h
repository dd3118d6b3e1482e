// The warnings shown while it lives, as the message table formats them.
#pragma once

#include <unitcore/messages.h>

#include <string>
#include <vector>

namespace foldertest {

class RecordedWarnings : public FENBAMessageHandler {
public:
    RecordedWarnings() : mPrevious(FENBAMessageHandler::setMessageHandler(this)) {}
    ~RecordedWarnings() override { FENBAMessageHandler::setMessageHandler(mPrevious); }
    RecordedWarnings(const RecordedWarnings&) = delete;
    RecordedWarnings& operator=(const RecordedWarnings&) = delete;

    void show(Severity severity, const std::string& text) override {
        if (severity == Warning) texts.push_back(text);
    }
    // The text the warning of a key without parameters is shown as.
    static std::string textOf(const std::string& key) { return FENBAException(key, {}).getMessage(); }

    std::vector<std::string> texts;

private:
    FENBAMessageHandler* mPrevious;
};

}  // namespace foldertest
