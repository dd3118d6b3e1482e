/*
 * Compares the operators and the steps built on them with native integer arithmetic and with small
 * worked tables. Single operators are applied directly to references backed by GMP integers. Steps
 * come from the createExecStep functions, get their inputs and outputs, join a model and run once
 * per cycle on values loaded into its locations. Inputs count in the order in which they are
 * added, which decides the roles of select, data and shift. The transcription test checks the text
 * that describes a step without running it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "execution_support.h"

using namespace simulation;
using simtest::describe;
using simtest::mpz;
using simtest::Refs;

namespace {

typedef __int128 Wide;

// Applies a one-operand operator to fresh references, so no earlier result can leak in: r.x backs
// the operand r.a, and value() reads what was written to r.out.
template <class P>
long unary(P& op, long in) {
  Refs r;
  mpz_set_si(r.x.value, in);
  op.apply1Op(r.out, r.a);
  return r.value();
}

// Native references for values below 2^62.
bool bitOf(long long v, int i) { return ((v >> (i < 63 ? i : 63)) & 1) != 0; }

long long nativeParity(long long v, int w) {
  int n = 0;
  // A width below 1 counts as 1, as in the operator: the parity of 3 is then 1, from bit 0 alone.
  for (int i = 0; i < (w < 1 ? 1 : w); ++i) n += bitOf(v, i);
  return n & 1;
}

// A model with one step and its locations 0..n-1 set per cycle.
struct StepRun {
  explicit StepRun(int locations) : t(locations) {}
  void add(ExecutionStep* step) { t.model.appendStep(step); }
  void run(const std::vector<long>& values) {
    // The model starts at the first run, after the test has added its steps. Later runs keep its
    // state and overwrite just the locations for which values are given.
    if (!started) t.start();
    started = true;
    for (std::size_t i = 0; i < values.size(); ++i) t.set(static_cast<int>(i), values[i]);
    t.cycle();
  }
  simtest::Model t;
  bool started = false;
};

}  // namespace

TEST(ArithmeticSteps, MatchNativeWideArithmetic) {
  std::mt19937_64 random(5);
  StepRun s(7);
  OperatorInfo d;
  s.add(createExecStepAdd(d, 3, 0, 1));
  s.add(createExecStepSub(d, 4, 0, 1));
  s.add(createExecStepMult(d, 5, 0, 1));
  s.add(createExecStepAddSub(d, 6, 0, 1, 2));
  for (int i = 0; i < 500; ++i) {
    // Operands lie in [-2^61, 2^61), so the native sum and difference cannot overflow. Every fifth
    // b equals a, which makes the difference 0.
    const long a = static_cast<long>(random() >> 2) - (1l << 61);
    const long b = i % 5 == 0 ? a : static_cast<long>(random() >> 2) - (1l << 61);
    // The control runs from -2 to 2, since any nonzero value, negative ones included, selects the
    // addition.
    const long control = static_cast<long>(random() % 5) - 2;
    s.run({a, b, control});
    EXPECT_EQ(std::to_string(static_cast<long long>(a) + b), s.t.getText(3));
    EXPECT_EQ(std::to_string(static_cast<long long>(a) - b), s.t.getText(4));
    const Wide p = static_cast<Wide>(a) * b;
    MPZ ref;
    // The 128-bit product is rebuilt as signed high half times 2^64 plus unsigned low half. For -1
    // that is -1 * 2^64 + (2^64 - 1) = -1.
    mpz_set_si(ref.value, static_cast<long>(p >> 64));
    mpz_mul_2exp(ref.value, ref.value, 64);
    mpz_add_ui(ref.value, ref.value,
               static_cast<unsigned long>(static_cast<unsigned __int128>(p) & ~0ul));
    EXPECT_EQ(mpzToString(ref, 10), s.t.getText(5));
    EXPECT_EQ(control != 0 ? s.t.getText(3) : s.t.getText(4), s.t.getText(6))
        << "control " << control;
  }
}

TEST(ArithmeticSteps, ComparisonsNeedTwoAddedInputs) {
  StepRun s(4);
  OperatorInfo d;
  // The comparison factories take just the output location, so both operands must be added before
  // the step runs.
  ExecStepNode* eq = createExecStepEqual(d, 2);
  eq->addInput(0);
  eq->addInput(1);
  ExecStepNode* ne = createExecStepNEqual(d, 3);
  ne->addInput(0);
  ne->addInput(1);
  s.add(eq);
  s.add(ne);
  const long cases[][2] = {{-1, -1}, {5, -5}, {0, 0}, {7, 8}};
  for (const auto& c : cases) {
    s.run({c[0], c[1]});
    EXPECT_EQ(c[0] == c[1] ? 1 : 0, s.t.get(2));
    EXPECT_EQ(c[0] != c[1] ? 1 : 0, s.t.get(3));
  }
}

TEST(Reductions, MatchNativeBitLoops) {
  std::mt19937_64 random(9);
  for (int w : {1, 2, 3, 8, 31, 32, 61}) {
    for (int isSigned = 0; isSigned < 2; ++isSigned) {
      OperatorInfo d = describe({w, isSigned});
      PAndReduce<0> andR(d);
      PAndReduce<1> nandR(d);
      POrReduce<0> orR(d);
      POrReduce<1> norR(d);
      PXOrReduce<0> xorR(d);
      PXOrReduce<1> nxorR(d);
      PSignBit<0> sign(d);
      PSignBit<1> nsign(d);
      for (int i = 0; i < 300; ++i) {
        // The second shift spreads the values over many magnitudes. Without it, nearly all of them
        // would have high bits set.
        long long v = static_cast<long long>(random() >> 3) >> (random() % 60);
        if (i % 3 == 0) v = -v;
        // Random values hardly ever have all low bits set, so this supplies them: for w = 3 it
        // gives 7 for even i and 6 for odd i.
        if (i % 7 == 0) v = (1ll << w) - 1 - (i % 2);
        bool all;
        // A signed value has all bits set when it is -1. An unsigned one needs its w low bits set
        // and bit w clear: at w = 3, 7 passes and 15 fails. Bits above w are not looked at, so 23
        // passes too.
        if (isSigned) {
          all = v == -1;
        } else {
          all = true;
          for (int k = 0; k < w; ++k) all = all && bitOf(v, k);
          all = all && !bitOf(v, w);
        }
        EXPECT_EQ(all ? 1 : 0, unary(andR, v)) << v << " w " << w << " signed " << isSigned;
        EXPECT_EQ(all ? 0 : 1, unary(nandR, v));
        // The OR reduction looks at the whole value and not just at w bits: at w = 3, the value 8
        // still gives 1.
        EXPECT_EQ(v != 0 ? 1 : 0, unary(orR, v));
        EXPECT_EQ(v == 0 ? 1 : 0, unary(norR, v));
        EXPECT_EQ(nativeParity(v, w), unary(xorR, v)) << v << " w " << w;
        EXPECT_EQ(1 - nativeParity(v, w), unary(nxorR, v));
        // The sign is bit w - 1 whether or not the operand is described as signed.
        EXPECT_EQ(bitOf(v, w - 1) ? 1 : 0, unary(sign, v));
        EXPECT_EQ(bitOf(v, w - 1) ? 0 : 1, unary(nsign, v));
      }
    }
  }
}

TEST(Reductions, EdgeCases) {
  OperatorInfo unsigned3 = describe({3, 0});
  OperatorInfo signed3 = describe({3, 1});
  PAndReduce<0> andU(unsigned3);
  PAndReduce<0> andS(signed3);
  EXPECT_EQ(1, unary(andU, 7));
  EXPECT_EQ(0, unary(andU, 6));
  EXPECT_EQ(0, unary(andU, 15));
  EXPECT_EQ(1, unary(andS, -1));
  EXPECT_EQ(0, unary(andS, 7));
  for (int w : {0, 1}) {
    OperatorInfo d = describe({w, 0});
    PXOrReduce<0> x(d);
    EXPECT_EQ(1, unary(x, 3));
    EXPECT_EQ(0, unary(x, 2));
  }
  OperatorInfo eight = describe({8});
  PSignBit<0> sign(eight);
  EXPECT_EQ(1, unary(sign, 0x80));
  EXPECT_EQ(1, unary(sign, -1));
  EXPECT_EQ(0, unary(sign, 0x7F));
  // Width 0 stands for no fixed width: the sign of the number itself is taken, so 2^40 gives 0 and
  // -5 gives 1.
  OperatorInfo none = describe({0});
  PSignBit<0> signOfValue(none);
  EXPECT_EQ(1, unary(signOfValue, -5));
  EXPECT_EQ(0, unary(signOfValue, 1l << 40));
}

TEST(BitOperators, NotAndReverse) {
  OperatorInfo masked = describe({4, 1});
  PNot n(masked);
  EXPECT_EQ(-6, unary(n, 5));  // the mask is not applied by the complement
  PBitRev rev(masked);
  EXPECT_EQ(0b1000, unary(rev, 0b0001));
  // Bit 4 lies outside the width of 4 and is dropped, then 0011 is reversed to 1100.
  EXPECT_EQ(0b1100, unary(rev, 0b10011));
  std::mt19937_64 random(2);
  for (unsigned w : {1u, 5u, 32u, 60u}) {
    OperatorInfo d = describe({static_cast<int>(w), 0});
    PBitRev r(d);
    for (int i = 0; i < 100; ++i) {
      long v = static_cast<long>(random() >> 1);
      if (i % 2) v = -v;
      long expected = 0;
      // Bit k moves to w - 1 - k. Bits from w upwards, including the sign of a negative v, must
      // not reach the result.
      for (unsigned k = 0; k < w; ++k)
        if (bitOf(v, static_cast<int>(k))) expected |= 1l << (w - 1 - k);
      EXPECT_EQ(expected, unary(r, v)) << v << " w " << w;
    }
  }
}

TEST(LogicalSteps, CombineAllInputsThenMaskAndInvertOnce) {
  // The first number is the bit width and the second turns masking on.
  OperatorInfo plain = describe({4, 0});
  OperatorInfo masked = describe({4, 1});
  OperatorInfo masked3 = describe({3, 1});
  StepRun s(14);
  auto withInputs = [](ExecStepNode* step, std::vector<int> inputs) {
    for (int i : inputs) step->addInput(i);
    return step;
  };
  s.add(withInputs(createExecStepAnd(plain, 5), {0, 1, 2}));     // 6 & 3 & 5
  // Since the mask comes before the inversion, inverted results are negative: ~1 is -2, where
  // masking afterwards would give 14.
  s.add(withInputs(createExecStepNAnd(masked, 6), {3, 3}));      // ~(1 & 1) masked first
  s.add(withInputs(createExecStepNOr(masked3, 7), {3, 4, 13}));  // ~((1|2|4) mod 8)
  s.add(createExecStepAnd2(masked, 8, 0, 12));                   // unmasked
  s.add(withInputs(createExecStepXor(masked, 9), {0, 1, 2}));    // (6^3^5) mod 16
  s.add(withInputs(createExecStepNXor(plain, 10), {0, 1}));      // ~(6^3)
  s.add(withInputs(createExecStepOr(masked3, 11), {0, 12}));     // (6 | -1) mod 8
  // Values are given by location: 0 to 4, 12 and 13 are inputs, and the zeros fill the outputs 5
  // to 11 before the steps write them.
  s.run({6, 3, 5, 1, 2, 0, 0, 0, 0, 0, 0, 0, -1, 4});
  EXPECT_EQ(0, s.t.get(5));
  EXPECT_EQ(-2, s.t.get(6));
  EXPECT_EQ(-8, s.t.get(7));
  EXPECT_EQ(6, s.t.get(8));
  EXPECT_EQ(0, s.t.get(9));
  EXPECT_EQ(-6, s.t.get(10));
  EXPECT_EQ(7, s.t.get(11));
}

TEST(LogicalSteps, RandomInputsMatchNativeLogic) {
  std::mt19937_64 random(4);
  for (int inputs = 2; inputs <= 5; ++inputs) {
    OperatorInfo d = describe({20, 1});
    // Locations 0 to inputs - 1 hold the operands, and the three results follow directly after
    // them.
    StepRun s(inputs + 3);
    ExecStepNode* a = createExecStepNAnd(d, inputs);
    ExecStepNode* o = createExecStepOr(d, inputs + 1);
    ExecStepNode* x = createExecStepNXor(d, inputs + 2);
    for (int i = 0; i < inputs; ++i) {
      a->addInput(i);
      o->addInput(i);
      x->addInput(i);
    }
    s.add(a);
    s.add(o);
    s.add(x);
    for (int round = 0; round < 50; ++round) {
      std::vector<long> values;
      long all = -1, any = 0, parity = 0;
      for (int i = 0; i < inputs; ++i) {
        // The values are signed and up to 44 bits wide, well beyond the 20-bit mask, so a
        // forgotten mask would show.
        values.push_back(static_cast<long>(random() >> 20) - (1l << 43));
        all &= values.back();
        any |= values.back();
        parity ^= values.back();
      }
      s.run(values);
      const long mask = (1l << 20) - 1;
      EXPECT_EQ(~(all & mask), s.t.get(inputs));
      EXPECT_EQ(any & mask, s.t.get(inputs + 1));
      EXPECT_EQ(~(parity & mask), s.t.get(inputs + 2));
    }
  }
}

TEST(ControlSteps, MuxSelectorAndLdExp) {
  // For the mux the number counts the data inputs. The selector takes the number of alternatives,
  // default included, and the first alternative that counts as invalid. For LdExp a nonzero number
  // reverses the shift.
  OperatorInfo mux3 = describe({3});
  OperatorInfo sel = describe({3, 2});
  OperatorInfo forward = describe({0});
  OperatorInfo reverse = describe({1});
  StepRun s(16);
  // Mux: select at 0, data at 1..3; outputs 4 and valid 5.
  ExecStepNode* mux = createExecStepMux(mux3, 4);
  for (int i = 0; i < 4; ++i) mux->addInput(i);
  mux->addOutput(5);
  // Selector: default 6, select 1 at 7, data 1 at 8, select 2 at 9, data 2
  // at 10; outputs 11 and valid 12.
  ExecStepNode* selector = createExecStepSelector(sel, 11);
  for (int i = 6; i <= 10; ++i) selector->addInput(i);
  selector->addOutput(12);
  // LdExp: value 8, shift 9 (shared with the selector's select 2).
  ExecStepNode* ld = createExecStepLdExp(forward, 13);
  ld->addInput(8);
  ld->addInput(9);
  ld->addOutput(14);
  ExecStepNode* ldReverse = createExecStepLdExp(reverse, 15);
  ldReverse->addInput(8);
  ldReverse->addInput(9);
  s.add(mux);
  s.add(selector);
  s.add(ld);
  s.add(ldReverse);
  struct Case {
    long select, sel1, sel2;
    long mux, muxValid, selOut, selValid, ld, ldReverse;
  };
  // In the first row select 3 is beyond the three data inputs, so the mux gives 0 and valid 0.
  // With no select set, the selector passes its default 60, also with valid 0.
  const Case cases[] = {
      {3, 0, 0, 0, 0, 60, 0, 81, 81},      // mux out of range; no select
      {2, 1, 1, 33, 1, 81, 1, 162, 40},    // select 1 first (valid, below 2)
      {-1, 0, 1, 0, 0, 100, 0, 162, 40},   // select 2 is the first invalid alternative
      {0, 0, -2, 11, 1, 100, 0, 20, 324},  // shift by -2: floor(81 / 4) = 20; reversed 81 * 4
      {1, 0, -3, 22, 1, 100, 0, 10, 648},
  };
  for (const Case& c : cases) {
    // Location 9 serves as sel2 and as the shift count, and location 8 holds 81 both as data and
    // as the value to shift, which ties the selector and LdExp columns together.
    s.run({c.select, 11, 22, 33, 0, 0, 60, c.sel1, 81, c.sel2, 100});
    EXPECT_EQ(c.mux, s.t.get(4)) << "select " << c.select;
    EXPECT_EQ(c.muxValid, s.t.get(5));
    EXPECT_EQ(c.selOut, s.t.get(11));
    EXPECT_EQ(c.selValid, s.t.get(12));
    EXPECT_EQ(c.ld, s.t.get(13));
    EXPECT_EQ(1, s.t.get(14));
    EXPECT_EQ(c.ldReverse, s.t.get(15));
  }
}

TEST(ControlOperators, DirectUse) {
  OperatorInfo two = describe({2});
  PMux mux(two);
  mux.m_values[0] = 1;
  // dataSelect returns the index of an input, not of an alternative. Input 0 is the select itself,
  // so select 1 means input 2, and -1 means that none is chosen.
  EXPECT_EQ(2, mux.dataSelect());
  EXPECT_TRUE(mux.isValid());
  for (int select : {2, -1}) {
    mux.m_values[0] = select;
    EXPECT_EQ(-1, mux.dataSelect());
    EXPECT_FALSE(mux.isValid());
  }
  OperatorInfo three = describe({3, 2});
  PSelector selector(three);
  // m_ports lists the inputs whose values steer the operator. With three alternatives these are
  // the selects at 1 and 3, and m_values holds their values in the same order.
  EXPECT_EQ((std::vector<unsigned>{1, 3}), selector.m_ports);
  selector.m_values = {0, 1};
  EXPECT_EQ(4, selector.dataSelect());
  EXPECT_FALSE(selector.isValid());
  // When several selects are set the first wins, so input 2 is passed and not input 4.
  selector.m_values = {1, 1};
  EXPECT_EQ(2, selector.dataSelect());
  EXPECT_TRUE(selector.isValid());
  OperatorInfo one = describe({1, 5});
  PSelector single(one);
  EXPECT_EQ(0, single.dataSelect());
  OperatorInfo rev = describe({1});
  PLdExp<FixedRef> ld(rev);
  EXPECT_EQ((std::vector<unsigned>{1}), ld.m_ports);
  // Reversed, a shift by -3 goes left: -5 * 8 = -40.
  ld.m_values[0] = -3;
  EXPECT_EQ(-40, unary(ld, -5));
  Refs r;
  mpz_set_si(r.x.value, -5);
  OperatorInfo fwd = describe({0});
  PLdExp<FixedRef> right(fwd);
  // The smallest int has no positive counterpart in int, so a plain negation of the shift would
  // overflow. Shifting -5 right that far rounds down to -1, not to 0.
  right.m_values[0] = std::numeric_limits<int>::min();
  right.apply1Op(r.out, r.a);
  EXPECT_EQ(-1, r.value());
}

TEST(BitFieldOperators, ExtractChooseAndCombine) {
  // The numbers are the sign extension flag, the field width and then one position per element: 4
  // for element 0 and 0 for element 1.
  OperatorInfo extract = describe({1, 4, 4, 0});
  PBitExtract e(extract);
  EXPECT_EQ(-1, unary(e, 0xF0));
  EXPECT_EQ(7, unary(e, 0x70));
  e.setElement(1);  // position 0
  // The low nibble of 0x1D is 13. Its top bit is set, so sign extension gives 13 - 16 = -3.
  EXPECT_EQ(-3, unary(e, 0x1D));
  OperatorInfo zeroExtend = describe({0, 4, -4});
  PBitExtract left(zeroExtend);
  EXPECT_EQ(0, unary(left, 0xFF));  // shifted left by 4: low nibble empty
  // A width of 0 yields 0 even when sign extension is asked for, as there is no top bit to extend.
  OperatorInfo empty = describe({1, 0, 0});
  PBitExtract none(empty);
  EXPECT_EQ(0, unary(none, -1));

  std::mt19937_64 random(8);
  for (int round = 0; round < 200; ++round) {
    // Position and width together reach at most bit 58, inside the operand's range, so the native
    // shift and mask are exact.
    const int pos = static_cast<int>(random() % 40);
    const int w = 1 + static_cast<int>(random() % 20);
    const int signExtend = static_cast<int>(random() % 2);
    OperatorInfo d = describe({signExtend, w, pos});
    PBitExtract x(d);
    const long v = static_cast<long>(random() >> 2) - (1l << 61);
    long field = (v >> pos) & ((1l << w) - 1);
    if (signExtend && (field >> (w - 1)) & 1) field -= 1l << w;
    EXPECT_EQ(field, unary(x, v)) << v << " pos " << pos << " w " << w;
  }

  OperatorInfo choose = describe({3, 0});
  PChooseBits c(choose);
  // Output bit i is taken from the input bit at the i-th listed position: bit 3 goes to bit 0, and
  // bit 0 goes to bit 1.
  EXPECT_EQ(0b01, unary(c, 0b1000));
  EXPECT_EQ(0b10, unary(c, 0b0001));

  OperatorInfo combine = describe({0, 4, 8});
  combine.m_outTypes = {&WideFixedType::legacy};
  PBitCombine b(combine);
  Refs r;
  mpz_set_ui(r.x.value, 0xA);
  mpz_set_ui(r.y.value, 0xB);
  // The element number names the field that the second operand fills, while the first operand
  // carries the fields combined so far. Element 1 starts at bit 4: 0xA | 0xB << 4 = 0xBA.
  b.setElement(1);
  b.apply2Op(r.out, r.a, r.b);
  EXPECT_EQ(0xBA, r.value());
  // The result is fed back as the first operand, the same left-to-right chaining by which more
  // than two inputs are combined.
  mpz_set(r.x.value, r.o.value);
  mpz_set_ui(r.y.value, 0xC);
  b.setElement(2);
  b.apply2Op(r.out, r.a, r.b);
  EXPECT_EQ(0xCBA, r.value());

  StepRun s(4);
  ExecStepNode* step = createExecStepBitCombine(combine, 3);
  for (int i = 0; i < 3; ++i) step->addInput(i);
  s.add(step);
  s.run({0x1A, 0x1B, 0xC});  // each field masked to its place
  EXPECT_EQ(0xCBA, s.t.get(3));
}

TEST(OperatorSteps, TranscriptionsNameKindParametersAndLocations) {
  // One description serves different kinds, and each reads the numbers its own way. The 4 is a bit
  // width for Not, the first bit position for BitCombine, and a flag for LdExp, which is printed
  // as 1.
  OperatorInfo d = describe({4, 1, 2, 3});
  d.m_outTypes = {&WideFixedType::legacy};
  // This step never joins a model, so the test has to free it itself.
  std::unique_ptr<ExecStepNode> xorStep(createExecStepXor(d, 9));
  for (int i : {1, 2, 3}) xorStep->addInput(i);
  EXPECT_EQ("[Xor]\nbitwidth=4\nbitwidth=4\nmask_output=1\nbitwise=3\nin 1\nin 2\nin 3\nout 9\n",
            simtest::transcription(*xorStep));
  const struct {
    ExecStepNode* step;
    const char* text;
  } cases[] = {
      {createExecStepId(d, 1, 0), "[Assign]\nin 0\nout 1\n"},
      {createExecStepNot(d, 1, 0), "[Not]\nbitwidth=4\nmask_output=1\nin 0\nout 1\n"},
      {createExecStepBitRev(d, 1, 0),
       "[BitRev]\nbitwidth=4\nbitwidth=4\nmask_output=1\nin 0\nout 1\n"},
      {createExecStepRedNand(d, 1, 0), "[NAndReduce]\nbitwidth=4\nsigned=1\nin 0\nout 1\n"},
      {createExecStepRedOr(d, 1, 0), "[OrReduce]\nbitwidth=4\nin 0\nout 1\n"},
      {createExecStepRedNXor(d, 1, 0), "[NXorReduce]\nbitwidth=4\nsigned=1\nin 0\nout 1\n"},
      {createExecStepNSign(d, 1, 0), "[NSignBit]\nbitwidth=4\nin 0\nout 1\n"},
      {createExecStepBitExtract(d, 1, 0), "[BitExtract]\nwidth=1\nsign_extend=1\nin 0\nout 1\n"},
      {createExecStepChooseBits(d, 1, 0), "[ChooseBits]\nin 0\nout 1\n"},
      {createExecStepBiased(d, 1, 0), "[BiasedRound]\nbit=4\nin 0\nout 1\n"},
      {createExecStepUnbiased(d, 1, 0), "[UnbiasedRound]\nbit=4\nin 0\nout 1\n"},
      {createExecStepAdd(d, 2, 0, 1), "[Add]\nin 0\nin 1\nout 2\n"},
      {createExecStepMult(d, 2, 0, 1), "[Mult]\nin 0\nin 1\nout 2\n"},
      {createExecStepAnd2(d, 2, 0, 1),
       "[And]\nbitwidth=4\nbitwidth=4\nmask_output=1\nin 0\nin 1\nout 2\n"},
      {createExecStepNEqual(d, 2), "[CompareNE]\nout 2\n"},
      {createExecStepFPAdd(d, 2, 0, 1), "[FloatAddFlush]\nin 0\nin 1\nout 2\n"},
      {createExecStepFPSub(d, 2, 0, 1), "[FloatSubFlush]\nin 0\nin 1\nout 2\n"},
      {createExecStepFPMult(d, 2, 0, 1), "[FloatMultFlush]\nin 0\nin 1\nout 2\n"},
      {createExecStepBitCombine(d, 2),
       "[BitCombine]\nbitpos=4\nbitpos=1\nbitpos=2\nbitpos=3\nbitwise=0\nout 2\n"},
      {createExecStepMux(d, 2), "[Mux]\nout 2\n"},
      {createExecStepSelector(d, 2), "[Selector]\nfirst_invalid=1\nout 2\n"},
      {createExecStepLdExp(d, 2), "[LdExp]\nreverse=1\nout 2\n"},
      {createExecStepAddSub(d, 3, 0, 1, 2), "[AddSubCtrl]\nin 0\nin 1\nin 2\nout 3\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, simtest::transcription(*c.step));
    // These steps are not appended to a model either, so they are deleted here after their text is
    // taken.
    delete c.step;
  }
}

TEST(OperatorTemplates, WorkOverTheOtherReferenceKinds) {
  OperatorInfo d;
  DoubleRef out(&SysDoubleType::builtIn);
  DoubleRef a(&SysDoubleType::builtIn);
  DoubleRef b(&SysDoubleType::builtIn);
  a.getRef() = 1.5;
  b.getRef() = std::nan("");
  PAddOp<DoubleRef> add(d);
  add.apply2Op(out, a, a);
  EXPECT_EQ(3.0, out.getRef());
  PCompareNE<DoubleRef> ne(d);
  ne.apply2Op(out, a, b);
  // Inequality is "less or greater", unlike the host's !=, so with a NaN both PCompareNE and
  // PCompareEQ give 0. Neither may be computed as the inverse of the other.
  EXPECT_EQ(0.0, out.getRef());  // unordered: neither less than the other
  PCompareEQ<DoubleRef> eq(d);
  eq.apply2Op(out, b, b);
  EXPECT_EQ(0.0, out.getRef());
  PMultOp<DoubleRef> mult(d);
  // initReduce sets the start value of a reduction, which for a product is the neutral 1.
  mult.initReduce(out);
  EXPECT_EQ(1.0, out.getRef());
  OperatorInfo fwd = describe({0});
  PLdExp<SingleRef> ld(fwd);
  SingleRef x(&SysSingleType::builtIn);
  SingleRef y(&SysSingleType::builtIn);
  x.getRef() = 3.0f;
  // On a floating-point value the shift scales by a power of two and loses no fraction: 3 * 2^-1
  // is 1.5, where the fixed form would round down to 1.
  ld.m_values[0] = -1;
  ld.apply1Op(y, x);
  EXPECT_EQ(1.5f, y.getRef());
  PIdentity<SingleRef> id(d);
  id.apply1Op(x, y);
  EXPECT_EQ(1.5f, x.getRef());
}
