/*
 * Converts between MPFR numbers and packed words of sign, exponent and fraction, and implements
 * the float reference that operations compute with. A VarFloatRef looks up the format of its type,
 * borrows a temporary and a stack of that precision from tempVarStacks(), and picks one of three
 * shared packers. The default packer tries VarFloatWord first and turns to general integer code
 * for what that declines. Whether subnormals survive depends on process-wide flags, which
 * KeepSubnormals can switch off for a scope.
 */
#include "simulation/amath_varfloat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "mpz_util.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/amath_dataimpl";

VFPackerDefault g_defaultPacker;
VFPackerSingle g_singlePacker;
VFPackerDouble g_doublePacker;

bool isFloatRepr(TypeRepr r) { return r == TR_SP || r == TR_DP || r == TR_MPFR; }

// The float format of t; after a returning restriction on a non-float type
// the double format stands in.
std::pair<int, int> floatFormat(const VarType* t) {
  const TypeRepr tRep = t->getImpl();
  if (!SIMULATION_REQUIRE(isFloatRepr(tRep), "tRep == TR_SP || tRep == TR_DP || tRep == TR_MPFR",
                          nullptr))
    return {11, 52};
  const auto* f = static_cast<const VarFloatType*>(t);
  return {f->getWE(), f->getWF()};
}

// The packers are shared static objects, so callers must not delete the result. Both widths have
// to match: wE 8 with wF 24 gets the default packer.
const VarFloatPacker* packerFor(int wE, int wF) {
  if (wE == 8 && wF == 23) return &g_singlePacker;
  if (wE == 11 && wF == 52) return &g_doublePacker;
  return &g_defaultPacker;
}

// The upper limit of 30 keeps 1L << wE inside a long of 32 bits.
bool validLayout(int wE, int wF) {
  return SIMULATION_REQUIRE(wE >= 1 && wE <= 30 && wF >= 0, "wE >= 1 && wE <= 30 && wF >= 0",
                            nullptr);
}

}  // namespace

bool VarFloatPacker::subnormalsToZero = true;

void VarFloatPacker::flushSubnormalsToZero(bool flush) {
  subnormalsToZero = flush;
  IEEE_Single::subnormalsToZero = flush;
  IEEE_Double::subnormalsToZero = flush;
}

// The three flags are saved one by one because the IEEE ones can be set separately and may differ
// from the packer's. With keep false the guard changes nothing and restores nothing. Nested guards
// must end in reverse order, or an outer state is overwritten by an inner one.
KeepSubnormals::KeepSubnormals(bool keep)
    : m_keep(keep),
      m_packer(VarFloatPacker::flushesSubnormals()),
      m_single(IEEE_Single::subnormalsToZero),
      m_double(IEEE_Double::subnormalsToZero) {
  if (m_keep) VarFloatPacker::flushSubnormalsToZero(false);
}

KeepSubnormals::~KeepSubnormals() {
  if (!m_keep) return;
  // This call writes all three flags, so the two IEEE flags have to be restored after it.
  VarFloatPacker::flushSubnormalsToZero(m_packer);
  IEEE_Single::subnormalsToZero = m_single;
  IEEE_Double::subnormalsToZero = m_double;
}

void VFPackerDefault::packBits(const MPFR& x, WideTypedFormat& w) const {
  const std::pair<int, int> format = floatFormat(w.getVType());
  packBits(x, format.first, format.second, w.value);
}

void VFPackerDefault::unpackBits(MPFR& x, const WideTypedFormat& w) const {
  const std::pair<int, int> format = floatFormat(w.getVType());
  unpackBits(x, format.first, format.second, w.value);
}

// The word form first: most values of a port are normal values of a
// layout that fits a word.
namespace {

// Sign 1, exponent all ones, fraction 3.
void defaultNaN(int wE, int wF, mpz_ptr out) {
  // For wE 5 and wF 10 the steps give 1, 64, 63, 0xFC00 and finally 0xFC03.
  mpz_set_ui(out, 1);
  mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(wE) + 1);
  mpz_sub_ui(out, out, 1);
  mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
  mpz_add_ui(out, out, 3);
}

}  // namespace

// Single and double take the host's own quiet NaN; other formats take the pattern of defaultNaN.
void nanPattern(int wE, int wF, mpz_ptr out) {
  if (wE == 8 && wF == 23) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t bits;
    std::memcpy(&bits, &nan, sizeof bits);
    mpz_set_ui(out, bits);
    return;
  }
  if (wE == 11 && wF == 52) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t bits;
    std::memcpy(&bits, &nan, sizeof bits);
    // mpz_set_ui takes an unsigned long, which may have 32 bits, so the pattern goes in as two
    // halves.
    mpz_set_ui(out, static_cast<unsigned long>(bits >> 32));
    mpz_mul_2exp(out, out, 32);
    mpz_add_ui(out, out, static_cast<unsigned long>(bits & 0xffffffffu));
    return;
  }
  defaultNaN(wE, wF, out);
}

void VFPackerDefault::packBits(const MPFR& x, int wE, int wF, mpz_ptr out) const {
  if (!validLayout(wE, wF)) return;
  mpfr_srcptr v = x.value;
  // A true result means out is already complete. The rest handles what the word form declines.
  if (VarFloatWord(wE, wF).pack(v, out)) return;
  const mp_bitcnt_t signBit = static_cast<mp_bitcnt_t>(wE) + wF;
  const long expAllOnes = (1L << wE) - 1;
  const long bias = (1L << (wE - 1)) - 1;
  const bool negative = mpfr_signbit(v) != 0;

  if (mpfr_nan_p(v)) {
    defaultNaN(wE, wF, out);
    // Tells callers through MPFR's erange flag that a NaN was packed. The return skips the sign
    // step at the end, as the pattern brings its own sign bit.
    mpfr_set_erangeflag();
    return;
  }
  if (mpfr_zero_p(v)) {
    mpz_set_ui(out, 0);
  } else if (mpfr_inf_p(v)) {
    mpz_set_ui(out, static_cast<unsigned long>(expAllOnes));
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
  } else {
    // |x| = m * 2^k with m of p bits, its top bit set; `biased` is the
    // biased exponent of x.
    mpz_t m;
    long k = 0;
    // m is neither initialised nor cleared here, so it may be read but must not become the
    // destination of a GMP call.
    detail::mpfrSignificandView(m, &k, v);
    const long p = static_cast<long>(mpz_sizeinbase(m, 2));
    // For x = 6 held in 3 bits, m is 6, k is 0 and p is 3; with bias 127 this gives 129, matching
    // 1.5 * 2^2.
    const long biased = bias + k + p - 1;
    if (biased <= 0) {
      // Below the normal range: the fraction of the subnormal, rounded once
      // from the exact value; 2^wF becomes the smallest normal by itself.
      if (subnormalsToZero) {
        // The test above looks at x before rounding, so a value that would round up to the
        // smallest normal becomes 0 too.
        mpz_set_ui(out, 0);
      } else {
        // A subnormal fraction counts units of 2^(1 - bias - wF). With bias 15 and wF 10, x =
        // 2^-20 given as m = 1 and k = -20 has shift -4, so the fraction is 16 units of 2^-24.
        const long shift = 1 - bias - wF - k;
        if (shift > 0)
          detail::roundShiftRightEven(out, m, static_cast<mp_bitcnt_t>(shift));
        else
          mpz_mul_2exp(out, m, static_cast<mp_bitcnt_t>(-shift));
      }
    } else {
      // out := the significand rounded to wF + 1 bits.
      const long excess = p - (wF + 1);
      if (excess > 0) {
        detail::roundShiftRightEven(out, m, static_cast<mp_bitcnt_t>(excess));
        k += excess;
        // Rounding can carry into a new top bit. With wF 3, m = 31 loses one bit and rounds to 16,
        // which needs 5 bits; it becomes 8 with k raised once more, and 8 * 2^2 = 32. Nothing is
        // lost, since after a carry the low bit is 0.
        if (mpz_sizeinbase(out, 2) > static_cast<size_t>(wF) + 1) {
          mpz_fdiv_q_2exp(out, out, 1);
          ++k;
        }
      } else {
        mpz_mul_2exp(out, m, static_cast<mp_bitcnt_t>(-excess));
        k += excess;
      }
      // Computed again from k because a rounding carry may have raised the exponent, possibly past
      // the largest finite one, in which case the result is infinity.
      const long E = bias + k + wF;
      if (E >= expAllOnes) {
        mpz_set_ui(out, static_cast<unsigned long>(expAllOnes));
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
      } else {
        // The hidden bit gives way to the exponent field.
        mpz_clrbit(out, static_cast<mp_bitcnt_t>(wF));
        for (int bit = 0; bit < wE; ++bit)
          if ((E >> bit) & 1) mpz_setbit(out, static_cast<mp_bitcnt_t>(wF + bit));
      }
    }
  }
  // Zeros, flushed values and infinities come here as well, so -0 packs as the sign bit alone.
  if (negative) mpz_setbit(out, signBit);
}

void VFPackerDefault::unpackBits(MPFR& x, int wE, int wF, mpz_srcptr in) const {
  if (!validLayout(wE, wF) || VarFloatWord(wE, wF).unpack(x.value, in)) return;
  // Both scratch integers are shared between calls, so two threads must not be in this part at the
  // same time.
  static MPZ fraction;
  static MPZ high;
  const unsigned long expAllOnes = (1UL << wE) - 1;
  const long bias = (1L << (wE - 1)) - 1;
  // A layout of up to 64 bits in a word is taken apart on the word.
  const bool word = wE + wF < 64 && mpz_sgn(in) >= 0 && mpz_size(in) <= 1;
  mp_limb_t wordFraction = 0;
  int sign;
  unsigned long E;
  bool fractionZero;
  if (word) {
    const mp_limb_t bits = detail::low64Magnitude(in);
    wordFraction = bits & ((mp_limb_t(1) << wF) - 1);
    sign = (bits >> (wE + wF)) & 1 ? -1 : 1;
    E = (bits >> wF) & expAllOnes;
    fractionZero = wordFraction == 0;
  } else {
    mpz_fdiv_r_2exp(fraction.value, in, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_q_2exp(high.value, in, static_cast<mp_bitcnt_t>(wF));
    sign = mpz_tstbit(high.value, static_cast<mp_bitcnt_t>(wE)) ? -1 : 1;
    // The modulus is 2^wE, so this drops the sign bit and leaves the exponent field.
    E = mpz_fdiv_ui(high.value, expAllOnes + 1);
    fractionZero = mpz_sgn(fraction.value) == 0;
  }
  mpfr_ptr v = x.value;
  // v := (the hidden bit when asked + the fraction) * 2^exponent.
  auto setScaled = [&](bool hidden, long exponent) {
    if (word) {
      if (hidden) wordFraction |= mp_limb_t(1) << wF;
      mpfr_set_ui_2exp(v, wordFraction, exponent, MPFR_RNDN);
    } else {
      if (hidden) mpz_setbit(fraction.value, static_cast<mp_bitcnt_t>(wF));
      mpfr_set_z_2exp(v, fraction.value, exponent, MPFR_RNDN);
    }
  };

  if (E == 0) {
    if (fractionZero || subnormalsToZero) {
      // The sign is kept, so a flushed negative subnormal becomes -0. Zero and infinity receive
      // their sign directly and return before the negation below.
      mpfr_set_zero(v, sign);
      return;
    }
    // Subnormals have the scale of exponent field 1 but no hidden bit.
    setScaled(false, 1 - bias - wF);
  } else if (E == expAllOnes) {
    if (fractionZero)
      mpfr_set_inf(v, sign);
    else
      mpfr_set_nan(v);
    return;
  } else {
    // With wE 5 and wF 10, 0xC200 has sign -1, E 16 and fraction 512. The hidden bit makes that
    // 1536, the exponent is 16 - 15 - 10 = -9, and 1536 / 512 negated gives -3.
    setScaled(true, static_cast<long>(E) - bias - wF);
  }
  if (sign < 0) mpfr_neg(v, v, MPFR_RNDN);
}

void VFPackerSingle::packBits(const MPFR& x, WideTypedFormat& w) const {
  // The detour through double adds no rounding of its own while x has at most 53 bits and lies in
  // double's normal range.
  const float f = static_cast<float>(mpfr_get_d(x.value, MPFR_RNDN));
  IEEE_Single(f).Set(w);
}

void VFPackerSingle::unpackBits(MPFR& x, const WideTypedFormat& w) const {
  mpfr_set_d(x.value, IEEE_Single(w).getFloat(), MPFR_RNDN);
}

void VFPackerDouble::packBits(const MPFR& x, WideTypedFormat& w) const {
  IEEE_Double(mpfr_get_d(x.value, MPFR_RNDN)).Set(w);
}

void VFPackerDouble::unpackBits(MPFR& x, const WideTypedFormat& w) const {
  mpfr_set_d(x.value, IEEE_Double(w).getDouble(), MPFR_RNDN);
}

// The pool depends on the fraction length alone, so types with equal wF share temporaries and a
// stack even when their exponent widths differ.
VarFloatRef::VarFloatRef(const VarType* t) {
  const std::pair<int, int> format = floatFormat(t);
  TempVarStacks::Precision& p = tempVarStacks().precision(format.second);
  m_value = m_own = p.stack.takeTemporary();
  m_packer = packerFor(format.first, format.second);
  m_stack = &p.handler;
  m_word = VarFloatWord(format.first, format.second);
  // Stays null for single and double, which have native packers, and for layouts the word form
  // cannot take. It needs m_packer and m_word, so it is set last.
  m_wordType = m_packer == &g_defaultPacker && m_word.applies() ? t : nullptr;
}

void VarFloatRef::push() { m_stack->push(*m_value); }

// Returns -1 and leaves this value alone when there is no element to pop. With discard the element
// is removed but its value is not taken.
int VarFloatRef::pop(bool discard) {
  MPFR* top = m_stack->pop();
  if (!top) return -1;
  if (discard) return 0;
  // The popped slot is written before it is read again, so a value of the
  // same precision moves over, as exact as the copy. NaN is copied for the
  // flag the copy raises.
  if (mpfr_get_prec(getRef()) == mpfr_get_prec(top->value) && !mpfr_nan_p(top->value))
    mpfr_swap(getRef(), top->value);
  else
    mpfr_set(getRef(), top->value, MPFR_RNDN);
  return 0;
}

int VarFloatRef::bindStack(int i) {
  MPFR* element = m_stack->top(i);
  if (!element) return -1;
  // Copies the element, so later writes through this reference do not reach the stack.
  mpfr_set(getRef(), element->value, MPFR_RNDN);
  return 0;
}

// Gives the number of fraction bits down to the last bit of the precision: with 24 bits, 1.0 has
// MPFR exponent 1 and gives 23, while 6 has exponent 3 and gives 21. Zero has no exponent and gets
// a hugely negative length, -2147483625 for 24 bits, which still fits an int for any precision of
// at least 1.
int VarFloatRef::fracLength() const {
  mpfr_srcptr v = getRef();
  if (mpfr_nan_p(v) || mpfr_inf_p(v)) return 0;
  const long long precision = static_cast<long long>(mpfr_get_prec(v));
  if (mpfr_zero_p(v)) return static_cast<int>(precision - 2147483648LL - 1);
  return static_cast<int>(precision - mpfr_get_exp(v));
}

// A positive s accepts 0.5, a negative s accepts -0.5 and 0 accepts both. NaN is sorted out first
// because mpfr_cmp_d returns 0 for it, which would look like a match.
bool VarFloatRef::isHalf(int s) const {
  mpfr_srcptr v = getRef();
  if (mpfr_nan_p(v)) return false;
  return (s >= 0 && mpfr_cmp_d(v, 0.5) == 0) || (s <= 0 && mpfr_cmp_d(v, -0.5) == 0);
}

int VarFloatRef::getILogB() const {
  mpfr_srcptr v = getRef();
  if (mpfr_zero_p(v) || mpfr_nan_p(v)) return INT_MIN;
  if (mpfr_inf_p(v)) return INT_MAX;
  long e = 0;
  mpfr_get_d_2exp(&e, v, MPFR_RNDN);
  // MPFR's fraction lies in [0.5, 1), so 8 is 0.5 * 2^4; subtracting 1 gives the usual exponent 3.
  return static_cast<int>(e - 1);
}

// Splits a into fraction and exponent: 6 stores 0.75 and returns 3. Zero, infinity and NaN are
// copied with exponent 0.
int VarFloatRef::setFracExp(const VarFloatRef& a) {
  mpfr_srcptr v = a.getRef();
  if (!mpfr_regular_p(v)) {
    mpfr_set(getRef(), v, MPFR_RNDN);
    return 0;
  }
  long e = 0;
  mpfr_get_d_2exp(&e, v, MPFR_RNDN);
  mpfr_div_2si(getRef(), v, e, MPFR_RNDN);
  return static_cast<int>(e);
}

// Looks at the exponent alone and does not round the fraction. Bit 0 of mode turns values below
// the range into signed zeros, bit 1 turns values above it into signed infinities. For wE 8 the
// range is -126 to 127, or -127 to 128 when extended.
void VarFloatRef::restrictRegular(int wE, int mode, bool extended) {
  mpfr_ptr v = getRef();
  // Beyond 62 bits the range exceeds every value MPFR can hold.
  if (!mpfr_regular_p(v) || wE < 1 || wE > 62) return;
  const long long u = static_cast<long long>(mpfr_get_exp(v)) - 1;
  long long emin = 2 - (1LL << (wE - 1));
  long long emax = (1LL << (wE - 1)) - 1;
  if (extended) {
    --emin;
    ++emax;
  }
  const int sign = mpfr_signbit(v) ? -1 : 1;
  if ((mode & 1) && u < emin)
    mpfr_set_zero(v, sign);
  else if ((mode & 2) && u > emax)
    mpfr_set_inf(v, sign);
}

int VarFloatRef::setValue(const VarFloatRef& r) {
  mpfr_set(getRef(), r.getRef(), MPFR_RNDN);
  return 0;
}

int VarFloatRef::setValue(const SingleRef& r) {
  mpfr_set_d(getRef(), static_cast<double>(r.getRef()), MPFR_RNDN);
  return 0;
}

int VarFloatRef::setValue(const DoubleRef& r) {
  mpfr_set_d(getRef(), r.getRef(), MPFR_RNDN);
  return 0;
}

int VarFloatRef::setValue(const FixedRef& r) {
  // Rounds once, ties to even, if the integer is longer than the precision: with 4 bits, 17
  // becomes 16. The return value 0 does not report this.
  mpfr_set_z(getRef(), r.getRef(), MPFR_RNDN);
  return 0;
}

VarFloatRef::Array2D::Array2D(const VarType* t, unsigned rows, unsigned cols) : m_cols(cols) {
  const std::pair<int, int> format = floatFormat(t);
  const mpfr_prec_t precision = std::max<mpfr_prec_t>(format.second + 1, MPFR_PREC_MIN);
  // Widening rows before the multiplication keeps the product from wrapping in unsigned arithmetic
  // where size_t is larger.
  const std::size_t n = static_cast<std::size_t>(rows) * cols;
  m_data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    m_data.push_back(new MPFR(precision));
    mpfr_set_zero(m_data.back()->value, 1);
  }
}

VarFloatRef::Array2D::Array2D(const Array2D& o) : m_cols(o.m_cols) {
  m_data.reserve(o.m_data.size());
  // Every element gets its own copy, since the destructor deletes all elements of its array.
  for (const MPFR* e : o.m_data) m_data.push_back(new MPFR(*e));
}

VarFloatRef::Array2D& VarFloatRef::Array2D::operator=(const Array2D& o) {
  if (this != &o) {
    // The copy is finished before anything is swapped, so an exception while allocating leaves
    // this array unchanged. The old elements go with the local copy.
    Array2D copy(o);
    std::swap(m_cols, copy.m_cols);
    m_data.swap(copy.m_data);
  }
  return *this;
}

VarFloatRef::Array2D::~Array2D() {
  for (MPFR* e : m_data) delete e;
}

}  // namespace simulation
