/*
 * Connects an operator's operands to model storage through a step's location list. An operand
 * carries a port number that indexes this list, not a storage location. Ports are added first, can
 * be checked against the length of the list, and are then bound to the locations they select; the
 * transcription records the port numbers.
 */
#include "simulation/operand_steps.h"

#include "simulation/messages.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/execution_steps";

bool locationListed(unsigned index, std::size_t locations) {
  if (index < locations) return true;
  const std::string message = "Operand index " + std::to_string(index) +
                              " lies beyond the step's " + std::to_string(locations) + " locations";
  reportRestriction("index < locations.size()", kRestrictionSource, __LINE__, __PRETTY_FUNCTION__,
                    message.c_str());
  return false;
}

// An index past the list yields kNoLocation instead of reading out of bounds, which matters when a
// restriction handler has returned.
int locationAt(const ExecStepNode::LocationList& locations, unsigned index) {
  return index < locations.size() ? locations[index] : ExecStepNode::kNoLocation;
}
}  // namespace

namespace detail {

// The results are not used: if the handler returns, the loop goes on and reports each further bad
// index.
void checkOperandLocations(const POperands<FixedRef>& operands, std::size_t locations) {
  for (unsigned index : operands.m_ctrlPorts) locationListed(index, locations);
  for (unsigned index : operands.m_dataPorts) locationListed(index, locations);
}

void bindOperands(ExecutionModel& model, POperands<FixedRef>& operands,
                  const ExecStepNode::LocationList& locations) {
  // Reference k belongs to port k, so both lists must keep the same length and order.
  for (std::size_t k = 0; k < operands.m_ctrlRefs.size(); ++k)
    model.bindToStorage(*operands.m_ctrlRefs[k], locationAt(locations, operands.m_ctrlPorts[k]));
  for (std::size_t k = 0; k < operands.m_dataRefs.size(); ++k)
    model.bindToStorage(*operands.m_dataRefs[k], locationAt(locations, operands.m_dataPorts[k]));
}

void transcribeOperands(TranscriptionStep& sink, const POperands<FixedRef>& operands,
                        const std::string& prefix) {
  for (unsigned index : operands.m_ctrlPorts)
    sink.putParam(prefix + "_ctrl", static_cast<int>(index));
  for (unsigned index : operands.m_dataPorts)
    sink.putParam(prefix + "_data", static_cast<int>(index));
}

void addOperands(POperands<FixedRef>& operands, const std::vector<unsigned>& ctrlPorts,
                 const std::vector<OperatorInfo::DataPort>& dataPorts) {
  for (unsigned port : ctrlPorts) operands.addControl(port);
  // Only the port number, first, is used here; the operand gets the legacy wide type.
  for (const auto& port : dataPorts) operands.addData(port.first, &WideFixedType::legacy);
}

}  // namespace detail

}  // namespace simulation
