/*
 * Implements bit-level operators on fixed words held as GMP integers: reductions to one bit,
 * bitwise logic, input selection, and taking apart or joining bit fields. Constructors read their
 * settings from the operator's parameter list by position, the apply methods compute, and
 * transcribeOp reports the operator's name and settings to a sink. In the reduction and logic
 * templates, N = 1 stands for the inverted result. PMux needs dataSelect to run before apply1Op,
 * which relies on the validity found there.
 */
#include "simulation/combinational_ops.h"

#include <string>

#include "ops_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/combinational_ops";

void setFlag(FixedRef& out, bool value) { mpz_set_ui(out.getRef(), value ? 1 : 0); }

// Returns an empty list when first is at or past the end; forming that iterator range without the
// test would be undefined.
std::vector<int> paramsFrom(const OperatorInfo& d, std::size_t first) {
  return first < d.m_params.size()
             ? std::vector<int>(d.m_params.begin() + static_cast<std::ptrdiff_t>(first),
                                d.m_params.end())
             : std::vector<int>();
}

// Whether `index` names an entry of a position list of n entries.
bool positionPresent(std::size_t index, std::size_t n) {
  // When the index is missing and the report returns, callers get false and leave their output as
  // it was.
  if (index < n) return true;
  const std::string message = "The operator has no bit position " + std::to_string(index);
  reportRestriction("element < m_positions.size()", kRestrictionSource, __LINE__,
                    __PRETTY_FUNCTION__, message.c_str());
  return false;
}

}  // namespace

PNot::PNot(OperatorInfo& d)
    : m_bitWidth(detail::param(d, 0)), m_maskOutput(detail::param(d, 1) != 0) {}

void PNot::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_not);
  transcribeParams(sink);
}

void PNot::transcribeParams(TranscriptionStep& sink) const {
  sink.putParam("bitwidth", m_bitWidth);
  sink.putParam("mask_output", m_maskOutput ? 1 : 0);
}

void PNot::maskOutput(FixedRef& r) const {
  // NOT on a GMP integer gives a negative number, as ~5 is -6; masked to 4 bits this becomes 10.
  if (m_maskOutput) detail::maskLow(r.getRef(), r.getRef(), m_bitWidth);
}

// m_not is built from the same parameter list, so it contributes the mask setting to the
// transcription.
PBitRev::PBitRev(OperatorInfo& d) : m_width(static_cast<unsigned>(detail::param(d, 0))), m_not(d) {}

void PBitRev::apply1Op(FixedRef& out, FixedRef& in) {
  mpz_ptr o = out.getRef();
  mpz_srcptr x = in.getRef();
  // Clears the output before the input is scanned, so out and in must be different objects. With
  // width 4, input 3 sets bits 3 and 2 and gives 12. When no set bit is left, mpz_scan1 returns
  // the largest index, which ends the loop.
  mpz_set_ui(o, 0);
  // Visits only the set bits (two's complement for negative inputs).
  for (mp_bitcnt_t i = mpz_scan1(x, 0); i < m_width; i = mpz_scan1(x, i + 1))
    mpz_setbit(o, m_width - 1 - i);
}

void PBitRev::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_bitRev);
  sink.putParam("bitwidth", static_cast<int>(m_width));
  m_not.transcribeParams(sink);
}

template <int N>
PAndReduce<N>::PAndReduce(OperatorInfo& d)
    : m_bitWidth(detail::param(d, 0)), m_signed(detail::param(d, 1) != 0) {}

template <int N>
void PAndReduce<N>::apply1Op(FixedRef& out, FixedRef& in) {
  bool all;
  if (m_signed) {
    // A signed word with all bits set is the number -1, whatever its width.
    all = mpz_cmp_si(in.getRef(), -1) == 0;
  } else {
    // in + 1 carries into bit w exactly when bits 0..w-1 are 1; with bit w
    // clear that is the first clear bit lying at w.
    all = m_bitWidth >= 0 && mpz_scan0(in.getRef(), 0) == static_cast<mp_bitcnt_t>(m_bitWidth);
  }
  setFlag(out, all != (N == 1));
}

template <int N>
void PAndReduce<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_andReduce : TranscriptionStep::s_nAndReduce);
  sink.putParam("bitwidth", m_bitWidth);
  sink.putParam("signed", m_signed ? 1 : 0);
}

template <int N>
POrReduce<N>::POrReduce(OperatorInfo& d) : m_bitWidth(detail::param(d, 0)) {}

template <int N>
void POrReduce<N>::apply1Op(FixedRef& out, FixedRef& in) {
  // Tests the whole integer; m_bitWidth does not limit it and serves the transcription.
  setFlag(out, (mpz_sgn(in.getRef()) != 0) != (N == 1));
}

template <int N>
void POrReduce<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_orReduce : TranscriptionStep::s_nOrReduce);
  sink.putParam("bitwidth", m_bitWidth);
}

template <int N>
PXOrReduce<N>::PXOrReduce(OperatorInfo& d)
    : m_width(static_cast<unsigned>(detail::param(d, 0))), m_signed(detail::param(d, 1) != 0) {}

template <int N>
void PXOrReduce<N>::apply1Op(FixedRef& out, FixedRef& in) {
  mpz_srcptr x = in.getRef();
  // Width 0 is treated as 1. The bound also ends the loop for negative inputs, whose two's
  // complement has endless set bits: -1 with width 3 counts three and gives odd parity.
  const mp_bitcnt_t n = m_width < 1 ? 1 : m_width;
  bool odd = false;
  for (mp_bitcnt_t i = mpz_scan1(x, 0); i < n; i = mpz_scan1(x, i + 1)) odd = !odd;
  setFlag(out, odd != (N == 1));
}

template <int N>
void PXOrReduce<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_xorReduce : TranscriptionStep::s_nXorReduce);
  sink.putParam("bitwidth", static_cast<int>(m_width));
  sink.putParam("signed", m_signed ? 1 : 0);
}

template <int N>
PSignBit<N>::PSignBit(OperatorInfo& d) : m_bitWidth(detail::param(d, 0)) {}

template <int N>
void PSignBit<N>::apply1Op(FixedRef& out, FixedRef& in) {
  // Width 0 asks for a bit beyond every value: its sign.
  const mp_bitcnt_t bit = static_cast<mp_bitcnt_t>(static_cast<long>(m_bitWidth) - 1);
  // With width 8 the tested bit is 7, so 200 gives 1 and 100 gives 0 for N = 0.
  setFlag(out, (mpz_tstbit(in.getRef(), bit) != 0) != (N == 1));
}

template <int N>
void PSignBit<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_signBit : TranscriptionStep::s_nSignBit);
  sink.putParam("bitwidth", m_bitWidth);
}

template <class Base, int N>
PBitwiseLogic<Base, N>::PBitwiseLogic(OperatorInfo& d)
    : m_bitWidth(detail::param(d, 0)), m_not(d) {}

template <class Base, int N>
void PBitwiseLogic<Base, N>::postProcess(FixedRef& r) {
  // The order matters: the inversion works on the masked value. Inverting first and masking
  // afterwards would give other high bits.
  m_not.maskOutput(r);
  if (N == 1) r.setNot(r);
}

template <class Base, int N>
void PBitwiseLogic<Base, N>::transcribeParams(TranscriptionStep& sink) const {
  sink.putParam("bitwidth", m_bitWidth);
  m_not.transcribeParams(sink);
}

template <int N>
void PAnd<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_and : TranscriptionStep::s_nAnd);
  // The base class depends on N, so the inherited name is found only through this->.
  this->transcribeParams(sink);
}

template <int N>
void POr<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_or : TranscriptionStep::s_nOr);
  this->transcribeParams(sink);
}

template <int N>
void PXOr<N>::transcribeOp(TranscriptionStep& sink) {
  sink.putName(N == 0 ? TranscriptionStep::s_xor : TranscriptionStep::s_nXor);
  this->transcribeParams(sink);
}

// The member templates are defined in this source file, so other translation units can link just
// the instantiations listed here. A new N or Base needs its own line.
template class PAndReduce<0>;
template class PAndReduce<1>;
template class POrReduce<0>;
template class POrReduce<1>;
template class PXOrReduce<0>;
template class PXOrReduce<1>;
template class PSignBit<0>;
template class PSignBit<1>;
template class PBitwiseLogic<PReduce<FixedRef>, 0>;
template class PBitwiseLogic<PReduce<FixedRef>, 1>;
template class PBitwiseLogic<PBaseOp<FixedRef>, 0>;
template class PBitwiseLogic<PBaseOp<FixedRef>, 1>;
template class PAnd<0>;
template class PAnd<1>;
template class POr<0>;
template class POr<1>;
template class PXOr<0>;
template class PXOr<1>;

PMux::PMux(OperatorInfo& d) : m_count(detail::param(d, 0)), m_valid(false) { controlPort(0); }

PMux::~PMux() = default;

// Port 0 carries the select value, so data input n sits at port n + 1: with a count of 4, select 2
// returns port 3. A select of 4, a negative one or a missing one returns -1 and makes apply1Op
// write zero.
int PMux::dataSelect() {
  const int select = m_values.empty() ? -1 : m_values[0];
  m_valid = select >= 0 && select < m_count;
  return m_valid ? select + 1 : -1;
}

void PMux::apply1Op(FixedRef& out, FixedRef& in) {
  if (m_valid)
    out.setValue(in);
  else
    out.setZero();
}

void PMux::transcribeOp(TranscriptionStep& sink) { sink.putName(TranscriptionStep::s_mux); }

PSelector::PSelector(OperatorInfo& d)
    : m_count(static_cast<unsigned>(detail::param(d, 0))),
      m_firstInvalid(static_cast<unsigned>(detail::param(d, 1))),
      m_valid(false) {
  // Controls sit at odd ports and data at even ones: a count of 3 has controls at 1 and 3, and
  // data at 0, 2 and 4.
  for (unsigned i = 1; i < m_count; ++i) controlPort(2 * i - 1);
}

PSelector::~PSelector() = default;

// The first control that is not zero wins, so with controls 0 and 5 the result is port 4. If none
// is set, port 0 is the default and m_valid stays false. The second loop condition guards against
// fewer control values than the count implies.
int PSelector::dataSelect() {
  m_valid = false;
  for (unsigned i = 1; i < m_count && i - 1 < m_values.size(); ++i) {
    if (m_values[i - 1] != 0) {
      m_valid = i < m_firstInvalid;
      return static_cast<int>(2 * i);
    }
  }
  return 0;
}

void PSelector::apply1Op(FixedRef& out, FixedRef& in) { out.setValue(in); }

void PSelector::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_selector);
  sink.putParam("first_invalid", static_cast<int>(m_firstInvalid));
}

// Parameter 0 is the sign flag, 1 the field width, and the positions start at 2.
PBitExtract::PBitExtract(OperatorInfo& d)
    : m_positions(paramsFrom(d, 2)),
      m_width(detail::param(d, 1)),
      m_signExtend(detail::param(d, 0) != 0),
      m_element(0) {}

PBitExtract::~PBitExtract() = default;

void PBitExtract::apply1Op(FixedRef& out, FixedRef& in) {
  if (!positionPresent(m_element, m_positions.size())) return;
  mpz_ptr o = out.getRef();
  // A negative left shift moves the field down to bit 0. For position 4 and width 4, 0xA5 becomes
  // 0xA; its top bit 3 is set, so the result is -6 with sign extension and 10 without.
  detail::shiftLeft(o, in.getRef(), -static_cast<long>(m_positions[m_element]));
  // A field of no bits holds only 0, whatever the sign flag.
  if (m_signExtend && m_width >= 1 && mpz_tstbit(o, static_cast<mp_bitcnt_t>(m_width - 1)))
    out.setUpper(out, static_cast<unsigned>(m_width - 1));
  else
    detail::maskLow(o, o, m_width);
}

void PBitExtract::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_bitExtract);
  sink.putParam("width", m_width);
  sink.putParam("sign_extend", m_signExtend ? 1 : 0);
}

PChooseBits::PChooseBits(OperatorInfo& d) : m_positions(d.m_params) {}

PChooseBits::~PChooseBits() = default;

void PChooseBits::apply1Op(FixedRef& out, FixedRef& in) {
  mpz_ptr o = out.getRef();
  mpz_srcptr x = in.getRef();
  // The output is cleared before the input is read, so the two must be different objects. Entry i
  // of the list names the source of output bit i: positions 3 and 0 turn input 8 into 1.
  mpz_set_ui(o, 0);
  for (std::size_t i = 0; i < m_positions.size(); ++i)
    if (mpz_tstbit(x, static_cast<mp_bitcnt_t>(static_cast<long>(m_positions[i]))))
      mpz_setbit(o, i);
}

void PChooseBits::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_chooseBits);
}

PBitCombine::PBitCombine() : m_work(&WideFixedType::legacy), m_element(0) {}

PBitCombine::PBitCombine(OperatorInfo& d)
    : m_work(d.m_outTypes.empty() ? &WideFixedType::legacy : d.m_outTypes[0]),
      m_positions(d.m_params),
      m_element(0) {}

PBitCombine::~PBitCombine() = default;

// Adds field k to the fields already joined in a; step 0 simply ORs its operands. With positions
// 0, 4 and 8, step 1 on 0x13 and 0xFA cuts a to 3, turns b into 0xA0 and gives 0xA3. Step 2 with 5
// then gives 0x5A3.
void PBitCombine::apply2Op(FixedRef& out, FixedRef& a, FixedRef& b) {
  const std::size_t k = m_element;
  if (k == 0) {
    out.setOr(a, b);
    return;
  }
  if (!positionPresent(k, m_positions.size())) return;
  // The shifted field is built in a separate work value, so b has been read in full before out is
  // written.
  mpz_ptr t = m_work.getRef();
  detail::shiftLeft(t, b.getRef(), m_positions[k]);
  // The mask width is the next position itself, not the field's length.
  if (k + 1 < m_positions.size()) detail::maskLow(t, t, m_positions[k + 1]);
  // At step 1, a is still a raw first field and is cut at the next position. Later steps take a as
  // the joined result so far and keep it whole.
  if (k == 1)
    detail::maskLow(out.getRef(), a.getRef(), m_positions[1]);
  else
    out.setValue(a);
  mpz_ior(out.getRef(), out.getRef(), t);
}

void PBitCombine::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_bitCombine);
  // The name repeats for each position, so the order of the entries carries the meaning.
  for (int position : m_positions) sink.putParam("bitpos", position);
}

}  // namespace simulation
