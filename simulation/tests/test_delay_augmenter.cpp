/*
 * Runs DelayAugmenter on small models and checks both the steps it leaves behind, as transcribed
 * text, and the values they deliver cycle by cycle. A step is first registered under a group name;
 * augmentGroup then redirects its output to a new location and adds copy steps to the final
 * segment that carry the value back to the old one. The new locations come from growing the page,
 * so the fixtures set the layout but leave initStorage until the augmenting is done.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;

namespace {

// Locations: 0 the delayed state, 1 the value each cycle writes into it,
// 2 the enable, 3 the clock; page size 10 before augmentation.
struct Delayed {
  Delayed() {
    clock = model.nameInOutStorage("clock", {3});
    OperatorInfo d;
    update = createExecStepId(d, 0, 1);
    model.appendStep(update);
    model.setStorageLayout(10, 0);
  }
  void start() { model.initStorage("delayed", ExecutionModel::getUniqueSimLabel()); }
  // Returns location 0 as it stands after the final segment. The clock is the model's only group,
  // so one executeSteps call completes a cycle.
  long cycle(long value, long enable = 1) {
    model.write(1, simtest::mpz(value).value);
    model.write(2, simtest::mpz(enable).value);
    EXPECT_EQ(0, model.executeSteps(clock));
    MPZ v;
    model.read(0, v.value);
    return mpz_get_si(v.value);
  }
  ExecutionModel model;
  InOutLocations* clock;
  ExecStepNode* update;
};

// One identity update (location 1 into 0) in a model of page size 3.
struct OneUpdate {
  OneUpdate() {
    model.setStorageLayout(3, 0);
    OperatorInfo d;
    update = createExecStepId(d, 0, 1);
    model.appendStep(update);
  }
  ExecutionModel model;
  ExecStepNode* update;
};

}  // namespace

TEST(DelayAugmenter, ChainsCopyStepsBehindTheUpdate) {
  Delayed m;
  DelayAugmenter augmenter;
  augmenter.groupLastUpdate("z", m.update);
  // A delay of 2 takes three locations, 10 to 12. The update moves to 12, and the copies start at
  // the reader (10 to 0, 11 to 10, 12 to 11), so each value advances one place per cycle; the
  // reverse order would carry it through at once.
  augmenter.augmentGroup(&m.model, "z", 2);
  EXPECT_EQ(
      "[SEGMENT]\n[Assign]\nin 1\nout 12\n"
      "[SEGMENT]\n[Assign]\nin 10\nout 0\n[Assign]\nin 11\nout 10\n[Assign]\nin 12\nout 11\n",
      simtest::transcription(m.model));
  m.start();
  EXPECT_EQ(0, m.model.write(12, simtest::mpz(0).value));  // the page grew to 13
  EXPECT_EQ(-1, m.model.write(13, simtest::mpz(0).value));
  // What the update produces in cycle k reaches its reader at the end of
  // cycle k + 2.
  std::vector<long> produced;
  for (long k = 0; k < 8; ++k) {
    produced.push_back(k * k + 1);
    const long seen = m.cycle(produced.back());
    EXPECT_EQ(k >= 2 ? produced[static_cast<std::size_t>(k - 2)] : 0, seen) << k;
  }
}

TEST(DelayAugmenter, EachStepGetsItsOwnChainAndDelaysAdd) {
  ExecutionModel model;
  OperatorInfo d;
  ExecStepNode* first = createExecStepId(d, 0, 1);
  ExecStepNode* second = createExecStepId(d, 2, 3);
  model.appendStep(first);
  model.appendStep(second);
  model.setStorageLayout(4, 0);
  DelayAugmenter augmenter;
  augmenter.groupLastUpdate("pair", first);
  augmenter.groupLastUpdate("pair", second);
  augmenter.augmentGroup(&model, "pair", 1);
  // The first call leaves the first step writing 5. This one moves it to 8 and appends the copy 8
  // to 5 behind the copy that reads 5, so the longer chain still shifts one place per cycle.
  augmenter.augmentGroup(&model, "pair", 0);  // again: each step one more copy
  EXPECT_EQ(
      "[SEGMENT]\n[Assign]\nin 1\nout 8\n[Assign]\nin 3\nout 9\n"
      "[SEGMENT]\n"
      "[Assign]\nin 4\nout 0\n[Assign]\nin 5\nout 4\n"
      "[Assign]\nin 6\nout 2\n[Assign]\nin 7\nout 6\n"
      "[Assign]\nin 8\nout 5\n"
      "[Assign]\nin 9\nout 7\n",
      simtest::transcription(model));
}

TEST(DelayAugmenter, CopiesShareTheEnableOfTheirUpdate) {
  Delayed m;
  m.update->setEnable(2);
  DelayAugmenter augmenter;
  augmenter.groupLastUpdate("z", m.update);
  augmenter.augmentGroup(&m.model, "z", 1);
  m.start();
  // Reference: the chain moves only in enabled cycles.
  long chain[2] = {0, 0};  // orig, base
  // With the values 8, 11, 14, 17 in the first four cycles the reader sees 0, 8, 8, 11: the 14 of
  // the disabled cycle never enters the chain.
  const long enables[] = {1, 1, 0, 1, 0, 0, 1, 1, 1};
  long value = 5;
  for (long enable : enables) {
    value += 3;
    if (enable) {
      chain[0] = chain[1];
      chain[1] = value;
    }
    EXPECT_EQ(chain[0], m.cycle(value, enable));
  }
}

TEST(DelayAugmenter, IterationVisitsEveryGroupOnce) {
  DelayAugmenter none;
  none.begin();
  EXPECT_TRUE(none.done());

  OneUpdate m;
  ExecStepNode* update = m.update;
  DelayAugmenter augmenter;
  augmenter.groupLastUpdate("a", update);
  augmenter.groupLastUpdate("b", update);
  const std::string before = simtest::transcription(m.model);
  augmenter.augmentGroup(&m.model, "empty", 4);  // creates an empty group only
  EXPECT_EQ(before, simtest::transcription(m.model));
  std::multiset<std::string> seen;
  // Names starting with "late-" register nothing further; otherwise each one visited could add
  // another and the loop need not end. Whether a late group is visited at all is left open, so
  // only the other three names are counted.
  for (augmenter.begin(); !augmenter.done(); augmenter.next()) {
    seen.insert(augmenter.currentGroup());
    // Registering new groups while iterating keeps the position valid.
    if (augmenter.currentGroup().rfind("late-", 0) != 0)
      augmenter.groupLastUpdate("late-" + augmenter.currentGroup(), update);
  }
  EXPECT_EQ(1u, seen.count("a"));
  EXPECT_EQ(1u, seen.count("b"));
  EXPECT_EQ(1u, seen.count("empty"));
  DelayAugmenter copy(augmenter);
  EXPECT_TRUE(copy.done());
  copy.begin();
  EXPECT_FALSE(copy.done());
}

TEST(DelayAugmenter, RefusesNegativeDelaysAndStepsWithoutOutputs) {
  simtest::ReturningRestrictions handler;
  OneUpdate m;
  DelayAugmenter augmenter;
  augmenter.groupLastUpdate("z", m.update);
  const std::string before = simtest::transcription(m.model);
  // A delay of -1 asks for zero new locations, which fails n > 0. The handler returns instead of
  // throwing, so the unchanged transcription shows that augmentGroup itself goes no further.
  augmenter.augmentGroup(&m.model, "z", -1);
  ASSERT_EQ(1u, handler.conditions.size());
  EXPECT_EQ("m_storage.size() == 0 && n > 0 && m_pageSize >= 0", handler.conditions[0]);
  EXPECT_EQ(before, simtest::transcription(m.model));

  testsupport::ThrowingSimulationRestrictions guard;
  ExecutionModel other;
  other.setStorageLayout(1, 0);
  // A default-built shift step has no output location, so there is nothing to redirect and the
  // lookup of its output fails.
  ExecStepShift* bare = new ExecStepShift();
  other.appendStep(bare);
  DelayAugmenter empty;
  empty.groupLastUpdate("bare", bare);
  try {
    empty.augmentGroup(&other, "bare", 1);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'index < m_outAddr.size()'"));
  }
}
