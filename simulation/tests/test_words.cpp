// Word arithmetic and the GMP conversions, checked against exact GMP
// arithmetic on random and edge operands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <testsupport/random.h>

#include "simulation/amath.h"

using namespace simulation;

namespace {

// The widths sit at and around 8, 32 and 64 bits. Width 1 is the extreme case where the only bit
// is also the sign bit. Nothing above 64 may be added, because randomWord and reduceRef return the
// value through a single machine word.
const unsigned kWordWidths[] = {1, 2, 7, 8, 31, 32, 33, 63, 64};
const unsigned kWideWidths[] = {1, 63, 64, 65, 1024};

// r reduced to a w-bit two's complement value, computed exactly.
SINT reduceRef(mpz_srcptr r, unsigned w) {
  MPZ t;
  // The floor remainder lies in 0 to 2^w - 1 even for a negative r, so the bit test below sees the
  // two's complement pattern. With w = 8, 200 has bit 7 set and becomes 200 - 256 = -56, while
  // -129 leaves 127 and stays 127.
  mpz_fdiv_r_2exp(t.value, r, w);
  if (mpz_tstbit(t.value, w - 1)) {
    MPZ p;
    mpz_setbit(p.value, w);
    mpz_sub(t.value, t.value, p.value);
  }
  return mpz_get_si(t.value);
}

SINT randomWord(testsupport::RandomOperands& rnd, unsigned w) {
  MPZ v;
  rnd.signedOperand(v.value, w);
  return mpz_get_si(v.value);
}

}  // namespace

TEST(WordArithmetic, AddSubMatchExactArithmeticReducedToWidth) {
  testsupport::RandomOperands rnd(1);
  for (unsigned w : kWordWidths) {
    for (int i = 0; i < 2000; ++i) {
      // The three draws sit in one declaration because its initialisers run from left to right. As
      // arguments of a single call their order would be unspecified, and the operands could differ
      // between compilers.
      const SINT a = randomWord(rnd, w), b = randomWord(rnd, w),
                 c = static_cast<SINT>(rnd.engine()() % 2);
      MPZ ea, eb, exact;
      sintToMPZ(ea.value, a);
      sintToMPZ(eb.value, b);
      mpz_add(exact.value, ea.value, eb.value);
      ASSERT_EQ(reduceRef(exact.value, w), AMAdd(a, b, static_cast<int>(w)))
          << a << "+" << b << " w" << w;
      // exact still holds a + b here, so this adds just the carry-in, which is 0 or 1.
      mpz_add_ui(exact.value, exact.value, static_cast<unsigned long>(c));
      // -7 is neither possible carry, so the check below also fails if AMAdd leaves the carry
      // unwritten.
      SINT carry = -7;
      ASSERT_EQ(reduceRef(exact.value, w), AMAdd(a, b, c, static_cast<int>(w), &carry))
          << " w" << w;
      // The expected carry is bit w of the exact signed sum, with a negative sum read as endless
      // two's complement. It is therefore not a signed overflow flag: at w = 8, 127 + 1 = 128 has
      // bit 8 clear and gives 0, while -1 + -1 = -2 has it set and gives 1.
      ASSERT_EQ(mpz_tstbit(exact.value, w), carry) << a << "+" << b << "+" << c << " w" << w;

      // The difference is rebuilt from the operands, since exact now holds the sum with its carry.
      mpz_sub(exact.value, ea.value, eb.value);
      ASSERT_EQ(reduceRef(exact.value, w), AMSub(a, b, static_cast<int>(w)));
      mpz_sub_ui(exact.value, exact.value, static_cast<unsigned long>(c));
      ASSERT_EQ(reduceRef(exact.value, w), AMSub(a, b, c, static_cast<int>(w), &carry))
          << " w" << w;
      ASSERT_EQ(mpz_tstbit(exact.value, w), carry) << a << "-" << b << "-" << c << " w" << w;
    }
  }
}

TEST(WordArithmetic, DocumentedEdgeCases) {
  SINT carry = 0;
  EXPECT_EQ(-128, AMAdd(127, 1, 8));
  EXPECT_EQ(127, AMSub(-128, 1, 8));
  EXPECT_EQ(-56, AMAdd(100, 100, 8));
  // 255 and -1 share their low 8 bits but give different carries: 255 + 1 = 256 sets bit 8,
  // whereas -1 + 1 = 0 does not. The carry thus depends on the operands as passed, not on their
  // low 8 bits alone.
  EXPECT_EQ(0, AMAdd(255, 1, 0, 8, &carry));
  EXPECT_EQ(1, carry);
  EXPECT_EQ(0, AMAdd(-1, 1, 0, 8, &carry));
  EXPECT_EQ(0, carry);
  EXPECT_EQ(std::numeric_limits<SINT>::min(), AMAdd(0x7FFFFFFFFFFFFFFFLL, 1, 0, 64, &carry));
  EXPECT_EQ(0, carry);
  EXPECT_EQ(-2, AMAdd(-1, -1, 0, 64, &carry));
  EXPECT_EQ(1, carry);
  EXPECT_EQ(-1, AMSub(0, 1, 0, 64, &carry));
  EXPECT_EQ(1, carry);
}

TEST(WordArithmetic, SelfTestPrintsNoFailure) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(1, AMTest());
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST(WordArithmetic, MaskAndShiftMatchExactArithmetic) {
  testsupport::RandomOperands rnd(2);
  for (unsigned w : kWordWidths) {
    for (int i = 0; i < 1000; ++i) {
      const SINT a = randomWord(rnd, w);
      MPZ ea, pattern, expect;
      sintToMPZ(ea.value, a);
      // pattern is the unsigned reading of the low w bits, so -8 at w = 8 becomes 248. It is the
      // reference for the mask and the source for unsigned right shifts.
      mpz_fdiv_r_2exp(pattern.value, ea.value, w);
      ASSERT_EQ(mpz_get_ui(pattern.value),
                static_cast<unsigned long>(AMMask(a, static_cast<int>(w))));

      // s runs from -(w + 2) to w + 2, so shifts by the full width and beyond are covered in both
      // directions.
      const SINT s = static_cast<SINT>(rnd.engine()() % (2 * w + 5)) - static_cast<SINT>(w + 2);
      for (bool isSigned : {false, true}) {
        // A positive s shifts right, a negative one left. A signed right shift floors the value
        // itself and so copies the sign in, while an unsigned one divides the pattern and brings
        // in zeros. Left shifts can use the pattern for both, because only the low w bits survive
        // the reduction.
        if (s > 0)
          mpz_fdiv_q_2exp(expect.value, isSigned ? ea.value : pattern.value,
                          static_cast<unsigned long>(s));
        else
          mpz_mul_2exp(expect.value, pattern.value, static_cast<unsigned long>(-s));
        ASSERT_EQ(reduceRef(expect.value, w), AMShift(a, s, isSigned, static_cast<int>(w)))
            << a << " shift " << s << " signed " << isSigned << " w" << w;
      }
    }
  }
  EXPECT_EQ(124, AMShift(-8, 1, false, 8));
  EXPECT_EQ(-4, AMShift(-8, 1, true, 8));
  EXPECT_EQ(-1, AMShift(-8, 8, true, 8));
  EXPECT_EQ(-128, AMShift(1, -7, true, 8));
  EXPECT_EQ(0, AMShift(1, -8, true, 8));
}

// A word of w bits holds the low w bits of a pattern, read as a signed or
// unsigned w-bit integer (its two's complement below 0), and all 64 bits
// from w = 64 up: checked against the remainder modulo 2^w.
TEST(Words, FitWidthKeepsTheLowBitsWithTheirSign) {
  const std::uint64_t patterns[] = {0xCDCDCDCDu, 0, ~std::uint64_t{0}, 0x8000000000000001u, 0x7Fu};
  for (const std::uint64_t bits : patterns) {
    for (int w : {1, 2, 7, 8, 16, 31, 32, 33, 63, 64, 70}) {
      for (bool isSigned : {false, true}) {
        MPZ expect;
        mpz_set_ui(expect.value, bits);
        if (w < 64) {
          mpz_fdiv_r_2exp(expect.value, expect.value, static_cast<mp_bitcnt_t>(w));
          // At w = 8 the low byte of 0xCDCDCDCD is 205. Its bit 7 is set, so the signed reading is
          // 205 - 256 = -51 and the unsigned one stays 205.
          if (isSigned && mpz_tstbit(expect.value, static_cast<mp_bitcnt_t>(w - 1))) {
            MPZ range;
            mpz_ui_pow_ui(range.value, 2, static_cast<unsigned long>(w));
            mpz_sub(expect.value, expect.value, range.value);
          }
        } else if (isSigned && (bits >> 63) != 0) {
          MPZ range;
          mpz_ui_pow_ui(range.value, 2, 64);
          mpz_sub(expect.value, expect.value, range.value);
        }
        // Both sides are compared as 64-bit patterns. An unsigned result of 2^64 - 1 therefore
        // appears as -1 on either side.
        EXPECT_EQ(mpzToSINT(expect.value), static_cast<SINT>(fitWidth(bits, w, isSigned)))
            << std::hex << bits << std::dec << " w" << w << " signed " << isSigned;
      }
    }
  }
}

TEST(WideIntegers, ShiftFloorsAndConversionsKeepLow64Bits) {
  testsupport::RandomOperands rnd(3);
  for (unsigned w : kWideWidths) {
    for (int i = 0; i < 500; ++i) {
      MPZ v, out, expect, divisor;
      rnd.signedOperand(v.value, w);
      const int s = static_cast<int>(rnd.engine()() % (2 * w + 3)) - static_cast<int>(w + 1);
      AMShift_mpz(out.value, v.value, s);
      if (s > 0) {
        mpz_ui_pow_ui(divisor.value, 2, static_cast<unsigned long>(s));
        // Floor division, not truncation, is the rule for negative values: -3 shifted right by 1
        // gives -2, not -1.
        mpz_fdiv_q(expect.value, v.value, divisor.value);
      } else {
        mpz_ui_pow_ui(divisor.value, 2, static_cast<unsigned long>(-s));
        mpz_mul(expect.value, v.value, divisor.value);
      }
      ASSERT_EQ(0, mpz_cmp(expect.value, out.value)) << "w" << w << " s" << s;

      // Magnitudes of at most 64 bits wrap to the low 64 bits; wider give 0.
      SINT expected = 0;
      if (mpz_sizeinbase(v.value, 2) <= 64) {
        // expect is free for reuse once the shift has been compared. The floor remainder turns a
        // negative v into its 64-bit pattern, so -5 becomes 2^64 - 5 and the cast reads it back as
        // -5.
        mpz_fdiv_r_2exp(expect.value, v.value, 64);
        expected = static_cast<SINT>(mpz_get_ui(expect.value));
      }
      ASSERT_EQ(expected, mpzToSINT(v.value));
      if (w <= 64) {
        sintToMPZ(out.value, mpz_get_si(v.value));
        ASSERT_EQ(0, mpz_cmp(out.value, v.value));
      }
    }
  }
  MPZ v;
  mpz_set_si(v.value, -3);
  // Input and output are the same number here, so AMShift_mpz has to work in place.
  AMShift_mpz(v.value, v.value, 1);
  EXPECT_EQ(-2, mpz_get_si(v.value));
  pow2(v.value, 64);
  // 2^64 needs 65 bits, one more than the limit, so the result is 0.
  EXPECT_EQ(0, mpzToSINT(v.value));
  mpz_neg(v.value, v.value);
  mpz_fdiv_q_2exp(v.value, v.value, 1);  // -2^63
  EXPECT_EQ(std::numeric_limits<SINT>::min(), mpzToSINT(v.value));
  mpz_neg(v.value, v.value);  // 2^63 wraps
  EXPECT_EQ(std::numeric_limits<SINT>::min(), mpzToSINT(v.value));
  sintToMPZ(v.value, std::numeric_limits<SINT>::min());
  EXPECT_EQ(0, mpz_cmp_si(v.value, std::numeric_limits<long>::min()));
}

TEST(WideIntegers, BitsForValueIsTheTwosComplementWidth) {
  testsupport::RandomOperands rnd(4);
  for (unsigned w : kWideWidths) {
    for (int i = 0; i < 300; ++i) {
      MPZ v, bound;
      rnd.signedOperand(v.value, w);
      // Reference: the smallest n with v >= -2^(n-1) (at least 2 for
      // negative values), or the digit count of a non-negative v.
      unsigned expected;
      if (mpz_sgn(v.value) >= 0) {
        expected = 1;
        while (mpz_sizeinbase(v.value, 2) > expected) ++expected;
      } else {
        expected = 1;
        for (;;) {
          // bound is negative after the previous round, so it must return to zero before a single
          // bit is set in it.
          mpz_set_ui(bound.value, 0);
          mpz_setbit(bound.value, expected - 1);
          mpz_neg(bound.value, bound.value);
          // For v = -5 the bounds tried are -1, -2, -4 and -8, and the loop stops at 4 bits.
          if (mpz_cmp(v.value, bound.value) >= 0) break;
          ++expected;
        }
        expected = std::max(expected, 2u);
      }
      ASSERT_EQ(expected, bitsForValue(v.value));
    }
  }
  const struct {
    long v;
    unsigned bits;
  } table[] = {{0, 1}, {1, 1}, {2, 2}, {-1, 2}, {-2, 2}, {-3, 3}, {-4, 3}, {-5, 4}};
  for (const auto& t : table) {
    MPZ v;
    mpz_set_si(v.value, t.v);
    EXPECT_EQ(t.bits, bitsForValue(v.value)) << t.v;
    EXPECT_EQ(t.bits, bitsForValue(v)) << t.v;  // through the MPZ itself
  }
}

TEST(WordHelpers, BitCountsPowersAndFactors) {
  for (SINT v = -3; v < 5000; ++v) {
    unsigned halvings = 0;
    // Zero and negative values skip this loop, so the SINT overload must return 0 for them. The
    // GMP overload differs, giving 1 for 0 and at least 2 below 0.
    for (SINT x = v; x > 0; x /= 2) ++halvings;
    ASSERT_EQ(halvings, bitsForValue(v));
    // An address width covers 0 to v - 1, so 8 entries need 3 bits, 9 need 4, and a single entry
    // needs none.
    ASSERT_EQ(v > 1 ? bitsForValue(v - 1) : 0u, bitsForAddr(v));
    ASSERT_EQ(v > 0 && (v & (v - 1)) == 0, IsPow2(v)) << v;
  }
  EXPECT_EQ(63u, bitsForValue(std::numeric_limits<SINT>::max()));
  EXPECT_EQ(0u, bitsForAddr(SINT(1)));
  EXPECT_EQ(3u, bitsForAddr(SINT(8)));
  EXPECT_EQ(s_pow2[63], pow2(63u));
  EXPECT_EQ(0, s_pow2mask[0]);
  EXPECT_EQ(-1, s_pow2mask[64]);
  for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(static_cast<SINT>(1ULL << i), s_pow2[i]);
  EXPECT_EQ(0, hcf(0, 0));
  EXPECT_EQ(6, hcf(12, 18));
  EXPECT_EQ(7, hcf(7, 0));
  EXPECT_EQ(3, AMInitVal(3.9));
  EXPECT_EQ(-3, AMInitVal(-3.9));
}

TEST(Rational, StepsToTheFirstFractionWithinTolerance) {
  const struct {
    double x, tolerance;
    int num, den;
  } table[] = {{2.5, 0.001, 5, 2},  {-0.5, 0.001, -1, 2}, {0.3, 0.01, 3, 10},
               {0.333, 0.01, 1, 3}, {4.0, 0.001, 4, 1},   {4.0004, 0.001, 4, 1}};
  for (const auto& t : table) {
    // Resetting both outputs for each row keeps a result of the previous row from passing for this
    // one.
    int num = 0, den = 0;
    rational(t.x, &num, &den, t.tolerance);
    EXPECT_EQ(t.num, num) << t.x;
    EXPECT_EQ(t.den, den) << t.x;
  }
}

namespace {

// Independent reference of fpToFxP on doubles whose scaled value is exact.
double fxpReference(double x, int w, int f, int isSigned, mpfr_rnd_t rnd) {
  const double unit = std::ldexp(1.0, -f);
  // Magnitudes below one unit become zero before the mode is looked at, so even rounding up or
  // away from zero does not lift them to a full unit.
  if (x == 0 || std::isnan(x) || std::fabs(x) < unit) return 0.0;
  const double maxV = isSigned ? std::ldexp(1.0, w - f - 1) - unit : std::ldexp(1.0, w - f) - unit;
  const double minV = isSigned ? -std::ldexp(1.0, w - f - 1) : 0.0;
  // Clamping comes before rounding. Both limits are grid points, so a value within them cannot
  // round past them. For w = 8, f = 4, signed, the range is -8 to 7.9375.
  if (x > maxV) return maxV;
  if (x < minV) return minV;
  const double scaled = std::ldexp(x, f);
  double r = 0;
  switch (rnd) {
    case MPFR_RNDN:
      // nearbyint follows the current floating-point rounding mode, which by default sends ties to
      // the even neighbour, as MPFR_RNDN does.
      r = std::nearbyint(scaled);
      break;
    case MPFR_RNDZ:
      r = std::trunc(scaled);
      break;
    case MPFR_RNDU:
      r = std::ceil(scaled);
      break;
    case MPFR_RNDD:
      r = std::floor(scaled);
      break;
    default:
      r = scaled < 0 ? std::floor(scaled) : std::ceil(scaled);
      break;  // RNDA
  }
  return std::ldexp(r, -f) + 0.0;
}

double fxp(double x, int w, int f, int isSigned, mpfr_rnd_t rnd, mpfr_prec_t* precision = nullptr) {
  // 53 bits match a double's significand, so the input is stored without rounding.
  MPFR in(53);
  mpfr_set_d(in.value, x, MPFR_RNDN);
  // The caller owns the result. Value and precision must be read first, then mpfr_clear releases
  // the digits and free the structure itself.
  mpfr_ptr r = fpToFxP(in.value, w, f, isSigned, rnd);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  if (precision) *precision = mpfr_get_prec(r);
  mpfr_clear(r);
  std::free(r);
  return d;
}

}  // namespace

TEST(FpToFxP, RoundsOntoTheGridInEveryModeAndSaturates) {
  const mpfr_rnd_t modes[] = {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD, MPFR_RNDA};
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<double> dist(-40.0, 40.0);
  for (int i = 0; i < 4000; ++i) {
    // w spans 2 to 21 and f spans -2 to 9. A negative f makes the unit larger than 1, and f may
    // exceed w, leaving a range far below 1.
    const int w = 2 + static_cast<int>(engine() % 20), f = static_cast<int>(engine() % 12) - 2;
    const int isSigned = static_cast<int>(engine() % 2);
    // Values on a fine grid plus exact halves of the target unit.
    double x = std::ldexp(std::round(std::ldexp(dist(engine), 14)), -14);
    // Every fourth value is moved to a multiple of half a unit, because odd multiples are the ties
    // that tell the modes apart. With f = 4 the step is 1/32.
    if (i % 4 == 0) x = std::ldexp(std::round(std::ldexp(x, f + 1)), -(f + 1));
    for (mpfr_rnd_t rnd : modes) {
      mpfr_prec_t precision = 0;
      const double got = fxp(x, w, f, isSigned, rnd, &precision);
      ASSERT_EQ(fxpReference(x, w, f, isSigned, rnd), got)
          << x << " w" << w << " f" << f << " s" << isSigned << " mode " << rnd;
      // The sign bit does not count towards the precision, so a signed 8-bit result carries 7
      // bits.
      ASSERT_EQ(w - isSigned, precision);
    }
  }
}

TEST(FpToFxP, DocumentedEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(7.9375, fxp(7.96875, 8, 4, 1, MPFR_RNDN));
  EXPECT_EQ(7.9375, fxp(inf, 8, 4, 1, MPFR_RNDN));
  EXPECT_EQ(-8.0, fxp(-inf, 8, 4, 1, MPFR_RNDN));
  EXPECT_EQ(-8.0, fxp(-9.0, 8, 4, 1, MPFR_RNDN));
  EXPECT_EQ(0.0, fxp(std::numeric_limits<double>::quiet_NaN(), 8, 4, 1, MPFR_RNDN));
  for (mpfr_rnd_t rnd : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD, MPFR_RNDA})
    EXPECT_EQ(0.0, fxp(0.03, 8, 4, 1, rnd));
  // -0.0 compares equal to 0.0, so only the sign bit can show that the zero is positive.
  EXPECT_FALSE(std::signbit(fxp(-0.0, 8, 4, 1, MPFR_RNDN)));
  // [1, 2) units land on the unit grid: 1.5 units is a tie to even.
  EXPECT_EQ(0.125, fxp(0.09375, 8, 4, 1, MPFR_RNDN));
  EXPECT_EQ(0.0625, fxp(0.09375, 8, 4, 1, MPFR_RNDZ));
  EXPECT_EQ(15.5, fxp(20.0, 5, 1, 0, MPFR_RNDN));  // unsigned maximum
  EXPECT_EQ(0.0, fxp(-3.0, 5, 1, 0, MPFR_RNDN));   // unsigned minimum
}
