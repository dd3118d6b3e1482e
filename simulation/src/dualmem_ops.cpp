/*
 * Simulates a memory with two ports that may see the same storage in words of different size. A
 * word is one or more pieces, each in its own storage entry, and GetWord and PutWord translate
 * between the two. ExecStepDualMemory binds the operands to the model's current page and calls
 * applyOp, which reads both ports, then writes, then delivers. Ports may be absent, so operand
 * positions are worked out from the presence flags.
 */
#include "simulation/dualmem_ops.h"

#include "ops_util.h"
#include "simulation/messages.h"
#include "simulation/operand_steps.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/dualmem_ops";
// The line the presence-flag check has always been reported at.
const unsigned kPresenceCheckLine = 98;
}  // namespace

PDualMemory::PDualMemory()
    : m_storageWords(0), m_piecesA(1), m_piecesB(1), m_pieceWidth(0), m_separateEnableB(false) {}

PDualMemory::PDualMemory(OperatorInfo& d)
    : PStateOp<FixedRef>(d.m_state, d.m_stateOffset),
      m_storageWords(detail::param(d, 0)),
      m_piecesA(detail::param(d, 1)),
      m_piecesB(detail::param(d, 2)),
      m_pieceWidth(detail::param(d, 3)),
      m_separateEnableB(detail::param(d, 4) == 1),
      m_inPortsPresent(d.m_inPortsPresent) {
  if (m_inPortsPresent.size() != I_EN_B + 1) {
    reportRestriction("m_inPortsPresent.size() == (I_EN_B + 1)", kRestrictionSource,
                      kPresenceCheckLine, __PRETTY_FUNCTION__, nullptr);
    // Later code indexes the flags by port, so the vector must have its full length; the ports
    // added here count as absent.
    m_inPortsPresent.resize(I_EN_B + 1, false);
  }
}

PDualMemory::~PDualMemory() = default;

// Data operands are numbered apart from control operands. Port B's data moves up to index 0 when
// port A has none.
int PDualMemory::getDataPortIndex(InputPort port) const {
  if (!hasInputPort(port)) return -1;
  if (port == I_DATA_A) return 0;
  if (port == I_DATA_B) return hasInputPort(I_DATA_A) ? 1 : 0;
  return -1;
}

// The index of a control port is the number of present control ports before it in the enumeration.
// If three precede it and one of those is absent, its index is 2.
int PDualMemory::getCtrlPortIndex(InputPort port) const {
  if (!hasInputPort(port)) return -1;
  if (port == I_DATA_A) return 0;
  int index = 0;
  for (int p = 0; p < port; ++p)
    if (p != I_DATA_A && p != I_DATA_B && m_inPortsPresent[static_cast<std::size_t>(p)]) ++index;
  return index;
}

// Tests the entry of the word's first piece, in 64 bits so that a large address cannot wrap back
// into range. With 16 entries and 4 pieces, address 3 starts at 12 and is valid, address 4 starts
// at 16 and is not.
bool PDualMemory::wordValid(int address, int pieces) const {
  const long long first = static_cast<long long>(address) * pieces;
  return first >= 0 && first < m_storageWords;
}

// Each element owns m_storageWords entries in a row. With 16 of them, element 1, address 3, 4
// pieces and piece 2 give 16 + 12 + 2 = 30.
long long PDualMemory::entryOffset(int address, int pieces, int piece) const {
  return static_cast<long long>(m_element) * m_storageWords +
         static_cast<long long>(address) * pieces + piece;
}

// Piece 0 holds the lowest bits, so the word is built from the last piece down. Two 8-bit pieces
// 0x34 and 0x12 give 0x12, then 0x1200 + 0x34 = 0x1234. An invalid address yields kOutsideMemory.
void PDualMemory::GetWord(MPZ& result, int address, int pieces) {
  if (!wordValid(address, pieces)) {
    mpz_set_si(result.value, kOutsideMemory);
    return;
  }
  if (pieces == 1) {
    bindState(m_workRef, entryOffset(address, 1, 0));
    mpz_set(result.value, m_workRef.getRef());
    return;
  }
  mpz_set_ui(result.value, 0);
  for (int i = pieces - 1; i >= 0; --i) {
    bindState(m_workRef, entryOffset(address, pieces, i));
    // The reduced piece stays in its entry.
    detail::maskLow(m_workRef.getRef(), m_workRef.getRef(), m_pieceWidth);
    detail::shiftLeft(result.value, result.value, m_pieceWidth);
    mpz_add(result.value, result.value, m_workRef.getRef());
  }
}

// Splits a word in the order GetWord joins it: 0x1234 in two 8-bit pieces is stored as 0x34, then
// 0x12. Bits above the last piece are dropped, and a write to an invalid address is ignored. A
// one-piece word is stored whole, without a mask.
void PDualMemory::PutWord(const MPZ& value, int address, int pieces) {
  if (!wordValid(address, pieces)) return;
  if (pieces == 1) {
    bindState(m_workRef, entryOffset(address, 1, 0));
    mpz_set(m_workRef.getRef(), value.value);
    return;
  }
  for (int i = 0; i < pieces; ++i) {
    bindState(m_workRef, entryOffset(address, pieces, i));
    detail::shiftLeft(m_workRef.getRef(), value.value, -static_cast<long>(i) * m_pieceWidth);
    detail::maskLow(m_workRef.getRef(), m_workRef.getRef(), m_pieceWidth);
  }
}

// Returns false and leaves value alone for an absent port, so callers can tell absence from a
// present port that carries 0.
bool PDualMemory::controlInput(const POperands<FixedRef>& in, InputPort port, int& value) const {
  const int index = getCtrlPortIndex(port);
  if (index < 0) return false;
  value = detail::ctrlValue(in, static_cast<std::size_t>(index));
  return true;
}

void PDualMemory::applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in) {
  int value = 0;
  // An absent clock enable counts as on, whereas an absent write enable below counts as off.
  const bool enA = controlInput(in, I_EN_A, value) ? value != 0 : true;
  bool enB = enA;
  if (m_separateEnableB) enB = controlInput(in, I_EN_B, value) ? value != 0 : true;
  const bool weA = controlInput(in, I_WREN_A, value) && value != 0;
  const bool weB = controlInput(in, I_WREN_B, value) && value != 0;
  // A port without an address reads as invalid and never writes.
  int addrA = 0;
  int addrB = 0;
  const bool hasAddrA = controlInput(in, I_ADDR_A, addrA);
  const bool hasAddrB = controlInput(in, I_ADDR_B, addrB);

  // Both reads see the contents before this cycle's writes.
  if (hasAddrA)
    GetWord(m_wordA, addrA, m_piecesA);
  else
    mpz_set_si(m_wordA.value, kOutsideMemory);
  if (hasAddrB)
    GetWord(m_wordB, addrB, m_piecesB);
  else
    mpz_set_si(m_wordB.value, kOutsideMemory);

  // Port B writes follow port A's clock enable in both enable modes; B's
  // own enable gates only the delivery.
  const int dataA = getDataPortIndex(I_DATA_A);
  if (weA && enA && hasAddrA && dataA >= 0) {
    if (FixedRef* data = detail::dataRef(in, static_cast<std::size_t>(dataA))) {
      // The written data replaces the word read, so the writing port delivers the new value while
      // the other delivers the old one. If both read a 5 at the same address and port A writes 9,
      // A delivers 9 and B delivers 5.
      mpz_set(m_wordA.value, data->getRef());
      PutWord(m_wordA, addrA, m_piecesA);
    }
  }
  const int dataB = getDataPortIndex(I_DATA_B);
  if (weB && enA && hasAddrB && dataB >= 0) {
    if (FixedRef* data = detail::dataRef(in, static_cast<std::size_t>(dataB))) {
      mpz_set(m_wordB.value, data->getRef());
      PutWord(m_wordB, addrB, m_piecesB);
    }
  }

  // Without this enable neither output location is touched, so both keep their earlier values.
  if (!enB) return;
  if (FixedRef* readA = detail::dataRef(out, 0)) mpz_set(readA->getRef(), m_wordA.value);
  if (FixedRef* readB = detail::dataRef(out, 1)) mpz_set(readB->getRef(), m_wordB.value);
}

// The input locations must follow the order of the InputPort enumeration with absent ports left
// out, since index counts the present ones, data and control alike. Output 0 is port A's word and
// output 1 port B's.
ExecStepDualMemory::ExecStepDualMemory(OperatorInfo& d, const std::vector<int>& outputs,
                                       const std::vector<int>& inputs)
    : m_memory(d), m_frameLocation(detail::param(d, 5)) {
  unsigned index = 0;
  for (int p = PDualMemory::I_DATA_A; p <= PDualMemory::I_EN_B; ++p) {
    const auto port = static_cast<PDualMemory::InputPort>(p);
    if (!m_memory.hasInputPort(port)) continue;
    if (port == PDualMemory::I_DATA_A || port == PDualMemory::I_DATA_B)
      m_in.addData(index, &WideFixedType::legacy);
    else
      m_in.addControl(index);
    ++index;
  }
  m_out.addData(0, &WideFixedType::legacy);
  m_out.addData(1, &WideFixedType::legacy);
  m_outAddr.assign(outputs.begin(), outputs.end());
  m_inAddr.assign(inputs.begin(), inputs.end());
  detail::checkOperandLocations(m_in, m_inAddr.size());
  detail::checkOperandLocations(m_out, m_outAddr.size());
}

ExecStepDualMemory::~ExecStepDualMemory() = default;

void ExecStepDualMemory::execute(ExecutionModel& model) {
  // The storage reference depends on the model's current page, so it is fetched again on every
  // execution.
  m_memory.setStorageRef(model.getStorageRef(m_frameLocation));
  detail::bindOperands(model, m_in, m_inAddr);
  detail::bindOperands(model, m_out, m_outAddr);
  m_memory.applyOp(m_out, m_in);
}

void ExecStepDualMemory::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_dualMem);
}

ExecStepDualMemory* createExecStepDualMemory(OperatorInfo& d, const std::vector<int>& outputs,
                                             const std::vector<int>& inputs) {
  return new ExecStepDualMemory(d, outputs, inputs);
}

}  // namespace simulation
