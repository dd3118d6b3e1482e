/*
 * Checks pattern steps against reference definitions computed on GMP integers. A generated table
 * pairs an operation, its widths and four parameters with a lambda that gives the expected
 * pattern; a shared helper loads patterns into a started model, cycles it and compares the output
 * location with the lambda's result. Two tests walk that table, one running the step by itself and
 * one feeding it an input that a mask step computes in the same cycle. The remaining tests use
 * hand-picked values for refused forms, operands overwritten between steps and steps behind an
 * enable. Steps are appended before start(), and inputs are set before cycle().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "execution_support.h"
#include "simulation/pattern_steps.h"

using namespace simulation;

namespace {

// One pattern operation at given widths, with its definition on GMP
// integers: out from the input patterns x, y, z.
struct Case {
  const char* name;
  TableOp op;
  int width;
  // Entry i is the width of the pattern loaded into location i, so the size of the list is also
  // the number of inputs.
  std::vector<int> inputWidths;
  // Handed unchanged to createExecStepPattern, with a meaning that depends on op. A Slice takes
  // its low bit, operand width and signedness in a, b and c; a Mul takes the dropped bits, the two
  // operand widths and the sign flags.
  int a, b, c, d;
  // Inputs the operation does not have arrive as zero, and the result must already be reduced to
  // the output width.
  std::function<void(mpz_ptr, mpz_srcptr, mpz_srcptr, mpz_srcptr)> define;
};

// The pattern of `bits` bits read in two's complement.
void asSigned(mpz_ptr out, mpz_srcptr x, int bits) {
  // The top bit weighs -2^(bits-1) instead of +2^(bits-1), so a pattern with that bit set loses
  // 2^bits. With 8 bits, 200 has bit 7 set and becomes 200 - 256 = -56, while 100 stays 100. bits
  // must be at least 1.
  mpz_set(out, x);
  if (mpz_tstbit(x, static_cast<mp_bitcnt_t>(bits - 1))) {
    MPZ top;
    mpz_ui_pow_ui(top.value, 2, static_cast<unsigned long>(bits));
    mpz_sub(out, out, top.value);
  }
}

// floor(x / 2^n) for either sign of n.
void floorScale(mpz_ptr out, mpz_srcptr x, long n) {
  // Rounding goes toward minus infinity, as an arithmetic shift does: -3 with n = 1 gives -2, not
  // -1. A negative n multiplies, so 5 with n = -3 gives 40.
  if (n >= 0)
    mpz_fdiv_q_2exp(out, x, static_cast<mp_bitcnt_t>(n));
  else
    mpz_mul_2exp(out, x, static_cast<mp_bitcnt_t>(-n));
}

// The floor remainder is non-negative for either sign, which turns a negative intermediate into
// its pattern: -1 at width 8 becomes 255.
void modulo(mpz_ptr out, int width) { mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(width)); }

// Whether a <op> b holds, from c, the sign of a - b.
bool holds(PatternCompare op, int c) {
  // The enumerator's number is the index, so the order here has to follow PatternCompare. Only the
  // sign of c matters, because mpz_cmp promises no particular magnitude.
  const bool byOp[] = {c == 0, c != 0, c<0, c <= 0, c> 0, c >= 0};  // EQ, NE, LT, LE, GT, GE
  return byOp[static_cast<int>(op)];
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // The widths sit on both sides of the 64-bit word limit, with 130 needing three words and 1
  // being the case where the sign bit is the whole pattern.
  for (int w : {1, 7, 32, 63, 64, 65, 130}) {
    const std::vector<int> two{w, w}, three{w, w, w};
    // Computes on unbounded integers and reduces once at the end, so a borrow wraps: 0 - 1 at
    // width 7 is -1, then 127. w and f are captured by value because the lambdas outlive this loop
    // pass.
    const auto ring = [w](void (*f)(mpz_ptr, mpz_srcptr, mpz_srcptr)) {
      return [w, f](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
        f(out, x, y);
        modulo(out, w);
      };
    };
    all.push_back({"Add", TableOp::Add, w, two, 0, 0, 0, 0, ring(mpz_add)});
    // The one-bit third input is added before the reduction, so 127 + 0 + 1 at width 7 wraps to 0.
    all.push_back({"Add carry",
                   TableOp::Add,
                   w,
                   {w, w, 1},
                   0,
                   0,
                   0,
                   0,
                   [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr z) {
                     mpz_add(out, x, y);
                     mpz_add(out, out, z);
                     modulo(out, w);
                   }});
    all.push_back({"Sub", TableOp::Sub, w, two, 0, 0, 0, 0, ring(mpz_sub)});
    all.push_back({"And", TableOp::And, w, two, 0, 0, 0, 0, ring(mpz_and)});
    all.push_back({"Or", TableOp::Or, w, two, 0, 0, 0, 0, ring(mpz_ior)});
    all.push_back({"Xor", TableOp::Xor, w, two, 0, 0, 0, 0, ring(mpz_xor)});
    // The selector is the first input. Its two bits can name four choices but there are two data
    // inputs, so selectors 2 and 3 must give 0.
    all.push_back({"Mux of two",
                   TableOp::Mux,
                   w,
                   {2, w, w},
                   0,
                   0,
                   0,
                   0,
                   [](mpz_ptr out, mpz_srcptr s, mpz_srcptr y, mpz_srcptr z) {
                     if (mpz_cmp_ui(s, 0) == 0)
                       mpz_set(out, y);
                     else if (mpz_cmp_ui(s, 1) == 0)
                       mpz_set(out, z);
                     else
                       mpz_set_ui(out, 0);
                   }});
    // With a single data input, selector 1 already points past the list and gives 0.
    all.push_back({"Mux of one",
                   TableOp::Mux,
                   w,
                   {1, w},
                   0,
                   0,
                   0,
                   0,
                   [](mpz_ptr out, mpz_srcptr s, mpz_srcptr y, mpz_srcptr) {
                     if (mpz_cmp_ui(s, 0) == 0)
                       mpz_set(out, y);
                     else
                       mpz_set_ui(out, 0);
                   }});
    // Signed comparison is listed up to 64 bits only, since the factory refuses it for wider
    // operands.
    for (int op = 0; op < 6; ++op)
      for (int s = 0; s < (w <= 64 ? 2 : 1); ++s)
        all.push_back(
            {"Compare", TableOp::Compare, 1, two, op, w, s, 0,
             [w, op, s](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
               // At width 7, x = 127 and y = 1 compare as 127 > 1 unsigned but as -1 < 1 signed,
               // so LT gives 0 in one case and 1 in the other.
               MPZ a, b;
               if (s) {
                 asSigned(a.value, x, w);
                 asSigned(b.value, y, w);
               } else {
                 mpz_set(a.value, x);
                 mpz_set(b.value, y);
               }
               mpz_set_ui(out, holds(static_cast<PatternCompare>(op), mpz_cmp(a.value, b.value)));
             }});
    // Fields inside, across and beyond the operand, either way.
    for (int low : {-70, -3, 0, 5, w - 1, w + 2, 140})
      for (int out : {1, 20, 64, 65})
        for (int s = 0; s < 2; ++s) {
          // A signed slice needs both the operand and the result to fit a word.
          if (s && (w > 64 || out > 64)) continue;
          all.push_back({"Slice",
                         TableOp::Slice,
                         out,
                         {w},
                         low,
                         w,
                         s,
                         0,
                         [w, low, out, s](mpz_ptr r, mpz_srcptr x, mpz_srcptr, mpz_srcptr) {
                           if (s)
                             asSigned(r, x, w);
                           else
                             mpz_set(r, x);
                           // The sign must be read before scaling, so that positions above the
                           // operand repeat its top bit. For w = 7, x = 64 and low = 9, the signed
                           // value -64 scales to -1 and fills the field with ones; unsigned, the
                           // field is 0. A negative low puts zeros below bit 0.
                           floorScale(r, r, low);
                           modulo(r, out);
                         }});
        }
    // The cases pushed below this point exist for widths up to 64.
    if (w > 64) continue;
    // The word-only operations.
    all.push_back({"AddSub",
                   TableOp::AddSub,
                   w,
                   {w, w, 1},
                   0,
                   0,
                   0,
                   0,
                   [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr z) {
                     // The one-bit third input chooses the direction: 1 adds, 0 subtracts.
                     if (mpz_sgn(z) != 0)
                       mpz_add(out, x, y);
                     else
                       mpz_sub(out, x, y);
                     modulo(out, w);
                   }});
    all.push_back({"Not",
                   TableOp::Not,
                   w,
                   {w},
                   0,
                   0,
                   0,
                   0,
                   [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr, mpz_srcptr) {
                     // mpz_com yields -x - 1, which the reduction turns into the inverted pattern:
                     // 5 at width 7 gives -6, then 122.
                     mpz_com(out, x);
                     modulo(out, w);
                   }});
    // The first operand has its own width wa, while w serves both the second operand and the
    // result. A negative drop shifts the product left.
    for (int wa : {1, 17, 64})
      for (int drop : {-5, 0, 3, 60, 127, 130})
        for (int signs = 0; signs < 4; ++signs)
          all.push_back({"Mul",
                         TableOp::Mul,
                         w,
                         {wa, w},
                         drop,
                         wa,
                         w,
                         signs,
                         [w, wa, drop, signs](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
                           MPZ a, b;
                           // Bit 0 of signs makes x signed and bit 1 makes y signed, so the four
                           // values cover the mixed products too.
                           if (signs & 1)
                             asSigned(a.value, x, wa);
                           else
                             mpz_set(a.value, x);
                           if (signs & 2)
                             asSigned(b.value, y, w);
                           else
                             mpz_set(b.value, y);
                           // The full product is kept until after the scaling, because the dropped
                           // part decides the result. Two 64-bit operands give up to 128 bits:
                           // dropping 127 leaves at most the top bit of an unsigned product, and
                           // dropping 130 leaves 0, or all ones when the product is negative.
                           mpz_mul(out, a.value, b.value);
                           floorScale(out, out, drop);
                           modulo(out, w);
                         }});
    all.push_back({"ShiftLeft",
                   TableOp::ShiftLeft,
                   w,
                   {w, 8},
                   0,
                   0,
                   0,
                   0,
                   [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
                     // The amount is made signed before it is negated, since negating an unsigned
                     // long would wrap to a huge positive number.
                     floorScale(out, x, -static_cast<long>(mpz_get_ui(y)));
                     modulo(out, w);
                   }});
    // c selects the arithmetic form. Amounts at or past the width then give all ones for a
    // negative operand and 0 otherwise.
    for (int s = 0; s < 2; ++s)
      all.push_back({"ShiftRight",
                     TableOp::ShiftRight,
                     w,
                     {w, 8},
                     0,
                     0,
                     s,
                     0,
                     [w, s](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
                       if (s)
                         asSigned(out, x, w);
                       else
                         mpz_set(out, x);
                       floorScale(out, out, static_cast<long>(mpz_get_ui(y)));
                       modulo(out, w);
                     }});
    // Seven result bits are enough for the largest count, 64. mpz_sizeinbase reports 1 for zero,
    // hence the separate case: at width 7, x = 5 gives 7 - 3 = 4 and x = 0 gives 7.
    all.push_back(
        {"Lzc",
         TableOp::Lzc,
         7,
         {w},
         0,
         w,
         0,
         0,
         [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr, mpz_srcptr) {
           mpz_set_ui(out, static_cast<unsigned long>(
                               w - (mpz_sgn(x) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(x, 2)))));
         }});
    // The first input fills the low w bits and the second the rest, so w = 64 would leave the
    // second input no bits.
    if (w < 64)
      all.push_back({"Concat",
                     TableOp::Concat,
                     64,
                     {w, 64 - w},
                     0,
                     w,
                     0,
                     0,
                     [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr y, mpz_srcptr) {
                       mpz_mul_2exp(out, y, static_cast<mp_bitcnt_t>(w));
                       mpz_ior(out, out, x);
                     }});
    // All w bits are ones exactly when the population count is w. This relies on x being a
    // non-negative pattern.
    all.push_back({"ReduceAnd",
                   TableOp::ReduceAnd,
                   1,
                   {w},
                   0,
                   w,
                   0,
                   0,
                   [w](mpz_ptr out, mpz_srcptr x, mpz_srcptr, mpz_srcptr) {
                     mpz_set_ui(out, mpz_popcount(x) == static_cast<mp_bitcnt_t>(w));
                   }});
    all.push_back({"ReduceOr",
                   TableOp::ReduceOr,
                   1,
                   {w},
                   0,
                   0,
                   0,
                   0,
                   [](mpz_ptr out, mpz_srcptr x, mpz_srcptr, mpz_srcptr) {
                     mpz_set_ui(out, mpz_sgn(x) != 0);
                   }});
  }
  return all;
}

// Patterns of `bits` bits: the edges, then random ones; amounts of shifts
// also reach past the width.
std::vector<MPZ> patterns(testsupport::RandomOperands& random, int bits, bool amount, int width) {
  std::vector<MPZ> values(24);
  for (std::size_t i = 0; i < values.size(); ++i) {
    mpz_ptr v = values[i].value;
    if (amount) {
      // Amounts run from 0 to width + 2. Shift cases stop at width 64, so the largest, 66, fits
      // the 8-bit amount input.
      mpz_set_ui(
          v, static_cast<unsigned long>(random.engine()() % static_cast<unsigned long>(width + 3)));
    } else {
      random.signedOperand(v, static_cast<unsigned>(bits));
      // Index 0 gives -1, index 1 gives 0 and index 2 gives 1. The reduction after it has to come
      // last, as it turns -1 into all ones, 127 for 7 bits.
      if (i < 3) mpz_set_si(v, static_cast<long>(i) - 1);  // 0, -1 (all ones), 1
      modulo(v, bits);
    }
  }
  return values;
}

std::string text(mpz_srcptr v) {
  MPZ copy;
  mpz_set(copy.value, v);
  return mpzToString(copy, 16);
}

// The factory takes this as the input width, separately from the output width: a 65-bit slice of a
// 7-bit operand passes 7.
int widestInput(const Case& c) {
  int bits = 0;
  for (int w : c.inputWidths) bits = std::max(bits, w);
  return bits;
}

// Cycles the started model, whose steps compute the case into `out` from
// locations 0 to n - 1, on random patterns and compares with the definition.
void expectDefinition(simtest::Model& t, const Case& c, int out,
                      testsupport::RandomOperands& random, const std::string& how) {
  const int inputs = static_cast<int>(c.inputWidths.size());
  std::vector<std::vector<MPZ>> values;
  // The second input of a shift is a count, which gets small values instead of patterns of its
  // full 8 bits.
  const bool shift = c.op == TableOp::ShiftLeft || c.op == TableOp::ShiftRight;
  for (int i = 0; i < inputs; ++i)
    values.push_back(
        patterns(random, c.inputWidths[static_cast<std::size_t>(i)], shift && i == 1, c.width));
  // Inputs are paired by index, so the edge patterns meet each other: at k = 0 a two-input
  // operation gets all ones on both sides.
  for (std::size_t k = 0; k < values[0].size(); ++k) {
    MPZ none, expected, got;
    // Absent inputs point at a zero, so define can be called with three arguments for any case.
    mpz_srcptr v[3] = {none.value, none.value, none.value};
    for (int i = 0; i < inputs; ++i) {
      v[i] = values[static_cast<std::size_t>(i)][k].value;
      t.setZ(i, values[static_cast<std::size_t>(i)][k]);
    }
    c.define(expected.value, v[0], v[1], v[2]);
    t.cycle();
    // A failed read returns from this helper only; the calling test goes on with its next case.
    ASSERT_EQ(0, t.model.read(out, got.value));
    EXPECT_EQ(text(expected.value), text(got.value))
        << c.name << " width " << c.width << " a " << c.a << " b " << c.b << " c " << c.c << " d "
        << c.d << " (" << how << ") x " << text(v[0]) << " y " << text(v[1]) << " z " << text(v[2]);
  }
}

}  // namespace

// Each operation through the step table and, with its output a shared
// location, through the step, against its definition.
TEST(PatternSteps, EveryOperationMatchesItsDefinitionOnWordsAndWideValues) {
  testsupport::RandomOperands random(63);
  for (const Case& c : cases()) {
    const int inputs = static_cast<int>(c.inputWidths.size());
    for (bool table : {true, false}) {
      simtest::Model t(4, 1);
      std::vector<int> locations;
      for (int i = 0; i < inputs; ++i) locations.push_back(i);
      // Location 3 lies past the at most three inputs in 0 to 2, while -1 names the shared
      // location.
      const int out = table ? 3 : -1;
      ExecStepPattern* step =
          createExecStepPattern(c.op, c.width, widestInput(c), out, locations, c.a, c.b, c.c, c.d);
      // Must come before appendStep, so that a refused case ends the test instead of putting a
      // null step into the model.
      ASSERT_NE(nullptr, step) << c.name << " " << c.width;
      t.model.appendStep(step);
      t.start();
      expectDefinition(t, c, out, random, table ? "table" : "step");
    }
  }
}

// A word operation whose input the operation just before it computed, each
// input in turn: the input is a mask of the pattern into a location of its
// own, computed in the same stretch of word operations.
TEST(PatternSteps, InputsComputedJustBeforeMatchTheDefinition) {
  testsupport::RandomOperands random(64);
  for (const Case& c : cases()) {
    const int inputs = static_cast<int>(c.inputWidths.size());
    if (c.width > 64 || widestInput(c) > 64) continue;
    for (int k = 0; k < inputs; ++k) {
      // Locations 0 to inputs - 1 hold the raw patterns, the next one the masked input and the
      // last one the result. With two inputs and k = 1 the operation reads 0 and 2 and writes 3.
      simtest::Model t(inputs + 2);
      std::vector<int> locations;
      for (int i = 0; i < inputs; ++i) locations.push_back(i == k ? inputs : i);
      // Loaded patterns already fit their width, so the mask changes nothing and the definition
      // still holds for the raw inputs.
      t.model.appendStep(createExecStepMask(
          static_cast<unsigned>(c.inputWidths[static_cast<std::size_t>(k)]), inputs, k));
      ExecStepPattern* step = createExecStepPattern(c.op, c.width, widestInput(c), inputs + 1,
                                                    locations, c.a, c.b, c.c, c.d);
      ASSERT_NE(nullptr, step) << c.name << " " << c.width;
      t.model.appendStep(step);
      t.start();
      expectDefinition(t, c, inputs + 1, random, "input " + std::to_string(k) + " computed before");
    }
  }
}

// No pattern step reads a wide value signed, has a wide form of the
// word-only operations or takes inputs its operation lacks.
TEST(PatternSteps, WideFormsExistOnlyWhereGmpComputesThem) {
  // The accepted step goes into no model, so the unique_ptr frees it. The refused calls return
  // null and leave nothing to free.
  EXPECT_NE(nullptr, std::unique_ptr<ExecStepPattern>(
                         createExecStepPattern(TableOp::Add, 130, 130, 2, {0, 1})));
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Mul, 130, 64, 2, {0, 1}));
  // The last three arguments are LT, the operand width and the signed flag. Unsigned comparison at
  // 65 bits is accepted, as the case table uses it.
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Compare, 1, 65, 2, {0, 1}, 2, 65, 1));
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Slice, 65, 65, 2, {0}, 0, 65, 1));
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Add, 0, 1, 2, {0, 1}));
  // Too few or too many inputs.
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Sub, 8, 8, 2, {0}));
  // A single location would be a selector with nothing to select from.
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Mux, 8, 8, 2, {0}));
  EXPECT_EQ(nullptr, createExecStepPattern(TableOp::Not, 8, 8, 2, {0, 1}));
}

// Word operations keep their operands as words between steps; a value
// another step or the host writes in between is what the next one reads.
TEST(PatternSteps, WordsFollowEveryOtherWriter) {
  simtest::Model t(5);
  t.model.appendStep(createExecStepPattern(TableOp::Add, 64, 64, 2, {0, 1}));  // 2 := x + y
  t.model.appendStep(createExecStepConst(simtest::mpz(5), 0));                 // x := 5
  // Must see the constant 5 in location 0 and the first step's sum in location 2: 1 + 2 = 3, then
  // 5 + 3 = 8, then 8 ^ 2 = 10.
  t.model.appendStep(createExecStepPattern(TableOp::Add, 64, 64, 3, {0, 2}));  // 3 := 5 + (x + y)
  t.model.appendStep(createExecStepPattern(TableOp::Xor, 64, 64, 4, {3, 1}));  // 4 := 3 ^ y
  t.start();
  t.set(0, 1);
  t.set(1, 2);
  t.cycle();
  EXPECT_EQ(3, t.get(2));
  EXPECT_EQ(8, t.get(3));
  EXPECT_EQ(10, t.get(4));
  // Location 0 still holds 5 from the previous cycle, so the results are 5 + 7 = 12, 5 + 12 = 17
  // and 17 ^ 7 = 22.
  t.set(1, 7);  // the host, between cycles
  t.cycle();
  EXPECT_EQ(12, t.get(2));
  EXPECT_EQ(17, t.get(3));
  EXPECT_EQ(22, t.get(4));
}

// A copy and a mask behind an enable run from the table as through the step.
TEST(PatternSteps, EnabledCopiesAndMasksHoldWhileTheEnableIsEven) {
  simtest::Model t(4);
  // The width argument of 1 does not cut the value: the full negative number is expected in
  // location 1.
  ExecStepPattern* copy = createExecStepPattern(TableOp::Copy, 1, 200, 1, {0});
  copy->setEnable(3);
  ExecStepMask* mask = createExecStepMask(64, 2, 0);
  mask->setEnable(3);
  t.model.appendStep(copy);
  t.model.appendStep(mask);
  t.start();
  MPZ wide;
  mpz_ui_pow_ui(wide.value, 3, 90);
  mpz_neg(wide.value, wide.value);
  t.setZ(0, wide);
  t.set(3, -1);  // odd: enabled
  t.cycle();
  EXPECT_EQ(text(wide.value), t.getText(1, 16));
  MPZ low;
  // The floor remainder gives the non-negative low 64 bits of the negative value, which is what
  // the mask must produce.
  mpz_fdiv_r_2exp(low.value, wide.value, 64);
  EXPECT_EQ(text(low.value), t.getText(2, 16));
  // The input changes as well, so a step that ran despite the enable would show up as 9. The value
  // 2 is non-zero but even, which proves that the lowest bit decides.
  t.set(0, 9);
  t.set(3, 2);  // even: both hold
  t.cycle();
  EXPECT_EQ(text(wide.value), t.getText(1, 16));
  EXPECT_EQ(text(low.value), t.getText(2, 16));
}
