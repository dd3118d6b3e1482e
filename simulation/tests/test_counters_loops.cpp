/*
 * Tests the counter, sequencer, decoder and loop operators in three ways. Most tests append steps
 * to a model, start it, set input locations, run a cycle and read the outputs; steps must be
 * appended before start() lays out the storage, and each step's state sits in locations kept free
 * beside its operands. Some apply an operator directly to a state vector, as an S-function would.
 * Others build a step outside a model and compare its transcription.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;

namespace {

// A description with `inputs` control inputs and `outputs` control outputs,
// each operand at the location list position of its number.
OperatorInfo controls(const std::vector<int>& params, unsigned inputs, unsigned outputs) {
  OperatorInfo d = simtest::describe(params);
  for (unsigned i = 0; i < inputs; ++i) d.ctrlPortIn(i);
  for (unsigned i = 0; i < outputs; ++i) d.ctrlPortOut(i);
  return d;
}

// The second argument is a count, not an end: range(4, 7) yields 4 to 10.
std::vector<int> range(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

// Description with the compared value of a decoder as fixed parameter 0.
struct DecodeInfo : OperatorInfo {
  void initFixedParam(mpz_ptr v, unsigned i, bool) const override {
    if (i == 0) mpz_set_ui(v, 0xA);
  }
};

}  // namespace

// The output is the offset plus a running count, and the count steps before it is read. With {100,
// 8, 3} the counts are 3, 6 and 9 % 8 = 1, giving 103, 106 and 101. The count takes the sign of
// the dividend, as C's remainder does, so negative increments produce outputs below the offset.
TEST(Counter, StepsModuloWithTruncatingRemainder) {
  struct Case {
    int offset, modulo, incr;
    std::vector<long> outputs;
  };
  const Case cases[] = {
      {100, 8, 3, {103, 106, 101, 104, 107, 102, 105, 100}},
      {0, 4, 1, {1, 2, 3, 0, 1}},
      {10, 4, -1, {9, 8, 7, 10, 9}},  // counts -1, -2, -3, 0
      {0, -3, 2, {2, 1, 0, 2}},       // a negative modulus truncates like C
  };
  for (const Case& c : cases) {
    simtest::Model t(3);
    OperatorInfo d = controls({c.offset, c.modulo, c.incr}, 1, 1);
    t.model.appendStep(createExecStepCounter(d, {1}, {0}, 2));
    t.start();
    t.set(0, 1);
    for (long expected : c.outputs) {
      t.cycle();
      EXPECT_EQ(expected, t.get(1)) << "modulo " << c.modulo << " incr " << c.incr;
    }
    t.set(0, 0);  // disabled: the output repeats
    const long held = t.get(1);
    t.cycle();
    t.cycle();
    EXPECT_EQ(held, t.get(1));
  }
}

// Both counters share the enable in location 0; they write to 1 and 4 and keep their counts in 2
// and 3. The first would compute INT_MIN % -1, which overflows in C and can trap, so its count
// must come out as 0 and its output stay at the offset.
TEST(Counter, ExtremeCountsNeitherTrapNorOverflow) {
  simtest::Model t(5);
  OperatorInfo minusOne = controls({INT_MAX, -1, INT_MIN}, 1, 1);
  OperatorInfo wrap = controls({0, INT_MAX, INT_MAX - 1}, 1, 1);
  t.model.appendStep(createExecStepCounter(minusOne, {1}, {0}, 2));
  t.model.appendStep(createExecStepCounter(wrap, {4}, {0}, 3));
  t.start();
  t.set(0, 1);
  // The sums wrap in 32 bits before the remainder: 2^32 - 4 reads -4.
  const long wrapped[] = {INT_MAX - 1, -4, INT_MAX - 5};
  for (long expected : wrapped) {
    t.cycle();
    EXPECT_EQ(INT_MAX, t.get(1));
    EXPECT_EQ(0, t.get(2));
    EXPECT_EQ(expected, t.get(4));
  }
}

// The refusal must come from the create function, before any cycle could divide by the modulus.
TEST(Counter, ZeroModulusIsRefusedWhenBuilt) {
  testsupport::ThrowingSimulationRestrictions guard;
  OperatorInfo counter = controls({0, 0, 1}, 1, 1);
  EXPECT_THROW(createExecStepCounter(counter, {1}, {0}, 2), RestrictionError);
  OperatorInfo sequencer = controls({0, 0, 1}, 1, 1);
  EXPECT_THROW(createExecStepSequencer(sequencer, {1}, {0}, 2), RestrictionError);
  // The description has one control output but the location list is empty, so the operand has no
  // location to bind to.
  OperatorInfo missing = controls({0, 4, 1}, 1, 1);
  EXPECT_THROW(createExecStepCounter(missing, {}, {0}, 2), RestrictionError);
}

TEST(Sequencer, CrossesAtItsPoint) {
  simtest::Model t(3);
  OperatorInfo d = controls({7, 5, 3}, 1, 1);
  t.model.appendStep(createExecStepSequencer(d, {1}, {0}, 2));
  t.start();
  t.set(0, 1);
  // Parameters are offset 7, modulus 5 and crossing point 3. The count runs 1, 2, 3, 4, 0, 1, 2,
  // 3, and the output is 1 while it is 3 or 4. The offset shows in neither the output nor the
  // stored count. Eight cycles leave 8 % 5 = 3.
  const long expected[] = {0, 0, 1, 1, 0, 0, 0, 1};
  for (long e : expected) {
    t.cycle();
    EXPECT_EQ(e, t.get(1));
  }
  EXPECT_EQ(3, t.get(2));  // the count
}

TEST(LoadableCounter, LoadWinsOverEnable) {
  simtest::Model t(9);
  OperatorInfo d = controls({}, 5, 1);
  t.model.appendStep(createExecStepLoadableCounter(d, {5}, range(0, 5), 6));
  t.start();
  // Runs one cycle with the given inputs and returns the output in location 5. State begins at
  // location 6.
  auto cycle = [&t](long enable, long load, long value, long increment, long modulus) {
    t.set(0, enable);
    t.set(1, load);
    t.set(2, value);
    t.set(3, increment);
    t.set(4, modulus);
    t.cycle();
    return t.get(5);
  };
  // Enable and load are both set, and the output is the loaded 5 rather than a stepped value.
  EXPECT_EQ(5, cycle(1, 1, 5, -2, 10));
  EXPECT_EQ(8, t.get(8));  // the increment stored is -2 + 10
  // The zeros passed here are ignored without a load: the stored increment 8 and modulus 10 carry
  // on, giving 13 - 10 = 3, then 11 - 10 = 1, then 9. Storing -2 as 8 counts down without going
  // negative.
  EXPECT_EQ(3, cycle(1, 0, 0, 0, 0));
  EXPECT_EQ(1, cycle(1, 0, 0, 0, 0));
  EXPECT_EQ(9, cycle(1, 0, 0, 0, 0));
  EXPECT_EQ(9, cycle(0, 0, 0, 0, 0));
  EXPECT_EQ(4, cycle(0, 1, 4, 3, 0));  // modulus 0: no wrap
  EXPECT_EQ(7, cycle(1, 0, 0, 0, 0));
  EXPECT_EQ(10, cycle(1, 0, 0, 0, 0));
  EXPECT_EQ(INT_MIN, cycle(0, 1, INT_MIN, 0, -1));  // modulus -1 cannot trap
  // Stepping INT_MIN by 0 with modulus -1 must give remainder 0.
  EXPECT_EQ(0, cycle(1, 0, 0, 0, 0));
}

TEST(Decoder, PassesTheWriteEnableOnAMatch) {
  DecodeInfo d;
  // High bit 7, then low bit 4: bits 4 to 7 of the address are compared with 0xA.
  d.m_params = {7, 4};
  d.ctrlPortIn(0);
  d.ctrlPortIn(1);
  d.ctrlPortOut(0);
  d.ctrlPortOut(1);
  // The same decoder without its match output, to show that the second output is optional.
  DecodeInfo single = d;
  single.m_ctrlOut = {0};
  simtest::Model t(5);
  t.model.appendStep(createExecStepDecode(d, {2, 3}, {0, 1}, -1));
  t.model.appendStep(createExecStepDecode(single, {4}, {0, 1}, -1));
  t.start();
  const struct {
    // 0x1A5 and 0x1B5 differ in the compared field. An enable of 3 passes through whole, while the
    // match flag is 1. In two's complement the low bits of -0x160 are 0xEA0, so its field is 0xA
    // and it matches.
    long address, enable, out, match;
  } cases[] = {{0x1A5, 1, 1, 1}, {0x1B5, 1, 0, 0}, {0xA0, 3, 3, 1}, {-0x160, 1, 1, 1}};
  for (const auto& c : cases) {
    t.set(0, c.address);
    t.set(1, c.enable);
    t.cycle();
    EXPECT_EQ(c.out, t.get(2)) << c.address;
    EXPECT_EQ(c.match, t.get(3)) << c.address;
    EXPECT_EQ(c.out, t.get(4));
  }
  testsupport::ThrowingSimulationRestrictions guard;
  // High bit 3 lies below low bit 4, so the constructor refuses the range.
  DecodeInfo backwards;
  backwards.m_params = {3, 4};
  EXPECT_THROW(PDecode p(backwards), RestrictionError);
}

TEST(CounterSteps, TranscribeParametersFrameAndOperands) {
  OperatorInfo counter = controls({100, 8, 3}, 1, 1);
  std::unique_ptr<ExecStepNode> c(createExecStepCounter(counter, {1}, {0}, 2));
  EXPECT_EQ(
      "[Counter]\noffset=100\nmodulo=8\nincr=3\nframeloc=2\nin_ctrl=0\nout_ctrl=0\nin 0\nout 1\n",
      simtest::transcription(*c));
  OperatorInfo sequencer = controls({7, 5, 3}, 1, 1);
  std::unique_ptr<ExecStepNode> s(createExecStepSequencer(sequencer, {1}, {0}, 2));
  EXPECT_EQ(
      "[Sequencer]\noffset=7\nmodulo=5\ncross=3\nframeloc=2\nin_ctrl=0\nout_ctrl=0\nin 0\nout 1\n",
      simtest::transcription(*s));
  OperatorInfo loadable = controls({}, 2, 1);
  // Here positions and locations differ: in_ctrl=0 and in_ctrl=1 are places in the input list,
  // while in 4 and in 5 are the locations found there. The frame location is written as given,
  // even when negative.
  std::unique_ptr<ExecStepNode> l(createExecStepLoadableCounter(loadable, {9}, {4, 5}, -3));
  EXPECT_EQ("[LoadableCounter]\nframeloc=-3\nin_ctrl=0\nin_ctrl=1\nout_ctrl=0\nin 4\nin 5\nout 9\n",
            simtest::transcription(*l));
  DecodeInfo decode;
  decode.m_params = {7, 4};
  decode.ctrlPortIn(0);
  decode.ctrlPortIn(1);
  decode.ctrlPortOut(0);
  std::unique_ptr<ExecStepNode> dec(createExecStepDecode(decode, {2}, {0, 1}, -1));
  // The low bit is written before the high one, the reverse of their order in m_params. The
  // compared value does not appear.
  EXPECT_EQ(
      "[Decode]\nlow=4\nhigh=7\nframeloc=-1\nin_ctrl=0\nin_ctrl=1\nout_ctrl=0\nin 0\nin 1\nout 2\n",
      simtest::transcription(*dec));
}

TEST(CounterOperators, SFunctionChannelsUseTheirOwnEntries) {
  OperationFixedState state(3 * PLoadableCounter::stateVectorLength());
  OperatorInfo d = controls({0, 10, 1}, 1, 1);
  d.m_state = &state;
  d.m_stateOffset = 0;
  PCounter counter(d);
  POperands<FixedRef> in({0}, {});
  POperands<FixedRef> out({0}, {});
  MPZ enable;
  MPZ result;
  mpz_set_ui(enable.value, 1);
  in.m_ctrlRefs[0]->bind(enable);
  out.m_ctrlRefs[0]->bind(result);
  for (int round = 1; round <= 2; ++round) {
    for (unsigned channel = 0; channel < 3; ++channel) {
      counter.setElement(channel);
      // Channel n steps n + 1 times per round, so the channels move at different rates and a
      // shared entry would mix their counts. Channel 2 reaches 3 and then 6, still below the
      // modulus 10.
      for (unsigned k = 0; k <= channel; ++k) counter.applyOp(out, in);
      EXPECT_EQ(round * static_cast<long>(channel + 1), mpz_get_si(result.value));
    }
  }
  EXPECT_EQ(6, mpz_get_si(state.m_values[2].value));
}

TEST(ForLoopA, CombinesItsThreeFlags) {
  simtest::Model t(5);
  OperatorInfo d = controls({}, 3, 2);
  t.model.appendStep(createExecStepFLA(d, {3, 4}, {0, 1, 2}));
  t.start();
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) {
        t.set(0, a);
        t.set(1, b);
        t.set(2, c ? -7 : 0);  // any non-zero value is set
        t.cycle();
        // Outputs are compared as zero or non-zero, so the test does not fix which value a set
        // flag has.
        EXPECT_EQ(c && !a, t.get(3) != 0);
        EXPECT_EQ((c && b) || a, t.get(4) != 0);
      }
  std::unique_ptr<ExecStepNode> step(createExecStepFLA(d, {3, 4}, {0, 1, 2}));
  EXPECT_EQ(
      "[ForLoopA]\nframeloc=-1\nin_ctrl=0\nin_ctrl=1\nin_ctrl=2\nout_ctrl=0\nout_ctrl=1\nin 0\nin "
      "1\nin 2\nout 3\nout 4\n",
      simtest::transcription(*step));
}

namespace {

// FLB on locations 0 start, 1 next, 2 enable, 3 start value, 4 step, 5
// limit; its state (and outputs) from location 6.
struct ForLoop {
  // Six inputs are followed by eight state entries. No control outputs are described; the tests
  // read the state locations directly.
  explicit ForLoop(int test) : t(6 + 8) {
    OperatorInfo d = controls({test}, 3, 0);
    for (unsigned i = 3; i < 6; ++i) d.dataPortIn(i, nullptr);
    t.model.appendStep(createExecStepFLB(d, range(0, 6), 6));
    t.start();
  }
  void update(long start, long next, long enable, long from, long step, long limit) {
    const long in[] = {start, next, enable, from, step, limit};
    for (int i = 0; i < 6; ++i) t.set(i, in[i]);
    t.cycle();
  }
  // empty, first, last, valid, active, index, running.
  std::vector<long> state() {
    std::vector<long> s;
    for (int k = 0; k < 7; ++k) s.push_back(t.get(6 + k));
    return s;
  }
  simtest::Model t;
};

}  // namespace

TEST(ForLoopB, IssuesIndicesWithTheirFlags) {
  ForLoop l(0);  // index < limit
  // Last is decided by looking one step ahead: index 2 is flagged because 3 would fail index < 3.
  // One more next moves the index to 3 and clears valid, active and running.
  l.update(1, 0, 1, 0, 1, 3);
  EXPECT_EQ((std::vector<long>{0, 1, 0, 1, 1, 0, 1}), l.state());
  l.update(0, 1, 1, 0, 1, 3);
  EXPECT_EQ((std::vector<long>{0, 0, 0, 1, 1, 1, 1}), l.state());
  l.update(0, 1, 1, 0, 1, 3);
  EXPECT_EQ((std::vector<long>{0, 0, 1, 1, 1, 2, 1}), l.state());
  l.update(0, 1, 1, 0, 1, 3);
  EXPECT_EQ((std::vector<long>{0, 0, 0, 0, 0, 3, 0}), l.state());
  l.update(0, 0, 0, 0, 1, 3);  // disabled: flags kept, active 0
  EXPECT_EQ((std::vector<long>{0, 0, 0, 0, 0, 3, 0}), l.state());

  ForLoop empty(0);
  // The start value 5 already fails the test against 3, so the loop reports empty and never runs,
  // though the index still shows 5.
  empty.update(1, 0, 1, 5, 1, 3);
  EXPECT_EQ((std::vector<long>{1, 0, 0, 0, 0, 5, 0}), empty.state());

  ForLoop down(3);  // index >= limit
  const long indices[] = {10, 6, 2};
  for (int i = 0; i < 3; ++i) {
    // The first pass starts the loop and the later ones advance it. After 2 the next index would
    // be -2, which fails index >= 0, so 2 is the last.
    down.update(i == 0, i != 0, 1, 10, -4, 0);
    EXPECT_EQ(indices[i], down.state()[5]);
    EXPECT_EQ(i == 2 ? 1 : 0, down.state()[2]);
  }

  ForLoop held(1);
  held.update(1, 0, 1, 0, 2, 9);
  held.update(0, 1, 0, 0, 2, 9);  // next without enable changes nothing but active
  EXPECT_EQ((std::vector<long>{0, 1, 0, 1, 0, 0, 1}), held.state());
  // State entry 7 holds the index to be issued next, 0 + 2, and it survives the disabled cycle.
  EXPECT_EQ(2, held.t.get(6 + 7));
}

TEST(ForLoopB, WideIndicesAndUnknownTests) {
  ForLoop wide(2);  // index > limit
  // 2^68 does not fit a 64-bit word, so this needs full GMP arithmetic in the comparison and the
  // step. It is read back as text because get() requires a value that fits a long.
  wide.t.setZ(3, testsupport::mpzOf("0x100000000000000000", 0));
  wide.t.set(4, -1);
  wide.t.setZ(5, testsupport::mpzOf("0xFFFFFFFFFFFFFFFFF", 0));
  wide.t.set(0, 1);
  wide.t.set(2, 1);
  wide.t.cycle();
  EXPECT_EQ("100000000000000000", wide.t.getText(6 + 5, -16));
  EXPECT_EQ(1, wide.t.get(6 + 2));  // the next value, 2^68 - 1, is not above the limit

  testsupport::ThrowingSimulationRestrictions guard;
  // Building the step with test 4 succeeds; the restriction is reported when a cycle evaluates the
  // test.
  ForLoop unknown(4);
  try {
    unknown.update(1, 0, 1, 0, 1, 3);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Unhandled test in FLB block"));
    // The reported position is compared literally, so a change to it must be repeated here.
    EXPECT_NE(std::string::npos, std::string(e.what()).find(" at simulation/loop_ops:72."));
  }
}

TEST(ForLoopB, SFunctionFeedsThenUpdates) {
  OperationFixedState state(8);
  OperatorInfo d = simtest::describe({0});
  d.m_state = &state;
  PForLoopB loop(d);
  POperands<FixedRef> in(
      {0, 1, 2},
      {{3, &WideFixedType::legacy}, {4, &WideFixedType::legacy}, {5, &WideFixedType::legacy}});
  POperands<FixedRef> out({0, 1, 2, 3, 4}, {{5, &WideFixedType::legacy}});
  std::vector<MPZ> inputs(6);
  std::vector<MPZ> outputs(6);
  for (unsigned k = 0; k < 3; ++k) {
    in.m_ctrlRefs[k]->bind(inputs[k]);
    in.m_dataRefs[k]->bind(inputs[3 + k]);
  }
  for (unsigned k = 0; k < 5; ++k) out.m_ctrlRefs[k]->bind(outputs[k]);
  out.m_dataRefs[0]->bind(outputs[5]);
  const long values[] = {1, 0, 1, 4, 3, 10};
  for (int k = 0; k < 6; ++k) mpz_set_si(inputs[static_cast<std::size_t>(k)].value, values[k]);
  // Feeding comes before updating: outputs show the state left by the previous update, so valid is
  // still 0 here although the inputs already request a start. After updateState the same call
  // delivers index 4.
  EXPECT_FALSE(loop.feedOutput(out));
  EXPECT_EQ(0, mpz_get_si(outputs[3].value));
  loop.updateState(in);
  loop.feedOutput(out);
  EXPECT_EQ(1, mpz_get_si(outputs[3].value));  // valid
  EXPECT_EQ(4, mpz_get_si(outputs[5].value));  // index
}

TEST(NestedLoops, CountsLikeAnOdometer) {
  // Locations: 0 start, 1 enable, 2 and 3 the limits; outputs 4 valid, 5..6
  // counter-is-0, 7..8 counter-is-last, 9..10 the counters; state from 11.
  simtest::Model t(11 + 6);
  // Two nested counters: the five control outputs are valid, two first flags and two last flags.
  OperatorInfo d = controls({2}, 2, 5);
  d.dataPortIn(2, nullptr);
  d.dataPortIn(3, nullptr);
  d.dataPortOut(5, nullptr);  // output list positions of locations 9 and 10
  d.dataPortOut(6, nullptr);
  t.model.appendStep(createExecStepLoops(d, range(4, 7), range(0, 4), 11));
  t.start();
  t.set(2, 2);
  t.set(3, 3);
  auto cycle = [&t](long start, long enable) {
    t.set(0, start);
    t.set(1, enable);
    t.cycle();
    // Reordered for the checks below: valid, the two counters, the first flags, then the last
    // flags.
    return std::vector<long>{t.get(4), t.get(9), t.get(10), t.get(5), t.get(6), t.get(7), t.get(8)};
  };
  EXPECT_EQ((std::vector<long>{1, 0, 0, 1, 1, 0, 0}), cycle(1, 1));
  // Limits 2 and 3 give 2 * 3 = 6 combinations. The start cycle issued 0 0, and these are the
  // other five, with the second counter moving fastest.
  const long expected[][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  for (const auto& e : expected) {
    const std::vector<long> o = cycle(0, 1);
    EXPECT_EQ(1, o[0]);
    EXPECT_EQ(e[0], o[1]);
    EXPECT_EQ(e[1], o[2]);
    EXPECT_EQ(e[0] == 0, o[3] != 0);
    EXPECT_EQ(e[1] == 0, o[4] != 0);
    EXPECT_EQ(e[0] == 1, o[5] != 0);
    EXPECT_EQ(e[1] == 2, o[6] != 0);
  }
  EXPECT_EQ((std::vector<long>{0, 0, 0, 1, 1, 0, 0}), cycle(0, 1));  // wrapped: stopped

  // A start without enable holds the first enabled cycle at 0 0.
  cycle(1, 0);
  EXPECT_EQ(0, cycle(0, 0)[0]);
  EXPECT_EQ((std::vector<long>{1, 0, 0, 1, 1, 0, 0}), cycle(0, 1));
  EXPECT_EQ(1, cycle(0, 1)[2]);

  std::unique_ptr<ExecStepNode> step(createExecStepLoops(d, range(4, 7), range(0, 4), 11));
  // Position 0 means the text starts with this prefix; the lines after it are not compared.
  EXPECT_EQ(0u, simtest::transcription(*step).find("[NestedLoops]\nnest_count=2\nframeloc=11\nin_"
                                                   "ctrl=0\nin_ctrl=1\nin_data=2\nin_data=3\n"));
}
