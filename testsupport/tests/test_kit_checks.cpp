// Kit checks: thrown, recorded, and thrown again after a recording that
// threw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <testsupport/kitchecks.h>

#include "fsdk/assertion.h"

namespace {

TEST(KitChecks, ThrowAgainAfterARecordingThatThrew) {
    EXPECT_THROW(testsupport::checksRecordedDuring([] { throw std::runtime_error("out"); }), std::runtime_error);
    // This check runs straight after a recording left by an exception, so it fails if recording
    // had stayed switched on.
    EXPECT_EQ("1 == 2", testsupport::failedCheck([] { FSDK_ASSERT(1 == 2); }));
    EXPECT_EQ((std::vector<std::string>{"2 < 1", "false"}), testsupport::checksRecordedDuring([] {
                  FSDK_ASSERT(2 < 1);
                  // Expecting both texts, in order, shows that a failed check lets the lambda run
                  // on while recording.
                  FSDK_ASSERT(false);
              }));
    EXPECT_EQ("", testsupport::failedCheck([] { FSDK_ASSERT(true); }));
}

}  // namespace
