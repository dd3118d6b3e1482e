/*
 * Does fixed-width integer arithmetic on 64-bit words and converts doubles, big integers and MPFR
 * numbers to the forms it needs. Adding, subtracting and shifting work modulo 2^64 and then pass
 * through signExtend, which cuts the result to the requested width and copies its top bit upward.
 * The constant tables s_pow2 and s_pow2mask supply the single bits and low masks, so a width has
 * to be brought into table range before it serves as an index. AMTest checks adding, subtracting
 * and reduction against fixed expected results.
 */
#include "simulation/amath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "simulation/messages.h"
#include "simulation/mpz_word.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/amath";

// Shifts an unsigned one, so bit(63) becomes the sign bit, the most negative word, without a
// signed overflow.
constexpr SINT bit(int i) { return static_cast<SINT>(1ULL << i); }
constexpr SINT mask(int w) {
  // A shift by 64 is undefined for a 64-bit word, so the full mask is a case of its own.
  return w >= 64 ? static_cast<SINT>(~0ULL) : static_cast<SINT>((1ULL << w) - 1);
}

// Signed overflow is undefined in C++; the detour through unsigned makes the sum wrap modulo 2^64.
SINT wrapAdd(SINT a, SINT b) {
  return static_cast<SINT>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}
SINT wrapSub(SINT a, SINT b) {
  return static_cast<SINT>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}

// Reduction of r to width w; widths outside 1..64 keep all or no bits.
SINT signExtend(SINT r, int w) {
  if (w >= 64) return r;
  if (w <= 0) return 0;
  // With w = 8, r = 400 (0x190) has bit 7 set, so the bits above the low eight become ones and the
  // result is -112; r = 300 has it clear and gives 44.
  return (r & s_pow2[w - 1]) ? (r | ~s_pow2mask[w]) : (r & s_pow2mask[w]);
}

// Computes a + b + c or a - b - c and reports bit `width` of the untrimmed result as the carry or
// borrow. At width 8, 0 - 255 - 1 = -256 returns 0 with a borrow of 1. A null carry pointer is
// allowed. Width 64 has no spare bit to inspect, so it is split into two calls of width 32.
SINT addSubWithCarry(SINT a, SINT b, SINT c, int width, SINT* carry, bool subtract) {
  SINT ignored;
  if (!carry) carry = &ignored;
  if (width < 64) {
    SINT r = subtract ? wrapSub(wrapSub(a, b), c) : wrapAdd(wrapAdd(a, b), c);
    *carry = (width >= 0 && (r & s_pow2[width])) ? 1 : 0;
    return signExtend(r, width);
  }
  SIMULATION_REQUIRE(width == 64, "width == 64", nullptr);
  SIMULATION_REQUIRE(c > -(SINT(1) << 31) && c < (SINT(1) << 31), "abs(c) < (SINT(1) << 31)",
                     nullptr);
  // Two 32-bit halves: the low halves as unsigned numbers, the high halves
  // signed, so the carry out is bit 64 of the exact signed result.
  SINT lowCarry = 0;
  // For a = 0xFFFFFFFF, b = 1, c = 0 the low sum is 2^32: low becomes 0, lowCarry 1, and the high
  // half then yields 1.
  SINT low = addSubWithCarry(a & 0xFFFFFFFFLL, b & 0xFFFFFFFFLL, c, 32, &lowCarry, subtract);
  SINT high = addSubWithCarry(a >> 32, b >> 32, lowCarry, 32, carry, subtract);
  // The low half comes back sign-extended from 32 bits; without the mask its upper ones would
  // overwrite the high half.
  return static_cast<SINT>((static_cast<unsigned long long>(high) << 32) |
                           (static_cast<unsigned long long>(low) & 0xFFFFFFFFULL));
}

}  // namespace

const SINT s_pow2[64] = {bit(0),  bit(1),  bit(2),  bit(3),  bit(4),  bit(5),  bit(6),  bit(7),
                         bit(8),  bit(9),  bit(10), bit(11), bit(12), bit(13), bit(14), bit(15),
                         bit(16), bit(17), bit(18), bit(19), bit(20), bit(21), bit(22), bit(23),
                         bit(24), bit(25), bit(26), bit(27), bit(28), bit(29), bit(30), bit(31),
                         bit(32), bit(33), bit(34), bit(35), bit(36), bit(37), bit(38), bit(39),
                         bit(40), bit(41), bit(42), bit(43), bit(44), bit(45), bit(46), bit(47),
                         bit(48), bit(49), bit(50), bit(51), bit(52), bit(53), bit(54), bit(55),
                         bit(56), bit(57), bit(58), bit(59), bit(60), bit(61), bit(62), bit(63)};

// Has 65 entries, one more than s_pow2, so that the full width 64 is a valid index.
const SINT s_pow2mask[65] = {
    mask(0),  mask(1),  mask(2),  mask(3),  mask(4),  mask(5),  mask(6),  mask(7),  mask(8),
    mask(9),  mask(10), mask(11), mask(12), mask(13), mask(14), mask(15), mask(16), mask(17),
    mask(18), mask(19), mask(20), mask(21), mask(22), mask(23), mask(24), mask(25), mask(26),
    mask(27), mask(28), mask(29), mask(30), mask(31), mask(32), mask(33), mask(34), mask(35),
    mask(36), mask(37), mask(38), mask(39), mask(40), mask(41), mask(42), mask(43), mask(44),
    mask(45), mask(46), mask(47), mask(48), mask(49), mask(50), mask(51), mask(52), mask(53),
    mask(54), mask(55), mask(56), mask(57), mask(58), mask(59), mask(60), mask(61), mask(62),
    mask(63), mask(64)};

SINT AMInitVal(double x) {
  // NaN and values beyond the word saturate instead of being undefined.
  if (std::isnan(x)) return 0;
  // 2^63 is exact as a double while LLONG_MAX is not, hence >= here; -2^63 is itself a valid word,
  // hence < below.
  if (x >= 9223372036854775808.0) return LLONG_MAX;
  if (x < -9223372036854775808.0) return LLONG_MIN;
  return static_cast<SINT>(x);
}

// Beyond bit 63 the power wraps to 0, and pow2(63) is negative; the big-integer overload below has
// no such limit.
SINT pow2(unsigned n) { return n < 64 ? s_pow2[n] : 0; }
void pow2(SINT& out, unsigned n) { out = pow2(n); }
void pow2(mpz_ptr out, unsigned n) {
  mpz_set_ui(out, 1);
  mpz_mul_2exp(out, out, n);
}

// Position of the highest set bit, so 5 gives 3. The test for v <= 0 also keeps zero away from
// __builtin_clzll, which is undefined there.
unsigned bitsForValue(SINT v) {
  return v <= 0 ? 0u
                : 64u - static_cast<unsigned>(__builtin_clzll(static_cast<unsigned long long>(v)));
}

// For negative values this is the two's complement width, sign bit included: -4 gives 3 and -5
// gives 4. Zero gives 1, unlike the word overload, which gives 0.
unsigned bitsForValue(mpz_srcptr v) {
  const unsigned magnitudeBits = static_cast<unsigned>(mpz_sizeinbase(v, 2));
  if (mpz_sgn(v) >= 0) return magnitudeBits;  // sizeinbase(0) is 1
  // Digits of -1 - v = |v| - 1, one fewer than |v| exactly when |v| is 2^k.
  const bool powerOfTwo = mpz_scan1(v, 0) == magnitudeBits - 1;
  const unsigned bits = powerOfTwo ? magnitudeBits - 1 : magnitudeBits;
  // Matters for -1 alone: its digit count of 0 is raised to 1, so the result is 2.
  return std::max(bits, 1u) + 1;
}

// Bits needed to number n entries from 0 to n - 1: 5 and 8 entries need 3, 9 need 4, a single one
// needs none.
unsigned bitsForAddr(SINT n) { return n <= 1 ? 0u : bitsForValue(n - 1); }

bool IsPow2(SINT v) { return v > 0 && (v & (v - 1)) == 0; }

int hcf(int a, int b) {
  int x = std::max(a, b);
  int y = std::min(a, b);
  while (y != 0) {
    const int r = (y == -1) ? 0 : x % y;  // INT_MIN % -1 traps
    x = y;
    y = r;
  }
  return x;
}

// Walks n/d toward the fractional part, raising d when the quotient is too large and n otherwise.
// For 2.75 and tolerance 0.01 it ends at 3/4, and adding the integer part gives 11/4.
void rational(double x, int* num, int* den, double tolerance) {
  if (!SIMULATION_REQUIRE(std::isfinite(x), "finite(f)",
                          "Attempt to find the rational form of a non-finite number.")) {
    *num = 0;
    *den = 1;
    return;
  }
  // Floor keeps fr in [0, 1) for negative x too: -0.25 splits into -1 and 0.75, which recombine to
  // -1/4.
  const int ip = static_cast<int>(std::floor(x));
  const double fr = x - ip;
  int n = 0;
  int d = 1;
  double err = n - fr;
  // The counters stop at INT_MAX so a tolerance that cannot be met ends.
  while (std::fabs(err) > tolerance && n < INT_MAX && d < INT_MAX) {
    if (err > 0)
      ++d;
    else
      ++n;
    err = static_cast<double>(n) / d - fr;
  }
  *num = n + d * ip;
  *den = d;
}

// Rounds x to a multiple of 2^-fractionBits and saturates it to the field; NaN gives +0. isSigned
// is used as the number of sign bits, so it must be 0 or 1. The caller owns the result and has to
// release it with mpfr_clear and then free.
mpfr_ptr fpToFxP(mpfr_srcptr x, int width, int fractionBits, int isSigned, mpfr_rnd_t rnd) {
  const int w = width;
  const int f = fractionBits;
  const mpfr_prec_t P = std::max<mpfr_prec_t>(w - isSigned, MPFR_PREC_MIN);
  mpfr_ptr result = static_cast<mpfr_ptr>(std::malloc(sizeof(__mpfr_struct)));
  mpfr_init2(result, P);
  mpfr_set_zero(result, 1);
  if (mpfr_zero_p(x) || mpfr_nan_p(x)) return result;
  // Below one unit every value gives +0, whatever the rounding mode.
  if (!mpfr_inf_p(x) && mpfr_get_exp(x) < 1 - f) return result;

  // Ends of the range: max = (2^P - 1) * 2^-f, min = -2^(w-1-f) or +0.
  MPZ top;
  mpz_set_ui(top.value, 0);
  if (w - isSigned > 0) {
    mpz_setbit(top.value, static_cast<mp_bitcnt_t>(w - isSigned));
    mpz_sub_ui(top.value, top.value, 1);
  }
  MPFR limit(P);
  // Exact, as P bits hold 2^P - 1. For w = 8, f = 4, signed, the limits are 127/16 = 7.9375 and
  // -8.
  mpfr_set_z_2exp(limit.value, top.value, -f, MPFR_RNDN);
  if (mpfr_greater_p(x, limit.value)) {
    mpfr_set(result, limit.value, MPFR_RNDN);
    return result;
  }
  if (isSigned)
    mpfr_set_si_2exp(limit.value, -1, w - 1 - f, MPFR_RNDN);
  else
    mpfr_set_zero(limit.value, 1);
  if (mpfr_less_p(x, limit.value)) {
    mpfr_set(result, limit.value, MPFR_RNDN);
    return result;
  }
  // Round x * 2^f to an integer in the caller's mode: rounding onto the
  // unit grid for every magnitude of at least one unit.
  MPFR scaled(mpfr_get_prec(x));
  // Only the exponent changes, so the step below is the single rounding. mpfr_rint does not take
  // MPFR_RNDNA, which therefore goes to mpfr_round.
  mpfr_mul_2si(scaled.value, x, f, MPFR_RNDN);
  if (rnd == MPFR_RNDNA)
    mpfr_round(scaled.value, scaled.value);
  else
    mpfr_rint(scaled.value, scaled.value, rnd);
  mpfr_mul_2si(result, scaled.value, -f, MPFR_RNDN);
  if (mpfr_zero_p(result)) mpfr_set_zero(result, 1);
  return result;
}

SINT AMAdd(SINT a, SINT b, int width) {
  SIMULATION_REQUIRE(width <= 64, "width <= 64", nullptr);
  return signExtend(wrapAdd(a, b), width);
}

SINT AMSub(SINT a, SINT b, int width) {
  SIMULATION_REQUIRE(width <= 64, "width <= 64", nullptr);
  return signExtend(wrapSub(a, b), width);
}

SINT AMAdd(SINT a, SINT b, SINT c, int width, SINT* carry) {
  return addSubWithCarry(a, b, c, width, carry, false);
}

SINT AMSub(SINT a, SINT b, SINT c, int width, SINT* carry) {
  return addSubWithCarry(a, b, c, width, carry, true);
}

SINT AMMask(SINT a, int width) {
  SIMULATION_REQUIRE(width <= 64, "width <= 64",
                     "Bit-width is greater than 64 in SINT unsigned mask. This would result in an "
                     "error in simulation.");
  if (width <= 0) return 0;
  // The clamp keeps the index inside the table should execution continue after a failed width
  // check.
  return a & s_pow2mask[std::min(width, 64)];
}

// Signed fields need w >= 1, because the sign is read at bit w - 1. The low byte 0xFF becomes all
// ones when signed and 255 when unsigned.
std::uint64_t fitWidth(std::uint64_t bits, int w, bool isSigned) {
  if (w >= 64) return bits;
  const auto mask = static_cast<std::uint64_t>(s_pow2mask[w]);
  if (isSigned && ((bits >> (w - 1)) & 1)) return bits | ~mask;
  return bits & mask;
}

// Positive shifts go right, negative ones left. At width 8, -16 shifted by 2 gives -4 when signed
// and 60 when unsigned. The result is sign-extended from the width in both cases.
SINT AMShift(SINT a, SINT shift, bool isSigned, int width) {
  SIMULATION_REQUIRE(width <= 64, "width <= 64", nullptr);
  const int w = std::min(width, 64);
  if (w <= 0) return 0;
  SINT r;
  if (shift <= 0) {
    // Capping at 64 avoids negating the most negative word, and loses nothing since such a shift
    // clears the field anyway.
    const SINT left = shift < -64 ? 64 : -shift;
    r = left < w ? static_cast<SINT>(static_cast<unsigned long long>(a) << left) : 0;
  } else if (shift >= w) {
    r = (isSigned && a < 0) ? -1 : 0;
  } else {
    r = a >> shift;  // arithmetic for negative a
    if (a < 0 && !isSigned) r &= s_pow2mask[w - shift];
  }
  return signExtend(r, w);
}

// Right shifts round toward minus infinity, so -5 by 1 gives -3. The count is widened to long
// before negation because -INT_MIN does not fit an int.
void AMShift_mpz(mpz_ptr out, mpz_srcptr in, int shift) {
  if (shift > 0)
    mpz_fdiv_q_2exp(out, in, static_cast<mp_bitcnt_t>(shift));
  else
    mpz_mul_2exp(out, in, static_cast<mp_bitcnt_t>(-static_cast<long>(shift)));
}

// Magnitudes of more than 64 bits give 0; those of exactly 64 bits wrap, so 2^64 - 1 becomes -1.
SINT mpzToSINT(mpz_srcptr v) {
  if (mpz_sizeinbase(v, 2) > 64) return 0;
  const unsigned long long low = detail::low64Magnitude(v);
  return static_cast<SINT>(mpz_sgn(v) < 0 ? 0ULL - low : low);
}

void sintToMPZ(mpz_ptr out, SINT v) { detail::setWord(out, v); }

// Mismatches are printed to standard output; the return value does not depend on them. In both
// tables op 0 subtracts and 1 adds, and in the first one 2 only reduces a.
int AMTest() {
  struct Case2 {
    SINT a, b;
    int width, op;
    SINT expected;
  };
  static const Case2 table1[] = {
      {1, 1, 8, 1, 2},
      {2, 2, 8, 1, 4},
      {-1, -1, 8, 1, -2},
      {200, 200, 8, 1, -112},
      {200, 100, 8, 1, 44},
      {132563501, 2218636, 28, 1, -133653319},
      {132563501, 2246839, 28, 1, -133625116},
      {-124350955, 132563501, 28, 0, 11521000},
      {300, 0, 8, 2, 44},
      {0, 0, 8, 1, 0},
  };
  struct Case3 {
    SINT a, b;
    int width, op;
    SINT c, expected, expectedCarry;
  };
  static const Case3 table2[] = {
      {1, 1, 8, 1, 1, 3, 0},
      {2, 2, 8, 1, 1, 5, 0},
      {-1, -1, 8, 1, 1, -1, 1},
      {200, 200, 8, 1, 1, -111, 1},
      {200, 100, 8, 1, 1, 45, 1},
      {132563501, 2218636, 28, 1, 1, -133653318, 0},
      {132563501, 2246839, 28, 1, 1, -133625115, 0},
      {-124350955, 132563501, 28, 0, 1, 11520999, 1},
      {0, 0, 8, 1, 1, 1, 0},
      {-200, 100, 8, 1, 1, -99, 1},
      {100, 200, 8, 0, 0, -100, 1},
      {200, 199, 8, 0, 1, 0, 0},
      {0, 255, 8, 0, 1, 0, 1},
  };
  int index = 0;
  for (const Case2& t : table1) {
    SINT r = t.op == 0   ? AMSub(t.a, t.b, t.width)
             : t.op == 1 ? AMAdd(t.a, t.b, t.width)
                         : signExtend(t.a, t.width);
    if (r != t.expected)
      std::printf("Failed test2 %d with result %lld (%lld)\n", index, r, t.expected);
    ++index;
  }
  index = 0;
  for (const Case3& t : table2) {
    SINT carry = 0;
    SINT r = 0;
    if (t.op == 0)
      r = AMSub(t.a, t.b, t.c, t.width, &carry);
    else if (t.op == 1)
      r = AMAdd(t.a, t.b, t.c, t.width, &carry);
    else
      SIMULATION_UNREACHABLE();
    if (r != t.expected)
      std::printf("Failed test3 %d with result %lld (%lld)\n", index, r, t.expected);
    if (carry != t.expectedCarry)
      std::printf("Failed test3 %d with carry %lld (%lld)\n", index, carry, t.expectedCarry);
    ++index;
  }
  return 1;
}

}  // namespace simulation
