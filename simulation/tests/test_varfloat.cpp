// Variable-precision float references against MPFR, and the word packers
// against independent encoders (an exact half-precision decoder, the
// compiler's _Float16 conversion, the machine float patterns).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include <testsupport/restriction.h>
#include <testsupport/word.h>

#include "simulation/amath_dataimpl.h"
#include "simulation/messages.h"

using namespace simulation;

namespace {

// wE is the width of the exponent field, wF that of the stored fraction. The leading one is
// implied, so a format computes with wF + 1 bits, for example 11 for (5, 10).
struct Format {
  int wE, wF;
};
const Format kFormats[] = {{5, 10}, {8, 23}, {11, 52}, {15, 112}, {20, 300}};

// Restores default flushing after each test.
class VarFloatTest : public ::testing::Test {
 protected:
  // Some tests leave flushing off at their end or stop at a failed ASSERT. Without this reset the
  // next test would start with subnormals kept.
  ~VarFloatTest() override { VarFloatPacker::flushSubnormalsToZero(true); }
};

// A random value of `bits` significant bits over a wide exponent range.
void randomValue(mpfr_ptr out, std::mt19937_64& engine, gmp_randstate_t state) {
  switch (engine() % 10) {
    case 0:
      mpfr_set_nan(out);
      return;
    case 1:
      mpfr_set_inf(out, engine() % 2 ? 1 : -1);
      return;
    case 2:
      mpfr_set_zero(out, engine() % 2 ? 1 : -1);
      return;
    case 3:  // a halfway point between integers
      // Gives -31.5 to 31.5 in steps of one. Six bits hold each of these, so no precision used
      // here rounds the tie away.
      mpfr_set_si(out, static_cast<long>(engine() % 64) - 32, MPFR_RNDN);
      mpfr_add_d(out, out, 0.5, MPFR_RNDN);
      return;
    default:
      mpfr_urandomb(out, state);
      mpfr_mul_2si(out, out, static_cast<long>(engine() % 80) - 40, MPFR_RNDN);
      if (engine() % 2) mpfr_neg(out, out, MPFR_RNDN);
  }
}

bool sameMPFR(mpfr_srcptr a, mpfr_srcptr b) {
  // NaN compares unequal to itself, so it is settled first, with its sign ignored. The sign test
  // below separates +0 from -0, which mpfr_equal_p takes as equal.
  if (mpfr_nan_p(a) || mpfr_nan_p(b)) return mpfr_nan_p(a) && mpfr_nan_p(b);
  return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

// Exact value of a (5, 10) pattern, computed in double.
double halfValue(unsigned pattern, bool flush) {
  const unsigned sign = pattern >> 15, e = (pattern >> 10) & 0x1F, f = pattern & 0x3FF;
  double v;
  // Subnormals count units of 2^-24. A normal value puts the implied one in as 1024 and scales by
  // e - 25: 0x3C00 has e = 15 and f = 0, which gives 1024 * 2^-10 = 1.
  if (e == 0)
    v = flush ? 0.0 : std::ldexp(static_cast<double>(f), -24);
  else if (e == 31)
    v = f ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  else
    v = std::ldexp(static_cast<double>(f + 1024), static_cast<int>(e) - 25);
  // Negating at the end also turns a zero into -0.0, so flushing keeps the sign.
  return sign ? -v : v;
}

}  // namespace

TEST_F(VarFloatTest, ArithmeticIsMPFRRoundedToNearestAtTheFormatPrecision) {
  typedef std::function<void(VarFloatRef&, const VarFloatRef&, const VarFloatRef&)> RefOp;
  typedef std::function<void(mpfr_ptr, mpfr_srcptr, mpfr_srcptr)> DirectOp;
  const struct {
    const char* name;
    RefOp op;
    DirectOp direct;
  } cases[] = {
      {"add", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setAdd(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_add(r, a, b, MPFR_RNDN); }},
      {"sub", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setSub(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_sub(r, a, b, MPFR_RNDN); }},
      {"mult", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setMult(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_mul(r, a, b, MPFR_RNDN); }},
      {"div", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setDiv(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_div(r, a, b, MPFR_RNDN); }},
      {"mod", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setMod(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_fmod(r, a, b, MPFR_RNDN); }},
      {"dim", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setDim(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_dim(r, a, b, MPFR_RNDN); }},
      {"atan2",
       [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setATan2(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_atan2(r, a, b, MPFR_RNDN); }},
      {"hypot",
       [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setHypot(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_hypot(r, a, b, MPFR_RNDN); }},
      {"pow", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef& b) { r.setPow(a, b); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { mpfr_pow(r, a, b, MPFR_RNDN); }},
      {"sqrt", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setSqrt(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_sqrt(r, a, MPFR_RNDN); }},
      {"recipSqrt",
       [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setRecipSqrt(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_rec_sqrt(r, a, MPFR_RNDN); }},
      {"recip", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setRecip(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_ui_div(r, 1, a, MPFR_RNDN); }},
      {"exp2", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setExp2(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_exp2(r, a, MPFR_RNDN); }},
      {"log1p", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setLog1p(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_log1p(r, a, MPFR_RNDN); }},
      {"cot", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setCot(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_cot(r, a, MPFR_RNDN); }},
      {"frac", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setFrac(a); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_frac(r, a, MPFR_RNDN); }},
      {"ldexp", [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setLdExp(a, -7); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_mul_2si(r, a, -7, MPFR_RNDN); }},
      {"scale",
       [](VarFloatRef& r, const VarFloatRef& a, const VarFloatRef&) { r.setScaleDouble(a, 0.1); },
       [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { mpfr_mul_d(r, a, 0.1, MPFR_RNDN); }},
  };
  std::mt19937_64 engine(31);
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 31);
  for (const Format& fmt : kFormats) {
    const VarFloatType type("t", fmt.wE, fmt.wF, false);
    VarFloatRef a(&type), b(&type), r(&type);
    // Both sides must round at the same precision for a bit-exact comparison to mean anything, so
    // this is checked before the first operation.
    ASSERT_EQ(fmt.wF + 1, mpfr_get_prec(r.getRef()));
    MPFR expected(fmt.wF + 1);
    for (const auto& c : cases) {
      for (int i = 0; i < 300; ++i) {
        randomValue(a.getRef(), engine, state);
        randomValue(b.getRef(), engine, state);
        c.direct(expected.value, a.getRef(), b.getRef());
        // The exponent is not held to wE: operands reach almost 2^39 in the (5, 10) format, whose
        // largest value is 65504, and the result must still be what MPFR gives without such a
        // limit. Just the precision of the type takes effect here.
        c.op(r, a, b);
        ASSERT_TRUE(sameMPFR(expected.value, r.getRef())) << c.name << " wF " << fmt.wF;
      }
    }
  }
  gmp_randclear(state);
}

TEST_F(VarFloatTest, RoundingToIntegersMatchesEachMPFRMode) {
  const struct {
    mpfr_rnd_t mode;
    std::function<void(VarFloatRef&, const VarFloatRef&)> op;
  } modes[] = {{MPFR_RNDN, [](VarFloatRef& r, const VarFloatRef& a) { r.setRint(a); }},
               {MPFR_RNDNA, [](VarFloatRef& r, const VarFloatRef& a) { r.setRound(a); }},
               {MPFR_RNDD, [](VarFloatRef& r, const VarFloatRef& a) { r.setFloor(a); }},
               {MPFR_RNDU, [](VarFloatRef& r, const VarFloatRef& a) { r.setCeil(a); }},
               {MPFR_RNDZ, [](VarFloatRef& r, const VarFloatRef& a) { r.setTrunc(a); }}};
  std::mt19937_64 engine(32);
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 32);
  FixedRef fixed(&WideFixedType::legacy);
  MPZ expectedInt;
  for (const Format& fmt : kFormats) {
    const VarFloatType type("t", fmt.wE, fmt.wF, false);
    VarFloatRef a(&type), r(&type);
    MPFR expected(fmt.wF + 1);
    for (int i = 0; i < 2000; ++i) {
      randomValue(a.getRef(), engine, state);
      for (const auto& m : modes) {
        // Ties away from zero have an MPFR function of their own, mpfr_round. For 2.5 it gives 3,
        // while mpfr_rint with MPFR_RNDN gives 2. MPFR_RNDNA is thus no more than a tag in this
        // table.
        if (m.mode == MPFR_RNDNA)
          mpfr_round(expected.value, a.getRef());
        else
          mpfr_rint(expected.value, a.getRef(), m.mode);
        m.op(r, a);
        ASSERT_TRUE(sameMPFR(expected.value, r.getRef())) << "mode " << m.mode;
      }
      // To fixed point: nearest, ties to even; non-numbers give 0.
      const int result = fixed.setValue(a);
      if (mpfr_number_p(a.getRef())) {
        mpfr_get_z(expectedInt.value, a.getRef(), MPFR_RNDN);
        ASSERT_EQ(0, result);
        ASSERT_EQ(0, mpz_cmp(expectedInt.value, fixed.getRef()));
      } else {
        // The return value tells the direction of an infinity, 1 or -1. NaN returns 0 like an
        // ordinary number, so a caller has to look at the range flag to tell the two apart.
        ASSERT_EQ(mpfr_inf_p(a.getRef()) ? (mpfr_signbit(a.getRef()) ? -1 : 1) : 0, result);
        ASSERT_TRUE(fixed.isZero());
        ASSERT_TRUE(mpfr_erangeflag_p());
      }
    }
  }
  gmp_randclear(state);
}

TEST_F(VarFloatTest, HalfPrecisionPackerOverAllPatterns) {
  const VarFloatType half("half", 5, 10, true);
  testsupport::OwnedWord word(&half);
  VarFloatRef x(&half);
  // From here on read() unpacks the word into x and write() packs x into the word. x holds 11
  // bits, so a half-precision pattern is exact in it.
  x.bindIO(word.w);
  for (bool flush : {true, false}) {
    VarFloatPacker::flushSubnormalsToZero(flush);
    for (unsigned pattern = 0; pattern < 65536; ++pattern) {
      mpz_set_ui(word.w.value, pattern);
      x.read();
      const double expected = halfValue(pattern, flush);
      if (std::isnan(expected)) {
        ASSERT_TRUE(x.isNaN()) << std::hex << pattern;
      } else {
        ASSERT_EQ(expected, mpfr_get_d(x.getRef(), MPFR_RNDN)) << std::hex << pattern;
        ASSERT_EQ(std::signbit(expected), x.getSignBit()) << std::hex << pattern;
      }
      x.write();
      const bool subnormal = (pattern & 0x7C00) == 0 && (pattern & 0x3FF) != 0;
      // Packing gives one fixed NaN pattern, 0xFC03, whatever payload was read, so other NaNs do
      // not round trip. With flushing on, 0x8001 comes back as 0x8000.
      const unsigned back =
          std::isnan(expected) ? 0xFC03u : (flush && subnormal ? pattern & 0x8000u : pattern);
      ASSERT_EQ(back, mpz_get_ui(word.w.value)) << std::hex << pattern << " flush " << flush;
    }
  }
}

// A pattern unpacked into a value of any precision is the value of its
// fields rounded once to that precision (exact where the precision holds the
// significand): every class of pattern, against the value from its fields.
TEST_F(VarFloatTest, UnpackingRoundsThePatternOnceToTheTargetsPrecision) {
  VarFloatPacker::flushSubnormalsToZero(false);
  struct Layout {
    int wE, wF;
  };
  std::mt19937_64 engine(35);
  for (const Layout l : {Layout{5, 10}, Layout{8, 23}, Layout{8, 26}, Layout{11, 52}}) {
    const VarFloatType type("t", l.wE, l.wF, true);
    testsupport::OwnedWord word(&type);
    const VFPackerDefault packer;
    const std::uint64_t allOnes = (std::uint64_t(1) << l.wE) - 1;
    const long bias = (1L << (l.wE - 1)) - 1;
    // wF - 3 drops four significand bits and forces rounding; wF + 1 is exactly the significand;
    // the larger ones must hold the value unchanged.
    for (const int p : {l.wF - 3, l.wF + 1, l.wF + 9, 64, 100}) {
      MPFR got(p), expected(p);
      for (int i = 0; i < 4000; ++i) {
        // Edge exponents as often as the others.
        const std::uint64_t edges[] = {0, 1, allOnes - 1, allOnes};
        // Odd turns pick the four border exponents: zeros and subnormals, the smallest normals,
        // the largest normals, infinities and NaNs. Drawn evenly from 2048 exponents, they would
        // hardly appear in (11, 52).
        const std::uint64_t e = i % 2 ? edges[engine() % 4] : engine() % (allOnes + 1);
        const std::uint64_t f = i % 7 == 0 ? 0 : engine() & ((std::uint64_t(1) << l.wF) - 1);
        const bool negative = engine() % 2;
        const std::uint64_t pattern = (std::uint64_t(negative) << (l.wE + l.wF)) | (e << l.wF) | f;
        mpz_set_ui(word.w.value, pattern);
        packer.unpackBits(got, word.w);
        // The value is rebuilt from its fields as an integer times a power of two. Subnormals use
        // exponent 1 - bias - wF, for (5, 10) 1 - 15 - 10 = -24, with no implied one; normal
        // numbers add bit wF and use e - bias - wF.
        if (e == allOnes && f != 0)
          mpfr_set_nan(expected.value);
        else if (e == allOnes)
          mpfr_set_inf(expected.value, negative ? -1 : 1);
        else if (e == 0 && f == 0)
          mpfr_set_zero(expected.value, negative ? -1 : 1);
        else if (e == 0)
          mpfr_set_ui_2exp(expected.value, f, 1 - bias - l.wF, MPFR_RNDN);
        else
          mpfr_set_ui_2exp(expected.value, f | std::uint64_t(1) << l.wF,
                           static_cast<long>(e) - bias - l.wF, MPFR_RNDN);
        // Magnitudes are rounded as positive numbers and negated afterwards, which gives the same
        // result because rounding to nearest even is symmetric. Zeros and infinities already have
        // their sign.
        if (negative && !mpfr_nan_p(expected.value) && !mpfr_zero_p(expected.value) &&
            !mpfr_inf_p(expected.value))
          mpfr_neg(expected.value, expected.value, MPFR_RNDN);
        ASSERT_TRUE(sameMPFR(expected.value, got.value))
            << "layout " << l.wE << "," << l.wF << " precision " << p << " pattern " << std::hex
            << pattern;
      }
    }
  }
}

// A reference bound to a word of its own type packs a value of any
// precision into the fields of the value rounded once to nearest even at
// the layout's precision (the infinity above the largest normal value), and
// reads the normal value back: against the fields MPFR gives that rounding.
// Values that turn subnormal are the general path's and left out here.
TEST_F(VarFloatTest, ReferencesPackTheValueRoundedToNearestEvenIntoTheirWord) {
  VarFloatPacker::flushSubnormalsToZero(false);
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 36);
  std::mt19937_64 engine(36);
  for (const Format l :
       {Format{4, 59}, Format{5, 10}, Format{8, 26}, Format{10, 40}, Format{15, 48}}) {
    const VarFloatType type("t", l.wE, l.wF, true);
    testsupport::OwnedWord word(&type);
    const long bias = (1L << (l.wE - 1)) - 1, allOnes = (1L << l.wE) - 1;
    const mp_bitcnt_t signBit = static_cast<mp_bitcnt_t>(l.wE + l.wF);
    VarFloatRef back(&type);
    back.bindIO(word.w);
    MPFR rounded(l.wF + 1);
    MPZ significand, expected;
    for (const int p : {l.wF - 2, l.wF + 1, l.wF + 3, 64, 100}) {
      MPFR value(p);
      VarFloatRef r(&type);
      // bind() makes r work on value itself, at precision p instead of the type's wF + 1, and
      // bindIO() names the word to pack into. value is declared first and so outlives r.
      r.bind(&value);
      r.bindIO(word.w);
      for (int i = 0; i < 3000; ++i) {
        randomValue(value.value, engine, state);
        if (mpfr_nan_p(value.value)) continue;  // the quiet NaN's pattern has its own test
        // Ties at the layout's precision as often as the others.
        if (i % 3 == 0 && mpfr_regular_p(value.value) && p > l.wF + 1) {
          // With p up to wF + 1 no bit lies below the layout's last one, hence the test on p.
          // Cutting to wF + 2 bits leaves one such bit, and the step up flips it: where it was 0
          // it becomes 1, exactly half a unit.
          mpfr_prec_round(value.value, l.wF + 2, MPFR_RNDZ);
          mpfr_nextabove(value.value);
        }
        mpfr_set(rounded.value, value.value, MPFR_RNDN);
        long E = allOnes;  // infinities
        if (mpfr_zero_p(rounded.value)) {
          E = 0;
        } else if (mpfr_regular_p(rounded.value)) {
          // MPFR keeps its significand in [1/2, 1), so its exponent is one above the IEEE one: 1.0
          // has exponent 1 and gets the field 1 - 1 + 15 = 15 in (5, 10). 2^20 would get 35 and is
          // capped at 31, the field of infinity.
          E = std::min(allOnes, static_cast<long>(mpfr_get_exp(rounded.value)) - 1 + bias);
          if (E <= 0) continue;
        }
        mpz_set_ui(expected.value, static_cast<unsigned long>(E));
        mpz_mul_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(l.wF));
        if (E > 0 && E < allOnes) {
          // The significand comes as a signed integer of wF + 1 bits. Its sign is removed first,
          // because clearing a bit of a negative integer acts on its two's complement; then bit
          // wF, the implied one that the word does not store, is dropped.
          mpfr_get_z_2exp(significand.value, rounded.value);
          mpz_abs(significand.value, significand.value);
          mpz_clrbit(significand.value, static_cast<mp_bitcnt_t>(l.wF));
          mpz_ior(expected.value, expected.value, significand.value);
        }
        if (mpfr_signbit(value.value)) mpz_setbit(expected.value, signBit);
        r.write();
        ASSERT_EQ(0, mpz_cmp(expected.value, word.w.value))
            << "layout " << l.wE << "," << l.wF << " precision " << p << " pattern " << std::hex
            << mpz_get_ui(word.w.value);
        back.read();
        if (E == allOnes) mpfr_set_inf(rounded.value, mpfr_signbit(value.value) ? -1 : 1);
        ASSERT_TRUE(sameMPFR(rounded.value, back.getRef()))
            << "layout " << l.wE << "," << l.wF << " precision " << p;
      }
    }
  }
  gmp_randclear(state);
}

TEST_F(VarFloatTest, HalfPrecisionPackingRoundsLikeTheCompilersHalfType) {
  VarFloatPacker::flushSubnormalsToZero(false);
  const VFPackerDefault packer;
  // 11 bits hold each value generated below, so mpfr_set_d is exact and packBits does all of the
  // rounding.
  MPFR x(11);
  MPZ out;
  std::mt19937_64 engine(33);
  for (int i = 0; i < 200000; ++i) {
    // Values of 11 bits from below the subnormals to beyond the maximum.
    const long mantissa = static_cast<long>(1024 + engine() % 1024);
    // Magnitudes run from 1024 * 2^-40 = 2^-30, well under the smallest subnormal 2^-24, to 2047 *
    // 2^9, above the largest half value 65504.
    const int exponent = static_cast<int>(engine() % 50) - 40;
    const double d = std::ldexp(static_cast<double>(engine() % 2 ? -mantissa : mantissa), exponent);
    mpfr_set_d(x.value, d, MPFR_RNDN);
    packer.packBits(x, 5, 10, out.value);
    const _Float16 h = static_cast<_Float16>(d);
    std::uint16_t expected;
    std::memcpy(&expected, &h, sizeof expected);
    ASSERT_EQ(expected, mpz_get_ui(out.value)) << d;
  }
}

TEST_F(VarFloatTest, DocumentedPackerResults) {
  const VarFloatType half("half", 5, 10, true);
  testsupport::OwnedWord word(&half);
  VarFloatRef x(&half);
  x.bindIO(word.w);
  const struct {
    unsigned pattern;
    double value;
    bool flush;
  } unpack[] = {{0x3C00, 1.0, true},
                {0x7C00, INFINITY, true},
                {0xFC00, -INFINITY, true},
                {0x0001, 0.0, true},
                {0x0001, std::ldexp(1.0, -24), false},
                {0x8000, -0.0, true}};
  for (const auto& t : unpack) {
    VarFloatPacker::flushSubnormalsToZero(t.flush);
    mpz_set_ui(word.w.value, t.pattern);
    x.read();
    EXPECT_EQ(t.value, mpfr_get_d(x.getRef(), MPFR_RNDN)) << std::hex << t.pattern;
    EXPECT_EQ(std::signbit(t.value), x.getSignBit()) << std::hex << t.pattern;
  }
  mpz_set_ui(word.w.value, 0x7C01);
  x.read();
  EXPECT_TRUE(x.isNaN());

  // Edges of the range: 65504 is the largest value and 65536 overflows to infinity. Below the
  // normals the unit is 2^-24: 2^-25 is half a unit and ties to even 0, 3 * 2^-25 is one and a
  // half and ties to 2, and 2^-15 is 512 units, 0x0200.
  const struct {
    double value;
    unsigned pattern;
  } pack[] = {{65504, 0x7BFF},
              {65536, 0x7C00},
              {std::ldexp(1.0, -25), 0},
              {3 * std::ldexp(1.0, -25), 2},
              {std::ldexp(1.0, -15), 0x0200},
              {-0.0, 0x8000}};
  VarFloatPacker::flushSubnormalsToZero(false);
  for (const auto& t : pack) {
    mpfr_set_d(x.getRef(), t.value, MPFR_RNDN);
    x.write();
    EXPECT_EQ(t.pattern, mpz_get_ui(word.w.value)) << t.value;
  }
  // The range flag stays up until cleared, so it is lowered first; what the last check sees was
  // raised by the NaN below.
  mpfr_clear_erangeflag();
  x.setNaN();
  x.write();
  EXPECT_EQ(0xFC03u, mpz_get_ui(word.w.value));
  EXPECT_TRUE(mpfr_erangeflag_p());

  // The single format goes through the machine pattern.
  const VarFloatType single823("s", 8, 23, true);
  testsupport::OwnedWord sw(&single823);
  VarFloatRef s(&single823);
  s.bindIO(sw.w);
  s.setNaN();
  s.write();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::uint32_t nanBits;
  std::memcpy(&nanBits, &nan, sizeof nanBits);
  // Half precision packs NaN as sign, full exponent and fraction 3; the same fields would be
  // 0xFF800003 here. This type must give the host's quiet NaN instead. The sign is masked out of
  // the comparison.
  EXPECT_EQ(nanBits & 0x7FFFFFFFu, mpz_get_ui(sw.w.value) & 0x7FFFFFFFu);
  EXPECT_NE(0xFF800003u, mpz_get_ui(sw.w.value));
}

TEST_F(VarFloatTest, WideFormatsRoundTripAndMachineFormatsAgreeWithTheHost) {
  VarFloatPacker::flushSubnormalsToZero(false);
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 34);
  // (10, 53) fills a 64-bit word, its sign in the top bit; (11, 53) is one
  // bit wider.
  for (const Format& fmt :
       {Format{15, 112}, Format{20, 300}, Format{3, 4}, Format{10, 53}, Format{11, 53}}) {
    const VarFloatType type("t", fmt.wE, fmt.wF, false);
    testsupport::OwnedWord word(&type);
    VarFloatRef x(&type);
    x.bindIO(word.w);
    MPZ original, expAllOnes;
    for (int i = 0; i < 3000; ++i) {
      mpz_urandomb(original.value, state, static_cast<mp_bitcnt_t>(fmt.wE + fmt.wF + 1));
      // Dropping wF fraction bits and taking the rest modulo 2^wE removes the sign as well, which
      // leaves the exponent field. If it is all ones, the turn is skipped: packing would replace
      // the payload of a NaN. Infinities are passed over with them.
      mpz_fdiv_q_2exp(expAllOnes.value, original.value, static_cast<mp_bitcnt_t>(fmt.wF));
      if (mpz_fdiv_ui(expAllOnes.value, 1UL << fmt.wE) == (1UL << fmt.wE) - 1)
        continue;  // NaN payloads
      mpz_set(word.w.value, original.value);
      x.read();
      x.write();
      ASSERT_EQ(0, mpz_cmp(original.value, word.w.value)) << "wF " << fmt.wF;
    }
  }
  gmp_randclear(state);

  // (11, 52) through IEEE_Double agrees with the value of the host double.
  const VarFloatType dbl("d", 11, 52, true);
  testsupport::OwnedWord word(&dbl);
  VarFloatRef x(&dbl);
  x.bindIO(word.w);
  std::mt19937_64 engine(35);
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t bits = engine();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Flushing is still off from the start of the test. With it on, IEEE_Double would turn
    // subnormal patterns to zero and the final comparison of bits would fail.
    IEEE_Double(d).Set(word.w);
    x.read();
    if (std::isnan(d)) {
      ASSERT_TRUE(x.isNaN());
      continue;
    }
    ASSERT_EQ(d, mpfr_get_d(x.getRef(), MPFR_RNDN));
    x.write();
    ASSERT_EQ(bits, mpz_get_ui(word.w.value));
  }
}

TEST_F(VarFloatTest, QueriesAndRestrictRegular) {
  const VarFloatType single("s", 8, 23, true);
  VarFloatRef x(&single), y(&single);
  // The result is the fraction width less the binary exponent: 3.5 = 1.75 * 2^1 gives 23 - 1 = 22,
  // and 2^30 gives 23 - 30 = -7. Trailing zeros in the fraction do not shorten it.
  const struct {
    double v;
    int fracLength;
  } frac[] = {{3.5, 22}, {4, 21}, {std::ldexp(1.0, 30), -7}};
  for (const auto& t : frac) {
    mpfr_set_d(x.getRef(), t.v, MPFR_RNDN);
    EXPECT_EQ(t.fracLength, x.fracLength()) << t.v;
  }
  x.setZero();
  EXPECT_LT(x.fracLength(), 0);
  x.setInf(false);
  EXPECT_EQ(0, x.fracLength());

  mpfr_set_d(x.getRef(), -0.5, MPFR_RNDN);
  // The argument selects the sign: 1 asks for +0.5, -1 for -0.5 and 0 for either.
  EXPECT_FALSE(x.isHalf(1));
  EXPECT_TRUE(x.isHalf(0));
  EXPECT_TRUE(x.isHalf(-1));
  x.setNaN();
  EXPECT_FALSE(x.isZero());  // NaN is not zero
  EXPECT_FALSE(x.isHalf(0));
  mpfr_clear_erangeflag();
  EXPECT_EQ(0, x.getSgn());
  EXPECT_TRUE(mpfr_erangeflag_p());
  EXPECT_EQ(INT_MIN, x.getILogB());
  x.setZero(true);
  EXPECT_TRUE(x.isZero());
  EXPECT_TRUE(x.getSignBit());
  EXPECT_EQ(INT_MIN, x.getILogB());
  mpfr_set_d(x.getRef(), 0.75, MPFR_RNDN);
  // Counted with a significand in [1, 2): 0.75 = 1.5 * 2^-1. setFracExp() below uses [1/2, 1)
  // instead and returns one more for the same value.
  EXPECT_EQ(-1, x.getILogB());

  // With 8 exponent bits normal numbers go from 2^-126 to below 2^128, so 2^-127 becomes 0 and
  // 2^128 infinity. The extended range keeps both.
  const struct {
    int exponent;
    bool extended;
    double expected;
  } restrict[] = {{-127, false, 0.0},
                  {127, false, std::ldexp(1.0, 127)},
                  {128, false, INFINITY},
                  {-127, true, std::ldexp(1.0, -127)},
                  {128, true, std::ldexp(1.0, 128)}};
  for (const auto& t : restrict) {
    mpfr_set_ui_2exp(x.getRef(), 1, t.exponent, MPFR_RNDN);
    x.restrictRegular(8, 3, t.extended);
    EXPECT_EQ(t.expected, mpfr_get_d(x.getRef(), MPFR_RNDN)) << t.exponent;
  }
  mpfr_set_si_2exp(x.getRef(), -1, -200, MPFR_RNDN);
  // The second argument is a set of bits: 1 alone handles underflow, and -2^-200 becomes -0.
  // Overflow needs its own bit, so -2^200 below stays finite.
  x.restrictRegular(8, 1, false);
  EXPECT_TRUE(x.isZero());
  EXPECT_TRUE(x.getSignBit());
  mpfr_set_si_2exp(x.getRef(), -1, 200, MPFR_RNDN);
  x.restrictRegular(8, 1, false);  // overflow bit not set
  EXPECT_FALSE(x.isInf());

  mpfr_set_d(y.getRef(), 2.5, MPFR_RNDN);
  x.setRound(y);
  EXPECT_EQ(3.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
  x.setRint(y);
  EXPECT_EQ(2.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
  mpfr_set_d(y.getRef(), -2.5, MPFR_RNDN);
  x.setTrunc(y);
  EXPECT_EQ(-2.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
  mpfr_set_d(y.getRef(), 12, MPFR_RNDN);
  EXPECT_EQ(4, x.setFracExp(y));
  EXPECT_EQ(0.75, mpfr_get_d(x.getRef(), MPFR_RNDN));
  y.setInf(true);
  EXPECT_EQ(0, x.setFracExp(y));
  EXPECT_TRUE(x.isInf());
}

TEST_F(VarFloatTest, StacksCopyAndConversionsRound) {
  // Empties the stacks first, so that element 0 and the -1 results below depend on this test's
  // single push.
  resetLocalStacks();
  const VarFloatType half("h", 5, 10, true);
  VarFloatRef x(&half), y(&half);
  mpfr_set_d(x.getRef(), 1.25, MPFR_RNDN);
  x.push();
  ASSERT_EQ(0, y.bindStack(0));
  y.setOne();  // a copy: the stack element keeps 1.25
  ASSERT_EQ(0, x.pop(false));
  EXPECT_EQ(1.25, mpfr_get_d(x.getRef(), MPFR_RNDN));
  EXPECT_EQ(-1, x.pop(false));
  EXPECT_EQ(-1, x.bindStack(0));

  SingleRef s(&SysSingleType::builtIn);
  DoubleRef d(&SysDoubleType::builtIn);
  FixedRef f(&WideFixedType::legacy);
  d.getRef() = 0.1;
  x.setValue(d);
  MPFR expected(11);
  mpfr_set_d(expected.value, 0.1, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(expected.value, x.getRef()));
  f.setValue(2049);  // a tie at 11 bits rounds to even
  x.setValue(f);
  EXPECT_EQ(2048.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
  s.getRef() = 3.0f;
  x.setValue(s);
  EXPECT_EQ(3.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
  const VarFloatType wide("w", 11, 100, false);
  VarFloatRef w(&wide);
  mpfr_set_ui(w.getRef(), 1, MPFR_RNDN);
  // 1 + 2^-60 takes 61 bits, exact in the 101 of this type. At 53, 24 and 11 bits the small part
  // is far less than half a unit and is lost.
  mpfr_add_d(w.getRef(), w.getRef(), std::ldexp(1.0, -60), MPFR_RNDN);
  d.setValue(w);
  EXPECT_EQ(1.0, d.getRef());
  s.setValue(w);
  EXPECT_EQ(1.0f, s.getRef());
  x.setValue(w);
  EXPECT_EQ(1.0, mpfr_get_d(x.getRef(), MPFR_RNDN));
}

TEST_F(VarFloatTest, TypeMismatchIsARestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  EXPECT_THROW(VarFloatRef(&WideFixedType::legacy), RestrictionError);
  EXPECT_THROW(VarFloatRef::Array2D(&WideFixedType::legacy, 1, 1), RestrictionError);
  const VarFloatType tooWide("x", 31, 10, false);
  // Construction with a 31-bit exponent is accepted; it is packing that refuses this width, so the
  // throw is expected from packBits.
  VarFloatRef x(&tooWide);
  MPZ out;
  EXPECT_THROW(VFPackerDefault().packBits(*x.value(), 31, 10, out.value), RestrictionError);
  // Single and double types compute at 24 and 53 bits.
  EXPECT_EQ(24, mpfr_get_prec(VarFloatRef(&SysSingleType::builtIn).getRef()));
  EXPECT_EQ(53, mpfr_get_prec(VarFloatRef(&SysDoubleType::builtIn).getRef()));
}
