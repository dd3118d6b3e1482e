// Rounding of fixed-point values (ties upward or to even), constant tables
// delivered per channel, and IEEE single add, subtract and multiply on
// 32-bit patterns with results below the normal range flushed to zero.
#ifndef SIMULATION_ROUNDING_OPS_H
#define SIMULATION_ROUNDING_OPS_H

#include <cmath>
#include <vector>

#include "simulation/execution_ops.h"

namespace simulation {

// Drops the low b bits rounding to nearest, ties toward +infinity; b <= 0
// scales by 2^-b.
class PBiasedRound : public PBaseOp<FixedRef> {
 public:
  PBiasedRound() : m_bit(0), m_half(&WideFixedType::legacy) {}
  explicit PBiasedRound(OperatorInfo& d);
  PBiasedRound(const PBiasedRound&) = default;
  PBiasedRound& operator=(const PBiasedRound&) = default;

  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 protected:
  // half := 2^(b-1), 0 for b <= 0.
  void initHalf();
  void biasedRound(FixedRef& out, FixedRef& in);

  int m_bit;
  FixedRef m_half;
};

// As PBiasedRound, but exact ties go to the even neighbour. For b <= 0
// nothing is dropped, so both roundings agree.
class PUnbiasedRound : public PBiasedRound {
 public:
  PUnbiasedRound() : m_remainder(&WideFixedType::legacy) {}
  explicit PUnbiasedRound(OperatorInfo& d);
  PUnbiasedRound& operator=(const PUnbiasedRound&) = default;

  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  FixedRef m_remainder;
};

// Value (element mod count) of a table of constants. The count must be at
// least 1; otherwise the operator is refused when it is built.
class PConst : public PBaseOp<FixedRef> {
 public:
  explicit PConst(OperatorInfo& d);
  PConst(const PConst&) = default;
  PConst& operator=(const PConst&) = default;
  ~PConst();

  void applyOp(FixedRef& out);
  void setElement(unsigned element) { m_element = static_cast<int>(element); }

 private:
  std::vector<MPZ> m_values;
  int m_count;
  int m_element;
};

// The raw word a read outside a lookup table gives: the pattern 0xCDCDCDCD,
// which the output port then holds in its own width.
constexpr unsigned long kOutsideTable = 3452816845ul;

// Entry (address) of table (element mod t), the address being control 0;
// kOutsideTable outside the table. The table size must be at
// least 1 and the entries at least one table; otherwise the operator is
// refused when it is built.
class PLookup : public PCtrlOp<FixedRef> {
 public:
  explicit PLookup(OperatorInfo& d);
  PLookup(const PLookup&) = default;
  PLookup& operator=(const PLookup&) = default;
  ~PLookup();

  void applyOp(FixedRef& out);
  void setElement(unsigned element) { m_element = static_cast<int>(element); }

 private:
  std::vector<MPZ> m_table;
  int m_tables;
  int m_tableSize;
  int m_element;
};

// x + y, x - y and x * y of the singles whose patterns are the low 32 bits
// of a and b, written back as a non-negative pattern. `apply` is the whole
// operation on integers, `applyWords` on the patterns with the flag as the
// caller read it; the model runs these operators through them from its own
// step tables too.
template <class Op>
class PSingleOp : public PBaseOp<FixedRef> {
 public:
  static void apply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b) {
    // One read of the flag for all three values: reading a global costs
    // about as much as a flush.
    detail::setUnsignedWord(out, applyWords(static_cast<std::uint32_t>(detail::low32(a)),
                                            static_cast<std::uint32_t>(detail::low32(b)),
                                            IEEE_Single::subnormalsToZero));
  }
  static std::uint32_t applyWords(std::uint32_t a, std::uint32_t b, bool flush) {
    const float x = IEEE_Single::ofBits(a, flush).getFloat();
    const float y = IEEE_Single::ofBits(b, flush).getFloat();
    return IEEE_Single(Op::combine(x, y), flush).bits();
  }
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b) {
    apply(out.getRef(), a.getRef(), b.getRef());
  }
};

class FloatAddFlush : public PSingleOp<FloatAddFlush> {
 public:
  explicit FloatAddFlush(OperatorInfo&) {}
  FloatAddFlush& operator=(const FloatAddFlush&) = default;
  static float combine(float x, float y) { return x + y; }
  void transcribeOp(TranscriptionStep& sink);
};

class FloatSubFlush : public PSingleOp<FloatSubFlush> {
 public:
  explicit FloatSubFlush(OperatorInfo&) {}
  FloatSubFlush& operator=(const FloatSubFlush&) = default;
  static float combine(float x, float y) { return x - y; }
  void transcribeOp(TranscriptionStep& sink);
};

// The product is rounded once to 24 bits with an unbounded exponent, then
// flushed to zero below 2^-126 and to infinity from 2^128, whatever the
// subnormal flag. Infinite and NaN products keep their IEEE result.
class FloatMultFlush : public PSingleOp<FloatMultFlush> {
 public:
  explicit FloatMultFlush(OperatorInfo&) {}
  FloatMultFlush& operator=(const FloatMultFlush&) = default;
  static float combine(float x, float y) {
    // A special operand makes an exact special product (or NaN): the
    // machine multiply gives its IEEE result.
    if (!std::isfinite(x) || !std::isfinite(y)) return x * y;
    // Exact: 48 significant bits, and the exponent stays in double range.
    const double p = static_cast<double>(x) * y;
    // Rounded to 24 bits, p reaches 2^-126 exactly when it lies no further
    // below than the midpoint 2^-126 - 2^-151 (that tie goes to the even
    // 2^-126); anything smaller flushes. From there up, the machine's
    // rounding to single is that rounding, overflow to infinity included.
    if (std::fabs(p) < 0x1.ffffffp-127) return std::signbit(p) ? -0.0f : 0.0f;
    return static_cast<float>(p);
  }
  void transcribeOp(TranscriptionStep& sink);
};

}  // namespace simulation

#endif
