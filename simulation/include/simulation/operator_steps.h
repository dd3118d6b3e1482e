// Steps that run one combinational operator inside an execution model, and
// their factories. Each step binds the model's shared references to its
// locations on the current page (input 0 to the input reference, input 1 to
// the scratch reference, output 0 to the output reference) and calls the
// operator in place.
#ifndef SIMULATION_OPERATOR_STEPS_H
#define SIMULATION_OPERATOR_STEPS_H

#include <type_traits>
#include <typeinfo>

#include "simulation/combinational_ops.h"
#include "simulation/execution_model.h"
#include "simulation/rounding_ops.h"

namespace simulation {

namespace detail {
// The low 32 bits of a control location, as a signed number.
int controlValueAt(ExecutionModel& model, int location);
}  // namespace detail

// input 0 -> output 0.
template <class P>
class ExecStepUnary : public ExecStep1Op {
 public:
  ExecStepUnary(OperatorInfo& d, int out, int in) : ExecStep1Op(out, in), m_op(d) {}

  void execute(ExecutionModel& model) override {
    bindOperands(model);
    m_op.apply1Op(model.outputRef(), model.inputRef());
  }
  // A copy as a table operation; only this class's own execute is a copy,
  // not that of a kind built on it.
  TableForm tableForm() const override {
    TableForm form;
    if (!std::is_same<P, PIdentity<FixedRef>>::value || m_inAddr.empty() || m_outAddr.empty() ||
        typeid(*this) != typeid(ExecStepUnary))
      return form;
    form.op = TableOp::Copy;
    form.out = m_outAddr[0];
    form.in0 = form.in1 = form.in2 = m_inAddr[0];
    form.enabled = m_hasEnable;
    form.enable = m_enableAddr;
    return form;
  }
  void transcribeOp(TranscriptionStep& sink) override { m_op.transcribeOp(sink); }

 protected:
  P m_op;
};

// inputs 0 and 1 -> output 0. No postProcess: the plain combination.
template <class P>
class ExecStepBinaryOp : public ExecStepNode {
 public:
  ExecStepBinaryOp(OperatorInfo& d, int out) : m_op(d) { m_outAddr.push_back(out); }
  ExecStepBinaryOp(OperatorInfo& d, int out, int in0, int in1) : m_op(d) {
    m_outAddr.push_back(out);
    m_inAddr.push_back(in0);
    m_inAddr.push_back(in1);
  }

  void execute(ExecutionModel& model) override {
    // All three locations first: binding stores into the model, after
    // which its layout would have to be read again.
    MPZ& out = model.storageAt(outLoc(0));
    MPZ& in0 = model.storageAt(inLoc(0));
    MPZ& in1 = model.storageAt(inLoc(1));
    model.outputRef().bind(out);
    model.inputRef().bind(in0);
    model.scratchRef().bind(in1);
    if constexpr (std::is_same<P, PBitCombine>::value) m_op.setElement(1);
    m_op.apply2Op(model.outputRef(), model.inputRef(), model.scratchRef());
  }
  // The same as the inherited form; here the compiler can see this
  // template's own execute and call it directly.
  void enabledExecute(ExecutionModel& model) override {
    if (enabledNow(model)) execute(model);
  }
  // The single-precision operators, on a step without an enable that has
  // its three locations. Only this class's own execute is what the table
  // operation does, not that of a kind built on it.
  TableForm tableForm() const override {
    TableForm form;
    const TableOp op = std::is_same<P, FloatAddFlush>::value    ? TableOp::SingleAdd
                       : std::is_same<P, FloatSubFlush>::value  ? TableOp::SingleSub
                       : std::is_same<P, FloatMultFlush>::value ? TableOp::SingleMult
                                                                : TableOp::None;
    if (op == TableOp::None || m_hasEnable || m_inAddr.size() < 2 || m_outAddr.empty() ||
        typeid(*this) != typeid(ExecStepBinaryOp))
      return form;
    form.op = op;
    form.out = m_outAddr[0];
    form.in0 = m_inAddr[0];
    form.in1 = m_inAddr[1];
    return form;
  }
  void transcribeOp(TranscriptionStep& sink) override { m_op.transcribeOp(sink); }

 protected:
  P m_op;
};

// inputs 0, 1, 2, ... combined in order, then postProcess once.
template <class P>
class ExecStepLogicalBitwise : public ExecStepBinaryOp<P> {
 public:
  ExecStepLogicalBitwise(OperatorInfo& d, int out) : ExecStepBinaryOp<P>(d, out) {}

  void execute(ExecutionModel& model) override {
    ExecStepBinaryOp<P>::execute(model);
    FixedRef& out = model.outputRef();
    FixedRef& in = model.inputRef();
    for (std::size_t i = 2; i < this->m_inAddr.size(); ++i) {
      model.bindToStorage(in, this->m_inAddr[i]);
      this->m_op.setElement(static_cast<unsigned>(i));
      this->m_op.apply2Op(out, out, in);
    }
    this->m_op.postProcess(out);
  }
  void transcribeOp(TranscriptionStep& sink) override {
    this->m_op.transcribeOp(sink);
    sink.putParam("bitwise", static_cast<int>(this->m_inAddr.size()));
  }
};

// Reads the operator's control inputs, lets it pick a data input, applies
// it; an optional output 1 receives the valid flag.
template <class P>
class ExecStepSelectCtrl : public ExecStepNode {
 public:
  ExecStepSelectCtrl(OperatorInfo& d, int out) : m_op(d) { m_outAddr.push_back(out); }

  void execute(ExecutionModel& model) override {
    for (std::size_t k = 0; k < m_op.m_ports.size(); ++k)
      m_op.m_values[k] = detail::controlValueAt(model, inLoc(m_op.m_ports[k]));
    FixedRef& out = model.outputRef();
    FixedRef& in = model.inputRef();
    model.bindToStorage(out, outLoc(0));
    const int d = m_op.dataSelect();
    if (d >= 0) model.bindToStorage(in, inLoc(static_cast<std::size_t>(d)));
    m_op.apply1Op(out, in);
    if (m_outAddr.size() > 1) {
      model.bindToStorage(out, m_outAddr[1]);
      mpz_set_ui(out.getRef(), m_op.isValid() ? 1 : 0);
    }
  }
  void transcribeOp(TranscriptionStep& sink) override { m_op.transcribeOp(sink); }

 protected:
  P m_op;
};

// inputs 0 and 1 data, input 2 the add/subtract control.
template <class P>
class ExecStepBinaryOpCtrl : public ExecStepBinaryOp<P> {
 public:
  ExecStepBinaryOpCtrl(OperatorInfo& d, int out, int in0, int in1, int ctrl)
      : ExecStepBinaryOp<P>(d, out, in0, in1) {
    this->m_inAddr.push_back(ctrl);
  }

  void execute(ExecutionModel& model) override {
    this->m_op.m_values[0] = detail::controlValueAt(model, this->inLoc(2));
    ExecStepBinaryOp<P>::execute(model);
  }
};

ExecStepUnary<PIdentity<FixedRef>>* createExecStepId(OperatorInfo& d, int out, int in);
ExecStepUnary<PAndReduce<0>>* createExecStepRedAnd(OperatorInfo& d, int out, int in);
ExecStepUnary<PAndReduce<1>>* createExecStepRedNand(OperatorInfo& d, int out, int in);
ExecStepUnary<POrReduce<0>>* createExecStepRedOr(OperatorInfo& d, int out, int in);
ExecStepUnary<POrReduce<1>>* createExecStepRedNOr(OperatorInfo& d, int out, int in);
ExecStepUnary<PXOrReduce<0>>* createExecStepRedXor(OperatorInfo& d, int out, int in);
ExecStepUnary<PXOrReduce<1>>* createExecStepRedNXor(OperatorInfo& d, int out, int in);
ExecStepUnary<PSignBit<0>>* createExecStepSign(OperatorInfo& d, int out, int in);
ExecStepUnary<PSignBit<1>>* createExecStepNSign(OperatorInfo& d, int out, int in);
ExecStepUnary<PNot>* createExecStepNot(OperatorInfo& d, int out, int in);
ExecStepUnary<PBitRev>* createExecStepBitRev(OperatorInfo& d, int out, int in);
ExecStepUnary<PBitExtract>* createExecStepBitExtract(OperatorInfo& d, int out, int in);
ExecStepUnary<PChooseBits>* createExecStepChooseBits(OperatorInfo& d, int out, int in);
ExecStepUnary<PBiasedRound>* createExecStepBiased(OperatorInfo& d, int out, int in);
ExecStepUnary<PUnbiasedRound>* createExecStepUnbiased(OperatorInfo& d, int out, int in);

ExecStepBinaryOp<PAddOp<FixedRef>>* createExecStepAdd(OperatorInfo& d, int out, int in0, int in1);
ExecStepBinaryOp<PSubOp<FixedRef>>* createExecStepSub(OperatorInfo& d, int out, int in0, int in1);
ExecStepBinaryOp<PMultOp<FixedRef>>* createExecStepMult(OperatorInfo& d, int out, int in0, int in1);
ExecStepBinaryOp<PAnd<0>>* createExecStepAnd2(OperatorInfo& d, int out, int in0, int in1);
// Inputs 0 and 1 are added with addInput.
ExecStepBinaryOp<PCompareEQ<FixedRef>>* createExecStepEqual(OperatorInfo& d, int out);
ExecStepBinaryOp<PCompareNE<FixedRef>>* createExecStepNEqual(OperatorInfo& d, int out);
ExecStepBinaryOp<FloatAddFlush>* createExecStepFPAdd(OperatorInfo& d, int out, int in0, int in1);
ExecStepBinaryOp<FloatSubFlush>* createExecStepFPSub(OperatorInfo& d, int out, int in0, int in1);
ExecStepBinaryOp<FloatMultFlush>* createExecStepFPMult(OperatorInfo& d, int out, int in0, int in1);

// Two or more inputs, added with addInput in operand order.
ExecStepLogicalBitwise<PAnd<0>>* createExecStepAnd(OperatorInfo& d, int out);
ExecStepLogicalBitwise<PAnd<1>>* createExecStepNAnd(OperatorInfo& d, int out);
ExecStepLogicalBitwise<POr<0>>* createExecStepOr(OperatorInfo& d, int out);
ExecStepLogicalBitwise<POr<1>>* createExecStepNOr(OperatorInfo& d, int out);
ExecStepLogicalBitwise<PXOr<0>>* createExecStepXor(OperatorInfo& d, int out);
ExecStepLogicalBitwise<PXOr<1>>* createExecStepNXor(OperatorInfo& d, int out);
ExecStepLogicalBitwise<PBitCombine>* createExecStepBitCombine(OperatorInfo& d, int out);

// Mux: input 0 the select, inputs 1..n the data. Selector: input 0 the
// default, then select i and data i at inputs 2i-1 and 2i. LdExp: input 0
// the value, input 1 the shift. An optional output 1 gets the valid flag.
ExecStepSelectCtrl<PMux>* createExecStepMux(OperatorInfo& d, int out);
ExecStepSelectCtrl<PSelector>* createExecStepSelector(OperatorInfo& d, int out);
ExecStepSelectCtrl<PLdExp<FixedRef>>* createExecStepLdExp(OperatorInfo& d, int out);

ExecStepBinaryOpCtrl<PAddSubCtrl<FixedRef>>* createExecStepAddSub(OperatorInfo& d, int out, int in0,
                                                                  int in1, int ctrl);

}  // namespace simulation

#endif
