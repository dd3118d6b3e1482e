/*
 * Checks the primitive steps one at a time against GMP references, then the step nodes' location
 * lists and the operator descriptions around them. Most arithmetic tests hand a step and a
 * reference function to a shared helper, which loads an input, cycles a two-location model and
 * compares the output as decimal text. Other tests build their own model where several steps or
 * outputs interact, or compare a step's transcription without running it. Restriction handlers are
 * installed as local objects and must be alive while a bad index or a wrong reference kind is
 * tried.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::mpz;

namespace {

// Runs a one-input step (input location 0, output location 1) on each
// value and compares with the reference; the output location starts at
// `start` every time.
void checkUnaryStep(ExecutionStep* step, const std::vector<MPZ>& inputs,
                    const std::function<void(mpz_ptr, mpz_srcptr)>& reference, long start = 0) {
  // One model serves the whole list of inputs, so both locations are written again before each
  // cycle and no result carries over.
  simtest::Model t(2);
  t.model.appendStep(step);
  t.start();
  MPZ expected;
  for (const MPZ& in : inputs) {
    t.setZ(0, in);
    t.set(1, start);
    // The reference sees the same old output as the step. This matters for a step that edits its
    // output, such as SetBit; other references simply overwrite it.
    mpz_set_si(expected.value, start);
    reference(expected.value, in.value);
    t.cycle();
    EXPECT_EQ(simulation::mpzToString(expected, 10), t.getText(1))
        << "input " << simulation::mpzToString(in, 10);
  }
}

// Random values of several widths, both signs, with the edge cases.
std::vector<MPZ> operands() {
  testsupport::RandomOperands random(3);
  std::vector<MPZ> values;
  // Twelve values for each of twelve widths, grouped around the limits of 32-bit and 64-bit words,
  // where a switch between word and multi-word arithmetic would show.
  for (unsigned w : {1u, 2u, 8u, 31u, 32u, 33u, 62u, 63u, 64u, 65u, 130u, 300u}) {
    for (int i = 0; i < 12; ++i) {
      values.emplace_back();
      random.signedOperand(values.back().value, w);
    }
  }
  return values;
}

void powerOfTwo(mpz_ptr out, unsigned long n) { mpz_ui_pow_ui(out, 2, n); }

}  // namespace

TEST(PrimitiveSteps, ShiftIsAFloorShiftEitherWay) {
  // Positive counts shift right and negative ones left.
  for (int s : {-70, -62, -61, -33, -2, -1, 0, 1, 2, 31, 62, 63, 64, 65, 200}) {
    checkUnaryStep(createExecStepShift(s, 1, 0), operands(), [s](mpz_ptr out, mpz_srcptr in) {
      MPZ p;
      powerOfTwo(p.value, static_cast<unsigned long>(s < 0 ? -s : s));
      // A count of 0 takes the multiplying branch with a factor of 1 and leaves the value alone.
      if (s > 0)
        mpz_fdiv_q(out, in, p.value);
      else
        mpz_mul(out, in, p.value);
    });
  }
  // -3 / 2 is -1.5 and floors to -2; truncation would give -1.
  checkUnaryStep(createExecStepShift(1, 1, 0), {mpz(-3)},
                 [](mpz_ptr out, mpz_srcptr) { mpz_set_si(out, -2); });
  // A count of -2 multiplies by 4, so -3 becomes -12.
  checkUnaryStep(createExecStepShift(-2, 1, 0), {mpz(-3)},
                 [](mpz_ptr out, mpz_srcptr) { mpz_set_si(out, -12); });
}

TEST(PrimitiveSteps, MaskKeepsTheLowBitsNonNegative) {
  for (unsigned w : {0u, 1u, 4u, 32u, 62u, 63u, 64u, 100u}) {
    checkUnaryStep(createExecStepMask(w, 1, 0), operands(), [w](mpz_ptr out, mpz_srcptr in) {
      // mpz_and treats a negative number as two's complement with endless leading ones, so -1
      // masked to 4 bits is 15. Width 0 makes the mask 2^0 - 1 = 0 and the result 0.
      MPZ mask;
      powerOfTwo(mask.value, w);
      mpz_sub_ui(mask.value, mask.value, 1);
      mpz_and(out, in, mask.value);
    });
  }
  checkUnaryStep(createExecStepMask(4, 1, 0), {mpz(-1)},
                 [](mpz_ptr out, mpz_srcptr) { mpz_set_ui(out, 15); });
}

TEST(PrimitiveSteps, ReduceReadsTheLowBitsAsTwosComplement) {
  for (unsigned w : {1u, 2u, 8u, 32u, 33u, 62u, 63u, 64u, 65u, 129u}) {
    checkUnaryStep(createExecStepReduce(w, 1, 0), operands(), [w](mpz_ptr out, mpz_srcptr in) {
      // Adding half before the modulo and taking it off afterwards maps the input into -half to
      // half - 1. For w = 8, 200 goes to 328, then 72, then -56. The expression w - 1 needs w to
      // be at least 1, so width 0 is checked in the table below.
      MPZ half;
      MPZ full;
      powerOfTwo(half.value, w - 1);
      powerOfTwo(full.value, w);
      mpz_add(out, in, half.value);
      mpz_mod(out, out, full.value);
      mpz_sub(out, out, half.value);
    });
  }
  // Covers both ends of the range: one bit holds just -1 and 0, 0x17F = 383 keeps its low byte
  // 0x7F and stays positive at 127, and width 0 gives 0 for any input.
  const struct {
    unsigned w;
    long in;
    long out;
  } cases[] = {{1, 1, -1}, {1, 2, 0}, {8, 200, -56}, {8, 0x17F, 127}, {0, -7, 0}};
  for (const auto& c : cases) {
    const long out = c.out;
    checkUnaryStep(createExecStepReduce(c.w, 1, 0), {mpz(c.in)},
                   [out](mpz_ptr o, mpz_srcptr) { mpz_set_si(o, out); });
  }
}

TEST(PrimitiveSteps, ReduceRepointsTheScratchReferenceFirst) {
  // An add leaves the scratch reference on its second input; a reduce
  // must not subtract into that location.
  simtest::Model t(4);
  OperatorInfo d;
  t.model.appendStep(createExecStepAdd(d, 2, 0, 1));
  t.model.appendStep(createExecStepReduce(8, 3, 2));
  t.start();
  t.set(0, 100);
  t.set(1, 100);
  t.cycle();
  // Location 1 is the add's second input and must still hold 100 after the reduce, while the sum
  // 200 becomes 200 - 256 = -56 in location 3.
  EXPECT_EQ(100, t.get(1));
  EXPECT_EQ(-56, t.get(3));
}

TEST(PrimitiveSteps, SetBitAndTestBit) {
  for (unsigned p : {0u, 3u, 63u, 64u, 100u}) {
    // The step changes one bit and keeps the rest of the output. The negative start value has ones
    // above its magnitude, so clearing bit 100 really changes it.
    checkUnaryStep(
        createExecStepSetBit(p, 1, 0), operands(),
        [p](mpz_ptr out, mpz_srcptr in) {
          MPZ bit;
          powerOfTwo(bit.value, p);
          if (mpz_sgn(in) != 0) {
            mpz_ior(out, out, bit.value);
          } else {
            // The complement has every bit set except p, so the and clears just that bit.
            mpz_com(bit.value, bit.value);
            mpz_and(out, out, bit.value);
          }
        },
        -1234567);
    checkUnaryStep(createExecStepTestBit(p, 1, 0), operands(), [p](mpz_ptr out, mpz_srcptr in) {
      MPZ p2;
      powerOfTwo(p2.value, p);
      // Floor division brings bit p down to bit 0 and keeps the sign, so positions past the top of
      // a negative number read as 1. For bit 100, -1 gives 1 and 1 gives 0.
      mpz_fdiv_q(out, in, p2.value);
      mpz_set_ui(out, mpz_odd_p(out) ? 1 : 0);
    });
  }
  checkUnaryStep(createExecStepTestBit(100, 1, 0), {mpz(-1)},
                 [](mpz_ptr o, mpz_srcptr) { mpz_set_ui(o, 1); });
  checkUnaryStep(createExecStepTestBit(100, 1, 0), {mpz(1)},
                 [](mpz_ptr o, mpz_srcptr) { mpz_set_ui(o, 0); });
  // Bit 2 of 0xF1 is clear, so a non-zero input, negative included, gives 0xF5 and a zero input
  // leaves 0xF1.
  checkUnaryStep(
      createExecStepSetBit(2, 1, 0), {mpz(-5), mpz(0)},
      [](mpz_ptr o, mpz_srcptr in) { mpz_set_ui(o, mpz_sgn(in) ? 0xF5 : 0xF1); }, 0xF1);
}

TEST(PrimitiveSteps, ConstantWritesItsValue) {
  simtest::Model t(1);
  // Base 0 lets the 0x prefix choose the base. The value is wider than a word and negative, so
  // both its length and its sign must survive.
  t.model.appendStep(createExecStepConst(testsupport::mpzOf("-0x123456789abcdef0123456789", 0), 0));
  t.start();
  t.cycle();
  EXPECT_EQ("-123456789ABCDEF0123456789", t.getText(0, -16));
}

TEST(PrimitiveSteps, LookupMapWithAndWithoutHitFlag) {
  simtest::Model t(5);
  ExecStepLookupMap* withHit = createExecStepLookupMap(1, 0);
  withHit->addToMap(mpz(-1), mpz(10));
  // This key is 2^64 - 1, whose low 64 bits equal those of -1; the two must stay separate entries.
  withHit->addToMap(testsupport::mpzOf("0xFFFFFFFFFFFFFFFF", 0), mpz(20));
  withHit->addToMap(mpz(-1), mpz(11));  // replaces
  withHit->hitOutput(2);
  // The second call replaces the hit location, so 3 receives the flag and 2 is left untouched.
  withHit->hitOutput(3);  // stays at two outputs
  ExecStepLookupMap* noHit = createExecStepLookupMap(4, 0);
  t.model.appendStep(withHit);
  t.model.appendStep(noHit);
  t.start();
  struct Case {
    const char* key;
    long value;
    long hit;
  };
  // The last key is 2^64 - 2, one below a stored key. A miss gives value 0 and flag 0.
  const Case cases[] = {
      {"-1", 11, 1}, {"0xFFFFFFFFFFFFFFFF", 20, 1}, {"0", 0, 0}, {"18446744073709551614", 0, 0}};
  for (const Case& c : cases) {
    t.setZ(0, testsupport::mpzOf(c.key, 0));
    // The preset 99 tells a written 0 apart from a location that was not written.
    t.set(2, 99);
    t.set(3, 99);
    t.set(4, 99);
    t.cycle();
    EXPECT_EQ(c.value, t.get(1)) << c.key;
    EXPECT_EQ(99, t.get(2));
    EXPECT_EQ(c.hit, t.get(3)) << c.key;
    EXPECT_EQ(0, t.get(4)) << "an empty map gives 0";
  }
  // Keys are listed in ascending order, -1 appears once with its replaced value, and the hit
  // location is listed as a second output.
  EXPECT_EQ("[LookUpTable]\n-1:11\n18446744073709551615:20\nin 0\nout 1\nout 3\n",
            simtest::transcription(*withHit));
}

TEST(PrimitiveSteps, TranscriptionsNameKindAndParameters) {
  // The factories take the output location before the input, whereas the transcription prints the
  // input first. These steps join no model, so the array owns them.
  std::unique_ptr<ExecStepNode> steps[] = {
      std::unique_ptr<ExecStepNode>(createExecStepConst(mpz(5), 12)),
      std::unique_ptr<ExecStepNode>(createExecStepShift(-3, 2, 1)),
      std::unique_ptr<ExecStepNode>(createExecStepMask(7, 2, 1)),
      std::unique_ptr<ExecStepNode>(createExecStepReduce(9, 2, 1)),
      std::unique_ptr<ExecStepNode>(createExecStepSetBit(4, 2, 1)),
      std::unique_ptr<ExecStepNode>(createExecStepTestBit(5, -2, -1)),
  };
  const char* texts[] = {
      "[Constant]\nvalue=5\nout 12\n",  "[Shift]\nshift=-3\nin 1\nout 2\n",
      "[Mask]\nwidth=7\nin 1\nout 2\n", "[Reduce]\nwidth=9\nin 1\nout 2\n",
      "[SetBit]\npos=4\nin 1\nout 2\n", "[TestBit]\npos=5\nin -1\nout -2\n",
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texts[i], simtest::transcription(*steps[i]));
  steps[1]->setEnable(7);  // the enable is not transcribed
  EXPECT_EQ(texts[1], simtest::transcription(*steps[1]));
}

TEST(StepNode, LocationListsAndRewiring) {
  // Turns a violated restriction into an exception, which the try block below depends on.
  testsupport::ThrowingSimulationRestrictions guard;
  OperatorInfo d;
  std::unique_ptr<ExecStepNode> step(createExecStepEqual(d, 9));
  EXPECT_EQ(0u, step->addInput(3));
  EXPECT_EQ(1u, step->addInput(4));
  // The location given to the factory is already output 0, so the added one gets index 1.
  EXPECT_EQ(1u, step->addOutput(10));
  EXPECT_FALSE(step->isEnabled());
  EXPECT_EQ(-1, step->getEnable());
  // Returns the location that was replaced and keeps the position in the list, so 20 is printed
  // before 10.
  EXPECT_EQ(9, step->modifyOutput(0, 20));
  EXPECT_EQ("[CompareEQ]\nin 3\nin 4\nout 20\nout 10\n", simtest::transcription(*step));
  try {
    // Two outputs exist, so index 2 is the first invalid one.
    step->modifyOutput(2, 1);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'index < m_outAddr.size()'"));
    EXPECT_NE(std::string::npos, std::string(e.what()).find("ExecStepNode::modifyOutput"));
  }
  std::unique_ptr<ExecStep1Op> copy(createExecStepMask(3, 5, 6));
  EXPECT_EQ(5, copy->modifyOutput(0, 8));
  EXPECT_EQ("[Mask]\nwidth=3\nin 6\nout 8\n", simtest::transcription(*copy));
}

TEST(StepNode, ReturningHandlerLeavesTheListAlone) {
  simtest::ReturningRestrictions handler;
  std::unique_ptr<ExecStepNode> step(createExecStepConst(mpz(1), 4));
  // This handler returns instead of throwing, so the call runs on and has to report kNoLocation
  // without changing the list.
  EXPECT_EQ(ExecStepNode::kNoLocation, step->modifyOutput(1, 7));
  EXPECT_EQ("[Constant]\nvalue=1\nout 4\n", simtest::transcription(*step));
}

TEST(OperatorDescription, PortsTypesAndState) {
  OperatorInfo d;
  // Data inputs, data outputs, control inputs and control outputs are numbered separately, each
  // from 0. A null type is stored as the legacy wide fixed type.
  EXPECT_EQ(0u, d.dataPortIn(4, nullptr));
  EXPECT_EQ(1u, d.dataPortIn(5, &SysSingleType::builtIn));
  EXPECT_EQ(0u, d.dataPortOut(2, nullptr));
  EXPECT_EQ(0u, d.ctrlPortIn(7));
  EXPECT_EQ(1u, d.ctrlPortIn(8));
  EXPECT_EQ(0u, d.ctrlPortOut(1));
  EXPECT_EQ(&WideFixedType::legacy, d.m_dataIn[0].second);
  EXPECT_EQ(&WideFixedType::legacy, d.m_dataOut[0].second);
  d.m_outTypes = {&SysDoubleType::builtIn};
  d.m_inTypes = {&SysSingleType::builtIn};
  EXPECT_EQ(&SysSingleType::builtIn, d.vtIn(0));
  // Indices 1 and -1 lie outside the one-entry input list and yield the double type instead of
  // failing.
  EXPECT_EQ(&SysDoubleType::builtIn, d.vtIn(1));
  EXPECT_EQ(&SysDoubleType::builtIn, d.vtIn(-1));
  EXPECT_EQ(&SysDoubleType::builtIn, d.vtOut(0));
  MPZ v;
  mpz_set_si(v.value, 42);
  d.initFixedParam(v.value, 0, true);
  EXPECT_EQ(42, mpz_get_si(v.value));
  EXPECT_EQ(0.0, d.getDoubleParam(3, false));
  const OperatorInfo copy = d;
  EXPECT_EQ(d.m_ctrlIn, copy.m_ctrlIn);
  EXPECT_EQ(d.m_dataIn, copy.m_dataIn);

  ControlSignals c;
  c.controlPort(3);
  c.controlPort(1);
  // Ports keep the order of the calls, 3 before 1, and each gets a value that starts at 0.
  EXPECT_EQ((std::vector<unsigned>{3, 1}), c.m_ports);
  EXPECT_EQ((std::vector<int>{0, 0}), c.m_values);
}

TEST(OperatorDescription, FixedStateEntriesAndWrongKinds) {
  OperationFixedState state(3);
  EXPECT_EQ(&WideFixedType::legacy, state.getVType());
  FixedRef::VectorRef view;
  state.copyVectorRefTo(&view);
  EXPECT_EQ(3u, view.size());
  FixedRef r(&WideFixedType::legacy);
  // The bound reference works on the state's own entry, so the 5 written through r appears in
  // state.m_values[2].
  view.bindElem(r, 2);
  EXPECT_TRUE(r.isZero());
  r.setValue(5);
  EXPECT_EQ(5, mpz_get_si(state.m_values[2].value));

  testsupport::ThrowingSimulationRestrictions guard;
  // The state holds fixed-point entries, so asking it for a double or a bool view must raise a
  // restriction.
  DoubleRef::VectorRef doubles;
  try {
    state.copyVectorRefTo(&doubles);
    FAIL();
  } catch (const RestrictionError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Code should be unreachable"));
  }
  EXPECT_THROW(state.getBoolVectorRef(), RestrictionError);
}
