/*
 * Pins down how ExecutionModel stores values and how its cycle loop runs steps, together with the
 * text it writes for transcriptions, dumps and stimulus records. A test names groups of locations,
 * puts steps into segments, sets the layout, selects a page with initStorage and then calls
 * executeSteps for each group that arrives. The layout has to follow the last new segment, and a
 * page has to be selected before steps run. A segment runs once its groups have arrived, and the
 * final one waits for the others. Several loop tests let steps count their own runs in storage and
 * read the counters back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::mpz;

namespace {

// A step that counts its runs in `location` by adding the value at `one`.
ExecutionStep* counting(int location, int one) {
  OperatorInfo d;
  return createExecStepAdd(d, location, location, one);
}

// The result code is checked too, so a location outside storage fails the test instead of passing
// for a 0.
long valueAt(ExecutionModel& m, int location) {
  MPZ v;
  EXPECT_EQ(0, m.read(location, v.value));
  return mpz_get_si(v.value);
}

// Locations: 0 group A, 1 group Q, 2 group B, 4 the constant 1, 5.. run
// counters of the segments.
struct LoopModel {
  // Location 4 gets its reset value here because a page takes its reset values when initStorage
  // sets it up. start() is separate so that a test can first add the segments the layout must
  // cover. A and B are triggers, Q is not.
  LoopModel() {
    a = m.nameInOutStorage("A", {0});
    a->isTrigger = true;
    q = m.nameInOutStorage("Q", {1});
    b = m.nameInOutStorage("B", {2});
    b->isTrigger = true;
    m.locationResetValue(4, mpz(1));
  }
  void start() {
    m.setStorageLayout(10, 0);
    m.initStorage("loop", ExecutionModel::getUniqueSimLabel());
  }
  ExecutionModel m;
  InOutLocations* a;
  InOutLocations* q;
  InOutLocations* b;
};

}  // namespace

TEST(ExecutionModelStorage, PagesKeepTheirValuesUntilANewLabel) {
  ExecutionModel m;
  m.locationResetValue(1, mpz(7));
  // Locations 0 to 2 exist once per page; -1 and -2 are shared by all pages.
  m.setStorageLayout(3, 2);
  const int run = ExecutionModel::getUniqueSimLabel();
  m.initStorage("page-a", run);
  EXPECT_EQ(7, valueAt(m, 1));
  EXPECT_EQ(0, valueAt(m, 2));  // no reset value
  EXPECT_EQ(0, m.write(0, mpz(11).value));
  EXPECT_EQ(0, m.write(-1, mpz(-9).value));
  EXPECT_EQ(0, m.write(-2, mpz(5).value));

  m.initStorage("page-a", run);  // the same label only selects
  EXPECT_EQ(11, valueAt(m, 0));

  m.initStorage("page-b", run);  // a second page starts from the reset values
  EXPECT_EQ(0, valueAt(m, 0));
  EXPECT_EQ(7, valueAt(m, 1));
  EXPECT_EQ(-9, valueAt(m, -1));  // shared
  EXPECT_EQ(0, m.write(0, mpz(22).value));

  m.initStorage("page-a", run);
  EXPECT_EQ(11, valueAt(m, 0));
  EXPECT_EQ(0, m.write(1, mpz(100).value));

  // Only the selected page is reset, and only its paged locations: the 11 at 0 is cleared and the
  // 100 at 1 goes back to 7, while the shared -9 and 5 stay.
  m.initStorage("page-a", ExecutionModel::getUniqueSimLabel());  // a new run resets
  EXPECT_EQ(0, valueAt(m, 0));
  EXPECT_EQ(7, valueAt(m, 1));
  EXPECT_EQ(-9, valueAt(m, -1));
  EXPECT_EQ(5, valueAt(m, -2));
  EXPECT_EQ(1, m.currentUniqueSimLabel() - run);

  // page-b was last set up with run, so run still only selects it, although page-a has taken a
  // newer label since. Labels are kept per page.
  m.initStorage("page-b", run);
  EXPECT_EQ(22, valueAt(m, 0));
}

TEST(ExecutionModelStorage, AccessResultsFollowTheCodeSet) {
  ExecutionModel m;
  // Naming accepts locations that storage will not hold, here 100 and -3. They show up only on
  // access: -1 stands for a location outside storage, -2 for a missing group or an index past its
  // end. whichLocation adds 1 for a shared location and 0 for a paged one.
  InOutLocations* g = m.nameInOutStorage("G", {-1, 0, 3, 100, -3});
  m.setStorageLayout(4, 2);
  m.initStorage("codes", 0);
  MPZ v;
  // Storage holds 2 shared and 4 paged values: index 2 + 3 is the last.
  EXPECT_EQ(0, m.write(3, mpz(3).value));
  EXPECT_EQ(-1, m.write(4, mpz(1).value));
  EXPECT_EQ(-1, m.read(-3, v.value));
  EXPECT_EQ(0, m.read(g, 2, v.value));
  EXPECT_EQ(3, mpz_get_si(v.value));
  EXPECT_EQ(-2, m.read(g, 5, v.value));
  EXPECT_EQ(-2, m.write(g, 5, v.value));
  EXPECT_EQ(-1, m.write(g, 3, v.value));
  EXPECT_EQ(-2, m.read(nullptr, 0, v.value));
  const int expected[] = {1, 0, 0, -1, -1};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(expected[i], m.whichLocation(g, i)) << i;
  EXPECT_EQ(-2, m.whichLocation(g, 5));
  EXPECT_EQ(g, m.getInOut("G"));
  EXPECT_EQ(nullptr, m.getInOut("H"));
}

TEST(ExecutionModelStorage, RenamingAGroupKeepsItsAddress) {
  ExecutionModel m;
  InOutLocations* g = m.nameInOutStorage("G", {1, 2});
  g->isTrigger = true;
  // Naming a group again replaces its locations and clears the trigger flag in the same object, so
  // pointers to it stay usable but isTrigger has to be set anew.
  EXPECT_EQ(g, m.nameInOutStorage("G", {5}));
  EXPECT_EQ(std::vector<int>{5}, g->locations);
  EXPECT_FALSE(g->isTrigger);
}

TEST(ExecutionModelStorage, IncreasePageSizeBeforeStorageOnly) {
  testsupport::ThrowingSimulationRestrictions guard;
  ExecutionModel m;
  EXPECT_THROW(m.increasePageSize(3), RestrictionError);  // no layout yet
  m.setStorageLayout(10, 0);
  // The result is the page size before the call, which is also the first new location: 10, then
  // 13. The page ends up with 14 locations, so 13 is the last that can be written.
  EXPECT_EQ(10, m.increasePageSize(3));
  EXPECT_EQ(13, m.increasePageSize(1));
  EXPECT_THROW(m.increasePageSize(0), RestrictionError);
  m.initStorage("grown", 0);
  EXPECT_EQ(0, m.write(13, mpz(1).value));
  EXPECT_EQ(-1, m.write(14, mpz(1).value));
  try {
    m.increasePageSize(2);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("'m_storage.size() == 0 && n > 0 && m_pageSize >= 0'"));
  }
}

TEST(ExecutionModelStorage, ReturningHandlerGetsTheIncreaseButNeverAShrink) {
  simtest::ReturningRestrictions handler;
  ExecutionModel m;
  m.setStorageLayout(4, 0);
  m.initStorage("after", 0);
  EXPECT_EQ(4, m.increasePageSize(2));   // storage exists: reported, applied
  EXPECT_EQ(6, m.increasePageSize(-5));  // reported, nothing removed
  // The size was 4 + 2 = 6 and the refused -5 left it there. Each of the three calls is reported,
  // as storage already exists.
  EXPECT_EQ(6, m.increasePageSize(1));
  EXPECT_EQ(3u, handler.conditions.size());
}

TEST(ExecutionModelStorage, LayoutIsSetOnceBeforePages) {
  testsupport::ThrowingSimulationRestrictions guard;
  ExecutionModel m;
  EXPECT_THROW(m.initStorage("no layout", 0), RestrictionError);
  EXPECT_THROW(m.setStorageLayout(-1, 0), RestrictionError);
  EXPECT_THROW(m.setStorageLayout(1, -2), RestrictionError);
  // The refused layouts leave nothing behind, so a first valid one is still accepted; once a page
  // exists no other is.
  m.setStorageLayout(1, 0);
  m.initStorage("layout", 0);
  EXPECT_THROW(m.setStorageLayout(2, 0), RestrictionError);
}

TEST(ExecutionModelRegistry, IdsFollowConstructionAndDeadModelsAreGone) {
  auto first = std::make_unique<ExecutionModel>();
  ExecutionModel second;
  ExecutionModel third;
  EXPECT_EQ(first->getId() + 1, second.getId());
  EXPECT_EQ(second.getId() + 1, third.getId());
  const ExecutionModel* dead = first.get();
  EXPECT_TRUE(ExecutionModel::stillExists(dead));
  // From here on dead serves as a bare address and is not dereferenced.
  first.reset();
  EXPECT_FALSE(ExecutionModel::stillExists(dead));
  EXPECT_TRUE(ExecutionModel::stillExists(&second));
  const int label = ExecutionModel::getUniqueSimLabel();
  EXPECT_EQ(label + 1, ExecutionModel::getUniqueSimLabel());
  EXPECT_FALSE(second.isCycleAccurate());
  second.setCycleAccurate(true);
  EXPECT_TRUE(second.isCycleAccurate());
}

TEST(ExecutionModelStorage, InstanceNumbersArePerProcessPagesPerModel) {
  ExecutionModel one;
  ExecutionModel two;
  one.setStorageLayout(1, 0);
  two.setStorageLayout(1, 0);
  one.initStorage("shared-name-x", 0);
  // In model one this name is the second page, in model two the first. Equal paths show that the
  // number belongs to the name and not to the page's position; the argument 4 follows it in the
  // path.
  one.initStorage("shared-name-y", 0);
  two.initStorage("shared-name-y", 0);
  std::vector<std::uint32_t> pathOne;
  std::vector<std::uint32_t> pathTwo;
  one.extendBlackBoxPath(pathOne, 4);
  two.extendBlackBoxPath(pathTwo, 4);
  EXPECT_EQ(pathOne, pathTwo);  // the name's number is the same in both models
  ASSERT_EQ(2u, pathOne.size());
  EXPECT_EQ(4u, pathOne[1]);
}

TEST(StepLoop, FirstAndFinalSegmentRunOncePerCycleWhicheverGroupComesFirst) {
  LoopModel l;
  l.m.appendStep(counting(5, 4));
  // With just the first segment and the final one, index 1 selects the final one.
  l.m.selectSegment(1);
  l.m.appendStep(counting(6, 4));
  l.start();
  for (int cycle = 1; cycle <= 3; ++cycle) {
    EXPECT_EQ(0, l.m.write(l.a, 0, mpz(cycle).value));
    EXPECT_EQ(0, l.m.executeSteps(l.a));
    // The second group to arrive gets 1, whichever it is, and the counters show that it repeats
    // nothing.
    EXPECT_EQ(1, l.m.executeSteps(l.q));
    EXPECT_EQ(cycle, valueAt(l.m, 5));
    EXPECT_EQ(cycle, valueAt(l.m, 6));
  }
  EXPECT_EQ(0, l.m.executeSteps(l.q));
  EXPECT_EQ(1, l.m.executeSteps(l.a));
  EXPECT_EQ(4, valueAt(l.m, 5));
  EXPECT_EQ(4, valueAt(l.m, 6));
}

TEST(StepLoop, GatedSegmentWaitsForItsTriggerGroup) {
  LoopModel l;
  l.m.appendStep(counting(5, 4));
  l.m.newSegment(l.a);
  l.m.appendStep(counting(7, 4));
  l.m.selectSegment(1);
  l.m.appendStep(counting(6, 4));
  l.start();
  // Q lets the first segment run. The segment of A stays back, and so does the final one, which
  // may not overtake it. When A arrives both follow, and the first segment is not run again.
  EXPECT_EQ(0, l.m.executeSteps(l.q));
  EXPECT_EQ(1, valueAt(l.m, 5));
  EXPECT_EQ(0, valueAt(l.m, 7));
  EXPECT_EQ(0, valueAt(l.m, 6));
  EXPECT_EQ(0, l.m.executeSteps(l.a));
  EXPECT_EQ(1, valueAt(l.m, 5));
  EXPECT_EQ(1, valueAt(l.m, 7));
  EXPECT_EQ(1, valueAt(l.m, 6));
}

TEST(StepLoop, MergedSegmentNeedsAllItsGroups) {
  LoopModel l;
  l.m.newSegment(l.a);
  ExecutionModel::ExecSegment* sa = l.m.getSegment();
  l.m.newSegment(l.b);
  ExecutionModel::ExecSegment* sb = l.m.getSegment();
  l.m.mergedSegment({sa, sb});
  l.m.appendStep(counting(7, 4));
  l.m.selectSegment(1);
  l.m.appendStep(counting(6, 4));
  l.start();
  EXPECT_EQ(0, l.m.executeSteps(l.a));
  EXPECT_EQ(0, l.m.executeSteps(l.a));  // cycle 1 for A while the final counter is -1
  EXPECT_EQ(0, valueAt(l.m, 7));
  EXPECT_EQ(0, valueAt(l.m, 6));
  // B arrives for its first cycle only, so the merged and the final segment run once although A
  // has already been there twice.
  EXPECT_EQ(0, l.m.executeSteps(l.b));
  EXPECT_EQ(1, valueAt(l.m, 7));
  EXPECT_EQ(1, valueAt(l.m, 6));
}

TEST(StepLoop, SegmentsAreFoundByTheirInputs) {
  LoopModel l;
  l.m.newSegment(l.a);
  ExecutionModel::ExecSegment* sa = l.m.getSegment();
  l.m.newSegment(l.b);
  // Asking for A again selects its existing segment, and a merge of that one alone does the same.
  l.m.newSegment(l.a);
  EXPECT_EQ(sa, l.m.getSegment());
  l.m.mergedSegment({sa});
  EXPECT_EQ(sa, l.m.getSegment());
  l.m.mergedSegment({});
  l.m.selectSegment(0);
  ExecutionModel::ExecSegment* first = l.m.getSegment();
  // A merge of nothing adds no segment, and after selectSegment(0) the first one stays current.
  l.m.mergedSegment({});
  EXPECT_EQ(first, l.m.getSegment());
  // Three ordinary segments and the final one.
  const std::string text = simtest::transcription(l.m);
  EXPECT_EQ("[SEGMENT]\n[SEGMENT]\n[SEGMENT]\n[SEGMENT]\n", text);
}

TEST(StepLoop, GroupsOutOfStepAreARestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  ExecutionModel m;
  InOutLocations* wide = m.nameInOutStorage("wide", {0, 1});
  InOutLocations* part = m.nameInOutStorage("part", {1});
  m.setStorageLayout(2, 0);
  m.initStorage("step", 0);
  // part takes location 1 into its first cycle while location 0 has not started. wide holds both,
  // so its locations no longer agree on the cycle.
  EXPECT_EQ(0, m.executeSteps(part));
  EXPECT_THROW(m.executeSteps(wide), RestrictionError);
}

TEST(StepLoop, RunsOnlyWithAPageAndTheLayoutOfAllSegments) {
  testsupport::ThrowingSimulationRestrictions guard;
  ExecutionModel m;
  InOutLocations* g = m.nameInOutStorage("g", {0});
  m.setStorageLayout(1, 0);
  // The layout alone is not enough; a page must have been selected.
  EXPECT_THROW(m.executeSteps(g), RestrictionError);
  m.initStorage("late segment", 0);
  m.newSegment(g);  // after the layout
  EXPECT_THROW(m.executeSteps(g), RestrictionError);
}

TEST(StepLoop, NewLabelRestartsTheCycleCount) {
  LoopModel l;
  l.m.appendStep(counting(5, 4));
  l.start();
  EXPECT_EQ(0, l.m.executeSteps(l.q));
  EXPECT_EQ(0, l.m.executeSteps(l.q));
  EXPECT_EQ(2, valueAt(l.m, 5));
  // Both the values and the cycle count start over. The counter at 5 is back at 0 and the constant
  // at 4 at its reset value 1, so the next run gives 1 and not 3.
  l.m.initStorage("loop", ExecutionModel::getUniqueSimLabel());
  EXPECT_EQ(0, valueAt(l.m, 5));
  EXPECT_EQ(0, l.m.executeSteps(l.q));
  EXPECT_EQ(1, valueAt(l.m, 5));
}

TEST(StepLoop, EnableBitZeroGatesAStep) {
  // value at 1: enable; step writes 1 + 0 into 2 when enabled.
  ExecutionModel m;
  InOutLocations* clock = m.nameInOutStorage("clock", {3});
  OperatorInfo d;
  auto* step = createExecStepAdd(d, 2, 0, 0);
  step->setEnable(1);
  EXPECT_TRUE(step->isEnabled());
  EXPECT_EQ(1, step->getEnable());
  m.appendStep(step);
  m.setStorageLayout(4, 0);
  m.initStorage("enable", 0);
  struct Case {
    long enable;
    bool runs;
  };
  // Only the lowest bit of the two's complement value counts: -1 and 3 run the step, 2 and -2 do
  // not, although they are not 0. A step that is held leaves the -100 written to location 2
  // beforehand.
  const Case cases[] = {{2, false}, {-1, true}, {3, true}, {0, false}, {-2, false}, {1, true}};
  long input = 0;
  for (const Case& c : cases) {
    ++input;
    m.write(0, mpz(input).value);
    m.write(1, mpz(c.enable).value);
    m.write(2, mpz(-100).value);
    EXPECT_EQ(0, m.executeSteps(clock));
    EXPECT_EQ(c.runs ? 2 * input : -100, valueAt(m, 2)) << "enable " << c.enable;
  }
}

TEST(StepLoop, OutputDependsFollowsProducersAndPortAliases) {
  LoopModel l;
  l.m.newSegment(l.a);
  // Q now needs the current segment, which in turn needs A; outputDepends follows that chain. B is
  // not on it.
  l.m.outputRequiresCurrentSegment(l.q);
  l.m.namePortBlockIndex("q_port", "Q", 3);
  l.m.namePortBlockIndex("a_port", "A", 1);
  EXPECT_TRUE(l.m.outputDepends("Q", "A"));
  EXPECT_TRUE(l.m.outputDepends("q_port", "a_port"));
  EXPECT_FALSE(l.m.outputDepends("Q", "B"));
  EXPECT_FALSE(l.m.outputDepends("Q", "nothing"));
  EXPECT_FALSE(l.m.outputDepends("Z", "A"));
  EXPECT_FALSE(l.m.outputDepends("B", "A"));  // a group without producer
  EXPECT_FALSE(l.m.outputDepends("Q", ""));
  EXPECT_TRUE(l.m.outputDepends("", ""));
  EXPECT_FALSE(l.m.outputDepends("", "A"));
  l.m.updateDepends({l.m.getSegment()});
  EXPECT_FALSE(l.m.outputDepends("", ""));
  EXPECT_TRUE(l.m.outputDepends("", "A"));
}

TEST(LocationSafety, NoStepReachesOutsideStorage) {
  simtest::ReturningRestrictions handler;
  simtest::Model t(4, 1);
  OperatorInfo d;
  t.model.appendStep(createExecStepAdd(d, 1000, 0, -5));  // both outside
  t.model.appendStep(new ExecStepShift());                // no locations at all
  t.model.appendStep(createExecStepConst(mpz(9), 2));
  t.start();
  for (int loc = -1; loc < 4; ++loc) t.set(loc, loc + 10);
  t.cycle();
  // The add misses its output 1000 and its input -5, the bare shift its output and its input: 2 +
  // 2 = 4. Only the constant step can write, so the other locations keep loc + 10.
  EXPECT_EQ(4u, handler.conditions.size()) << "one report per missing or outside location";
  for (int loc = -1; loc < 4; ++loc) EXPECT_EQ(loc == 2 ? 9 : loc + 10, t.get(loc));
}

// Single-precision steps whose locations the page does not hold are not
// run from the step table: each cycle reports every such location and
// writes nothing, also on a page grown past the storage made for it.
TEST(LocationSafety, FloatStepsOutsideThePageAreReportedEveryCycle) {
  simtest::ReturningRestrictions handler;
  simtest::Model t(4, 1);
  OperatorInfo d;
  t.model.appendStep(createExecStepFPAdd(d, 1000, 0, 1));            // 1 report
  t.model.appendStep(createExecStepFPMult(d, 1001, 0, -5));          // 2
  t.model.appendStep(new ExecStepBinaryOp<FloatSubFlush>(d, 1002));  // 3: no inputs
  t.start();
  for (int loc = -1; loc < 4; ++loc) t.set(loc, loc + 10);
  // A returning handler lets the page grow past its storage.
  EXPECT_EQ(5, t.model.increasePageSize(2));
  // The page has grown from 5 to 7, so location 6 lies within it, but the storage was made before
  // and does not reach that far.
  t.model.appendStep(createExecStepFPAdd(d, 6, 0, 1));  // 1
  // Taken after increasePageSize, whose own report must not be counted. Each cycle then adds 1 + 2
  // + 3 + 1 = 7.
  const std::size_t before = handler.conditions.size();
  t.cycle();
  t.cycle();
  EXPECT_EQ(before + 2 * 7, handler.conditions.size())
      << "one report per missing or outside location";
  for (int loc = -1; loc < 4; ++loc) EXPECT_EQ(loc + 10, t.get(loc));
}

TEST(LocationSafety, MissingLocationIsNamedInTheRestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  simtest::Model t(2);
  OperatorInfo d;
  t.model.appendStep(createExecStepEqual(d, 0));  // inputs never added
  t.start();
  try {
    t.cycle();
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("lacks one of its locations"));
  }
}

// Single-precision steps run from the model's step table; what is done to
// a step after a cycle must show in the next cycle as it would for a step
// run through itself.
TEST(StepLoop, StepTablesFollowStepsChangedBetweenCycles) {
  simtest::Model t(8);
  OperatorInfo d;
  auto* add = createExecStepFPAdd(d, 2, 0, 1);
  t.model.appendStep(add);
  t.start();
  // Floats travel as their bit patterns in integer locations, so 1 + 2 shows up as 0x40400000.
  const long one = 0x3F800000;  // 1.0f
  const long two = 0x40000000;
  const long three = 0x40400000;
  const long four = 0x40800000;
  const long eight = 0x41000000;
  const long marker = -7;
  t.set(0, one);
  t.set(1, two);
  t.cycle();
  EXPECT_EQ(three, t.get(2));

  std::unique_ptr<ExecStepBinaryOp<FloatAddFlush>> other(createExecStepFPAdd(d, 6, 1, 1));
  struct Case {
    const char* change;
    std::function<void()> apply;
    std::map<int, long> written;
  };
  // The changes build on each other, so their order matters. Location 4 still reads as disabled
  // when it becomes the enable, so nothing is written; setting it to 1 brings back the output
  // moved to 3. The last step multiplies location 6 by 2 and gives 8 only if the add before it has
  // replaced the marker there in the same cycle.
  const Case cases[] = {
      {"output moved", [&] { add->modifyOutput(0, 3); }, {{3, three}}},
      {"enable cleared", [&] { add->setEnable(4); }, {}},
      {"enable set", [&] { t.set(4, 1); }, {{3, three}}},
      {"assigned another step's locations", [&] { *add = *other; }, {{6, four}}},
      {"step appended",
       [&] { t.model.appendStep(createExecStepFPMult(d, 7, 6, 1)); },
       {{6, four}, {7, eight}}},
  };
  for (const Case& c : cases) {
    for (int location : {2, 3, 6, 7}) t.set(location, marker);
    c.apply();
    t.cycle();
    for (int location : {2, 3, 6, 7}) {
      const auto w = c.written.find(location);
      EXPECT_EQ(w == c.written.end() ? marker : w->second, t.get(location))
          << c.change << ", location " << location;
    }
  }
}

TEST(ExecutionModelText, TranscriptionListsSegmentsThenTheFinalOne) {
  ExecutionModel m;
  m.appendStep(createExecStepConst(mpz(5), 12));
  EXPECT_EQ("[SEGMENT]\n[Constant]\nvalue=5\nout 12\n[SEGMENT]\n", simtest::transcription(m));

  InOutLocations* a = m.nameInOutStorage("A", {0});
  m.newSegment(a);
  OperatorInfo d;
  m.appendStep(createExecStepSub(d, 3, 1, -2));
  // 7 is past the ordinary segments and selects the final one, which is listed last.
  m.selectSegment(7);
  m.appendStep(createExecStepShift(-2, 4, 3));
  EXPECT_EQ(
      "[SEGMENT]\n[Constant]\nvalue=5\nout 12\n"
      "[SEGMENT]\n[Sub]\nin 1\nin -2\nout 3\n"
      "[SEGMENT]\n[Shift]\nshift=-2\nin 3\nout 4\n",
      simtest::transcription(m));
}

TEST(ExecutionModelText, StorageDumpAtTheStartOfEveryCycle) {
  ExecutionModel m;
  InOutLocations* a = m.nameInOutStorage("A", {0});
  a->isTrigger = true;
  InOutLocations* q = m.nameInOutStorage("Q", {1});
  m.locationResetValue(0, mpz(255));
  m.locationResetValue(1, mpz(-26));
  m.newSegment(a);
  m.setStorageLayout(2, 1);
  m.initStorage("dump-0", 0);
  m.initStorage("dump-1", 0);

  char* buffer = nullptr;
  std::size_t size = 0;
  // buffer and size are valid only once the stream is flushed or closed, so they are read after
  // endDump. The buffer is malloc memory, which the test frees.
  std::FILE* stream = open_memstream(&buffer, &size);
  EXPECT_EQ(-1, m.dumpStorage(1));  // off
  EXPECT_EQ(-1, m.beginDump(stream, -1));
  EXPECT_EQ(-1, m.beginDump(nullptr, 2));
  EXPECT_EQ(2, m.beginDump(stream, 2));
  EXPECT_EQ(0, m.executeSteps(q));  // dump, then the first segment runs
  EXPECT_EQ(0, m.executeSteps(q));  // A is missing: no dump, the cycle stays open
  EXPECT_EQ(0, m.dumpStorage(1));
  EXPECT_EQ(-1, m.dumpStorage(2));
  EXPECT_EQ(0, m.executeSteps(a));
  EXPECT_EQ(0, m.executeSteps(q));  // the next cycle: dump again
  EXPECT_EQ(0, m.endDump());
  EXPECT_EQ(-1, m.dumpStorage(1));
  const std::string text(buffer, size);
  free(buffer);
  // The header shows one cycle counter for each segment (first, A's, final), -1 until it has run.
  // The values follow in signed hexadecimal, 255 as FF and -26 as -1A; the shared location is not
  // listed.
  EXPECT_EQ(
      "PAGE 1 : -1 -1 -1\n0: FF\n1: -1A\n"
      "PAGE 1 : 0 -1 -1\n0: FF\n1: -1A\n"
      "PAGE 1 : 0 0 0\n0: FF\n1: -1A\n",
      text);
}

TEST(ExecutionModelText, StimulusRecordsCarry32BitWordsLowFirst) {
  ExecutionModel m;
  InOutLocations* g = m.nameInOutStorage("G", {0, 1, 2, 3, 4, 5, -1});
  // The width sets the number of 32-bit words: 40 bits give two, 32 and 16 give one, -1 and 0
  // none. The shared location gets no width and adds nothing, which leaves 2 + 2 + 1 + 1 = 6.
  const int widths[] = {40, 40, 32, 16, -1, 0};
  for (std::uint32_t i = 0; i < 6; ++i)
    m.setLocationInfo(i, ExecutionModel::LocationInfo(widths[i]));
  m.setStorageLayout(7, 1);
  m.initStorage("stimulus", 0);
  m.write(0, mpz(-1).value);
  // Bit 32 alone is set, so the words are 0 and then 1. The next value, 0x80000000, fits one word
  // and is printed as signed, hence -2147483648.
  m.write(1, testsupport::mpzOf("0x100000000", 0).value);
  m.write(2, testsupport::mpzOf("0x80000000", 0).value);
  m.write(3, mpz(-5).value);
  m.write(4, mpz(77).value);
  int words = 0;
  const std::string text =
      simtest::captureStream([&](std::FILE* f) { words = m.writeStimulusRecord(f, g); });
  EXPECT_EQ("-1 -1 0 1 -2147483648 -5 \n", text);
  EXPECT_EQ(6, words);
  InOutLocations* none = m.nameInOutStorage("none", {4, 5, 6});
  EXPECT_EQ("\n", simtest::captureStream(
                      [&](std::FILE* f) { EXPECT_EQ(0, m.writeStimulusRecord(f, none)); }));
}

TEST(ExecutionModelText, StimulusRecordOfWideValuesMatchesTheirBytes) {
  testsupport::RandomOperands random(11);
  ExecutionModel m;
  InOutLocations* g = m.nameInOutStorage("G", {0});
  m.setLocationInfo(0, ExecutionModel::LocationInfo(100));
  m.setStorageLayout(1, 0);
  m.initStorage("wide stimulus", 0);
  MPZ v;
  MPZ twos;
  for (int i = 0; i < 50; ++i) {
    random.signedOperand(v.value, 100);
    m.write(0, v.value);
    // Reference: the 128-bit two's complement pattern split into words; the
    // top word carries the sign-extended bits 96..99.
    mpz_fdiv_r_2exp(twos.value, v.value, 128);
    // mpz_export stores only as many words as the value needs, and none for 0, so the array must
    // start out zeroed. Order -1 puts the least significant word first, as in the record.
    std::uint32_t word[4] = {0, 0, 0, 0};
    mpz_export(word, nullptr, -1, 4, 0, 0, twos.value);
    std::string expected;
    for (std::uint32_t w : word) expected += std::to_string(static_cast<std::int32_t>(w)) + " ";
    EXPECT_EQ(expected + "\n",
              simtest::captureStream([&](std::FILE* f) { m.writeStimulusRecord(f, g); }));
  }
}
