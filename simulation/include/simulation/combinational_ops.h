// Combinational operators on fixed-point values: identity, complement, bit
// reversal, the reductions, bitwise logic, arithmetic and comparison, the
// controlled operators (add/subtract, shift by a control value, multiplexer,
// priority selector) and bit extraction, choice and combination. Values are
// integers of unlimited width in two's complement; remainders and shifts
// are floor operations. Each operator takes its parameters p0, p1, ... from
// the description when it is built and holds nothing else.
#ifndef SIMULATION_COMBINATIONAL_OPS_H
#define SIMULATION_COMBINATIONAL_OPS_H

#include <climits>
#include <vector>

#include "simulation/execution_ops.h"

namespace simulation {

template <class R>
class PIdentity : public PBaseOp<R> {
 public:
  PIdentity() = default;
  explicit PIdentity(OperatorInfo&) {}
  void apply1Op(R& out, R& in) { out.setValue(in); }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_identity); }
};

// -in - 1. The width and mask flag are the output mask of the logic
// operators that hold a PNot; the complement itself ignores them.
class PNot : public PBaseOp<FixedRef> {
 public:
  PNot() : m_bitWidth(0), m_maskOutput(false) {}
  explicit PNot(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in) { out.setNot(in); }
  void transcribeOp(TranscriptionStep& sink);
  // "bitwidth" and "mask_output".
  void transcribeParams(TranscriptionStep& sink) const;
  // r mod 2^width while the mask flag is set.
  void maskOutput(FixedRef& r) const;

 private:
  int m_bitWidth;
  bool m_maskOutput;
};

// Bits 0..w-1 of the input in reverse order; higher bits are ignored.
class PBitRev : public PBaseOp<FixedRef> {
 public:
  explicit PBitRev(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  unsigned m_width;
  PNot m_not;
};

// And of the low w bits (N = 1 inverts): signed, 1 exactly for -1;
// unsigned, 1 when bits 0..w-1 are 1 and bit w is 0.
template <int N>
class PAndReduce : public PBaseOp<FixedRef> {
 public:
  explicit PAndReduce(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_bitWidth;
  bool m_signed;
};

// 1 when the input is non-zero (N = 1 inverts).
template <int N>
class POrReduce : public PBaseOp<FixedRef> {
 public:
  explicit POrReduce(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_bitWidth;
};

// Parity of bits 0..w-1 (bit 0 always counts; N = 1 inverts).
template <int N>
class PXOrReduce : public PBaseOp<FixedRef> {
 public:
  explicit PXOrReduce(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  unsigned m_width;
  bool m_signed;
};

// Bit w-1 (N = 1 inverts); width 0 reads the sign.
template <int N>
class PSignBit : public PBaseOp<FixedRef> {
 public:
  explicit PSignBit(OperatorInfo& d);
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_bitWidth;
};

// Common part of and, or and xor: the width and the output mask. Only
// postProcess applies the mask and, for N = 1, the complement.
template <class Base, int N>
class PBitwiseLogic : public Base {
 public:
  explicit PBitwiseLogic(OperatorInfo& d);
  void postProcess(FixedRef& r);

 protected:
  void transcribeParams(TranscriptionStep& sink) const;

  int m_bitWidth;
  PNot m_not;
};

template <int N>
class PAnd : public PBitwiseLogic<PReduce<FixedRef>, N> {
 public:
  explicit PAnd(OperatorInfo& d) : PBitwiseLogic<PReduce<FixedRef>, N>(d) {}
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b) { out.setAnd(a, b); }
  void transcribeOp(TranscriptionStep& sink);
};

template <int N>
class POr : public PBitwiseLogic<PBaseOp<FixedRef>, N> {
 public:
  explicit POr(OperatorInfo& d) : PBitwiseLogic<PBaseOp<FixedRef>, N>(d) {}
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b) { out.setOr(a, b); }
  void transcribeOp(TranscriptionStep& sink);
};

template <int N>
class PXOr : public PBitwiseLogic<PBaseOp<FixedRef>, N> {
 public:
  explicit PXOr(OperatorInfo& d) : PBitwiseLogic<PBaseOp<FixedRef>, N>(d) {}
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b) { out.setXor(a, b); }
  void transcribeOp(TranscriptionStep& sink);
};

template <class R>
class PAddOp : public PBaseOp<R> {
 public:
  PAddOp() = default;
  explicit PAddOp(OperatorInfo&) {}
  void apply2Op(R& out, R& a, R& b) { out.setAdd(a, b); }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_add); }
};

template <class R>
class PSubOp : public PBaseOp<R> {
 public:
  PSubOp() = default;
  explicit PSubOp(OperatorInfo&) {}
  void apply2Op(R& out, R& a, R& b) { out.setSub(a, b); }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_sub); }
};

template <class R>
class PMultOp : public PReduce<R> {
 public:
  PMultOp() = default;
  explicit PMultOp(OperatorInfo&) {}
  void apply2Op(R& out, R& a, R& b) { out.setMult(a, b); }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_mult); }
};

template <class R>
class PCompareEQ : public PBaseOp<R> {
 public:
  PCompareEQ() = default;
  explicit PCompareEQ(OperatorInfo&) {}
  // The result may be of another kind than the operands (a fixed-point flag
  // from float operands).
  template <class O>
  void apply2Op(O& out, R& a, R& b) {
    const bool equal = a.isEqual(b);
    equal ? out.setOne() : out.setZero();
  }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_compareEQ); }
};

// 1 when a < b or b < a (so unordered floats compare 0).
template <class R>
class PCompareNE : public PBaseOp<R> {
 public:
  PCompareNE() = default;
  explicit PCompareNE(OperatorInfo&) {}
  template <class O>
  void apply2Op(O& out, R& a, R& b) {
    const bool differ = a.lessThan(b) || b.lessThan(a);
    differ ? out.setOne() : out.setZero();
  }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_compareNE); }
};

// a + b while control 0 is non-zero, else a - b.
template <class R>
class PAddSubCtrl : public PCtrlOp<R> {
 public:
  PAddSubCtrl() { this->controlPort(0); }
  explicit PAddSubCtrl(OperatorInfo&) { this->controlPort(0); }
  void apply2Op(R& out, R& a, R& b) {
    if (this->m_values[0] != 0)
      out.setAdd(a, b);
    else
      out.setSub(a, b);
  }
  void transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_addSubCtrl); }
};

// in * 2^n with n the control value on port 1 (negated when reversed); a
// negative n shifts right with the floor.
template <class R>
class PLdExp : public PCtrlOp<R> {
 public:
  explicit PLdExp(OperatorInfo& d) : m_reverse(detail::param(d, 0) != 0) { this->controlPort(1); }
  int dataSelect() { return 0; }
  bool isValid() const { return true; }
  void apply1Op(R& out, R& in) {
    long long n = this->m_values[0];
    if (m_reverse) n = -n;
    out.setLdExp(in, n > INT_MAX ? INT_MAX : static_cast<int>(n));
  }
  void transcribeOp(TranscriptionStep& sink) {
    sink.putName(TranscriptionStep::s_ldExp);
    sink.putParam("reverse", m_reverse ? 1 : 0);
  }

 private:
  bool m_reverse;
};

// Data input s (position s + 1) for a select s in 0..n-1; otherwise 0 and
// not valid.
class PMux : public PCtrlOp<FixedRef> {
 public:
  PMux() : m_count(0), m_valid(false) {}
  explicit PMux(OperatorInfo& d);
  PMux(const PMux&) = default;
  PMux& operator=(const PMux&) = default;
  ~PMux();

  int dataSelect();
  bool isValid() { return m_valid; }
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_count;
  bool m_valid;
};

// Priority selector: the first alternative i (1..n-1) whose select is
// non-zero gives data position 2i, valid while i < first_invalid; no select
// gives the default (position 0), not valid.
class PSelector : public PCtrlOp<FixedRef> {
 public:
  PSelector() : m_count(0), m_firstInvalid(0), m_valid(false) {}
  explicit PSelector(OperatorInfo& d);
  PSelector(const PSelector&) = default;
  PSelector& operator=(const PSelector&) = default;
  ~PSelector();

  int dataSelect();
  bool isValid() { return m_valid; }
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  unsigned m_count;
  unsigned m_firstInvalid;
  bool m_valid;
};

// The w-bit field starting at the element's bit position, zero- or
// sign-extended.
class PBitExtract : public PBaseOp<FixedRef> {
 public:
  PBitExtract() : m_width(0), m_signExtend(false), m_element(0) {}
  explicit PBitExtract(OperatorInfo& d);
  PBitExtract(const PBitExtract&) = default;
  PBitExtract& operator=(const PBitExtract&) = default;
  ~PBitExtract();

  void setElement(unsigned element) { m_element = element; }
  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  std::vector<int> m_positions;
  int m_width;
  bool m_signExtend;
  unsigned m_element;
};

// Bit i of the output is bit (position i) of the input.
class PChooseBits : public PBaseOp<FixedRef> {
 public:
  explicit PChooseBits(OperatorInfo& d);
  PChooseBits(const PChooseBits&) = default;
  PChooseBits& operator=(const PChooseBits&) = default;
  ~PChooseBits();

  void apply1Op(FixedRef& out, FixedRef& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  std::vector<int> m_positions;
};

// Places operand `element` at its bit position: field k spans bits P[k] to
// P[k+1] - 1, the last field is open at the top.
class PBitCombine : public PBaseOp<FixedRef> {
 public:
  PBitCombine();
  explicit PBitCombine(OperatorInfo& d);
  PBitCombine(const PBitCombine&) = default;
  PBitCombine& operator=(const PBitCombine&) = default;
  ~PBitCombine();

  void setElement(unsigned element) { m_element = element; }
  void initReduce(FixedRef& r) { r.setZero(); }
  void apply2Op(FixedRef& out, FixedRef& a, FixedRef& b);
  void transcribeOp(TranscriptionStep& sink);

 private:
  FixedRef m_work;
  std::vector<int> m_positions;
  unsigned m_element;
};

}  // namespace simulation

#endif
