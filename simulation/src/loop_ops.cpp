/*
 * Implements three loop controllers: a purely combinational one, a single counted loop, and a nest
 * of counters. PForLoopB computes index and flags in updateState and only shows the stored values
 * in feedOutput, so its outputs reflect the last update. PNestedLoops steps and outputs in one
 * applyOp call, so a start shows at once. These two keep their values in the state vector and
 * reach them by rebinding a few member references, which makes the order of binds and reads
 * matter.
 */
#include "simulation/loop_ops.h"

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/loop_ops";
// The line the unknown loop test has always been reported at.
const unsigned kUnhandledTestLine = 72;

// FLB state entries of one element.
const long long kEmpty = 0;
const long long kFirst = 1;
const long long kLast = 2;
const long long kValid = 3;
const long long kActive = 4;
const long long kIndex = 5;
const long long kRunning = 6;
const long long kNext = 7;
}  // namespace

// Input 0 forces output 1 on and output 0 off, whatever the others are. With input 0 low, input 2
// gates both outputs: a = 0, b = 1, c = 1 gives 1 and 1.
void PForLoopA::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  const bool a = detail::ctrlFlag(in, 0);
  const bool b = detail::ctrlFlag(in, 1);
  const bool c = detail::ctrlFlag(in, 2);
  detail::setCtrl(out, 0, c && !a ? 1 : 0);
  detail::setCtrl(out, 1, (c && b) || a ? 1 : 0);
}

void PForLoopA::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_forLoopA);
}

PForLoopB::PForLoopB(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_loopTest(detail::param(d, 0)),
      m_index(&WideFixedType::legacy),
      m_next(&WideFixedType::legacy),
      m_flag(&WideFixedType::legacy) {}

// Tests 0 to 3 mean <, <=, > and >=. The default branch stands for 3 alone, because updateState
// passes known as false for other codes, and those fail every comparison.
bool PForLoopB::passes(bool known, const FixedRef& value, const FixedRef& limit) const {
  if (!known) return false;
  const int c = mpz_cmp(value.getRef(), limit.getRef());
  switch (m_loopTest) {
    case 0:
      return c < 0;
    case 1:
      return c <= 0;
    case 2:
      return c > 0;
    default:
      return c >= 0;
  }
}

bool PForLoopB::feedOutput(POperands<FixedRef>& out) {
  const long long base = static_cast<long long>(m_element) * stateVectorLength();
  // The entries kEmpty to kActive double as control output numbers, so renumbering them would
  // reorder the outputs.
  for (long long k = kEmpty; k <= kActive; ++k) {
    bindState(m_flag, base + k);
    detail::setCtrl(out, static_cast<std::size_t>(k), detail::low32(m_flag.getRef()));
  }
  if (FixedRef* index = detail::dataRef(out, 0)) {
    bindState(m_index, base + kIndex);
    index->setValue(m_index);
  }
  return false;
}

void PForLoopB::updateState(POperands<FixedRef>& in) {
  const long long base = static_cast<long long>(m_element) * stateVectorLength();
  const bool start = detail::ctrlFlag(in, 0);
  const bool next = detail::ctrlFlag(in, 1);
  const bool enable = detail::ctrlFlag(in, 2);
  FixedRef* startValue = detail::dataRef(in, 0);
  FixedRef* step = detail::dataRef(in, 1);
  FixedRef* limit = detail::dataRef(in, 2);
  // A missing operand leaves the element's state untouched, so the previous outputs stay.
  if (!startValue || !step || !limit) return;

  bindState(m_index, base + kIndex);
  bindState(m_next, base + kNext);
  if (enable) {
    if (start) {
      m_index.setValue(*startValue);
      m_next.setAdd(*startValue, *step);
    } else if (next) {
      // The index takes the stored successor before that successor is recomputed. From start 0
      // with step 1 and limit 3 under test 0, the index runs 0, 1, 2 while next runs 1, 2, 3.
      m_index.setValue(m_next);
      m_next.setAdd(m_index, *step);
    }
  }
  const bool known = m_loopTest >= 0 && m_loopTest <= 3;
  if (!known)
    reportRestriction("false", kRestrictionSource, kUnhandledTestLine, __PRETTY_FUNCTION__,
                      "Unhandled test in FLB block");
  const bool t1 = passes(known, m_index, *limit);
  // Looks one step ahead: at index 2 of that run next is 3, 3 < 3 fails, and kLast is set during
  // the final iteration rather than after it.
  const bool t2 = passes(known, m_next, *limit);

  const auto setFlag = [this, base](long long k, bool value) {
    bindState(m_flag, base + k);
    m_flag.setValue(value ? 1 : 0);
  };
  bindState(m_flag, base + kRunning);
  // Copied into a bool because setFlag rebinds m_flag to other entries.
  bool running = !m_flag.isZero();
  if (enable) {
    // Only a start or a next decides whether the loop runs. An enabled update with neither keeps
    // running as it was and clears kValid.
    if (start || next) {
      setFlag(kRunning, t1);
      running = t1;
    }
    // Start 5 with limit 3 under test 0 sets kEmpty and leaves kFirst, kValid and kActive at 0.
    setFlag(kEmpty, start && !t1);
    if (start)
      setFlag(kFirst, t1);
    else if (next)
      setFlag(kFirst, false);
    setFlag(kLast, running && !t2);
    setFlag(kValid, (start || next) && t1);
  }
  // Stands outside the enable test: a disabled update freezes the other flags but still turns
  // kActive off.
  setFlag(kActive, enable && running);
}

void PForLoopB::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_forLoopB);
  sink.putParam("loop_test", m_loopTest);
}

PNestedLoops::PNestedLoops(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_nestCount(detail::param(d, 0)),
      m_running(&WideFixedType::legacy),
      m_limit(&WideFixedType::legacy),
      m_counter(&WideFixedType::legacy),
      m_scratch(&WideFixedType::legacy) {}

void PNestedLoops::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  const long long n = m_nestCount;
  const bool start = detail::ctrlFlag(in, 0);
  const bool enable = detail::ctrlFlag(in, 1);
  // Entry 0 is the running flag and entry 1 the hold flag; n limits and then n counters follow.
  bindState(m_running, 0);
  bindState(m_scratch, 1);  // hold
  if (start) {
    m_running.setOne();
    for (long long j = 0; j < n; ++j) {
      bindState(m_limit, 2 + j);
      // The limits are copied at start, so later changes on the inputs do not affect a nest under
      // way.
      if (FixedRef* limit = detail::dataRef(in, static_cast<std::size_t>(j)))
        m_limit.setValue(*limit);
      bindState(m_counter, 2 + n + j);
      m_counter.setZero();
    }
    // Hold marks a start that came while disabled. The first enabled call then clears it instead
    // of counting, so the iteration with all counters at 0 is not skipped.
    m_scratch.setValue(enable ? 0 : 1);
  } else if (enable) {
    if (!m_scratch.isZero()) {
      m_scratch.setZero();
    } else if (!m_running.isZero()) {
      // Odometer from the innermost level outwards.
      for (long long j = n - 1; j >= 0; --j) {
        bindState(m_limit, 2 + j);
        bindState(m_counter, 2 + n + j);
        m_counter.setAdd(m_counter, 1u);
        // With limits 2 and 3 the counters go (0,0), (0,1), (0,2), (1,0) and on to (1,2). The next
        // step wraps both levels, and the wrap of level 0 ends the nest.
        if (m_counter.lessThan(m_limit)) break;
        m_counter.setZero();
        if (j == 0) m_running.setZero();
      }
    }
  }

  detail::setCtrl(out, 0, !m_running.isZero() && enable ? 1 : 0);
  // m_scratch is still bound to the hold entry; without this the additions below would overwrite
  // it.
  m_scratch.bindReset();
  for (long long j = 0; j < n; ++j) {
    bindState(m_limit, 2 + j);
    bindState(m_counter, 2 + n + j);
    if (FixedRef* counter = detail::dataRef(out, static_cast<std::size_t>(j)))
      counter->setValue(m_counter);
    // Control outputs 1 to n flag a counter at 0, and outputs 1 + n to 2n flag one at its last
    // value, such as 2 for limit 3.
    detail::setCtrl(out, static_cast<std::size_t>(1 + j), m_counter.isZero() ? 1 : 0);
    m_scratch.setAdd(m_counter, 1u);
    detail::setCtrl(out, static_cast<std::size_t>(1 + n + j), m_scratch.isEqual(m_limit) ? 1 : 0);
  }
}

void PNestedLoops::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_nestedLoops);
  sink.putParam("nest_count", m_nestCount);
}

template class ExecStepPrimitive<PForLoopA>;
template class ExecStepPrimitive<PNestedLoops>;
template class ExecStepUpdate<PForLoopB>;

ExecStepPrimitive<PForLoopA>* createExecStepFLA(OperatorInfo& d, const std::vector<int>& outputs,
                                                const std::vector<int>& inputs) {
  // PForLoopA binds no state, so -1 is passed where the nested loops give a frame location.
  return new ExecStepPrimitive<PForLoopA>(d, outputs, inputs, -1);
}

ExecStepPrimitive<PNestedLoops>* createExecStepLoops(OperatorInfo& d,
                                                     const std::vector<int>& outputs,
                                                     const std::vector<int>& inputs,
                                                     int frameLocation) {
  return new ExecStepPrimitive<PNestedLoops>(d, outputs, inputs, frameLocation);
}

ExecStepUpdate<PForLoopB>* createExecStepFLB(OperatorInfo& d, const std::vector<int>& inputs,
                                             int frameLocation) {
  return new ExecStepUpdate<PForLoopB>(d, inputs, frameLocation);
}

}  // namespace simulation
