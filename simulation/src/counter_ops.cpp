/*
 * Keeps modulo counts in the simulated state and decodes bit fields of control values. The three
 * counting operators work alike: applyOp binds a spare reference to the state of the current
 * element, reads the count, steps it if enabled, drives control output 0 and stores the count
 * again. The decoder keeps no state and compares part of an address with a constant. Each operator
 * class is wrapped in ExecStepPrimitive, and the functions at the end create the wrapped steps.
 */
#include "simulation/counter_ops.h"

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/counter_ops";
}  // namespace

PCounter::PCounter(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_offset(detail::param(d, 0)),
      m_modulo(detail::param(d, 1)),
      m_incr(detail::param(d, 2)),
      m_spare(&WideFixedType::legacy) {
  // If the check reports and returns, construction goes on with a modulo of 0; truncRem then
  // leaves the sum as it is and the count no longer wraps.
  SIMULATION_REQUIRE(m_modulo != 0, "modulo != 0", "A counter needs a non-zero modulo");
}

// The output shows the count after the step, not before it. With offset 10, modulo 4, increment 1
// and a stored 3, an enabled step gives (3 + 1) rem 4 = 0, drives 10 and stores 0.
void PCounter::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  const bool enable = detail::ctrlFlag(in, 0);
  // The state of one element follows that of the one before it; the product is formed in 64 bits
  // so that it cannot overflow an int.
  bindState(m_spare, static_cast<long long>(m_element) * stateVectorLength());
  int count = detail::low32(m_spare.getRef());
  if (enable) count = detail::truncRem(detail::wrapAdd(count, m_incr), m_modulo);
  // The offset goes into the output alone. Stored with the count, it would be added again on the
  // next step and would shift the point of wrapping.
  detail::setCtrl(out, 0, detail::wrapAdd(count, m_offset));
  m_spare.setValue(count);
}

void PCounter::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_counter);
  sink.putParam("offset", m_offset);
  sink.putParam("modulo", m_modulo);
  sink.putParam("incr", m_incr);
}

// Parameter 1 is the modulo and parameter 2 the crossing point, while the initialisers name them
// in the other order.
PSequencer::PSequencer(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_offset(detail::param(d, 0)),
      m_cross(detail::param(d, 2)),
      m_modulo(detail::param(d, 1)),
      m_spare(&WideFixedType::legacy) {
  SIMULATION_REQUIRE(m_modulo != 0, "modulo != 0", "A sequencer needs a non-zero modulo");
}

// Counts up by one and drives 1 from the crossing point until the wrap. With modulo 5 and cross 3,
// the counts 0, 1, 2 give 0 and the counts 3, 4 give 1.
void PSequencer::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  const bool enable = detail::ctrlFlag(in, 0);
  bindState(m_spare, static_cast<long long>(m_element) * stateVectorLength());
  int count = detail::low32(m_spare.getRef());
  if (enable) count = detail::truncRem(detail::wrapAdd(count, 1), m_modulo);
  detail::setCtrl(out, 0, count >= m_cross ? 1 : 0);
  m_spare.setValue(count);
}

void PSequencer::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_sequencer);
  sink.putParam("offset", m_offset);
  sink.putParam("modulo", m_modulo);
  sink.putParam("cross", m_cross);
}

PLoadableCounter::PLoadableCounter(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_spareCount(&WideFixedType::legacy),
      m_spareWork(&WideFixedType::legacy) {}

// An element uses three state entries: the count at base, the modulus at base + 1 and the
// increment at base + 2. A load wins over an enable and drives the loaded count unstepped.
void PLoadableCounter::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  const long long base = static_cast<long long>(m_element) * stateVectorLength();
  const bool enable = detail::ctrlFlag(in, 0);
  const bool load = detail::ctrlFlag(in, 1);
  bindState(m_spareCount, base);
  int count = detail::low32(m_spareCount.getRef());
  if (load) {
    count = detail::ctrlValue(in, 2);
    const int modulus = detail::ctrlValue(in, 4);
    int increment = detail::ctrlValue(in, 3);
    // A negative increment is kept as its complement to the modulus, so stepping down is an
    // addition too. With modulus 8 and increment -1, 7 is stored, and a count of 2 steps to 9 rem
    // 8 = 1.
    if (increment < 0) increment = detail::wrapAdd(increment, modulus);
    bindState(m_spareWork, base + 1);
    m_spareWork.setValue(modulus);
    bindState(m_spareWork, base + 2);
    m_spareWork.setValue(increment);
  } else if (enable) {
    bindState(m_spareWork, base + 1);
    const int modulus = detail::low32(m_spareWork.getRef());
    bindState(m_spareWork, base + 2);
    const int increment = detail::low32(m_spareWork.getRef());
    // truncRem leaves the sum alone for a modulus of 0.
    count = detail::truncRem(detail::wrapAdd(count, increment), modulus);
  }
  detail::setCtrl(out, 0, count);
  bindState(m_spareCount, base);
  m_spareCount.setValue(count);
}

void PLoadableCounter::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_loadableCounter);
}

PDecode::PDecode(OperatorInfo& d)
    : m_high(detail::param(d, 0)), m_low(detail::param(d, 1)), m_work(&WideFixedType::legacy) {
  d.initFixedParam(m_value.value, 0, false);
  SIMULATION_REQUIRE(m_high >= m_low, "high >= low", "A decoder's bit field needs high >= low");
}

// Takes bits low to high of the address and passes input 1 on when they equal the constant, else
// 0. With low 4 and high 7, address 0x53 yields 5. A missing address counts as no match.
void PDecode::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  bool match = false;
  if (const FixedRef* address = detail::ctrlRef(in, 0)) {
    // The address is a control value: its signed 32-bit number.
    mpz_ptr field = m_work.getRef();
    mpz_set_si(field, detail::low32(address->getRef()));
    // A negative shift count moves the value down, bringing bit low to bit 0 before the mask cuts
    // off what lies above high.
    detail::shiftLeft(field, field, -static_cast<long>(m_low));
    detail::maskLow(field, field, static_cast<long>(m_high) - m_low + 1);
    match = mpz_cmp(field, m_value.value) == 0;
  }
  detail::setCtrl(out, 0, match ? detail::ctrlValue(in, 1) : 0);
  // The second output is optional. It tells a match whose passed value is 0 from no match.
  if (out.m_ctrlRefs.size() >= 2) detail::setCtrl(out, 1, match ? 1 : 0);
}

void PDecode::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_decode);
  sink.putParam("low", m_low);
  sink.putParam("high", m_high);
}

template class ExecStepPrimitive<PCounter>;
template class ExecStepPrimitive<PLoadableCounter>;
template class ExecStepPrimitive<PSequencer>;
template class ExecStepPrimitive<PDecode>;

// The step comes from new and belongs to the caller until ExecutionModel::appendStep takes it
// over.
ExecStepPrimitive<PCounter>* createExecStepCounter(OperatorInfo& d, const std::vector<int>& outputs,
                                                   const std::vector<int>& inputs,
                                                   int frameLocation) {
  return new ExecStepPrimitive<PCounter>(d, outputs, inputs, frameLocation);
}

ExecStepPrimitive<PLoadableCounter>* createExecStepLoadableCounter(OperatorInfo& d,
                                                                   const std::vector<int>& outputs,
                                                                   const std::vector<int>& inputs,
                                                                   int frameLocation) {
  return new ExecStepPrimitive<PLoadableCounter>(d, outputs, inputs, frameLocation);
}

ExecStepPrimitive<PSequencer>* createExecStepSequencer(OperatorInfo& d,
                                                       const std::vector<int>& outputs,
                                                       const std::vector<int>& inputs,
                                                       int frameLocation) {
  return new ExecStepPrimitive<PSequencer>(d, outputs, inputs, frameLocation);
}

ExecStepPrimitive<PDecode>* createExecStepDecode(OperatorInfo& d, const std::vector<int>& outputs,
                                                 const std::vector<int>& inputs,
                                                 int frameLocation) {
  return new ExecStepPrimitive<PDecode>(d, outputs, inputs, frameLocation);
}

}  // namespace simulation
