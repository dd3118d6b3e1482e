/*
 * Builds execution steps by pairing an operator class with the step template that supplies its
 * operands. The operator decides the arithmetic, the template how many operands there are and how
 * they arrive. Some factories take the input locations and pass them on at construction; those
 * given only an output leave the inputs to be attached before the step runs. Each factory returns
 * a new step as a raw pointer and keeps no reference, so deleting it falls to the receiver.
 */
#include "simulation/operator_steps.h"

#include "ops_util.h"

namespace simulation {

namespace detail {
// Rebinds the model's shared input reference, so a caller using inputRef for another operand has
// to bind it again afterwards. The result is the low 32 bits as a signed number, returned by value
// and so unaffected by later binds.
int controlValueAt(ExecutionModel& model, int location) {
  model.bindToStorage(model.inputRef(), location);
  return low32(model.inputRef().getRef());
}
}  // namespace detail

// The return type names the exact step template rather than a common base, so callers can use
// members particular to that step.
ExecStepUnary<PIdentity<FixedRef>>* createExecStepId(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PIdentity<FixedRef>>(d, out, in);
}
// The template argument selects the polarity: 0 gives the plain reduction and 1 the negated one
// below. The OR, XOR and sign bit pairs follow the same scheme, so swapping 0 and 1 inverts a
// result without any compile error.
ExecStepUnary<PAndReduce<0>>* createExecStepRedAnd(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PAndReduce<0>>(d, out, in);
}
ExecStepUnary<PAndReduce<1>>* createExecStepRedNand(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PAndReduce<1>>(d, out, in);
}
ExecStepUnary<POrReduce<0>>* createExecStepRedOr(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<POrReduce<0>>(d, out, in);
}
ExecStepUnary<POrReduce<1>>* createExecStepRedNOr(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<POrReduce<1>>(d, out, in);
}
ExecStepUnary<PXOrReduce<0>>* createExecStepRedXor(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PXOrReduce<0>>(d, out, in);
}
ExecStepUnary<PXOrReduce<1>>* createExecStepRedNXor(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PXOrReduce<1>>(d, out, in);
}
ExecStepUnary<PSignBit<0>>* createExecStepSign(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PSignBit<0>>(d, out, in);
}
ExecStepUnary<PSignBit<1>>* createExecStepNSign(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PSignBit<1>>(d, out, in);
}
ExecStepUnary<PNot>* createExecStepNot(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PNot>(d, out, in);
}
ExecStepUnary<PBitRev>* createExecStepBitRev(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PBitRev>(d, out, in);
}
// There is no argument for a bit position or width, so whatever the operator needs besides its
// input has to come from d.
ExecStepUnary<PBitExtract>* createExecStepBitExtract(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PBitExtract>(d, out, in);
}
ExecStepUnary<PChooseBits>* createExecStepChooseBits(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PChooseBits>(d, out, in);
}
// Biased and unbiased rounding are two operator classes, not one class with a 0 or 1 argument as
// in the reductions.
ExecStepUnary<PBiasedRound>* createExecStepBiased(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PBiasedRound>(d, out, in);
}
ExecStepUnary<PUnbiasedRound>* createExecStepUnbiased(OperatorInfo& d, int out, int in) {
  return new ExecStepUnary<PUnbiasedRound>(d, out, in);
}

ExecStepBinaryOp<PAddOp<FixedRef>>* createExecStepAdd(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<PAddOp<FixedRef>>(d, out, in0, in1);
}
// in0 and in1 are passed on in this order; exchanging them would negate the difference, while a
// sum would not show the mistake.
ExecStepBinaryOp<PSubOp<FixedRef>>* createExecStepSub(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<PSubOp<FixedRef>>(d, out, in0, in1);
}
ExecStepBinaryOp<PMultOp<FixedRef>>* createExecStepMult(OperatorInfo& d, int out, int in0,
                                                        int in1) {
  return new ExecStepBinaryOp<PMultOp<FixedRef>>(d, out, in0, in1);
}
// Uses the same PAnd<0> as createExecStepAnd, but in the binary step with both inputs fixed at
// construction.
ExecStepBinaryOp<PAnd<0>>* createExecStepAnd2(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<PAnd<0>>(d, out, in0, in1);
}
// Shares the binary step template with the addition but uses its constructor without inputs, so
// both operands of the comparison have to be attached later.
ExecStepBinaryOp<PCompareEQ<FixedRef>>* createExecStepEqual(OperatorInfo& d, int out) {
  return new ExecStepBinaryOp<PCompareEQ<FixedRef>>(d, out);
}
ExecStepBinaryOp<PCompareNE<FixedRef>>* createExecStepNEqual(OperatorInfo& d, int out) {
  return new ExecStepBinaryOp<PCompareNE<FixedRef>>(d, out);
}
// The floating-point steps run in the same template as the fixed-point ones, so a change to how
// that template handles operands affects both.
ExecStepBinaryOp<FloatAddFlush>* createExecStepFPAdd(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<FloatAddFlush>(d, out, in0, in1);
}
ExecStepBinaryOp<FloatSubFlush>* createExecStepFPSub(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<FloatSubFlush>(d, out, in0, in1);
}
ExecStepBinaryOp<FloatMultFlush>* createExecStepFPMult(OperatorInfo& d, int out, int in0, int in1) {
  return new ExecStepBinaryOp<FloatMultFlush>(d, out, in0, in1);
}

// No inputs are passed, so this call does not settle how many the gate combines. As with the
// reductions, argument 1 is the negated gate.
ExecStepLogicalBitwise<PAnd<0>>* createExecStepAnd(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<PAnd<0>>(d, out);
}
ExecStepLogicalBitwise<PAnd<1>>* createExecStepNAnd(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<PAnd<1>>(d, out);
}
ExecStepLogicalBitwise<POr<0>>* createExecStepOr(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<POr<0>>(d, out);
}
ExecStepLogicalBitwise<POr<1>>* createExecStepNOr(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<POr<1>>(d, out);
}
ExecStepLogicalBitwise<PXOr<0>>* createExecStepXor(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<PXOr<0>>(d, out);
}
ExecStepLogicalBitwise<PXOr<1>>* createExecStepNXor(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<PXOr<1>>(d, out);
}
ExecStepLogicalBitwise<PBitCombine>* createExecStepBitCombine(OperatorInfo& d, int out) {
  return new ExecStepLogicalBitwise<PBitCombine>(d, out);
}

// Only the output is known here; the control and the data inputs are both still to be attached.
ExecStepSelectCtrl<PMux>* createExecStepMux(OperatorInfo& d, int out) {
  return new ExecStepSelectCtrl<PMux>(d, out);
}
ExecStepSelectCtrl<PSelector>* createExecStepSelector(OperatorInfo& d, int out) {
  return new ExecStepSelectCtrl<PSelector>(d, out);
}
// Runs in the same template as PMux and PSelector, so changes to how the control is passed there
// reach all three.
ExecStepSelectCtrl<PLdExp<FixedRef>>* createExecStepLdExp(OperatorInfo& d, int out) {
  return new ExecStepSelectCtrl<PLdExp<FixedRef>>(d, out);
}

// Here the control location is given at once, after the two data inputs. The four locations are
// plain ints, so the compiler does not notice when two are exchanged.
ExecStepBinaryOpCtrl<PAddSubCtrl<FixedRef>>* createExecStepAddSub(OperatorInfo& d, int out, int in0,
                                                                  int in1, int ctrl) {
  return new ExecStepBinaryOpCtrl<PAddSubCtrl<FixedRef>>(d, out, in0, in1, ctrl);
}

}  // namespace simulation
