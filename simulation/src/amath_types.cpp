/*
 * Ties a wide integer word to a number format and moves bit patterns between such words and native
 * float and double values. The constructors check the word's format, copy its bits and then flush
 * subnormals if the type's flag asks for it; Set writes a pattern back. Arithmetic and negation
 * pass through fixedResult and the comparisons through compareFixed, both of which expect fixed
 * operands.
 */
#include "simulation/amath_types.h"

#include <cmath>
#include <cstring>

#include "simulation/messages.h"
#include "simulation/mpz_word.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/amath";

// An MPFR type with the same field widths also matches, so wE 8 and wF 23 count as single. The
// representation is tested first because the cast holds for float types alone.
bool hasFormat(const VarType* t, const VarFloatType& format) {
  const TypeRepr r = t->getImpl();
  if (r != format.getImpl() && r != TR_MPFR) return false;
  const auto* f = static_cast<const VarFloatType*>(t);
  return f->getWE() == format.getWE() && f->getWF() == format.getWF();
}
}  // namespace

// Constructed in this order at load time.
WideFixedType WideFixedType::legacy("SPTfixed");
SysSingleType SysSingleType::builtIn("single");
SysDoubleType SysDoubleType::builtIn("double");

// VarFloatPacker::flushSubnormalsToZero sets both flags together with its own. A double is flushed
// when it is built, so a later change does not reach existing values.
bool IEEE_Single::subnormalsToZero = true;
bool IEEE_Double::subnormalsToZero = true;

bool WideTypedFormat::isSingle() const { return hasFormat(m_vType, SysSingleType::builtIn); }
bool WideTypedFormat::isDouble() const { return hasFormat(m_vType, SysDoubleType::builtIn); }

void WideTypedFormat::setSPType(SIM_PORT_TYPE t) {
  // A port type without a built-in type is refused whole, so the port type
  // keeps matching the type.
  switch (t) {
    case SPT_FIXED:
      m_vType = &WideFixedType::legacy;
      break;
    case SPT_SINGLE:
      m_vType = &SysSingleType::builtIn;
      break;
    case SPT_DOUBLE:
      m_vType = &SysDoubleType::builtIn;
      break;
    default:
      SIMULATION_UNREACHABLE();
      return;
  }
  m_spType = t;
}

IEEE_Single::IEEE_Single(const WideTypedFormat& s) : m_value(0.0f) {
  SIMULATION_REQUIRE(s.isSingle(), "s.isSingle()", nullptr);
  // The cast keeps the low 32 bits: a word of 0x13F800000 is read as 0x3F800000, which is 1.0.
  setBits(static_cast<std::uint32_t>(detail::low64Magnitude(s.value)));
  flushSubnormals();
}

IEEE_Double::IEEE_Double(double d) : m_value(d) { flushSubnormals(); }

IEEE_Double::IEEE_Double(const WideTypedFormat& s) : m_value(0.0) {
  SIMULATION_REQUIRE(s.isDouble(), "s.isDouble()", nullptr);
  // Only 64 bits make a pattern; anything above is ignored.
  const std::uint64_t pattern = detail::low64Magnitude(s.value);
  std::memcpy(&m_value, &pattern, sizeof pattern);
  flushSubnormals();
}

std::uint64_t IEEE_Double::bits() const {
  std::uint64_t b;
  std::memcpy(&b, &m_value, sizeof b);
  return b;
}

void IEEE_Double::Set(WideTypedFormat& w) const { detail::setUnsignedWord(w.value, bits()); }

void IEEE_Double::flushSubnormals() {
  // The literal is the smallest normal double. Multiplying by 0.0 instead of assigning 0 keeps the
  // sign, so -1e-310 becomes -0.0; NaN fails the comparison and stays as it is.
  if (subnormalsToZero && std::fabs(m_value) < 2.2250738585072014e-308) m_value *= 0.0;
}

namespace {

// Result word fixed: the operation runs when both operands are fixed.
// Machine-float results are a programming error; other types are left alone.
template <class Op>
void fixedResult(WideTypedFormat& r, bool operandsFixed, Op op) {
  switch (r.getSPType()) {
    case SPT_FIXED:
      // With an operand that is not fixed, r keeps its old value.
      if (operandsFixed) op();
      break;
    case SPT_SINGLE:
    case SPT_DOUBLE:
      SIMULATION_UNREACHABLE();
      break;
    default:
      break;
  }
}

int compareFixed(const WideTypedFormat& a, const WideTypedFormat& b) {
  if (!a.isFixed() || !b.isFixed()) SIMULATION_UNREACHABLE();
  // mpz_cmp promises just the sign of its result, not -1 or 1, so the callers test it against 0.
  return mpz_cmp(a.value, b.value);
}

}  // namespace

// The sum is exact and is not cut to a width here: 255 + 1 gives 256 even if the operands came
// from 8 bits. GMP lets r be the same object as a or b.
void BIGNUM_Add_Func(WideTypedFormat& r, const WideTypedFormat& a, const WideTypedFormat& b) {
  fixedResult(r, a.isFixed() && b.isFixed(), [&] { mpz_add(r.value, a.value, b.value); });
}

void BIGNUM_Sub_Func(WideTypedFormat& r, const WideTypedFormat& a, const WideTypedFormat& b) {
  fixedResult(r, a.isFixed() && b.isFixed(), [&] { mpz_sub(r.value, a.value, b.value); });
}

void BIGNUM_Neg(WideTypedFormat& r, const WideTypedFormat& a) {
  fixedResult(r, a.isFixed(), [&] { mpz_neg(r.value, a.value); });
}

bool BIGNUM_CMPGT(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) > 0;
}
bool BIGNUM_CMPGE(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) >= 0;
}
bool BIGNUM_CMPEQ(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) == 0;
}
bool BIGNUM_CMPNE(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) != 0;
}
bool BIGNUM_CMPLE(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) <= 0;
}
bool BIGNUM_CMPLT(const WideTypedFormat& a, const WideTypedFormat& b) {
  return compareFixed(a, b) < 0;
}

// Moves the number alone. r keeps its type, so a float pattern from another format would
// afterwards be read in r's format; BIGNUM_Copy takes the type along.
void BIGNUM_Set(WideTypedFormat& r, const WideTypedFormat& a) { mpz_set(r.value, a.value); }

void BIGNUM_Copy(WideTypedFormat& r, const WideTypedFormat& a) {
  mpz_set(r.value, a.value);
  r.setVType(a.getVType());
}

SINT BIGNUM_GetLong(const WideTypedFormat& a) { return mpzToSINT(a.value); }
unsigned long long BIGNUM_GetULong(const WideTypedFormat& a) {
  // A negative SINT wraps modulo 2^64 here, so -1 comes out as 18446744073709551615.
  return static_cast<unsigned long long>(mpzToSINT(a.value));
}
void BIGNUM_SetLong(WideTypedFormat& r, SINT v) { sintToMPZ(r.value, v); }
void BIGNUM_SetULong(WideTypedFormat& r, unsigned long long v) {
  detail::setUnsignedWord(r.value, v);
}

}  // namespace simulation
