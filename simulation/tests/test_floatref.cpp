// Single- and double-precision references against the host's IEEE
// arithmetic, with MPFR as the reference for rounding to integers and for
// conversions from wide integers.
#include <gtest/gtest.h>

#include <boost/math/policies/error_handling.hpp>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

#include <testsupport/float_bits.h>
#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "simulation/amath_dataimpl.h"
#include "simulation/messages.h"

using namespace simulation;
using testsupport::bitsOf;

namespace {

// RefOf maps a host type to the reference class under test and its built-in type, so the typed
// tests below are written once for both precisions. The primary template stays undefined, so a
// type without a specialization fails to compile.
template <class T>
struct RefOf;
template <>
struct RefOf<float> {
  typedef SingleRef type;
  static const VarType* vt() { return &SysSingleType::builtIn; }
};
template <>
struct RefOf<double> {
  typedef DoubleRef type;
  static const VarType* vt() { return &SysDoubleType::builtIn; }
};

// Comparing bits tells +0 from -0, which == would not. Two NaNs match whatever their sign and
// payload, because neither is fixed by the arithmetic under test.
template <class T>
bool sameValue(T x, T y) {
  return (std::isnan(x) && std::isnan(y)) || bitsOf(x) == bitsOf(y);
}

// Random values over all binades plus the specials and halfway points.
template <class T>
T randomValue(std::mt19937_64& engine) {
  const T specials[] = {T(0),
                        -T(0),
                        T(0.5),
                        T(-0.5),
                        T(1.5),
                        T(2.5),
                        T(-2.5),
                        std::numeric_limits<T>::infinity(),
                        -std::numeric_limits<T>::infinity(),
                        std::numeric_limits<T>::quiet_NaN(),
                        std::numeric_limits<T>::denorm_min(),
                        std::numeric_limits<T>::min(),
                        std::numeric_limits<T>::max()};
  // Picks 0 to 12 take the 13 specials, 13 makes a halfway point, and 14 and 15 fall through to a
  // random bit pattern. Adding a special shifts this split: a 14th would hide the halfway case.
  const unsigned pick = static_cast<unsigned>(engine() % 16);
  if (pick < sizeof specials / sizeof specials[0]) return specials[pick];
  if (pick == 13) {  // a halfway point n + 0.5 of any magnitude
    // The exponent is at most digits - 2 and the factor is below 2, so n stays below 2^(digits -
    // 1) and n + 0.5 is still exact. For float that is n < 2^23, the last range in which a half
    // can be represented.
    const T n = std::floor(
        std::ldexp(T(1), static_cast<int>(engine() % (std::numeric_limits<T>::digits - 1))) *
        (T(1) + T(engine() % 1000) / T(1000)));
    return (engine() % 2 ? -1 : 1) * (n + T(0.5));
  }
  // Random bits spread the exponent evenly, so tiny and huge values, subnormals and NaNs turn up,
  // which a uniform distribution over an interval would hardly give. Both branches compile for
  // either T, but just the one that matches its size runs.
  T x;
  if (sizeof(T) == 4) {
    const std::uint32_t b = static_cast<std::uint32_t>(engine());
    std::memcpy(&x, &b, sizeof x);
  } else {
    const std::uint64_t b = engine();
    std::memcpy(&x, &b, sizeof x);
  }
  return x;
}

template <class T>
class MachineFloatRefTest : public ::testing::Test {
 protected:
  typedef typename RefOf<T>::type Ref;
  MachineFloatRefTest() : a(RefOf<T>::vt()), b(RefOf<T>::vt()), r(RefOf<T>::vt()) {}
  // The flush flag is static state shared by the tests. Resetting it here covers a test that
  // leaves it false, also when an ASSERT ends that test early.
  ~MachineFloatRefTest() override { VarFloatPacker::flushSubnormalsToZero(true); }
  Ref a, b, r;
};

typedef ::testing::Types<float, double> MachineFloats;
TYPED_TEST_SUITE(MachineFloatRefTest, MachineFloats);

// The MPFR reference of rounding x to an integer.
template <class T>
T mpfrRounded(T x, bool tiesAway) {
  // With the precision of T, x is held exactly, so the one rounding that happens is the one to an
  // integer. MPFR keeps the sign of a zero result, which the bitwise comparison relies on.
  MPFR v(std::numeric_limits<T>::digits);
  mpfr_set_d(v.value, static_cast<double>(x), MPFR_RNDN);
  // The two modes differ at halves alone: 2.5 becomes 3 with ties away from zero and 2 with ties
  // to even.
  if (tiesAway)
    mpfr_round(v.value, v.value);
  else
    mpfr_rint(v.value, v.value, MPFR_RNDN);
  return static_cast<T>(mpfr_get_d(v.value, MPFR_RNDN));
}

}  // namespace

TYPED_TEST(MachineFloatRefTest, ArithmeticIsTheHostsIEEEArithmetic) {
  typedef TypeParam T;
  // The fixed seed repeats the same operands on each run, so a failure can be reproduced.
  std::mt19937_64 engine(21);
  for (int i = 0; i < 100000; ++i) {
    const T x = randomValue<T>(engine), y = randomValue<T>(engine);
    this->a.getRef() = x;
    this->b.getRef() = y;
    this->r.setAdd(this->a, this->b);
    ASSERT_TRUE(sameValue<T>(x + y, this->r.getRef()));
    this->r.setSub(this->a, this->b);
    ASSERT_TRUE(sameValue<T>(x - y, this->r.getRef()));
    this->r.setMult(this->a, this->b);
    ASSERT_TRUE(sameValue<T>(x * y, this->r.getRef()));
    this->r.setDiv(this->a, this->b);
    ASSERT_TRUE(sameValue<T>(x / y, this->r.getRef()));
    this->r.setSqrt(this->a);
    ASSERT_TRUE(sameValue<T>(std::sqrt(x), this->r.getRef()));
    this->r.setNeg(this->a);
    ASSERT_TRUE(sameValue<T>(-x, this->r.getRef()));
    this->r.setMod(this->a, this->b);
    // The modulus is the remainder of a truncated quotient and takes the sign of x: -2.5 mod 1.5
    // is -1. A zero y or an infinite x gives NaN.
    ASSERT_TRUE(sameValue<T>(std::fmod(x, y), this->r.getRef()));
    this->r.setRecip(this->a);
    ASSERT_TRUE(sameValue<T>(T(1) / x, this->r.getRef()));
    // Comparisons are IEEE: unordered with NaN, +0 equals -0.
    ASSERT_EQ(x < y, this->a.lessThan(this->b));
    ASSERT_EQ(x <= y, this->a.lessEqual(this->b));
    ASSERT_EQ(x > y, this->a.greaterThan(this->b));
    ASSERT_EQ(x >= y, this->a.greaterEqual(this->b));
    ASSERT_EQ(x == y, this->a.isEqual(this->b));
    ASSERT_EQ(std::isnan(x), this->a.isNaN());
    ASSERT_EQ(std::isinf(x), this->a.isInf());
    ASSERT_EQ(x == 0, this->a.isZero());
    // In place.
    this->a.setAdd(this->a, this->b);
    // The destination is also an operand here. This has to stay last in the loop, because it
    // overwrites a, from which the checks above read x.
    ASSERT_TRUE(sameValue<T>(x + y, this->a.getRef()));
  }
}

TYPED_TEST(MachineFloatRefTest, RoundingToIntegersIsCorrectEverywhere) {
  typedef TypeParam T;
  std::mt19937_64 engine(22);
  for (int i = 0; i < 200000; ++i) {
    const T x = randomValue<T>(engine);
    this->a.getRef() = x;
    this->r.setRint(this->a);
    ASSERT_TRUE(sameValue<T>(mpfrRounded(x, false), this->r.getRef())) << x;
    this->r.setFloor(this->a);
    ASSERT_TRUE(sameValue<T>(std::floor(x), this->r.getRef()));
    this->r.setCeil(this->a);
    ASSERT_TRUE(sameValue<T>(std::ceil(x), this->r.getRef()));
    this->r.setTrunc(this->a);
    ASSERT_TRUE(sameValue<T>(std::trunc(x), this->r.getRef()));
    // NaN and infinities pass through the four roundings above, but setRound reports them with
    // Boost's exception. There is no value to compare then, hence the continue.
    if (!std::isfinite(x)) {
      EXPECT_THROW(this->r.setRound(this->a), boost::math::rounding_error);
      continue;
    }
    this->r.setRound(this->a);
    ASSERT_TRUE(sameValue<T>(mpfrRounded(x, true), this->r.getRef())) << x;
  }
}

TEST(MachineFloatRounding, NearBinadeEdgesAndJustBelowOneHalf) {
  SingleRef s(&SysSingleType::builtIn), sr(&SysSingleType::builtIn);
  const struct {
    // These inputs defeat the shortcut floor(x + 0.5). The sum 0.49999997f + 0.5f is a tie that
    // rounds up to 1, so the floor would be 1 instead of 0. From 2^23 on the spacing is 1, so
    // 8388609 + 0.5 would round to 8388610.
    float x, rint, round;
  } singles[] = {{8388609.0f, 8388609.0f, 8388609.0f},  // 2^23 + 1
                 {-8388609.0f, -8388609.0f, -8388609.0f},
                 {16777215.0f, 16777215.0f, 16777215.0f},  // 2^24 - 1
                 {0.49999997f, 0.0f, 0.0f},
                 {-0.49999997f, -0.0f, -0.0f},
                 {2.5f, 2.0f, 3.0f},
                 {3.5f, 4.0f, 4.0f},
                 {-2.5f, -2.0f, -3.0f},
                 {-1.5f, -2.0f, -2.0f},
                 {4194304.5f, 4194304.0f, 4194305.0f}};  // 2^22 + 0.5
  for (const auto& t : singles) {
    s.getRef() = t.x;
    sr.setRint(s);
    // Bits are compared because -0.49999997f must give -0, which EXPECT_EQ on the values would
    // accept as +0.
    EXPECT_EQ(bitsOf(t.rint), bitsOf(sr.getRef())) << t.x;
    sr.setRound(s);
    EXPECT_EQ(bitsOf(t.round), bitsOf(sr.getRef())) << t.x;
  }
  DoubleRef d(&SysDoubleType::builtIn), dr(&SysDoubleType::builtIn);
  const struct {
    // Between 2^51 and 2^52 doubles are 0.5 apart, so 2^51 + 0.5 lies in the last binade that has
    // halves. It goes down to the even neighbour with setRint and away from zero with setRound.
    double x, rint, round;
  } doubles[] = {{4503599627370497.0, 4503599627370497.0, 4503599627370497.0},  // 2^52 + 1
                 {-9007199254740991.0, -9007199254740991.0, -9007199254740991.0},
                 {0.49999999999999994, 0.0, 0.0},
                 {2251799813685248.5, 2251799813685248.0, 2251799813685249.0},
                 {-0.5, -0.0, -1.0}};
  for (const auto& t : doubles) {
    d.getRef() = t.x;
    dr.setRint(d);
    EXPECT_EQ(bitsOf(t.rint), bitsOf(dr.getRef())) << t.x;
    dr.setRound(d);
    EXPECT_EQ(bitsOf(t.round), bitsOf(dr.getRef())) << t.x;
  }
}

TYPED_TEST(MachineFloatRefTest, WordsFlushSubnormalsByTheFlag) {
  typedef TypeParam T;
  // Seven times the smallest subnormal is exact and still far below the smallest normal number.
  const T sub = std::numeric_limits<T>::denorm_min() * 7;
  WideTypedFormat w;
  mpz_init(w.value);
  w.setVType(RefOf<T>::vt());
  // Both references are bound to the same word: a writes it and r reads it back, so r shows what
  // was actually stored.
  this->r.bindIO(w);
  for (bool flush : {true, false}) {
    VarFloatPacker::flushSubnormalsToZero(flush);
    for (T x : {sub, -sub, T(1.25), -std::numeric_limits<T>::infinity()}) {
      this->a.getRef() = x;
      this->a.bindIO(w);
      this->a.write();
      EXPECT_EQ(bitsOf(x), bitsOf(this->a.getRef()));  // own value unchanged
      const bool flushed = flush && std::fabs(x) < std::numeric_limits<T>::min();
      // Multiplying by 0 keeps the sign, so -sub is expected as -0. The infinity never takes this
      // branch, where it would become NaN.
      const T expected = flushed ? x * 0 : x;
      this->r.read();
      EXPECT_EQ(bitsOf(expected), bitsOf(this->r.getRef())) << x << " flush " << flush;
      // A single's word fits unsigned long on any host, so the stored bits are checked directly as
      // well. The double is checked through the round trip.
      if (sizeof(T) == 4) {
        EXPECT_EQ(bitsOf(expected), mpz_get_ui(w.value));
      }
    }
  }
  mpz_clear(w.value);
}

TEST(MachineFloatWords, WrongFormatIsARestriction) {
  // While the guard lives, a restriction is thrown as RestrictionError. The default handler would
  // end the test process instead.
  testsupport::ThrowingSimulationRestrictions guard;
  WideTypedFormat w;
  mpz_init(w.value);
  SingleRef s(&SysSingleType::builtIn);
  // The word was given no floating-point type with setVType. Binding it is accepted, and the
  // mismatch is reported at the read.
  s.bindIO(w);
  EXPECT_THROW(s.read(), RestrictionError);
  // The constructors check the kind of type they are given, so a single reference refuses even the
  // double type.
  EXPECT_THROW(SingleRef(&SysDoubleType::builtIn), RestrictionError);
  EXPECT_THROW(DoubleRef(&WideFixedType::legacy), RestrictionError);
  mpz_clear(w.value);
}

TEST(MachineFloatOps, DocumentedResults) {
  SingleRef s(&SysSingleType::builtIn), s2(&SysSingleType::builtIn), sr(&SysSingleType::builtIn);
  DoubleRef d(&SysDoubleType::builtIn), d2(&SysDoubleType::builtIn), dr(&SysDoubleType::builtIn);
  s.getRef() = -0.0f;
  sr.setAbs(s);
  EXPECT_EQ(0x80000000u, bitsOf(sr.getRef()));  // single keeps -0
  d.getRef() = -0.0;
  dr.setAbs(d);
  // Unlike the single version, the double version clears the sign of -0. Comparing values would
  // not show this, as the two zeros are equal.
  EXPECT_EQ(0u, bitsOf(dr.getRef()));
  d.getRef() = 3;
  d2.getRef() = 5;
  // setDim is the positive difference: 3 and 5 give +0, 5 and 3 give 2, and a NaN operand gives
  // NaN rather than 0.
  dr.setDim(d, d2);
  EXPECT_EQ(0u, bitsOf(dr.getRef()));
  dr.setDim(d2, d);
  EXPECT_EQ(2.0, dr.getRef());
  d.getRef() = std::numeric_limits<double>::quiet_NaN();
  dr.setDim(d, d2);
  EXPECT_TRUE(std::isnan(dr.getRef()));
  // A NaN has no order, so its sign is reported as 0, and its exponent takes the same INT_MIN as
  // that of zero.
  EXPECT_EQ(0, d.getSgn());
  EXPECT_EQ(INT_MIN, d.getILogB());

  const struct {
    double x;
    int ilogb;
  } logs[] = {{1, 0}, {0.75, -1}, {0, INT_MIN}, {INFINITY, INT_MAX}, {-8, 3}, {4.9e-324, -1074}};
  // The exponent is floor(log2(|x|)) of the true value, also for subnormals: 4.9e-324 is 2^-1074,
  // although the smallest normal exponent is -1022. Zero and infinity have none and give INT_MIN
  // and INT_MAX.
  for (const auto& t : logs) {
    d.getRef() = t.x;
    EXPECT_EQ(t.ilogb, d.getILogB()) << t.x;
  }
  s.getRef() = std::ldexp(1.0f, -140);
  EXPECT_EQ(-140, s.getILogB());
  s.getRef() = -0.0f;
  // getSignBit differs from std::signbit: it reports no sign for -0.
  EXPECT_FALSE(s.getSignBit());

  d.getRef() = 8;
  // The value is split as fraction times 2^result with the fraction in [0.5, 1), so 8 is 0.5 *
  // 2^4. Zero has no such form and gives 0 and 0.
  EXPECT_EQ(4, dr.setFracExp(d));
  EXPECT_EQ(0.5, dr.getRef());
  d.getRef() = 0;
  EXPECT_EQ(0, dr.setFracExp(d));
  EXPECT_EQ(0.0, dr.getRef());
  s.getRef() = -2.5f;
  sr.setFrac(s);
  // The fraction keeps the sign of the operand: -2.5 gives -0.5, where x - floor(x) would give
  // 0.5.
  EXPECT_EQ(-0.5f, sr.getRef());
  s.getRef() = -2.7f;
  sr.setTrunc(s);
  EXPECT_EQ(-2.0f, sr.getRef());

  d.getRef() = INFINITY;
  d2.getRef() = std::numeric_limits<double>::quiet_NaN();
  dr.setHypot(d, d2);
  // An infinite side wins over NaN, as with the C library's hypot.
  EXPECT_EQ(INFINITY, dr.getRef());
  s.getRef() = 3;
  s2.getRef() = 4;
  sr.setHypot(s, s2);
  EXPECT_EQ(5.0f, sr.getRef());

  sr.setPi();
  EXPECT_EQ(0x40490FDBu, bitsOf(sr.getRef()));
  dr.setPi();
  EXPECT_EQ(0x400921FB54442D18ull, bitsOf(dr.getRef()));
  sr.setNaN();
  EXPECT_TRUE(sr.isNaN());
  sr.setInf(true);
  EXPECT_EQ(-INFINITY, sr.getRef());
  // 1e-40 lies below the smallest normal float, about 1.18e-38. This call changes the reference's
  // own value, while the packer's flag above affects just the stored word.
  s.getRef() = 1e-40f;
  s.flushSubnormalsToZero();
  EXPECT_EQ(0u, bitsOf(s.getRef()));
}

TEST(MachineFloatOps, MathLibraryErrorsEscapeAndLeaveTheDestination) {
  SingleRef s(&SysSingleType::builtIn), sr(&SysSingleType::builtIn);
  DoubleRef d(&SysDoubleType::builtIn), dr(&SysDoubleType::builtIn);
  // The 7 is a marker: it must survive the throwing call, so the result may be assigned only after
  // the library function has returned.
  sr.getRef() = 7;
  // e^89 is about 4.5e38, beyond the largest float of 3.4e38, while e^88 is about 1.7e38 and fits.
  // For double the limit lies between 709 and 710.
  s.getRef() = 89;
  EXPECT_THROW(sr.setExpm1(s), std::overflow_error);
  EXPECT_EQ(7.0f, sr.getRef());
  s.getRef() = 88;
  sr.setExpm1(s);
  EXPECT_FLOAT_EQ(std::expm1(88.0f), sr.getRef());
  d.getRef() = 710;
  EXPECT_THROW(dr.setExpm1(d), std::overflow_error);
  d.getRef() = -2;
  EXPECT_THROW(dr.setLog1p(d), std::domain_error);
  // The argument -1 is the pole, log(0), and is reported as an overflow. Below it the logarithm is
  // undefined, which is a domain error.
  d.getRef() = -1;
  EXPECT_THROW(dr.setLog1p(d), std::overflow_error);
}

TEST(MachineFloatConversions, FromAndToFixedAndBetweenKinds) {
  FixedRef f(&WideFixedType::legacy);
  SingleRef s(&SysSingleType::builtIn);
  DoubleRef d(&SysDoubleType::builtIn);
  const struct {
    double x;
    long expected;
    int result;
  } toFixed[] = {{2.5, 3, 0},
                 {-0.5, -1, 0},
                 {-2.5, -3, 0},
                 {0.49999999999999994, 0, 0},
                 {4503599627370497.0, 4503599627370497L, 0}};
  // Conversion to fixed rounds to nearest with ties away from zero, so -0.5 becomes -1, not 0.
  for (const auto& t : toFixed) {
    d.getRef() = t.x;
    EXPECT_EQ(t.result, f.setValue(d));
    EXPECT_EQ(0, mpz_cmp_si(f.getRef(), t.expected)) << t.x;
  }
  s.getRef() = 2.5f;
  EXPECT_EQ(0, f.setValue(s));
  EXPECT_EQ(0, f.compare(3));
  // INFINITY is a float constant. Multiplying it by 1.0 makes it a double, so that the pairs have
  // one type, as the braced list requires.
  for (const auto& special :
       {std::make_pair(std::numeric_limits<double>::quiet_NaN(), 1),
        std::make_pair(-INFINITY * 1.0, -1), std::make_pair(INFINITY * 1.0, 1)}) {
    // The 77 is a marker: a non-finite source must leave the fixed value alone and be reported by
    // the result, -1 for minus infinity and 1 for plus infinity and NaN.
    f.setValue(77);
    d.getRef() = special.first;
    EXPECT_EQ(special.second, f.setValue(d));
    EXPECT_EQ(0, f.compare(77));
  }

  // Wide integers round once to 53 (24) bits, to nearest with ties to even,
  // also beyond 2^64; beyond the range they are infinities.
  testsupport::RandomOperands rnd(23);
  // The references have exactly the precision of the targets, so mpfr_set_z does the rounding and
  // reading the value back adds no second one within the range.
  MPFR ref(53), refSingle(24);
  // Widths next to 64 cross the boundary of a machine word. A 200-bit integer can exceed the float
  // range, which ends at 2^128, while 1000 bits still fit a double.
  for (unsigned w : {8u, 63u, 64u, 65u, 200u, 1000u}) {
    for (int i = 0; i < 300; ++i) {
      rnd.signedOperand(f.getRef(), w);
      mpfr_set_z(ref.value, f.getRef(), MPFR_RNDN);
      mpfr_set_z(refSingle.value, f.getRef(), MPFR_RNDN);
      EXPECT_EQ(0, d.setValue(f));
      ASSERT_EQ(bitsOf(mpfr_get_d(ref.value, MPFR_RNDN)), bitsOf(d.getRef())) << "w" << w;
      EXPECT_EQ(0, s.setValue(f));
      ASSERT_EQ(bitsOf(mpfr_get_flt(refSingle.value, MPFR_RNDN)), bitsOf(s.getRef())) << "w" << w;
    }
  }
  // Ties: 2^53 + 1 is 2^53 (even), 2^53 + 3 is 2^53 + 4; 2^55 + 2^31 + 1 is
  // just above a tie of floats, which a double in between would make a tie.
  const struct {
    const char* integer;
    double asDouble;
    float asSingle;
  } ties[] = {{"9007199254740993", 9007199254740992.0, 9007199254740992.0f},
              {"9007199254740995", 9007199254740996.0, 9007199254740992.0f},
              {"18014398509481987", 18014398509481988.0, 18014398509481984.0f},
              {"134217716", 134217716.0, 134217712.0f},
              {"36028799166447617", 36028799166447616.0, 36028801313931264.0f}};
  // For 134217716 the float spacing is 8, and the quotient 16777214.5 is a tie. The even neighbour
  // 16777214 gives 134217712.
  for (const auto& t : ties) {
    mpz_set_str(f.getRef(), t.integer, 10);
    d.setValue(f);
    s.setValue(f);
    EXPECT_EQ(t.asDouble, d.getRef()) << t.integer;
    EXPECT_EQ(t.asSingle, s.getRef()) << t.integer;
  }

  d.getRef() = 1.0 + std::ldexp(1.0, -24);  // a tie between two floats
  s.setValue(d);
  EXPECT_EQ(1.0f, s.getRef());
  s.getRef() = 0.1f;
  d.setValue(s);
  // Widening is exact, so the result is the value of 0.1f and not the double nearest to 0.1.
  EXPECT_EQ(static_cast<double>(0.1f), d.getRef());
}

TEST(MachineFloatStacks, BindStackRedirectsToTheElement) {
  // The stack outlives a single reference, so it is emptied first. Otherwise leftover elements
  // would upset the -1 results expected at the end.
  resetLocalStacks();
  DoubleRef d(&SysDoubleType::builtIn), e(&SysDoubleType::builtIn);
  d.getRef() = 1.5;
  d.push();
  // After the bind, e stands for the element that d pushed. Writing 2.5 through e changes the
  // stack, and d sees it on popping, whatever was assigned to d in between.
  ASSERT_EQ(0, e.bindStack(0));
  e.getRef() = 2.5;
  d.getRef() = 0;
  EXPECT_EQ(0, d.pop(false));
  EXPECT_EQ(2.5, d.getRef());
  // With the stack empty, both pop and bindStack report -1.
  EXPECT_EQ(-1, d.pop(false));
  EXPECT_EQ(-1, e.bindStack(0));
}
