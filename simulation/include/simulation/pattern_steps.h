// Steps on bit patterns: one step per operation of a netlist's primitive
// cells, each reading its inputs as the non-negative patterns of their
// widths and writing the pattern of its own width. Where the result and
// every input have at most 64 bits the step computes on machine words from
// the first limb to the stored result; a wider step computes with GMP
// (copies, masks, Add, Sub, And, Or, Xor, Mux, and Slice and Compare that
// read nothing signed).
//
// The model runs these steps, and its copies and masks, from its step
// table: the operation and its locations are in the table entry, so the
// step loop calls neither the step nor GMP for a word. A step run outside
// the table (a shared location, a location outside the page) computes the
// same function on the same values.
//
// Operations and their parameters (x, y, z: inputs 0, 1, 2; w: the width):
//   Copy        x exactly (any value, no width)
//   Mask        x mod 2^w (any value)
//   Add         (x + y) mod 2^w; with z (a = 1), (x + y + z) mod 2^w
//   Sub         (x - y) mod 2^w
//   AddSub      (x + y) mod 2^w when z is not 0, else (x - y) mod 2^w
//   And, Or,    bitwise, mod 2^w
//   Xor
//   Not         every bit of x inverted, mod 2^w
//   Slice       bit k is bit a + k of X, X = x read signed in b bits when
//               c is 1, else x: floor(X / 2^a) mod 2^w
//   Compare     x <op a> y, op a a PatternCompare; read signed in b bits
//               when c is 1
//   Mux         x selects y (0) or z (1) of a data inputs (1 or 2); 0 for
//               any other select
//   Mul         floor(X * Y / 2^a) mod 2^w, X read signed in b bits when
//               bit 0 of d is set, Y read signed in c bits when bit 1 is
//   ShiftLeft   (x * 2^y) mod 2^w
//   ShiftRight  floor(X / 2^y) mod 2^w, X read signed in w bits when c is 1
//   Lzc         the leading zeros of x in b bits
//   Concat      x in the low b bits, y above
//   ReduceAnd   1 when all b bits of x are set
//   ReduceOr    1 when x is not 0
#ifndef SIMULATION_PATTERN_STEPS_H
#define SIMULATION_PATTERN_STEPS_H

#include <gmp.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "simulation/execution_steps.h"
#include "simulation/mpz_word.h"

namespace simulation {

enum class PatternCompare { EQ, NE, LT, LE, GT, GE };

namespace detail {

constexpr int kWordBits = 64;

inline std::uint64_t lowMask(int bits) {
  return bits >= kWordBits ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// The pattern of `bits` bits read in two's complement.
inline std::int64_t signedPattern(std::uint64_t x, int bits) {
  if (bits >= kWordBits) return static_cast<std::int64_t>(x);
  const std::uint64_t top = std::uint64_t(1) << (bits - 1);
  return static_cast<std::int64_t>((x ^ top) - top);
}

// floor(x / 2^n) of a signed 128-bit value, for any n >= 0.
inline std::uint64_t floorShift(__int128 x, int n) {
  if (n >= 128) return x < 0 ? ~std::uint64_t(0) : 0;
  return static_cast<std::uint64_t>(x >> n);
}

// x * 2^n modulo 2^64, for any n >= 0.
inline std::uint64_t scaleUp(unsigned __int128 x, int n) {
  return n >= 128 ? 0 : static_cast<std::uint64_t>(x << n);
}

inline bool compareHolds(int op, int c) {
  switch (static_cast<PatternCompare>(op)) {
    case PatternCompare::EQ:
      return c == 0;
    case PatternCompare::NE:
      return c != 0;
    case PatternCompare::LT:
      return c < 0;
    case PatternCompare::LE:
      return c <= 0;
    case PatternCompare::GT:
      return c > 0;
    case PatternCompare::GE:
      return c >= 0;
  }
  return false;
}

template <class T>
int order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

inline void copyValue(mpz_ptr out, mpz_srcptr in) {
  if (in->_mp_size == 0 || in->_mp_size == 1)
    setUnsignedWord(out, low64Magnitude(in));
  else
    mpz_set(out, in);
}

// The two's complement low 64 bits of a stored value without a branch:
// GMP points even an integer without limbs at a readable limb.
static_assert(__GNU_MP_RELEASE >= 60200, "GMP 6.2 or later: integers always point at a limb");
inline std::uint64_t wordAt(mpz_srcptr v) {
  const std::uint64_t limb = v->_mp_d[0];
  const std::uint64_t magnitude = v->_mp_size != 0 ? limb : 0;
  return v->_mp_size < 0 ? 0 - magnitude : magnitude;
}

// The inputs each operation reads.
constexpr int patternInputs(TableOp op) {
  return op == TableOp::Add || op == TableOp::AddSub || op == TableOp::Mux ? 3
         : op == TableOp::Copy || op == TableOp::Mask || op == TableOp::Not ||
                 op == TableOp::Slice || op == TableOp::Lzc || op == TableOp::ReduceAnd ||
                 op == TableOp::ReduceOr
             ? 1
             : 2;
}

// The result of a word operation before the mask to its width.
template <TableOp Op>
inline std::uint64_t wordResult(const TableForm& f, std::uint64_t x, std::uint64_t y,
                                std::uint64_t z) {
  if constexpr (Op == TableOp::Mask) {
    return x;
  } else if constexpr (Op == TableOp::Add) {
    return x + y + (f.a ? z : 0);
  } else if constexpr (Op == TableOp::Sub) {
    return x - y;
  } else if constexpr (Op == TableOp::AddSub) {
    return z != 0 ? x + y : x - y;
  } else if constexpr (Op == TableOp::And) {
    return x & y;
  } else if constexpr (Op == TableOp::Or) {
    return x | y;
  } else if constexpr (Op == TableOp::Xor) {
    return x ^ y;
  } else if constexpr (Op == TableOp::Not) {
    return ~x;
  } else if constexpr (Op == TableOp::Slice) {
    if (!f.c) {
      if (f.a >= 0) return f.a >= kWordBits ? 0 : x >> f.a;
      return -f.a >= kWordBits ? 0 : x << -f.a;
    }
    const __int128 v = signedPattern(x, f.b);
    return f.a >= 0 ? floorShift(v, f.a) : scaleUp(static_cast<unsigned __int128>(v), -f.a);
  } else if constexpr (Op == TableOp::Compare) {
    return compareHolds(f.a,
                        f.c ? order(signedPattern(x, f.b), signedPattern(y, f.b)) : order(x, y));
  } else if constexpr (Op == TableOp::Mux) {
    // A select of 0 or 1 picks its input; anything else gives 0.
    const std::uint64_t picked = x == 0 ? y : z;
    return x < static_cast<std::uint64_t>(f.a) ? picked : 0;
  } else if constexpr (Op == TableOp::Mul) {
    if ((f.d & 3) == 0) {
      // Two unsigned words can exceed the signed range.
      const unsigned __int128 p = static_cast<unsigned __int128>(x) * y;
      return f.a >= 0 ? (f.a >= 128 ? 0 : static_cast<std::uint64_t>(p >> f.a)) : scaleUp(p, -f.a);
    }
    // A signed factor keeps the product within the signed range.
    const __int128 a = (f.d & 1) ? __int128(signedPattern(x, f.b)) : __int128(x);
    const __int128 b = (f.d & 2) ? __int128(signedPattern(y, f.c)) : __int128(y);
    const __int128 p = a * b;
    return f.a >= 0 ? floorShift(p, f.a) : scaleUp(static_cast<unsigned __int128>(p), -f.a);
  } else if constexpr (Op == TableOp::ShiftLeft) {
    return y >= static_cast<std::uint64_t>(f.width) ? 0 : x << y;
  } else if constexpr (Op == TableOp::ShiftRight) {
    const std::int64_t s = f.c ? signedPattern(x, f.width) : 0;
    if (y >= static_cast<std::uint64_t>(f.width)) return s < 0 ? ~std::uint64_t(0) : 0;
    return f.c ? static_cast<std::uint64_t>(s >> y) : x >> y;
  } else if constexpr (Op == TableOp::Lzc) {
    return x == 0 ? static_cast<std::uint64_t>(f.b)
                  : static_cast<std::uint64_t>(f.b - (kWordBits - __builtin_clzll(x)));
  } else if constexpr (Op == TableOp::Concat) {
    return x | (f.b >= kWordBits ? 0 : y << f.b);
  } else if constexpr (Op == TableOp::ReduceAnd) {
    return x == lowMask(f.b);
  } else {
    static_assert(Op == TableOp::ReduceOr, "a word operation");
    return x != 0;
  }
}

// A word step: every operand and the result fit a machine word.
template <TableOp Op>
__attribute__((always_inline)) inline void applyWord(const TableForm& f, mpz_ptr out,
                                                     mpz_srcptr in0, mpz_srcptr in1,
                                                     mpz_srcptr in2) {
  constexpr int inputs = patternInputs(Op);
  const std::uint64_t x = wordAt(in0);
  const std::uint64_t y = inputs > 1 ? wordAt(in1) : 0;
  const std::uint64_t z = inputs > 2 ? wordAt(in2) : 0;
  setUnsignedWord(out, wordResult<Op>(f, x, y, z) & lowMask(f.width));
}

// Calls run(std::integral_constant<TableOp, op>()) for a word operation;
// false for any other.
template <class Run>
__attribute__((always_inline)) inline bool dispatchWord(TableOp op, Run&& run) {
  typedef TableOp O;
  switch (op) {
    case O::Mask:
      run(std::integral_constant<O, O::Mask>());
      return true;
    case O::Add:
      run(std::integral_constant<O, O::Add>());
      return true;
    case O::Sub:
      run(std::integral_constant<O, O::Sub>());
      return true;
    case O::AddSub:
      run(std::integral_constant<O, O::AddSub>());
      return true;
    case O::And:
      run(std::integral_constant<O, O::And>());
      return true;
    case O::Or:
      run(std::integral_constant<O, O::Or>());
      return true;
    case O::Xor:
      run(std::integral_constant<O, O::Xor>());
      return true;
    case O::Not:
      run(std::integral_constant<O, O::Not>());
      return true;
    case O::Slice:
      run(std::integral_constant<O, O::Slice>());
      return true;
    case O::Compare:
      run(std::integral_constant<O, O::Compare>());
      return true;
    case O::Mux:
      run(std::integral_constant<O, O::Mux>());
      return true;
    case O::Mul:
      run(std::integral_constant<O, O::Mul>());
      return true;
    case O::ShiftLeft:
      run(std::integral_constant<O, O::ShiftLeft>());
      return true;
    case O::ShiftRight:
      run(std::integral_constant<O, O::ShiftRight>());
      return true;
    case O::Lzc:
      run(std::integral_constant<O, O::Lzc>());
      return true;
    case O::Concat:
      run(std::integral_constant<O, O::Concat>());
      return true;
    case O::ReduceAnd:
      run(std::integral_constant<O, O::ReduceAnd>());
      return true;
    case O::ReduceOr:
      run(std::integral_constant<O, O::ReduceOr>());
      return true;
    default:
      return false;
  }
}

// A wide step (see patternSupports), on GMP values.
inline void applyWidePattern(const TableForm& f, mpz_ptr out, mpz_srcptr in0, mpz_srcptr in1,
                             mpz_srcptr in2) {
  const auto width = static_cast<mp_bitcnt_t>(f.width);
  switch (f.op) {
    case TableOp::Add:
      mpz_add(out, in0, in1);
      if (f.a) mpz_add(out, out, in2);
      mpz_fdiv_r_2exp(out, out, width);
      break;
    case TableOp::Sub:
      mpz_sub(out, in0, in1);
      mpz_fdiv_r_2exp(out, out, width);
      break;
    // Patterns of w bits combine into one.
    case TableOp::And:
      mpz_and(out, in0, in1);
      break;
    case TableOp::Or:
      mpz_ior(out, in0, in1);
      break;
    case TableOp::Xor:
      mpz_xor(out, in0, in1);
      break;
    case TableOp::Slice:  // unsigned only
      if (f.a >= 0)
        mpz_fdiv_q_2exp(out, in0, static_cast<mp_bitcnt_t>(f.a));
      else
        mpz_mul_2exp(out, in0, static_cast<mp_bitcnt_t>(-f.a));
      mpz_fdiv_r_2exp(out, out, width);
      break;
    case TableOp::Compare:  // unsigned only
      setUnsignedWord(out, compareHolds(f.a, mpz_cmp(in0, in1)));
      break;
    case TableOp::Mux: {
      const bool word = in0->_mp_size == 0 || in0->_mp_size == 1;
      const std::uint64_t select = word ? low64Magnitude(in0) : 2;
      if (select == 0)
        mpz_set(out, in1);
      else if (select == 1 && f.a == 2)
        mpz_set(out, in2);
      else
        setUnsignedWord(out, 0);
      break;
    }
    case TableOp::Mask:
      maskLow(out, in0, f.width);
      break;
    default:
      break;
  }
}

// What a table entry of a copy, a mask or a pattern operation does.
__attribute__((always_inline)) inline void applyPattern(const TableForm& f, mpz_ptr out,
                                                        mpz_srcptr in0, mpz_srcptr in1,
                                                        mpz_srcptr in2) {
  if (f.op == TableOp::Copy)
    copyValue(out, in0);
  else if (!f.word || !dispatchWord(f.op, [&](auto op) {
             applyWord<decltype(op)::value>(f, out, in0, in1, in2);
           }))
    applyWidePattern(f, out, in0, in1, in2);
}

}  // namespace detail

// A pattern operation as a step. Inputs in the order of the list above;
// the table entry is the step's whole state.
class ExecStepPattern : public ExecStepNode {
 public:
  // `form` gives the operation, the width, the parameters and whether the
  // step computes on words; the locations are the step's own.
  ExecStepPattern(const TableForm& form, int out, const std::vector<int>& inputs);

  void execute(ExecutionModel& model) override;
  void enabledExecute(ExecutionModel& model) override;
  TableForm tableForm() const override;
  // "Cell:<operation>" with the width and the parameters.
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  TableForm m_form;
};

// A step of `op` for a result of `width` bits and inputs of `inputBits`
// bits at most, with the operation's parameters; null where no pattern step
// computes the operation at these widths or from this many inputs. Add
// takes its carry and Mux its count of data inputs from the inputs given.
ExecStepPattern* createExecStepPattern(TableOp op, int width, int inputBits, int out,
                                       const std::vector<int>& inputs, int a = 0, int b = 0,
                                       int c = 0, int d = 0);

}  // namespace simulation

#endif
