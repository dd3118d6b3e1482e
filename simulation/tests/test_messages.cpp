/*
 * Exercises the two ways in which the engine reports to its host: restrictions, raised by failed
 * checks, and messages with a type, a key and parameters. Both go through handlers shared by the
 * whole process, so a test that installs one puts the default back by passing null. Cases that end
 * the process run as death tests in a child. AMAdd, AMSub, AMMask and rational serve to raise real
 * restrictions.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include <testsupport/restriction.h>

#include "simulation/amath.h"
#include "simulation/messages.h"

using namespace simulation;

namespace {

std::map<std::string, std::string> twoParams() { return {{"b", "x"}, {"a", "1"}}; }

// Handlers are plain functions without a context argument, so the record is kept in globals and a
// test has to reset the counter itself.
std::string g_lastKey;
int g_calls = 0;
void recordingHandler(const std::string& key, const std::map<std::string, std::string>&) {
  g_lastKey = key;
  ++g_calls;
}

// This handler returns, so the engine carries on after a failed check. It collects condition and
// message of successive failures in order, with null pointers made visible.
class RecordingRestrictions : public UnreachableHandler {
 public:
  void operator()(const char* condition, const char*, unsigned, const char*,
                  const char* message) override {
    conditions +=
        std::string(condition ? condition : "<null>") + "|" + (message ? message : "<null>") + ";";
  }
  std::string conditions;
};

}  // namespace

TEST(RestrictionHandler, DefaultWritesTextWithoutLineEndAndExits) {
  // The null message leaves an empty field, hence the two spaces before "in".
  EXPECT_EXIT(UnreachableHandler()("width <= 64", "S", 233, "F", nullptr),
              ::testing::ExitedWithCode(1),
              "^Simulation restriction: 'width <= 64'\\.  in F at S:233\\.$");
  EXPECT_EXIT(
      reportRestriction(nullptr, "simulation/amath", 7, "G", "Code should be unreachable"),
      ::testing::ExitedWithCode(1),
      "^Simulation restriction: ''\\. Code should be unreachable in G at simulation/amath:7\\.$");
}

TEST(RestrictionHandler, EngineChecksReachTheDefaultHandler) {
  EXPECT_EXIT(
      AMAdd(1, 1, 65), ::testing::ExitedWithCode(1),
      "^Simulation restriction: 'width <= 64'\\.  in .*AMAdd.* at simulation/amath:[0-9]+\\.$");
}

TEST(RestrictionHandler, ThrowingHandlerTurnsRestrictionsIntoExceptions) {
  testsupport::ThrowingSimulationRestrictions guard;
  try {
    AMMask(1, 70);
    FAIL() << "no exception";
  } catch (const RestrictionError& e) {
    const std::string text = e.what();
    EXPECT_EQ(
        0u, text.find("Simulation restriction: 'width <= 64'. Bit-width is greater than 64 in SINT "
                      "unsigned mask. This would result in an error in simulation. in "));
    EXPECT_NE(std::string::npos, text.find(" at simulation/amath:"));
  }
  int num = 0, den = 0;
  EXPECT_THROW(rational(1.0 / 0.0, &num, &den, 0.01), RestrictionError);
}

TEST(RestrictionHandler, ReturningHandlerLetsTheEngineGoOn) {
  RecordingRestrictions recorder;
  UnreachableHandler::setUnreachableHandler(&recorder);
  // The -5 values show that rational writes its outputs even after a returning handler: NaN gives
  // 0/1.
  int num = -5, den = -5;
  rational(std::numeric_limits<double>::quiet_NaN(), &num, &den, 0.01);
  SINT carry = 0;
  const SINT sum = AMAdd(SINT(5), SINT(6), SINT(0), 65, &carry);
  // Here the width is valid, but c = 2^40 breaks the limit of 2^31, so this call adds the third
  // recorded entry.
  AMSub(SINT(5), SINT(6), SINT(1LL << 40), 64, &carry);
  // The recorder is a local object, so it must be uninstalled before it goes out of scope.
  UnreachableHandler::setUnreachableHandler(nullptr);
  EXPECT_EQ(0, num);
  EXPECT_EQ(1, den);
  EXPECT_EQ(11, sum);  // goes on as width 64
  EXPECT_EQ(
      "finite(f)|Attempt to find the rational form of a non-finite number.;"
      "width == 64|<null>;abs(c) < (SINT(1) << 31)|<null>;",
      recorder.conditions);
}

TEST(MessageHandler, DefaultPrintsKeyAndSortedParameters) {
  ::testing::internal::CaptureStderr();
  // The parameters are listed as b, a, but the map orders them by key, so a is printed first.
  reportMessage(MT_WARNING, "K", twoParams());
  reportMessage(MT_INFO, "EMPTY", {});
  EXPECT_EQ("K{a=1;b=x;}\nEMPTY{}\n", ::testing::internal::GetCapturedStderr());
}

TEST(MessageHandler, InstallsPerTypeAndIgnoresUnknownTypes) {
  g_calls = 0;
  setMessageHandler(MT_WARNING, recordingHandler);
  setMessageHandler(static_cast<MessageType>(3), recordingHandler);
  ::testing::internal::CaptureStderr();
  reportMessage(MT_WARNING, "FIFO_WRITE_WHILE_FULL", {});
  reportMessage(MT_INFO, "NOTE", {});
  // Type 7 neither prints nor calls a handler. The warning went to the recorder instead of stderr,
  // so NOTE is the one line printed.
  reportMessage(7, "NOTHING", {});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  setMessageHandler(MT_WARNING, nullptr);
  EXPECT_EQ(1, g_calls);
  EXPECT_EQ("FIFO_WRITE_WHILE_FULL", g_lastKey);
  EXPECT_EQ("NOTE{}\n", printed);
}

TEST(MessageHandler, ErrorEndsTheProcessAfterTheHandler) {
  // The handler is installed in the child process alone, so the second death test still meets the
  // default one. A handler that returns does not prevent the exit.
  EXPECT_EXIT(
      {
        setMessageHandler(MT_ERROR, recordingHandler);
        reportMessage(MT_ERROR, "BAD", {});
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(reportMessage(MT_ERROR, "BAD", {{"n", "2"}}), ::testing::ExitedWithCode(1),
              "BAD\\{n=2;\\}");
}
