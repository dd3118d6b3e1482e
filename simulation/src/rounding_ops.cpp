/*
 * Implements two rounding operators and two constant-table operators, and names operators for the
 * transcription. A rounder rebuilds its half unit from m_bit on each application, adds it and
 * shifts; the unbiased one leaves that path for exact ties. The table operators load their values
 * at construction and pick one by m_element when applied.
 */
#include "simulation/rounding_ops.h"

#include <string>

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/rounding_ops";

// Entries 0..n-1 of a description's constant table, each starting at 0.
std::vector<MPZ> constantTable(const OperatorInfo& d, int n, bool isSigned) {
  std::vector<MPZ> table(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (std::size_t i = 0; i < table.size(); ++i)
    d.initFixedParam(table[i].value, static_cast<unsigned>(i), isSigned);
  return table;
}

}  // namespace

PBiasedRound::PBiasedRound(OperatorInfo& d)
    : m_bit(detail::param(d, 0)), m_half(&WideFixedType::legacy) {}

void PBiasedRound::initHalf() {
  // Half of the unit 2^m_bit: m_bit 3 gives 4. At m_bit 0 or below no bits are dropped, so it
  // stays 0 and biasedRound merely shifts.
  mpz_set_ui(m_half.getRef(), 0);
  if (m_bit >= 1) mpz_setbit(m_half.getRef(), static_cast<mp_bitcnt_t>(m_bit - 1));
}

void PBiasedRound::biasedRound(FixedRef& out, FixedRef& in) {
  out.setAdd(in, m_half);
  // Ties go upward: with m_bit 2, 6 gives (6 + 2) / 4 = 2 and -6 gives (-6 + 2) / 4 = -1.
  detail::shiftLeft(out.getRef(), out.getRef(), -static_cast<long>(m_bit));
}

void PBiasedRound::apply1Op(FixedRef& out, FixedRef& in) {
  initHalf();
  biasedRound(out, in);
}

void PBiasedRound::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_biasedRound);
  sink.putParam("bit", m_bit);
}

PUnbiasedRound::PUnbiasedRound(OperatorInfo& d)
    : PBiasedRound(d), m_remainder(&WideFixedType::legacy) {}

void PUnbiasedRound::apply1Op(FixedRef& out, FixedRef& in) {
  initHalf();
  if (m_bit <= 0) {
    biasedRound(out, in);
    return;
  }
  const mp_bitcnt_t b = static_cast<mp_bitcnt_t>(m_bit);
  mpz_fdiv_r_2exp(m_remainder.getRef(), in.getRef(), b);
  // The floor remainder is never negative, so one comparison finds a tie for either sign: -6 with
  // b = 2 also leaves 2.
  if (!m_remainder.isEqual(m_half)) {
    biasedRound(out, in);
    return;
  }
  mpz_fdiv_q_2exp(out.getRef(), in.getRef(), b);
  // A tie goes to the even neighbour: with b = 2, 6 has quotient 1 and becomes 2, while 10 has
  // quotient 2 and keeps it.
  if (mpz_odd_p(out.getRef())) mpz_add_ui(out.getRef(), out.getRef(), 1);
}

void PUnbiasedRound::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_unbiasedRound);
  sink.putParam("bit", m_bit);
}

PConst::PConst(OperatorInfo& d) : m_count(detail::param(d, 0)), m_element(0) {
  const bool isSigned = detail::param(d, 1) == 1;
  if (!SIMULATION_REQUIRE(m_count >= 1, "m_count >= 1",
                          "A constant table needs at least one value"))
    return;
  m_values = constantTable(d, m_count, isSigned);
}

PConst::~PConst() = default;

void PConst::applyOp(FixedRef& out) {
  if (m_values.empty()) {
    out.setZero();
    return;
  }
  mpz_set(out.getRef(),
          m_values[static_cast<std::size_t>(detail::floorMod(m_element, m_count))].value);
}

PLookup::PLookup(OperatorInfo& d) : m_tables(0), m_tableSize(0), m_element(0) {
  controlPort(0);
  const int size = detail::param(d, 0);
  const int entries = detail::param(d, 1);
  const bool isSigned = detail::param(d, 2) == 1;
  if (!SIMULATION_REQUIRE(size >= 1 && entries >= size,
                          "m_tableSize >= 1 && entries >= m_tableSize",
                          "A lookup table needs a size of at least 1 and at least one whole table"))
    return;
  m_tableSize = size;
  // A partial last table is dropped: 10 entries of size 4 make 2 tables, and entries 8 and 9 are
  // never selected.
  m_tables = entries / size;
  m_table = constantTable(d, entries, isSigned);
}

PLookup::~PLookup() = default;

void PLookup::applyOp(FixedRef& out) {
  const int address = m_values[0];
  // After a failed size check m_tableSize is 0, so every address ends here and floorMod is not
  // reached with zero tables.
  if (address < 0 || address >= m_tableSize) {
    mpz_set_ui(out.getRef(), kOutsideTable);
    return;
  }
  // With 2 tables of 4, element 3 and address 1 read entry 1 * 4 + 1 = 5.
  const long long entry = detail::floorMod(m_element, m_tables) * m_tableSize + address;
  mpz_set(out.getRef(), m_table[static_cast<std::size_t>(entry)].value);
}

void FloatAddFlush::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_floatAddFlush);
}

void FloatSubFlush::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_floatSubFlush);
}

void FloatMultFlush::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_floatMultFlush);
}

}  // namespace simulation
