// The vocabulary operators are built from: the description of one operator
// instance, control-signal lists, holders of operator state, the operand
// sets of stateful operators and the small operator bases. Execution steps
// hold operators built from a description; the primitive S-function builds
// and drives the same operators directly, channel by channel.
#ifndef SIMULATION_EXECUTION_OPS_H
#define SIMULATION_EXECUTION_OPS_H

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "simulation/amath_dataimpl.h"
#include "simulation/transcription.h"

namespace simulation {

class OperationState;

// One operator instance as the model builder or the S-function sees it. A
// subclass supplies constant tables and double parameters.
class OperatorInfo {
 public:
  typedef std::pair<unsigned, const VarType*> DataPort;

  OperatorInfo();
  OperatorInfo(const OperatorInfo&) = default;
  OperatorInfo& operator=(const OperatorInfo&) = default;
  virtual ~OperatorInfo();

  // Fixed-point parameter i (an entry of a constant or table) into v; the
  // base leaves v as it is.
  virtual void initFixedParam(mpz_ptr v, unsigned i, bool isSigned) const;
  virtual double getDoubleParam(unsigned i, bool isSigned) const;

  // Each returns the position of the new entry. A null type is the
  // built-in fixed type.
  unsigned long long dataPortIn(unsigned port, const VarType* type);
  unsigned long long dataPortOut(unsigned port, const VarType* type);
  unsigned long long ctrlPortIn(unsigned port);
  unsigned long long ctrlPortOut(unsigned port);

  // Input type i, or output type 0 when i is not an input number.
  const VarType* vtIn(int i) const;
  // Unchecked: callers pass existing output numbers.
  const VarType* vtOut(int i) const { return m_outTypes[static_cast<std::size_t>(i)]; }

  std::vector<const VarType*> m_outTypes;
  std::vector<const VarType*> m_inTypes;
  std::vector<int> m_params;
  std::vector<unsigned> m_ctrlIn;
  std::vector<unsigned> m_ctrlOut;
  std::vector<DataPort> m_dataIn;
  std::vector<DataPort> m_dataOut;
  std::vector<bool> m_inPortsPresent;
  std::vector<bool> m_outPortsPresent;
  OperationState* m_state;  // not owned
  int m_stateOffset;

  // Named in operator warnings; set by the caller before it runs operators,
  // to text that outlives the step (a block's path is not copied at every
  // step).
  static const char* m_blockPath;
  static int m_sampleTime;
};

// Control ports of an operator and their current values; the step (or the
// S-function) writes the values before the operator decides.
class ControlSignals {
 public:
  void controlPort(unsigned port) {
    m_ports.push_back(port);
    m_values.push_back(0);
  }

  std::vector<unsigned> m_ports;
  std::vector<int> m_values;
};

// Holder of the state entries of stateful operators. Asking a holder for a
// kind of entry it does not hold is a restriction.
class OperationState {
 public:
  OperationState() = default;
  OperationState(const OperationState&) = default;
  OperationState& operator=(const OperationState&) = default;
  virtual ~OperationState();

  virtual const VarType* getVType() = 0;
  virtual void copyVectorRefTo(VarFloatRef::VectorRef* ref);
  virtual void copyVectorRefTo(DoubleRef::VectorRef* ref);
  virtual void copyVectorRefTo(SingleRef::VectorRef* ref);
  virtual void copyVectorRefTo(FixedRef::VectorRef* ref);
  virtual bool* getBoolVectorRef();
};

class OperationFixedState : public OperationState {
 public:
  explicit OperationFixedState(int n);
  OperationFixedState(const OperationFixedState&) = default;
  OperationFixedState& operator=(const OperationFixedState&) = default;
  ~OperationFixedState() override;

  using OperationState::copyVectorRefTo;
  const VarType* getVType() override { return &WideFixedType::legacy; }
  void copyVectorRefTo(FixedRef::VectorRef* ref) override { ref->setReference(&m_values); }

  std::vector<MPZ> m_values;
};

// Operands of a stateful operator. Each port number is the operand's index
// into its step's location list (or the S-function's port). Control operands
// are fixed point whatever the data kind R.
template <class R>
class POperands {
 public:
  typedef std::vector<OperatorInfo::DataPort> DataPorts;

  POperands() = default;
  POperands(const std::vector<unsigned>& ctrlPorts, const DataPorts& dataPorts) {
    for (unsigned p : ctrlPorts) addControl(p);
    for (const auto& d : dataPorts) addData(d.first, d.second);
  }
  POperands(const POperands&) = delete;
  POperands& operator=(const POperands&) = delete;

  void addControl(unsigned port) {
    m_ctrlPorts.push_back(port);
    m_ctrlRefs.emplace_back(new FixedRef(&WideFixedType::legacy));
  }
  void addData(unsigned port, const VarType* type) {
    m_dataPorts.push_back(port);
    m_dataRefs.emplace_back(new R(type));
  }

  std::vector<unsigned> m_ctrlPorts;
  std::vector<std::unique_ptr<FixedRef>> m_ctrlRefs;
  std::vector<unsigned> m_dataPorts;
  std::vector<std::unique_ptr<R>> m_dataRefs;
};

template <class R>
class PBaseOp {
 public:
  void initReduce(R& accumulator) { accumulator.setZero(); }
  void postProcess(R&) {}
  void setElement(unsigned) {}
  ControlSignals* controlVector() { return nullptr; }
  int dataOffset() const { return 0; }
};

// Base of operators whose reductions start from 1.
template <class R>
class PReduce : public PBaseOp<R> {
 public:
  void initReduce(R& accumulator) { accumulator.setOne(); }
};

template <class R>
class PCtrlOp : public PBaseOp<R>, public ControlSignals {
 public:
  ControlSignals* controlVector() { return this; }
};

namespace detail {
// Whether a state entry index lies inside a state vector of n entries;
// reports the restriction when it does not.
bool stateEntryInRange(long long index, std::size_t n);
// Parameter i of the description; a missing one is a restriction and 0.
int param(const OperatorInfo& d, std::size_t i);
}  // namespace detail

// Base of operators whose state lives in a vector of entries: model storage
// at the step's frame location, or an OperationState per channel.
template <class R>
class PStateOp : public PBaseOp<R> {
 public:
  typedef typename R::VectorRef StateVector;

  PStateOp() : m_baseIndex(0), m_workRef(&WideFixedType::legacy), m_element(0) {}
  PStateOp(OperationState* state, int baseIndex)
      : m_baseIndex(baseIndex),
        m_workRef(state ? state->getVType() : &WideFixedType::legacy),
        m_element(0) {
    if (state) state->copyVectorRefTo(&m_stateVector);
  }
  PStateOp(const PStateOp&) = default;
  PStateOp& operator=(const PStateOp&) = default;

  void setStorageRef(const std::pair<StateVector, int>& ref) {
    m_stateVector = ref.first;
    m_baseIndex = ref.second;
  }
  void setElement(unsigned e) { m_element = static_cast<int>(e); }

 protected:
  // Binds r to entry m_baseIndex + offset. An entry outside the vector is a
  // restriction; r then works on its own temporary, never outside.
  void bindState(R& r, long long offset) {
    const long long i = static_cast<long long>(m_baseIndex) + offset;
    if (detail::stateEntryInRange(i, m_stateVector.size()))
      m_stateVector.bindElem(r, static_cast<int>(i));
    else
      r.bindReset();
  }

  StateVector m_stateVector;
  int m_baseIndex;
  R m_workRef;
  int m_element;
};

}  // namespace simulation

#endif
