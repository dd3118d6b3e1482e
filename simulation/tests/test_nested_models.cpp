/*
 * Runs one execution model inside another. Write steps of the parent pass its values to an input
 * group of the nested model, and read steps fetch an output group back. The nested accumulator
 * keeps a sum between cycles, which shows whether its storage is kept apart by parent instance and
 * run label. The nested model has to live as long as the parent executes, since the steps refer to
 * it by pointer.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::mpz;

namespace {

// Nested model: an accumulator. Locations 0 "in", 1 "out", 2 the sum; the
// segment of "in" forms out = sum + in, the final segment keeps it.
struct Accumulator {
  Accumulator() {
    in = model.nameInOutStorage("in", {0});
    in->isTrigger = true;
    out = model.nameInOutStorage("out", {1});
    model.newSegment(in);
    OperatorInfo d;
    // The destination comes first: location 1 becomes location 2 plus location 0.
    model.appendStep(createExecStepAdd(d, 1, 2, 0));
    model.outputRequiresCurrentSegment(out);
    // Steps go to the selected segment, so the copy into location 2 lands in the final one. In the
    // segment of "in" it would replace the old sum as soon as out is formed, and running that
    // segment again would add the input twice.
    model.selectSegment(1);
    model.appendStep(createExecStepId(d, 2, 1));
    model.setStorageLayout(3, 0);
  }
  ExecutionModel model;
  InOutLocations* in;
  InOutLocations* out;
};

// Parent: locations 0 "X" and 1 "Y"; the black box with block index 2
// gets X and gives Y in the segment of X.
struct Parent {
  explicit Parent(Accumulator& nested) {
    x = model.nameInOutStorage("X", {0});
    x->isTrigger = true;
    y = model.nameInOutStorage("Y", {1});
    model.newSegment(x);
    model.appendStep(new ExecStepModelWrite(0, &nested.model, nested.in, 2));
    model.appendStep(new ExecStepModelRead(1, &nested.model, nested.out, 2));
    model.outputRequiresCurrentSegment(y);
    model.setStorageLayout(2, 0);
  }
  // The order matters: X is written before its segment runs, and Y is read after both calls. The
  // nested write precedes the nested read in the same segment, so Y already includes the value
  // just given.
  long step(long value) {
    EXPECT_EQ(0, model.write(x, 0, mpz(value).value));
    EXPECT_EQ(0, model.executeSteps(x));
    EXPECT_EQ(1, model.executeSteps(y));
    MPZ v;
    EXPECT_EQ(0, model.read(y, 0, v.value));
    return mpz_get_si(v.value);
  }
  ExecutionModel model;
  InOutLocations* x;
  InOutLocations* y;
};

}  // namespace

TEST(NestedModels, EachParentInstanceHasItsOwnNestedState) {
  Accumulator nested;
  Parent parent(nested);
  const int run = ExecutionModel::getUniqueSimLabel();
  std::map<std::string, long> sums;  // independent reference per instance
  const char* instances[] = {"nested-a", "nested-b", "nested-a", "nested-a", "nested-b"};
  long input = 3;
  for (int round = 0; round < 3; ++round) {
    for (const char* instance : instances) {
      parent.model.initStorage(instance, run);
      // Starting from 3 this gives -29, then -51, so inputs of both signs occur. As nested-b comes
      // second, a sum shared by the instances would show at once as -80 instead of -51.
      input = input * 7 % 101 - 50;
      sums[instance] += input;
      EXPECT_EQ(sums[instance], parent.step(input)) << instance << " round " << round;
    }
  }
  // A new run label resets the nested page at its first use in the run.
  parent.model.initStorage("nested-a", ExecutionModel::getUniqueSimLabel());
  // The sum starts from 0 again: 5, not 5 plus the earlier total of nested-a.
  EXPECT_EQ(5, parent.step(5));
  // The nested pages are keyed by the parent's key and the block index.
  std::vector<std::uint32_t> key;
  parent.model.extendBlackBoxPath(key, 2);
  ASSERT_EQ(2u, key.size());
  EXPECT_EQ(2u, key[1]);
}

TEST(NestedModels, ReadBeyondTheGroupLeavesParentLocations) {
  Accumulator nested;
  ExecutionModel parent;
  InOutLocations* clock = parent.nameInOutStorage("clock", {3});
  // The group of nested.in has one location, so just parent location 0 is passed on and the
  // surplus location 1 is ignored.
  parent.appendStep(new ExecStepModelWrite(std::vector<int>{0, 1}, &nested.model, nested.in, 0));
  // Likewise one value comes back: location 1 gets 0 + 4 = 4, and location 2 keeps the -8 written
  // before.
  parent.appendStep(new ExecStepModelRead(std::vector<int>{1, 2}, &nested.model, nested.out, 0));
  parent.appendStep(new ExecStepModelRead());  // no model: nothing happens
  parent.setStorageLayout(4, 0);
  parent.initStorage("beyond", 0);
  parent.write(0, mpz(4).value);
  parent.write(2, mpz(-8).value);
  EXPECT_EQ(0, parent.executeSteps(clock));
  MPZ v;
  parent.read(1, v.value);
  EXPECT_EQ(4, mpz_get_si(v.value));
  parent.read(2, v.value);
  EXPECT_EQ(-8, mpz_get_si(v.value));
}

TEST(NestedModels, DestroyedNestedModelIsARestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  // Ownership through a pointer lets the nested model be destroyed while the parent and its steps
  // still exist.
  auto nested = std::make_unique<Accumulator>();
  Parent parent(*nested);
  parent.model.initStorage("gone", 0);
  EXPECT_EQ(1, parent.step(1));
  nested.reset();
  parent.model.write(parent.x, 0, mpz(1).value);
  EXPECT_THROW(parent.model.executeSteps(parent.x), RestrictionError);
}

TEST(NestedModels, TranscriptionNamesModelGroupAndBlock) {
  ExecutionModel nested;
  InOutLocations* group = nested.nameInOutStorage("g", {5, 6});
  ExecStepModelRead read(std::vector<int>{12, 13}, &nested, group, 2);
  ExecStepModelWrite write(std::vector<int>{7, 8}, &nested, group, 2);
  // The id is given to the model at run time, so the expected text is built from it instead of
  // being fixed.
  const std::string id = std::to_string(nested.getId());
  EXPECT_EQ("[ModelRead]\nmodel=" + id + "\nport_loc=5\nport_loc=6\nbb_index=2\nout 12\nout 13\n",
            simtest::transcription(read));
  EXPECT_EQ("[ModelWrite]\nmodel=" + id + "\nport_loc=5\nport_loc=6\nbb_index=2\nin 7\nin 8\n",
            simtest::transcription(write));
}
