// Machine-word access to GMP integers. Nearly every value a datapath
// carries fits a 64-bit word, and a call into GMP costs more than the
// operation itself, so the fixed-point kind and the steps read such values
// straight from the limb, compute on words and write the result back in
// place; anything wider goes to GMP. The fields used are GMP's integer
// layout: the size with the value's sign, the limbs allocated and the limb
// array.
#ifndef SIMULATION_MPZ_WORD_H
#define SIMULATION_MPZ_WORD_H

#include <gmp.h>

#include <cstdint>
#include <utility>

namespace simulation {
namespace detail {

static_assert(GMP_NUMB_BITS == 64, "64-bit GMP limbs expected");
static_assert(sizeof(long) == 8, "LP64 platform expected");

// Words of magnitude below 2^62: sums, differences and bitwise results of
// two of them are again exact signed 64-bit words.
constexpr mp_limb_t kWordMagnitude = mp_limb_t(1) << 62;

// Whether v is such a word; if so, w := v.
inline bool wordOf(mpz_srcptr v, long long& w) {
  const int size = v->_mp_size;
  if (size == 0) {
    w = 0;
    return true;
  }
  if (size != 1 && size != -1) return false;
  const mp_limb_t magnitude = v->_mp_d[0];
  if (magnitude >= kWordMagnitude) return false;
  w = size > 0 ? static_cast<long long>(magnitude) : -static_cast<long long>(magnitude);
  return true;
}

// v := w, in place once v owns a limb (a fresh integer owns none).
inline void setWord(mpz_ptr v, long long w) {
  if (v->_mp_alloc < 1) {
    mpz_set_si(v, w);
    return;
  }
  v->_mp_d[0] = w < 0 ? 0 - static_cast<mp_limb_t>(w) : static_cast<mp_limb_t>(w);
  v->_mp_size = w < 0 ? -1 : (w > 0 ? 1 : 0);
}

inline void setUnsignedWord(mpz_ptr v, unsigned long long u) {
  if (v->_mp_alloc < 1) {
    mpz_set_ui(v, u);
    return;
  }
  v->_mp_d[0] = u;
  v->_mp_size = u != 0;
}

// The low 64 bits of the magnitude (the sign is ignored).
inline unsigned long long low64Magnitude(mpz_srcptr v) {
  return v->_mp_size == 0 ? 0 : static_cast<unsigned long long>(v->_mp_d[0]);
}

// The low 32 bits of v in two's complement, read as a signed number.
inline int low32(mpz_srcptr v) {
  const mp_limb_t magnitude = low64Magnitude(v);
  return static_cast<int>(static_cast<std::uint32_t>(v->_mp_size < 0 ? 0 - magnitude : magnitude));
}

// in / 2^s rounded to nearest, ties to even, for 0 < s < 64.
inline mp_limb_t roundShiftRightEven(mp_limb_t in, int s) {
  const mp_limb_t q = in >> s;
  const bool half = (in >> (s - 1)) & 1;
  const bool sticky = (in & ((mp_limb_t(1) << (s - 1)) - 1)) != 0;
  return half && (sticky || (q & 1)) ? q + 1 : q;
}

// out := a + b. Operands of one sign whose sum fits out's limbs add their
// magnitudes here, as mpz_add does, without its call; a wide sum's operands
// nearly always are such. Anything else goes to mpz_add.
inline void add(mpz_ptr out, mpz_srcptr a, mpz_srcptr b) {
  int na = a->_mp_size, nb = b->_mp_size;
  if ((na ^ nb) < 0) return mpz_add(out, a, b);
  const bool negative = na < 0;
  if (negative) {
    na = -na;
    nb = -nb;
  }
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb == 0 || out->_mp_alloc <= na) return mpz_add(out, a, b);
  // The result may share its limbs with either operand: mpn_add allows it
  // at the same limbs, and the carry limb lies above both.
  mp_limb_t* limbs = out->_mp_d;
  const mp_limb_t carry = mpn_add(limbs, a->_mp_d, na, b->_mp_d, nb);
  limbs[na] = carry;
  const int size = na + static_cast<int>(carry);
  out->_mp_size = negative ? -size : size;
}

// out := in * 2^n, or floor(in / 2^-n) for negative n.
inline void shiftLeft(mpz_ptr out, mpz_srcptr in, long n) {
  long long w;
  if (wordOf(in, w)) {
    if (n <= 0) {
      setWord(out, n <= -63 ? (w < 0 ? -1 : 0) : w >> -n);  // arithmetic shift: the floor
      return;
    }
    const mp_limb_t magnitude = w < 0 ? 0 - static_cast<mp_limb_t>(w) : static_cast<mp_limb_t>(w);
    if (n < 62 && (magnitude >> (62 - n)) == 0) {
      setWord(out, w * (1ll << n));
      return;
    }
  }
  if (n >= 0)
    mpz_mul_2exp(out, in, static_cast<mp_bitcnt_t>(n));
  else
    mpz_fdiv_q_2exp(out, in, static_cast<mp_bitcnt_t>(-n));
}

// out := in mod 2^bits, non-negative; a field of no bits (bits <= 0) holds
// only 0.
inline void maskLow(mpz_ptr out, mpz_srcptr in, long bits) {
  if (bits <= 0) {
    setWord(out, 0);
    return;
  }
  long long w;
  if (wordOf(in, w)) {
    if (bits < 63) {
      setWord(out, w & ((1ll << bits) - 1));
      return;
    }
    if (w >= 0) {
      setWord(out, w);
      return;
    }
  }
  mpz_fdiv_r_2exp(out, in, static_cast<mp_bitcnt_t>(bits));
}

}  // namespace detail
}  // namespace simulation

#endif
