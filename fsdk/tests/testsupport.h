// Shared by the kit's unit tests: failed kit checks throw CheckFailure (the
// handler is installed for the whole test binary), so a test can expect one.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fsdk/assertion.h"

namespace fsdk {
namespace test {

struct CheckFailure : std::runtime_error {
    explicit CheckFailure(const std::string& condition) : std::runtime_error(condition) {}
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
// throw would end the process). Not for concurrent use.
void recordChecks(std::vector<std::string>* record);
void throwOnChecks();
template <class F>
std::vector<std::string> checksRecordedDuring(F&& f) {
    std::vector<std::string> record;
    recordChecks(&record);
    f();
    throwOnChecks();
    return record;
}

}  // namespace test
}  // namespace fsdk
