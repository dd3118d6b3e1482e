#include "simulation/execution_ops.h"

#include <string>

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/execution_ops";
}  // namespace

const char* OperatorInfo::m_blockPath = "";
int OperatorInfo::m_sampleTime = 0;

OperatorInfo::OperatorInfo() : m_state(nullptr), m_stateOffset(0) {}

OperatorInfo::~OperatorInfo() = default;

void OperatorInfo::initFixedParam(mpz_ptr, unsigned, bool) const {}

double OperatorInfo::getDoubleParam(unsigned, bool) const { return 0.0; }

unsigned long long OperatorInfo::dataPortIn(unsigned port, const VarType* type) {
  m_dataIn.emplace_back(port, type ? type : &WideFixedType::legacy);
  return m_dataIn.size() - 1;
}

unsigned long long OperatorInfo::dataPortOut(unsigned port, const VarType* type) {
  m_dataOut.emplace_back(port, type ? type : &WideFixedType::legacy);
  return m_dataOut.size() - 1;
}

unsigned long long OperatorInfo::ctrlPortIn(unsigned port) {
  m_ctrlIn.push_back(port);
  return m_ctrlIn.size() - 1;
}

unsigned long long OperatorInfo::ctrlPortOut(unsigned port) {
  m_ctrlOut.push_back(port);
  return m_ctrlOut.size() - 1;
}

const VarType* OperatorInfo::vtIn(int i) const {
  if (i >= 0 && static_cast<std::size_t>(i) < m_inTypes.size())
    return m_inTypes[static_cast<std::size_t>(i)];
  return m_outTypes[0];
}

OperationState::~OperationState() = default;

void OperationState::copyVectorRefTo(VarFloatRef::VectorRef*) { SIMULATION_UNREACHABLE(); }
void OperationState::copyVectorRefTo(DoubleRef::VectorRef*) { SIMULATION_UNREACHABLE(); }
void OperationState::copyVectorRefTo(SingleRef::VectorRef*) { SIMULATION_UNREACHABLE(); }
void OperationState::copyVectorRefTo(FixedRef::VectorRef*) { SIMULATION_UNREACHABLE(); }

bool* OperationState::getBoolVectorRef() {
  SIMULATION_REQUIRE(false, "false", nullptr);
  return nullptr;
}

OperationFixedState::OperationFixedState(int n)
    : m_values(n > 0 ? static_cast<std::size_t>(n) : 0) {}

OperationFixedState::~OperationFixedState() = default;

namespace detail {

bool stateEntryInRange(long long index, std::size_t n) {
  if (index >= 0 && static_cast<unsigned long long>(index) < n) return true;
  const std::string message = "State entry " + std::to_string(index) + " lies outside the " +
                              std::to_string(n) + " entries of the operator's state";
  reportRestriction("index >= 0 && index < stateVector.size()", kRestrictionSource, __LINE__,
                    __PRETTY_FUNCTION__, message.c_str());
  return false;
}

int param(const OperatorInfo& d, std::size_t i) {
  if (i < d.m_params.size()) return d.m_params[i];
  const std::string message = "The operator description has no parameter " + std::to_string(i);
  reportRestriction("i < m_params.size()", kRestrictionSource, __LINE__, __PRETTY_FUNCTION__,
                    message.c_str());
  return 0;
}

namespace {
bool operandPresent(std::size_t k, std::size_t n, const char* kind) {
  if (k < n) return true;
  const std::string message =
      std::string("The operator has no ") + kind + " operand " + std::to_string(k);
  reportRestriction("k < operands.size()", kRestrictionSource, __LINE__, __PRETTY_FUNCTION__,
                    message.c_str());
  return false;
}
}  // namespace

const FixedRef* ctrlRef(const POperands<FixedRef>& ops, std::size_t k) {
  return operandPresent(k, ops.m_ctrlRefs.size(), "control") ? ops.m_ctrlRefs[k].get() : nullptr;
}

void setCtrl(POperands<FixedRef>& ops, std::size_t k, int value) {
  if (operandPresent(k, ops.m_ctrlRefs.size(), "control")) ops.m_ctrlRefs[k]->setValue(value);
}

FixedRef* dataRef(POperands<FixedRef>& ops, std::size_t k) {
  return operandPresent(k, ops.m_dataRefs.size(), "data") ? ops.m_dataRefs[k].get() : nullptr;
}

}  // namespace detail

}  // namespace simulation
