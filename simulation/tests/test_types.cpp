// Numeric types, wide words, IEEE patterns and the BIGNUM_ functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <testsupport/float_bits.h>
#include <testsupport/restriction.h>
#include <testsupport/word.h>

#include "simulation/amath_types.h"
#include "simulation/amath_varfloat.h"
#include "simulation/messages.h"

using namespace simulation;
using testsupport::bitsOf;
using testsupport::floatOf;

namespace {

// Restores the default subnormal flushing after each test.
class FlushFlags : public ::testing::Test {
 protected:
  // The flush setting is static and outlives a test. Resetting it in the destructor makes it
  // happen also when a fatal ASSERT has returned from the test body early.
  ~FlushFlags() override { VarFloatPacker::flushSubnormalsToZero(true); }
};

}  // namespace

TEST(VarTypes, BuiltInsAndFormatOrder) {
  EXPECT_EQ("SPTfixed", WideFixedType::legacy.getName());
  EXPECT_EQ("single", SysSingleType::builtIn.getName());
  EXPECT_EQ("double", SysDoubleType::builtIn.getName());
  EXPECT_EQ(TR_MPZ, WideFixedType::legacy.getImpl());
  EXPECT_EQ(TR_SP, SysSingleType::builtIn.getImpl());
  EXPECT_EQ(TR_DP, SysDoubleType::builtIn.getImpl());
  EXPECT_EQ(64, SysDoubleType::builtIn.getW());
  EXPECT_EQ(8, SysSingleType::builtIn.getWE());
  EXPECT_EQ(52, SysDoubleType::builtIn.getWF());

  const VarFloatType s823("a", 8, 23, false), s524("b", 5, 24, true), s923("c", 9, 23, true),
      other823("z", 8, 23, true);
  EXPECT_EQ(TR_MPFR, s823.getImpl());
  // The fraction width is compared before the exponent width: (8, 23) sorts below (5, 24) although
  // 8 exceeds 5. With equal fractions, as in (9, 23), the exponent width decides.
  EXPECT_TRUE(s823 < s524);
  EXPECT_TRUE(s823 < s923);
  // Name and last constructor argument take no part in the order, so two types of equal widths are
  // equivalent: neither is less than the other.
  EXPECT_FALSE(s823 < other823);
  EXPECT_FALSE(other823 < s823);
  VarFloatType copy = s524;
  copy = s923;
  EXPECT_EQ("c", copy.getName());
  EXPECT_EQ(9, copy.getWE());
}

TEST(WideWords, PortTypeFollowsTypeIdentityFormatTestsFollowWidths) {
  testsupport::ThrowingSimulationRestrictions guard;
  testsupport::OwnedWord o;
  WideTypedFormat& w = o.w;
  EXPECT_TRUE(w.isFixed());
  EXPECT_EQ(&WideFixedType::legacy, w.getVType());
  w.setSPType(SPT_SINGLE);
  EXPECT_TRUE(w.isSingle());
  EXPECT_TRUE(w.isFloat());
  EXPECT_EQ(&SysSingleType::builtIn, w.getVType());
  w.setSPType(SPT_DOUBLE);
  EXPECT_TRUE(w.isDouble());

  const VarFloatType user("user", 8, 23, true);
  w.setVType(&user);
  // The address of user is not that of a built-in type, so the port type becomes SPT_OTHER.
  // isSingle() goes by the widths (8, 23) instead and stays true, and the widths also decide
  // whether IEEE_Single and IEEE_Double accept a word.
  EXPECT_EQ(SPT_OTHER, w.getSPType());
  EXPECT_TRUE(w.isSingle());
  EXPECT_FALSE(w.isDouble());
  EXPECT_NO_THROW(IEEE_Single{w});
  EXPECT_THROW(IEEE_Double{w}, RestrictionError);
  w.setVType(&WideFixedType::legacy);
  EXPECT_EQ(SPT_FIXED, w.getSPType());
  EXPECT_FALSE(w.isSingle());

  // SPT_OTHER names no particular type, so it cannot be set without one. The refusal must come
  // before any change: type pointer and port type both still say fixed afterwards.
  EXPECT_THROW(w.setSPType(SPT_OTHER), RestrictionError);
  EXPECT_EQ(&WideFixedType::legacy, w.getVType());
  EXPECT_EQ(SPT_FIXED, w.getSPType());
}

TEST(WideWords, CopiesNeverShareTheValue) {
  testsupport::OwnedWord source;
  mpz_ui_pow_ui(source.w.value, 3, 700);  // about 1100 bits
  source.w.setSPType(SPT_DOUBLE);
  {
    WideTypedFormat copy(source.w);
    EXPECT_EQ(0, mpz_cmp(copy.value, source.w.value));
    // Equal values would also be seen if both words shared one limb array, so the addresses of the
    // limbs are compared too. Shared limbs would be freed twice by the two owners.
    EXPECT_NE(mpz_limbs_read(copy.value), mpz_limbs_read(source.w.value));
    EXPECT_EQ(SPT_DOUBLE, copy.getSPType());
    mpz_add_ui(copy.value, copy.value, 1);
    EXPECT_NE(0, mpz_cmp(copy.value, source.w.value));
    mpz_clear(copy.value);  // its owner clears it like any other word
  }
  testsupport::OwnedWord target;
  target.w = source.w;
  EXPECT_EQ(0, mpz_cmp(target.w.value, source.w.value));
  EXPECT_NE(mpz_limbs_read(target.w.value), mpz_limbs_read(source.w.value));
  EXPECT_TRUE(target.w.isDouble());
}  // each owner clears its own value once: no double free

TEST_F(FlushFlags, SingleFlushesSubnormalsKeepingTheSign) {
  EXPECT_EQ(0x00000000u, IEEE_Single(1e-40f).bits());
  EXPECT_EQ(0x80000000u, IEEE_Single(-1e-40f).bits());
  EXPECT_EQ(bitsOf(1.17549435e-38f), IEEE_Single(1.17549435e-38f).bits());  // smallest normal
  EXPECT_TRUE(std::isnan(IEEE_Single(std::numeric_limits<float>::quiet_NaN()).getFloat()));
  EXPECT_EQ(bitsOf(-INFINITY), IEEE_Single(-INFINITY).bits());
  VarFloatPacker::flushSubnormalsToZero(false);
  EXPECT_EQ(bitsOf(1e-40f), IEEE_Single(1e-40f).bits());
  EXPECT_EQ(1u, IEEE_Double(4.9e-324).bits());
  VarFloatPacker::flushSubnormalsToZero(true);
  EXPECT_EQ(0u, IEEE_Double(4.9e-324).bits());
  EXPECT_EQ(0x8000000000000000ull, IEEE_Double(-4.9e-324).bits());
}

// While a KeepSubnormals lives, single, double and a float precision's
// words keep their subnormals both ways; the flags it found come back, also
// a mixed setting and also when it is left by an exception.
TEST_F(FlushFlags, KeepSubnormalsHoldsThemWhileItLives) {
  const VarFloatType half("half", 5, 10, true);
  testsupport::OwnedWord word(&half);
  VarFloatRef h(&half);
  h.bindIO(word.w);
  // The round trip of each subnormal: single, double, half precision.
  const auto roundTrips = [&] {
    // The pattern is set anew on each call, because write() packs the result back into the same
    // word and a flushed turn leaves 0x8000 there.
    mpz_set_ui(word.w.value, 0x8001);  // -2^-24
    h.read();
    h.write();
    return std::vector<unsigned long long>{IEEE_Single(-1e-40f).bits(),
                                           IEEE_Double(4.9e-324).bits(), mpz_get_ui(word.w.value)};
  };
  const std::vector<unsigned long long> kept = {bitsOf(-1e-40f), 1, 0x8001};
  const std::vector<unsigned long long> flushed = {0x80000000u, 0, 0x8000};
  EXPECT_EQ(flushed, roundTrips());
  {
    // The guard needs a name: an unnamed temporary would end with its own statement and put the
    // flags back before the round trip.
    const KeepSubnormals keep(true);
    EXPECT_EQ(kept, roundTrips());
    // h still holds what the last read() unpacked. Scaling -2^-24 by 2^24 gives exactly -1, which
    // shows that the value in the reference was kept and not just the pattern.
    EXPECT_EQ(-1.0, std::ldexp(mpfr_get_d(h.getRef(), MPFR_RNDN), 24));
  }
  EXPECT_EQ(flushed, roundTrips());
  {
    const KeepSubnormals no(false);
    EXPECT_EQ(flushed, roundTrips());
  }
  // The flags now differ, so a guard that saved one setting and applied it to all would be found
  // out: double must come back as false, single as true.
  IEEE_Double::subnormalsToZero = false;
  try {
    const KeepSubnormals keep(true);
    throw std::runtime_error("a step's failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(IEEE_Single::subnormalsToZero);
  EXPECT_FALSE(IEEE_Double::subnormalsToZero);
  EXPECT_EQ(flushed[2], roundTrips()[2]);
}

TEST_F(FlushFlags, SingleWordRoundTripIsBitExact) {
  std::mt19937 engine(6);
  testsupport::OwnedWord o;
  o.w.setSPType(SPT_SINGLE);
  for (bool flush : {true, false}) {
    VarFloatPacker::flushSubnormalsToZero(flush);
    for (int i = 0; i < 200000; ++i) {
      // The first eight turns force infinities and NaNs of both signs: turn 0 gives 0x7F800000,
      // turn 1 0xFF800000, turn 2 the NaN 0x7F800001 and turn 7 0xFF800003. NaN payloads must pass
      // unchanged.
      const std::uint32_t pattern =
          i < 8 ? std::uint32_t{0x7F800000u + (i & 1) * 0x80000000u + (i >> 1)}
                : static_cast<std::uint32_t>(engine());
      const bool subnormal = (pattern & 0x7F800000u) == 0;
      const std::uint32_t expected = (flush && subnormal) ? (pattern & 0x80000000u) : pattern;
      IEEE_Single(floatOf(pattern)).Set(o.w);
      ASSERT_EQ(expected, mpz_get_ui(o.w.value));
      ASSERT_EQ(expected, IEEE_Single(o.w).bits()) << std::hex << pattern;
    }
  }
}

TEST(IEEEPatterns, FieldsAndIntegerSources) {
  IEEE_Single s(-1.5f);
  EXPECT_EQ(1u, s.getSign());
  EXPECT_EQ(127u, s.getExp());
  EXPECT_EQ(0x400000u, s.getMantissa());
  MPZ v;
  mpz_set_si(v.value, -1);
  EXPECT_EQ(0xFFFFFFFFu, IEEE_Single(v.value).bits());
  mpz_set_ui(v.value, 0x13F800000ull);  // bits above 32 ignored
  EXPECT_EQ(1.0f, IEEE_Single(v.value).getFloat());
  IEEE_Single(2.0f).Set(v.value);
  EXPECT_EQ(0x40000000u, mpz_get_ui(v.value));

  IEEE_Double d(-0.75);
  EXPECT_EQ(1u, d.getSign());
  EXPECT_EQ(1022u, d.getExp());
  // Bit 52 is set even for 0.0, whose exponent field is zero and which has no implied one. For
  // -0.75 = -1.5 * 2^-1 the fraction adds bit 51.
  EXPECT_EQ(1ull << 52, IEEE_Double(0.0).getMantissaWithImplicitOneSet());
  EXPECT_EQ((1ull << 52) | (1ull << 51), d.getMantissaWithImplicitOneSet());
}

TEST(IEEEPatterns, DoubleWordOfTwoToThe64OrMoreTakesTheLow64Bits) {
  testsupport::OwnedWord o;
  o.w.setSPType(SPT_DOUBLE);
  for (double x : {1.5, -2.25, 0.0, 1e300}) {
    IEEE_Double(x).Set(o.w);
    EXPECT_EQ(x, IEEE_Double(o.w).getDouble());
    // Bits far above the pattern are ignored, not written past it.
    mpz_setbit(o.w.value, 64);
    // Bit 5000 stretches the integer to 79 limbs of 64 bits, so copying all limbs into an 8-byte
    // pattern would overrun it.
    mpz_setbit(o.w.value, 5000);
    EXPECT_EQ(x, IEEE_Double(o.w).getDouble());
  }
}

TEST(Bignum, FixedArithmeticAndComparisons) {
  testsupport::ThrowingSimulationRestrictions guard;
  testsupport::OwnedWord r, a, b;
  mpz_ui_pow_ui(a.w.value, 7, 400);
  mpz_set_si(b.w.value, -12345);
  MPZ expect;
  BIGNUM_Add_Func(r.w, a.w, b.w);
  mpz_add(expect.value, a.w.value, b.w.value);
  EXPECT_EQ(0, mpz_cmp(expect.value, r.w.value));
  BIGNUM_Sub_Func(r.w, a.w, b.w);
  mpz_sub(expect.value, a.w.value, b.w.value);
  EXPECT_EQ(0, mpz_cmp(expect.value, r.w.value));
  BIGNUM_Neg(r.w, r.w);
  mpz_neg(expect.value, expect.value);
  EXPECT_EQ(0, mpz_cmp(expect.value, r.w.value));

  mpz_set_si(a.w.value, -5);
  mpz_set_si(b.w.value, 3);
  EXPECT_TRUE(BIGNUM_CMPLT(a.w, b.w));
  EXPECT_TRUE(BIGNUM_CMPLE(a.w, b.w));
  EXPECT_TRUE(BIGNUM_CMPNE(a.w, b.w));
  EXPECT_FALSE(BIGNUM_CMPGT(a.w, b.w));
  EXPECT_FALSE(BIGNUM_CMPGE(a.w, b.w));
  EXPECT_FALSE(BIGNUM_CMPEQ(a.w, b.w));

  // A float operand leaves a fixed result alone; a float type of free
  // format as result is not touched; a machine-float result is an error.
  const VarFloatType half("half", 5, 10, true);
  // 99 marks the result as untouched: a real sum of -5 and 3 would leave -2.
  mpz_set_ui(r.w.value, 99);
  b.w.setVType(&half);
  BIGNUM_Add_Func(r.w, a.w, b.w);
  EXPECT_EQ(0, mpz_cmp_ui(r.w.value, 99));
  r.w.setVType(&half);
  BIGNUM_Neg(r.w, a.w);
  EXPECT_EQ(0, mpz_cmp_ui(r.w.value, 99));
  r.w.setSPType(SPT_SINGLE);
  EXPECT_THROW(BIGNUM_Sub_Func(r.w, a.w, a.w), RestrictionError);
  EXPECT_EQ(0, mpz_cmp_ui(r.w.value, 99));
  // Comparisons are stricter than the arithmetic: one float operand is enough to raise a
  // restriction, while the addition above just left its result alone.
  EXPECT_THROW(BIGNUM_CMPEQ(a.w, b.w), RestrictionError);
}

TEST(Bignum, MovesValuesTypesAndWords) {
  testsupport::OwnedWord r, a;
  mpz_set_ui(a.w.value, 0);
  mpz_setbit(a.w.value, 64);
  EXPECT_EQ(0, BIGNUM_GetLong(a.w));
  // All 64 bits must arrive as the positive number 2^64 - 1. Stored through a signed type it would
  // be -1, with a size of one bit.
  BIGNUM_SetULong(r.w, ~0ULL);
  EXPECT_EQ(64u, mpz_popcount(r.w.value));
  EXPECT_EQ(64u, mpz_sizeinbase(r.w.value, 2));
  EXPECT_EQ(~0ULL, BIGNUM_GetULong(r.w));
  BIGNUM_SetLong(r.w, std::numeric_limits<SINT>::min());
  EXPECT_EQ(std::numeric_limits<SINT>::min(), BIGNUM_GetLong(r.w));

  a.w.setSPType(SPT_DOUBLE);
  // BIGNUM_Set moves the integer and leaves the type of the target alone: r stays fixed although a
  // is double. BIGNUM_Copy below takes the type over as well.
  BIGNUM_Set(r.w, a.w);
  EXPECT_TRUE(r.w.isFixed());
  EXPECT_EQ(0, mpz_cmp(r.w.value, a.w.value));
  const VarFloatType user("u", 11, 52, false);
  a.w.setVType(&user);
  BIGNUM_Copy(r.w, a.w);
  EXPECT_EQ(SPT_OTHER, r.w.getSPType());
  EXPECT_EQ(&user, r.w.getVType());
  a.w.setSPType(SPT_SINGLE);
  BIGNUM_Copy(r.w, a.w);
  EXPECT_EQ(SPT_SINGLE, r.w.getSPType());
}
