// Counters, the sequencer and the address decoder, and the factories of
// their steps. Every operand is a control operand: read as a signed 32-bit
// number or a flag, written as a number. Count arithmetic is signed 32-bit
// with the truncating remainder of C.
#ifndef SIMULATION_COUNTER_OPS_H
#define SIMULATION_COUNTER_OPS_H

#include <vector>

#include "simulation/execution_ops.h"
#include "simulation/operand_steps.h"

namespace simulation {

// Input 0 enable; output 0 count + offset after this cycle's step of incr
// modulo `modulo`. A modulo of 0 is refused when the counter is built.
class PCounter : public PStateOp<FixedRef> {
 public:
  PCounter() : m_offset(0), m_modulo(1), m_incr(0), m_spare(&WideFixedType::legacy) {}
  explicit PCounter(OperatorInfo& d);
  PCounter(const PCounter&) = default;
  PCounter& operator=(const PCounter&) = default;

  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);
  static int stateVectorLength() { return 1; }

 private:
  int m_offset;
  int m_modulo;
  int m_incr;
  FixedRef m_spare;
};

// Input 0 enable; output 0 is 1 once the count (stepped by 1 modulo
// `modulo`) has reached `cross`. A modulo of 0 is refused when it is built.
class PSequencer : public PStateOp<FixedRef> {
 public:
  PSequencer() : m_offset(0), m_cross(0), m_modulo(1), m_spare(&WideFixedType::legacy) {}
  explicit PSequencer(OperatorInfo& d);
  PSequencer(const PSequencer&) = default;
  PSequencer& operator=(const PSequencer&) = default;

  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);
  static int stateVectorLength() { return 1; }

 private:
  int m_offset;
  int m_cross;
  int m_modulo;
  FixedRef m_spare;
};

// Inputs: 0 enable, 1 load, 2 load value, 3 load increment, 4 load
// modulus; output 0 the count. A modulus of 0 counts without wrapping.
class PLoadableCounter : public PStateOp<FixedRef> {
 public:
  PLoadableCounter() : m_spareCount(&WideFixedType::legacy), m_spareWork(&WideFixedType::legacy) {}
  explicit PLoadableCounter(OperatorInfo& d);
  PLoadableCounter(const PLoadableCounter&) = default;
  PLoadableCounter& operator=(const PLoadableCounter&) = default;

  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);
  static int stateVectorLength() { return 3; }

 private:
  FixedRef m_spareCount;
  FixedRef m_spareWork;
};

// Inputs: 0 address, 1 write enable. Output 0 passes the write enable when
// address bits low..high equal the value (fixed parameter 0); optional
// output 1 is the match flag. high < low is refused when it is built.
class PDecode : public PBaseOp<FixedRef> {
 public:
  explicit PDecode(OperatorInfo& d);
  PDecode(const PDecode&) = default;
  PDecode& operator=(const PDecode&) = default;

  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_high;
  int m_low;
  MPZ m_value;
  FixedRef m_work;
};

ExecStepPrimitive<PCounter>* createExecStepCounter(OperatorInfo& d, const std::vector<int>& outputs,
                                                   const std::vector<int>& inputs,
                                                   int frameLocation);
ExecStepPrimitive<PLoadableCounter>* createExecStepLoadableCounter(OperatorInfo& d,
                                                                   const std::vector<int>& outputs,
                                                                   const std::vector<int>& inputs,
                                                                   int frameLocation);
ExecStepPrimitive<PSequencer>* createExecStepSequencer(OperatorInfo& d,
                                                       const std::vector<int>& outputs,
                                                       const std::vector<int>& inputs,
                                                       int frameLocation);
ExecStepPrimitive<PDecode>* createExecStepDecode(OperatorInfo& d, const std::vector<int>& outputs,
                                                 const std::vector<int>& inputs, int frameLocation);

}  // namespace simulation

#endif
