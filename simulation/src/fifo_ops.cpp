/*
 * Simulates FIFOs whose words, flags and pointers live in the model's state vector, with one
 * parameter record per element. feedOutput presents the flags and head word stored earlier;
 * updateState applies reset, write and read, then stores the flags and head that the next
 * feedOutput shows. Both find their region through m_element, which has to be set first. Pointers
 * run over twice the depth, so equal pointers mean empty and pointers a full depth apart mean
 * full.
 */
#include "simulation/fifo_ops.h"

#include <climits>
#include <map>
#include <string>

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/fifo_ops";

// Pointers count modulo 2 * depth in 32 bits.
const int kMaxDepth = INT_MAX / 2;

// A depth of 0 would make floorMod divide by zero. The upper bound keeps pointers, at most 2 *
// depth - 1, within the signed 32 bits that readEntry returns.
bool recordUsable(const PFIFO::Record& r) {
  return r.depth >= 1 && r.depth <= kMaxDepth && r.writeLatency >= 0;
}

// Entries of the region relative to its base index.
const long long kValid = 0;
const long long kFill = 1;
const long long kFull = 2;
const long long kHead = 3;
const long long kData = 4;

}  // namespace

PFIFO::PFIFO(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_warnedReadAck(false),
      m_warnedFull(false),
      m_source(&WideFixedType::legacy),
      m_target(&WideFixedType::legacy) {
  const std::vector<int>& p = d.m_params;
  SIMULATION_REQUIRE(p.size() % 6 == 0, "m_params.size() % 6 == 0",
                     "A FIFO takes six parameters per element");
  for (std::size_t i = 0; i + 6 <= p.size(); i += 6) {
    const Record r{p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5]};
    SIMULATION_REQUIRE(recordUsable(r), "depth >= 1 && depth <= INT_MAX / 2 && write_latency >= 0",
                       ("FIFO " + std::to_string(i / 6) + " has depth " + std::to_string(r.depth) +
                        " and write latency " + std::to_string(r.writeLatency))
                           .c_str());
    // An unusable record is stored too, so that the index in m_records stays the element number.
    m_records.push_back(r);
  }
}

PFIFO::~PFIFO() = default;

const PFIFO::Record* PFIFO::currentRecord() {
  if (!SIMULATION_REQUIRE(m_element >= 0 && static_cast<std::size_t>(m_element) < m_records.size(),
                          "m_element < records.size()", "The FIFO has no record for this element"))
    return nullptr;
  const Record& r = m_records[static_cast<std::size_t>(m_element)];
  // An unusable record was reported when the FIFO was built.
  return recordUsable(r) ? &r : nullptr;
}

int PFIFO::readEntry(const Record& r, long long k) {
  bindState(m_source, r.baseIndex + k);
  return detail::low32(m_source.getRef());
}

void PFIFO::writeEntry(const Record& r, long long k, long long value) {
  bindState(m_target, r.baseIndex + k);
  mpz_set_si(m_target.getRef(), static_cast<long>(value));
}

void PFIFO::copyEntry(const Record& r, long long to, long long from) {
  bindState(m_target, r.baseIndex + to);
  bindState(m_source, r.baseIndex + from);
  mpz_set(m_target.getRef(), m_source.getRef());
}

// The flag belongs to the operator, not to an element, so the first element to meet the condition
// silences it for the others.
void PFIFO::warnOnce(bool& warned, const char* key) {
  if (warned) return;
  warned = true;
  reportMessage(
      MT_WARNING, key,
      {{"path", OperatorInfo::m_blockPath}, {"time", std::to_string(OperatorInfo::m_sampleTime)}});
}

bool PFIFO::feedOutput(POperands<FixedRef>& out) {
  const Record* r = currentRecord();
  if (!r) return false;
  for (std::size_t k = 0; k < 3; ++k)
    detail::setCtrl(out, k, readEntry(*r, static_cast<long long>(k)));
  if (FixedRef* head = detail::dataRef(out, 0)) {
    bindState(m_source, r->baseIndex + kHead);
    mpz_set(head->getRef(), m_source.getRef());
  }
  return false;
}

void PFIFO::updateState(POperands<FixedRef>& in) {
  const Record* record = currentRecord();
  if (!record) return;
  const Record& r = *record;
  const long long depth = r.depth;
  const long long latency = r.writeLatency;
  const long long modulus = 2 * depth;
  // After the four fixed entries and the data words come the read pointer, the write pointer and
  // writeLatency older copies of the write pointer.
  const long long readPointer = depth + 4;
  const long long writePointer = depth + 5;

  long long rd = readEntry(r, readPointer);
  long long wr = readEntry(r, writePointer);
  // With depth 4, wr 1 and rd 5 give -4 mod 8 = 4, a full FIFO.
  long long count = detail::floorMod(wr - rd, modulus);
  long long readable = 0;

  // Reset wins over a write or read in the same update. Control input 2 is read only when userSclr
  // is set, so a FIFO without it does not need that operand.
  if (r.userSclr != 0 && detail::ctrlFlag(in, 2)) {
    for (long long k = 0; k < depth + latency + 7; ++k) writeEntry(r, k, 0);
    count = 0;
  } else {
    // Shifts the oldest copy first; the other direction would spread the newest pointer over the
    // whole line. With latency 1, a write moving wr from 0 to 1 leaves the delayed copy at 0 for
    // this update and becomes readable in the next.
    for (long long j = latency; j >= 1; --j) copyEntry(r, writePointer + j, writePointer + j - 1);
    if (detail::ctrlFlag(in, 0)) {
      if (count == depth) warnOnce(m_warnedFull, "FIFO_WRITE_WHILE_FULL");
      FixedRef* data = detail::dataRef(in, 0);
      // Fullness is judged before the read below, so a write into a full FIFO is dropped even if a
      // word is taken in the same update.
      if (count < depth && data) {
        // With depth 4, wr 6 lands in slot 2, which is entry 6 of the region.
        bindState(m_target, r.baseIndex + kData + detail::floorMod(wr, depth));
        mpz_set(m_target.getRef(), data->getRef());
        wr = detail::floorMod(wr + 1, modulus);
        ++count;
        writeEntry(r, writePointer, wr);
      }
    }
    // Writes become readable once their pointer has left the delay line.
    readable = detail::floorMod(readEntry(r, writePointer + latency) - rd, modulus);
    if (detail::ctrlFlag(in, 1)) {
      // Testing readable instead of count keeps the read pointer from passing words that are still
      // in the delay line.
      if (readable > 0) {
        rd = detail::floorMod(rd + 1, modulus);
        --readable;
        --count;
        writeEntry(r, readPointer, rd);
      } else {
        warnOnce(m_warnedReadAck, "FIFO_READACK_VALID_LOW");
      }
    }
  }

  writeEntry(r, kValid, readable > 0 ? 1 : 0);
  // count includes writes still in the delay line, so fill and full can be set while valid is 0.
  writeEntry(r, kFill, count >= r.fillThreshold ? 1 : 0);
  writeEntry(r, kFull, count >= r.fullThreshold ? 1 : 0);
  if (readable > 0) copyEntry(r, kHead, kData + detail::floorMod(rd, depth));
}

void PFIFO::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_fifo);
  // The parameter names repeat for each record, so only their order tells the elements apart.
  for (const Record& r : m_records) {
    sink.putParam("depth", r.depth);
    sink.putParam("fill_threshold", r.fillThreshold);
    sink.putParam("full_threshold", r.fullThreshold);
    sink.putParam("write_latency", r.writeLatency);
    sink.putParam("user_sclr", r.userSclr);
    sink.putParam("base_index", r.baseIndex);
  }
}

template class ExecStepUpdate<PFIFO>;

ExecStepUpdate<PFIFO>* createExecStepFIFO(OperatorInfo& d, const std::vector<int>& inputs,
                                          int frameLocation) {
  return new ExecStepUpdate<PFIFO>(d, inputs, frameLocation);
}

}  // namespace simulation
