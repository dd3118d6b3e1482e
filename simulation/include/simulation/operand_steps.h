// Steps that run a stateful or multi-operand operator on operand sets bound
// to model storage: ExecStepUpdate for two-phase operators whose outputs
// live in their state (downstream steps read them from storage), and
// ExecStepPrimitive for operators with output operands. A stateful
// operator's state is model storage from the step's frame location on the
// current page; channels are separated by pages, so the element stays 0.
#ifndef SIMULATION_OPERAND_STEPS_H
#define SIMULATION_OPERAND_STEPS_H

#include <string>
#include <type_traits>
#include <vector>

#include "simulation/execution_model.h"
#include "simulation/execution_ops.h"

namespace simulation {

namespace detail {
// Operand indices beyond the location list are reported when the step is
// built; binding them later reaches no storage.
void checkOperandLocations(const POperands<FixedRef>& operands, std::size_t locations);
// Control operands, then data operands, to the location at their index.
void bindOperands(ExecutionModel& model, POperands<FixedRef>& operands,
                  const ExecStepNode::LocationList& locations);
// "<prefix>_ctrl" and "<prefix>_data" with each operand's index.
void transcribeOperands(TranscriptionStep& sink, const POperands<FixedRef>& operands,
                        const std::string& prefix);
// One fixed-point operand per port of the description's lists.
void addOperands(POperands<FixedRef>& operands, const std::vector<unsigned>& ctrlPorts,
                 const std::vector<OperatorInfo::DataPort>& dataPorts);
}  // namespace detail

// Inputs only; the operator's updateState runs once per execution.
template <class P>
class ExecStepUpdate : public ExecStepNode {
 public:
  ExecStepUpdate(OperatorInfo& d, const std::vector<int>& inputs, int frameLocation)
      : m_op(d), m_frameLocation(frameLocation) {
    detail::addOperands(m_in, d.m_ctrlIn, d.m_dataIn);
    m_inAddr.assign(inputs.begin(), inputs.end());
    detail::checkOperandLocations(m_in, m_inAddr.size());
  }
  ~ExecStepUpdate() override = default;

  void execute(ExecutionModel& model) override {
    m_op.setStorageRef(model.getStorageRef(m_frameLocation));
    detail::bindOperands(model, m_in, m_inAddr);
    m_op.updateState(m_in);
  }
  void transcribeOp(TranscriptionStep& sink) override {
    m_op.transcribeOp(sink);
    sink.putParam("frameloc", m_frameLocation);
    detail::transcribeOperands(sink, m_in, "in");
  }

 protected:
  P m_op;
  POperands<FixedRef> m_in;
  int m_frameLocation;
};

// Inputs and outputs; the operator's applyOp runs once per execution. A
// negative frame location leaves the state reference alone.
template <class P>
class ExecStepPrimitive : public ExecStepNode {
 public:
  ExecStepPrimitive(OperatorInfo& d, const std::vector<int>& outputs,
                    const std::vector<int>& inputs, int frameLocation)
      : m_op(d), m_frameLocation(frameLocation) {
    detail::addOperands(m_in, d.m_ctrlIn, d.m_dataIn);
    detail::addOperands(m_out, d.m_ctrlOut, d.m_dataOut);
    m_outAddr.assign(outputs.begin(), outputs.end());
    m_inAddr.assign(inputs.begin(), inputs.end());
    detail::checkOperandLocations(m_in, m_inAddr.size());
    detail::checkOperandLocations(m_out, m_outAddr.size());
  }
  ~ExecStepPrimitive() override = default;

  void execute(ExecutionModel& model) override {
    if constexpr (std::is_base_of<PStateOp<FixedRef>, P>::value) {
      if (m_frameLocation >= 0) m_op.setStorageRef(model.getStorageRef(m_frameLocation));
    }
    detail::bindOperands(model, m_in, m_inAddr);
    detail::bindOperands(model, m_out, m_outAddr);
    m_op.applyOp(m_out, m_in);
  }
  void transcribeOp(TranscriptionStep& sink) override {
    m_op.transcribeOp(sink);
    sink.putParam("frameloc", m_frameLocation);
    detail::transcribeOperands(sink, m_in, "in");
    detail::transcribeOperands(sink, m_out, "out");
  }

 protected:
  P m_op;
  POperands<FixedRef> m_in;
  POperands<FixedRef> m_out;
  int m_frameLocation;
};

}  // namespace simulation

#endif
