// Failed checks of the design kit for tests: they become exceptions a test
// can expect, where the kit's default handler would end the process.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// In a test binary that uses CheckFailure (through failedCheck or
// checksRecordedDuring), every failed kit check throws CheckFailure: the
// throwing handler is installed when the binary starts. The kit has no way
// back to its default handler, so the throwing one stays installed.

struct CheckFailure : std::runtime_error {
    explicit CheckFailure(const std::string& condition);
    ~CheckFailure() override;
};

// Runs f and returns the condition text of the check it failed, or "" when
// none failed.
template <class F>
std::string failedCheck(F&& f) {
    try {
        f();
    } catch (const CheckFailure& failure) {
        return failure.what();
    }
    return "";
}

// Runs f with a handler that records failed checks and returns, as an
// embedding program's handler may (for checks inside destructors, where a
// throw would end the process), and gives the conditions in order. Not for
// concurrent use.
std::vector<std::string> checksRecordedDuring(const std::function<void()>& f);

}  // namespace testsupport
