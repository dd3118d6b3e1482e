// Fixture of the folder's graph tests: a current kit context, the folder log
// of a run (threshold 4) in a directory of its own, readers of failed
// checks, and short forms for values, types and operation types.
#pragma once

#include <gtest/gtest.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/graph/input_description.h>

#include <fsdk/context.h>
#include <testsupport/tempdir.h>
#include <unitcore/messages.h>

#include <memory>
#include <string>
#include <vector>

namespace folder {
namespace test {

// What a failed internal check reported.
struct Check {
    std::string condition;  // "" for a check without one
    std::string message;
    std::string source;  // "tdmshare/operation", ...
};

// Runs f and returns the check it failed; a check that did not fail gives
// the condition "<no failed check>".
template <class F>
Check failedCheck(F&& f) {
    try {
        f();
    } catch (const unitcore::AssertionFailure& failure) {
        return {failure.getParams().at("cond"), failure.getParams().at("msg"), failure.getParams().at("file")};
    }
    return {"<no failed check>", "", ""};
}

// The text of the folder exception f throws, "<no exception>" when none.
template <class E, class F>
std::string thrownText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getErrorMessage();
    }
    return "<no exception>";
}

// The messages shown to the user while it lives, as "Warning: <text>".
class ShownMessages : public FENBAMessageHandler {
public:
    ShownMessages() : mPrevious(setMessageHandler(this)) {}
    ~ShownMessages() override { setMessageHandler(mPrevious); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;
    void show(Severity severity, const std::string& text) override {
        shown.push_back((severity == Warning ? "Warning: " : severity == Error ? "Error: " : "Info: ") + text);
    }

    std::vector<std::string> shown;

private:
    FENBAMessageHandler* mPrevious;
};

class FolderTest : public ::testing::Test {
public:
    // The value makers are open to the helpers that build graphs for a test.
    fsdk::PureValueRef str(const std::string& text) const;
    fsdk::PureValueRef num(int n) const;
    // A value in the kit's text form, "(typeUFixed 8 0)".
    fsdk::PureValueRef value(const std::string& text) const;
    fsdk::PureValueRef ufix(int intBits, int fracBits = 0) const;
    fsdk::PureValueRef sfix(int intBits, int fracBits = 0) const;

    // An operation type with inputs and outputs named 0, 1, ... of one type.
    OperationType opType(const std::string& blockType, int latency, int numInputs, int numOutputs,
                         const fsdk::PureValueRef& portType, const OperationType::ParamMap& params = {}) const;

protected:
    FolderTest();
    ~FolderTest() override;

    // What the log holds so far.
    std::string logText() const;
    // Starts the log afresh with another threshold.
    void reopenLog(FolderLog::LogLevel threshold);

    fsdk::ContextMgr scope;
    fsdk::Context* ctx;
    testsupport::TempDir dir;
    std::unique_ptr<FolderLog> log;
};

}  // namespace test
}  // namespace folder
