// Loop generators: the combinational loop control (PForLoopA), a for-loop
// index generator with first, last, valid, empty and active flags
// (PForLoopB, two-phase like the FIFO) and an odometer of nested loops
// (PNestedLoops). Control operands are flags; data operands are
// arbitrary-precision integers.
#ifndef SIMULATION_LOOP_OPS_H
#define SIMULATION_LOOP_OPS_H

#include <vector>

#include "simulation/execution_ops.h"
#include "simulation/operand_steps.h"

namespace simulation {

// Inputs a, b, c; output 0 = c and not a, output 1 = (c and b) or a.
class PForLoopA : public PBaseOp<FixedRef> {
 public:
  PForLoopA() = default;
  explicit PForLoopA(OperatorInfo&) {}
  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);
};

// Inputs: control 0 start, 1 next (body done), 2 enable; data 0 start
// value, 1 step, 2 limit. State of element e: entries 8e + 0..7 = empty,
// first, last, valid, active, index, running, next value. Loop tests: 0 <,
// 1 <=, 2 >, 3 >= (index against limit).
class PForLoopB : public PStateOp<FixedRef> {
 public:
  explicit PForLoopB(OperatorInfo& d);
  PForLoopB(const PForLoopB&) = default;
  PForLoopB& operator=(const PForLoopB&) = default;

  // Output control 0..4 the flags, output data 0 the index.
  bool feedOutput(POperands<FixedRef>& out);
  void updateState(POperands<FixedRef>& in);
  void applyOp(POperands<FixedRef>&, POperands<FixedRef>&) {}
  void transcribeOp(TranscriptionStep& sink);
  static int stateVectorLength() { return 8; }

 private:
  bool passes(bool known, const FixedRef& value, const FixedRef& limit) const;

  int m_loopTest;
  FixedRef m_index;
  FixedRef m_next;
  FixedRef m_flag;
};

// n nested loops, level 0 outermost. Inputs: control 0 start, 1 enable;
// data j the limit of level j. Outputs: control 0 valid, 1 + j counter j
// is 0, 1 + n + j counter j is its limit - 1; data j counter j. State from
// the base index: running, hold, the n limits, the n counters.
class PNestedLoops : public PStateOp<FixedRef> {
 public:
  explicit PNestedLoops(OperatorInfo& d);
  PNestedLoops(const PNestedLoops&) = default;
  PNestedLoops& operator=(const PNestedLoops&) = default;

  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  void transcribeOp(TranscriptionStep& sink);

 private:
  int m_nestCount;
  FixedRef m_running;
  FixedRef m_limit;
  FixedRef m_counter;
  FixedRef m_scratch;  // the hold entry while updating, then a scratch value
};

ExecStepPrimitive<PForLoopA>* createExecStepFLA(OperatorInfo& d, const std::vector<int>& outputs,
                                                const std::vector<int>& inputs);
ExecStepPrimitive<PNestedLoops>* createExecStepLoops(OperatorInfo& d,
                                                     const std::vector<int>& outputs,
                                                     const std::vector<int>& inputs,
                                                     int frameLocation);
// The loop's outputs are the storage locations frame + 0..5.
ExecStepUpdate<PForLoopB>* createExecStepFLB(OperatorInfo& d, const std::vector<int>& inputs,
                                             int frameLocation);

}  // namespace simulation

#endif
