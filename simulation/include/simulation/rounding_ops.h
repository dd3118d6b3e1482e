// Rounding of fixed-point values (ties upward or to even), constant tables
// delivered per channel, and IEEE single add, subtract and multiply on
// 32-bit patterns with results below the normal range flushed to zero.
#ifndef SIMULATION_ROUNDING_OPS_H
#define SIMULATION_ROUNDING_OPS_H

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

// Entry (address) of table (element mod t), the address being control 0;
// 3452816845 (0xCDCDCDCD) outside the table. The table size must be at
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

class FloatAddFlush : public PBaseOp<FixedRef> {
 public:
  explicit FloatAddFlush(OperatorInfo&) {}
  FloatAddFlush& operator=(const FloatAddFlush&) = default;
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b);
  void transcribeOp(TranscriptionStep& sink);
};

class FloatSubFlush : public PBaseOp<FixedRef> {
 public:
  explicit FloatSubFlush(OperatorInfo&) {}
  FloatSubFlush& operator=(const FloatSubFlush&) = default;
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b);
  void transcribeOp(TranscriptionStep& sink);
};

// The product is rounded once to 24 bits with an unbounded exponent, then
// flushed to zero below 2^-126 and to infinity from 2^128, whatever the
// subnormal flag. Infinite and NaN products keep their IEEE result.
class FloatMultFlush : public PBaseOp<FixedRef> {
 public:
  explicit FloatMultFlush(OperatorInfo&);
  FloatMultFlush(const FloatMultFlush&) = default;
  FloatMultFlush& operator=(const FloatMultFlush&) = default;
  ~FloatMultFlush();

  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b);
  void transcribeOp(TranscriptionStep& sink);

 private:
  MPFR m_p;
  MPFR m_q;
};

}  // namespace simulation

#endif
