// Fixed-point references and the store of temporaries, checked against
// exact references built from GMP arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "simulation/amath_dataimpl.h"
#include "simulation/messages.h"
#include "simulation/transcription.h"

using namespace simulation;

namespace {

// One bit, both sides of a 64-bit limb, and 16 limbs.
const unsigned kWidths[] = {1, 63, 64, 65, 1024};

// floor(a / b) from the truncating division.
void floorDiv(mpz_ptr q, mpz_srcptr a, mpz_srcptr b) {
  MPZ r;
  // The sign of b is read after q is written, so q must not be the same object as b.
  mpz_tdiv_qr(q, r.value, a, b);
  // The remainder has the sign of a. If it is not zero and its sign differs from that of b,
  // truncation rounded up and the quotient is one too large: -7 / 2 truncates to -3 with remainder
  // -1 and becomes -4.
  if (mpz_sgn(r.value) != 0 && (mpz_sgn(r.value) < 0) != (mpz_sgn(b) < 0)) mpz_sub_ui(q, q, 1);
}

void powerOfTwo(mpz_ptr out, unsigned long n) { mpz_ui_pow_ui(out, 2, n); }

// x - floor(x / 2^n) * 2^n.
void floorModPow2(mpz_ptr out, mpz_srcptr x, unsigned long n) {
  // The result lies in 0 to 2^n - 1 for negative x as well: x = -1 with n = 8 gives -1 - (-1 *
  // 256) = 255. As out is written last, it may be x itself.
  MPZ p, q;
  powerOfTwo(p.value, n);
  floorDiv(q.value, x, p.value);
  mpz_mul(q.value, q.value, p.value);
  mpz_sub(out, x, q.value);
}

// Bit i of a in two's complement: floor(a / 2^i) mod 2.
bool bitRef(mpz_srcptr a, unsigned long i) {
  MPZ p, q;
  powerOfTwo(p.value, i);
  // For a = -5 and i = 2, floor(-5 / 4) = -2 is even, so the bit is 0; for i = 1, floor(-5 / 2) =
  // -3 is odd, so it is 1.
  floorDiv(q.value, a, p.value);
  return mpz_odd_p(q.value) != 0;
}

// A bitwise operation bit by bit over enough bits to include the sign.
void bitwiseRef(mpz_ptr out, mpz_srcptr a, mpz_srcptr b,
                const std::function<bool(bool, bool)>& op) {
  // The size is that of the magnitude; the two extra positions reach into the sign bits of both
  // operands.
  const unsigned long n = std::max(mpz_sizeinbase(a, 2), mpz_sizeinbase(b, 2)) + 2;
  // Cleared before the operands are read, so out must not be a or b.
  mpz_set_ui(out, 0);
  for (unsigned long i = 0; i < n; ++i)
    if (op(bitRef(a, i), bitRef(b, i))) mpz_setbit(out, i);
  // When the result is negative, its bits from n upward are all ones and together weigh -2^n. For
  // -1 and -2 under "and", n = 4, the low bits give 14, and 14 - 16 = -2.
  if (op(mpz_sgn(a) < 0, mpz_sgn(b) < 0)) {  // infinitely many sign bits
    MPZ p;
    powerOfTwo(p.value, n);
    mpz_sub(out, out, p.value);
  }
}

// Arguments are destination, first operand, second operand and amount. All operations share this
// form so that one loop can run them; those that need fewer arguments ignore the rest.
typedef std::function<void(FixedRef&, const FixedRef&, const FixedRef&, long)> RefOp;
typedef std::function<void(mpz_ptr, mpz_srcptr, mpz_srcptr, long)> ExactOp;
struct Case {
  const char* name;
  RefOp op;
  ExactOp exact;
};

// Every operation of the kind beside its exact reference; k is the
// operation's amount where it has one.
std::vector<Case> arithmeticCases() {
  return {
      {"add", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setAdd(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) { mpz_add(o, x, y); }},
      {"sub", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setSub(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) { mpz_sub(o, x, y); }},
      {"mult", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setMult(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) { mpz_mul(o, x, y); }},
      {"addK",
       [](FixedRef& d, const FixedRef& x, const FixedRef&, long k) {
         // The cast picks the overload that takes a plain unsigned number instead of a reference.
         d.setAdd(x, static_cast<unsigned>(k));
       },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long k) {
         mpz_add_ui(o, x, static_cast<unsigned long>(k));
       }},
      {"subK",
       [](FixedRef& d, const FixedRef& x, const FixedRef&, long k) {
         d.setSub(x, static_cast<unsigned>(k));
       },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long k) {
         mpz_sub_ui(o, x, static_cast<unsigned long>(k));
       }},
      {"div", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setDiv(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) { floorDiv(o, x, y); }},
      {"copy", [](FixedRef& d, const FixedRef& x, const FixedRef&, long) { d.setValue(x); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long) { mpz_set(o, x); }},
      {"neg", [](FixedRef& d, const FixedRef& x, const FixedRef&, long) { d.setNeg(x); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long) { mpz_neg(o, x); }},
      {"abs", [](FixedRef& d, const FixedRef& x, const FixedRef&, long) { d.setAbs(x); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long) { mpz_abs(o, x); }},
      {"not", [](FixedRef& d, const FixedRef& x, const FixedRef&, long) { d.setNot(x); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long) {
         // In two's complement, not x equals -x - 1: 5 gives -6.
         mpz_neg(o, x);
         mpz_sub_ui(o, o, 1);
       }},
      {"dim", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setDim(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) {
         // The positive difference: 7 and 3 give 4, while 3 and 7 give 0.
         if (mpz_cmp(x, y) >= 0)
           mpz_sub(o, x, y);
         else
           mpz_set_ui(o, 0);
       }},
      {"ldexp",
       [](FixedRef& d, const FixedRef& x, const FixedRef&, long n) {
         // Amounts are never negative, so 600 is taken off to reach shifts in both directions: 598
         // means a shift by -2.
         d.setLdExp(x, static_cast<int>(n) - 600);
       },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long n) {
         MPZ p;
         powerOfTwo(p.value, static_cast<unsigned long>(std::labs(n - 600)));
         // A negative shift rounds toward minus infinity, so -3 shifted by -2 is floor(-3 / 4) =
         // -1, not 0.
         if (n >= 600)
           mpz_mul(o, x, p.value);
         else
           floorDiv(o, x, p.value);
       }},
      {"maskLower",
       [](FixedRef& d, const FixedRef& x, const FixedRef&, long n) {
         d.maskLower(x, static_cast<unsigned>(n));
       },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long n) {
         floorModPow2(o, x, static_cast<unsigned long>(n));
       }},
      {"setUpper",
       [](FixedRef& d, const FixedRef& x, const FixedRef&, long n) {
         d.setUpper(x, static_cast<unsigned>(n));
       },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr, long n) {
         // Keeps the low n bits and sets every bit above them: for x = 18 and n = 4, 18 mod 16 = 2
         // and 2 - 16 = -14.
         floorModPow2(o, x, static_cast<unsigned long>(n));
         MPZ p;
         powerOfTwo(p.value, static_cast<unsigned long>(n));
         mpz_sub(o, o, p.value);
       }},
      {"and", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setAnd(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) {
         bitwiseRef(o, x, y, [](bool p, bool q) { return p && q; });
       }},
      {"or", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setOr(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) {
         bitwiseRef(o, x, y, [](bool p, bool q) { return p || q; });
       }},
      {"xor", [](FixedRef& d, const FixedRef& x, const FixedRef& y, long) { d.setXor(x, y); },
       [](mpz_ptr o, mpz_srcptr x, mpz_srcptr y, long) {
         bitwiseRef(o, x, y, [](bool p, bool q) { return p != q; });
       }},
  };
}

struct FixedRefTest : ::testing::Test {
  // The framework builds a new fixture for each test, so a, b, r and expect are not shared between
  // tests.
  FixedRefTest()
      : a(&WideFixedType::legacy), b(&WideFixedType::legacy), r(&WideFixedType::legacy) {}
  FixedRef a, b, r;
  MPZ expect;
};

}  // namespace

TEST(TempVarStore, TemporariesAreReusedAfterAReset) {
  allocateTempVarStacks();
  // Starts from a known state, whatever earlier tests have taken from the store.
  resetAvailabilityTempVariables();
  FixedRef first(&WideFixedType::legacy), second(&WideFixedType::legacy);
  EXPECT_NE(static_cast<void*>(first.getRef()), static_cast<void*>(second.getRef()));
  SingleRef s1(&SysSingleType::builtIn), s2(&SysSingleType::builtIn);
  EXPECT_NE(&s1.getRef(), &s2.getRef());
  resetAvailabilityTempVariables();
  FixedRef again(&WideFixedType::legacy);
  SingleRef sAgain(&SysSingleType::builtIn);
  // After the reset the store hands out its elements from the beginning again, so a reference made
  // before the reset and one made after it can share an element.
  EXPECT_EQ(static_cast<void*>(first.getRef()), static_cast<void*>(again.getRef()));
  EXPECT_EQ(&s1.getRef(), &sAgain.getRef());
  // Many references: pool blocks are appended, elements stay put.
  std::vector<void*> seen;
  // Each reference dies at the end of its statement; what is kept is the address of the element it
  // was given.
  for (int i = 0; i < 23; ++i) seen.push_back(FixedRef(&WideFixedType::legacy).getRef());
  resetAvailabilityTempVariables();
  // The element of again was handed out before the 23 in seen, so it comes first in the replay and
  // the others are shifted by one.
  for (int i = 0; i < 24; ++i)
    ASSERT_EQ(i == 0 ? static_cast<void*>(again.getRef()) : seen[i - 1],
              static_cast<void*>(FixedRef(&WideFixedType::legacy).getRef()));
}

TEST(TempVarStore, StoreIsCreatedOnDemandAndCanBeRebuilt) {
  // With the store released first, the next reference has to bring it into being by itself.
  deallocateTempVarStacks();
  FixedRef x(&WideFixedType::legacy);
  x.setValue(41);
  x.setAdd(x, 1u);
  EXPECT_EQ(0, x.compare(42));
  deallocateTempVarStacks();
  allocateTempVarStacks();
  VarFloatRef v(&SysDoubleType::builtIn);
  v.setOne();
  // 53 bits is the significand of a double, hidden bit included.
  EXPECT_EQ(53, mpfr_get_prec(v.getRef()));
}

TEST_F(FixedRefTest, StackPushPopAndBinding) {
  resetLocalStacks();
  a.setValue(5);
  a.push();
  a.setValue(7);
  a.push();
  // Index 0 is the top of the stack, so the 7 pushed last is found there and the 5 at index 1.
  ASSERT_EQ(0, r.bindStack(0));
  EXPECT_EQ(0, r.compare(7));
  r.setValue(70);  // works on the stack element itself
  ASSERT_EQ(0, b.bindStack(0));
  // A second reference bound to the same element sees the 70, which shows that binding makes no
  // copy.
  EXPECT_EQ(0, b.compare(70));
  ASSERT_EQ(0, r.bindStack(1));
  EXPECT_EQ(0, r.compare(5));
  // Two elements are on the stack, so index 2 is out of range, as is a negative one; both are
  // reported by -1.
  EXPECT_EQ(-1, r.bindStack(2));
  EXPECT_EQ(-1, r.bindStack(-1));
  // r is still bound to the element holding 5; that binding is dropped before r receives the
  // popped value.
  r.bindReset();
  EXPECT_EQ(0, r.pop(false));
  EXPECT_EQ(0, r.compare(70));
  resetLocalStacks();
  r.setValue(3);
  // Popping from an empty stack returns -1 and leaves the destination as it was.
  EXPECT_EQ(-1, r.pop(false));
  EXPECT_EQ(0, r.compare(3));
}

TEST_F(FixedRefTest, TypeMismatchIsARestriction) {
  testsupport::ThrowingSimulationRestrictions guard;
  EXPECT_THROW(FixedRef(&SysSingleType::builtIn), RestrictionError);
  EXPECT_THROW(FixedRef::Array2D(&SysDoubleType::builtIn, 1, 1), RestrictionError);
  a.setValue(3);
  b.setZero();
  r.setValue(9);
  // b is zero. The division is refused before the destination is touched, so r keeps its 9.
  EXPECT_THROW(r.setDiv(a, b), RestrictionError);
  EXPECT_EQ(0, r.compare(9));
}

TEST_F(FixedRefTest, ArithmeticMatchesExactReferences) {
  testsupport::RandomOperands rnd(11);
  const std::vector<Case> cases = arithmeticCases();
  for (const Case& c : cases) {
    for (unsigned w : kWidths) {
      // The reference for the bitwise operations does a long division for each bit of each
      // operand, about a thousand positions at 1024 bits, so wide operands get 20 rounds instead
      // of 200.
      const int rounds = (std::string(c.name) == "and" || std::string(c.name) == "or" ||
                          std::string(c.name) == "xor") &&
                                 w > 64
                             ? 20
                             : 200;
      for (int i = 0; i < rounds; ++i) {
        rnd.signedOperand(a.getRef(), w);
        // The second operand gets a random size from 1 to w bits, so the two often differ in
        // length.
        rnd.signedOperand(b.getRef(), static_cast<unsigned>(1 + rnd.engine()() % w));
        if (b.isZero() && std::string(c.name) == "div") b.setOne();
        const long k = static_cast<long>(rnd.engine()() % 1200);
        // The exact result must be taken first, because the in-place call below overwrites a.
        c.exact(expect.value, a.getRef(), b.getRef(), k);
        c.op(r, a, b, k);
        ASSERT_EQ(0, mpz_cmp(expect.value, r.getRef())) << c.name << " w" << w << " k" << k;
        // The destination may be an operand.
        c.op(a, a, b, k);
        ASSERT_EQ(0, mpz_cmp(expect.value, a.getRef())) << c.name << " in place, w" << w;
      }
    }
  }
}

// Most values fit a machine word and take a shorter path than GMP's: values
// on both sides of its edges (magnitudes near 2^62 and 2^63) with amounts
// around the word width, into destinations that own no limb yet and in
// place.
TEST_F(FixedRefTest, WordEdgesMatchExactReferences) {
  std::vector<MPZ> values;
  // Each power of two is taken with its two neighbours and both signs. Exponent 63 thus yields
  // 2^63 - 1 and -2^63, the limits of a signed word, and exponent 0 yields zero.
  for (unsigned long e : {0ul, 1ul, 31ul, 32ul, 61ul, 62ul, 63ul, 64ul}) {
    for (long d : {-1l, 0l, 1l}) {
      for (int sign : {1, -1}) {
        values.emplace_back();
        mpz_ui_pow_ui(values.back().value, 2, e);
        if (d < 0) mpz_sub_ui(values.back().value, values.back().value, 1);
        if (d > 0) mpz_add_ui(values.back().value, values.back().value, 1);
        if (sign < 0) mpz_neg(values.back().value, values.back().value);
      }
    }
  }
  std::vector<long> amounts;
  for (long k : {0l, 1l, 31l, 32l, 33l, 60l, 61l, 62l, 63l, 64l, 65l}) {
    amounts.push_back(k);
    // The shift operation takes 600 off its amount, so 600 + k and 600 - k shift by k to the left
    // and to the right; the plain k serves the masks and the small addends.
    amounts.push_back(600 + k);
    amounts.push_back(600 - k);
  }
  FixedRef d(&WideFixedType::legacy);
  for (const Case& c : arithmeticCases()) {
    const std::string name = c.name;
    const bool takesAmount = name == "ldexp" || name == "maskLower" || name == "setUpper" ||
                             name == "addK" || name == "subK";
    for (const MPZ& x : values) {
      for (const MPZ& y : values) {
        if (name == "div" && mpz_sgn(y.value) == 0) continue;
        // Operations without an amount run once per pair, since further amounts would only repeat
        // the same case.
        for (long k : takesAmount ? amounts : std::vector<long>{0}) {
          // Both operands are loaded again for each amount because the in-place call has replaced
          // a.
          mpz_set(a.getRef(), x.value);
          mpz_set(b.getRef(), y.value);
          c.exact(expect.value, x.value, y.value, k);
          MPZ fresh;
          // The destination lives for one pass only, so d has to be bound anew before each use.
          // The check reads it directly, which shows that the result went through the binding.
          d.bind(fresh);
          c.op(d, a, b, k);
          ASSERT_EQ(0, mpz_cmp(expect.value, fresh.value))
              << name << " " << mpzToString(x, 10) << ", " << mpzToString(y, 10) << ", k " << k;
          c.op(a, a, b, k);
          ASSERT_EQ(0, mpz_cmp(expect.value, a.getRef()))
              << name << " in place " << mpzToString(x, 10);
        }
      }
    }
  }
}
// Sums of wide operands of one sign add their magnitudes in place of
// mpz_add: against it, with operands whose limbs are all ones (a carry into
// a new limb) or random, of each sign and limb count, into a destination of
// just the limbs of the longer operand or one more, and onto either operand.
TEST_F(FixedRefTest, WideSumsMatchGmp) {
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 12);
  std::vector<MPZ> values;
  for (unsigned long limbs = 1; limbs <= 4; ++limbs) {
    for (int sign : {1, -1}) {
      values.emplace_back();
      // 2^(64 * limbs) - 1 has every bit set. Added to itself with one limb, it gives 2^65 - 2,
      // which needs a second limb.
      mpz_ui_pow_ui(values.back().value, 2, 64 * limbs);
      mpz_sub_ui(values.back().value, values.back().value, 1);
      for (int i = 0; i < 3; ++i) {
        values.emplace_back();
        // The random values shrink by 20 bits each time: 64, 44 and 24 bits for one limb.
        mpz_urandomb(values.back().value, state, 64 * limbs - 20 * i);
      }
      if (sign < 0)
        for (std::size_t k = values.size() - 4; k < values.size(); ++k)
          mpz_neg(values[k].value, values[k].value);
    }
  }
  gmp_randclear(state);
  FixedRef x(&WideFixedType::legacy), y(&WideFixedType::legacy), d(&WideFixedType::legacy);
  MPZ expected;
  for (const MPZ& u : values) {
    for (const MPZ& v : values) {
      mpz_add(expected.value, u.value, v.value);
      const int longer = static_cast<int>(std::max(mpz_size(u.value), mpz_size(v.value)));
      for (int room : {longer, longer + 1}) {
        MPZ out;
        // Reserves exactly the chosen number of limbs. With no spare limb, a carry out of the top
        // has to enlarge the destination.
        mpz_realloc2(out.value, static_cast<mp_bitcnt_t>(64 * room));
        mpz_set(x.getRef(), u.value);
        mpz_set(y.getRef(), v.value);
        d.bind(out);
        d.setAdd(x, y);
        ASSERT_EQ(0, mpz_cmp(expected.value, out.value))
            << mpzToString(u, 16) << " + " << mpzToString(v, 16) << ", room " << room;
      }
      x.setAdd(x, y);
      ASSERT_EQ(0, mpz_cmp(expected.value, x.getRef())) << "onto the first operand";
      // The sum went into x, so only x needs its value back; y still holds v.
      mpz_set(x.getRef(), u.value);
      y.setAdd(x, y);
      ASSERT_EQ(0, mpz_cmp(expected.value, y.getRef())) << "onto the second operand";
    }
    mpz_set(x.getRef(), u.value);
    mpz_add(expected.value, u.value, u.value);
    // Both operands and the destination are one object here, so a limb written too early would
    // spoil the operand still being read.
    x.setAdd(x, x);
    ASSERT_EQ(0, mpz_cmp(expected.value, x.getRef())) << "twice onto itself";
  }
}

TEST_F(FixedRefTest, QueriesBitsAndComparisons) {
  testsupport::RandomOperands rnd(12);
  for (unsigned w : kWidths) {
    for (int i = 0; i < 100; ++i) {
      rnd.signedOperand(a.getRef(), w);
      rnd.signedOperand(b.getRef(), w);
      const int c = mpz_cmp(a.getRef(), b.getRef());
      ASSERT_EQ(c < 0, a.lessThan(b));
      ASSERT_EQ(c <= 0, a.lessEqual(b));
      ASSERT_EQ(c > 0, a.greaterThan(b));
      ASSERT_EQ(c >= 0, a.greaterEqual(b));
      ASSERT_EQ(c == 0, a.isEqual(b));
      // The position may lie up to 9 bits beyond the width, where the sign bit must be returned.
      const unsigned bit = static_cast<unsigned>(rnd.engine()() % (w + 10));
      ASSERT_EQ(bitRef(a.getRef(), bit), a.testBit(bit)) << "w" << w << " bit " << bit;
      r.setValue(a);
      r.setBit(bit, !a.testBit(bit));
      // Flipping one bit changes the value by plus or minus 2^bit, so the magnitude of the
      // difference must have a single one at that position. Clearing bit 2 of -1 gives -5, a
      // difference of -4. The absolute value is needed because GMP's population count has no
      // finite result for negative numbers.
      mpz_sub(expect.value, r.getRef(), a.getRef());
      mpz_abs(expect.value, expect.value);
      ASSERT_EQ(1u, mpz_popcount(expect.value));
      ASSERT_EQ(bit, mpz_scan1(expect.value, 0));
    }
  }
  a.setValue(-5);
  // The unsigned query returns the magnitude, not the wrapped two's complement value.
  EXPECT_EQ(5u, a.getUnsignedInt());
  EXPECT_EQ(-5, a.getSignedInt());
  EXPECT_EQ(-1, a.getSgn());
  EXPECT_LT(a.compare(-4), 0);
  a.setZero();
  EXPECT_EQ(0, a.getSgn());
  EXPECT_TRUE(a.isZero());
  EXPECT_FALSE(a.isNaN());
  a.setOne();
  EXPECT_EQ(0, a.compare(1));
}

TEST_F(FixedRefTest, DocumentedResults) {
  // Small cases with the results written out. -7 / 2 and -7 * 2^-1 are both -3.5 and must give -4,
  // where truncation would give -3.
  const struct {
    int a;
    const char* op;
    int n;
    int expected;
  } table[] = {
      {-7, "div2", 0, -4}, {-7, "ldexp", -1, -4}, {-1, "mask", 8, 255}, {5, "upper", 4, -11}};
  for (const auto& t : table) {
    a.setValue(t.a);
    b.setValue(2);
    if (std::string(t.op) == "div2") r.setDiv(a, b);
    if (std::string(t.op) == "ldexp") r.setLdExp(a, t.n);
    if (std::string(t.op) == "mask") r.maskLower(a, static_cast<unsigned>(t.n));
    if (std::string(t.op) == "upper") r.setUpper(a, static_cast<unsigned>(t.n));
    EXPECT_EQ(0, r.compare(t.expected)) << t.op;
  }
}

TEST_F(FixedRefTest, SaturateAndSetErrorWriteFieldLimitsIntoTheWord) {
  WideTypedFormat word;
  mpz_init(word.value);
  testsupport::RandomOperands rnd(13);
  MPZ lo, hi;
  // The sign of the width selects the kind of field: 8 stands for 0 to 255, -8 for -128 to 127,
  // and -1 for -1 to 0.
  for (int width : {8, -8, 1, -1, 63, -63, 64, -64, 65, -65, 1024, -1024}) {
    // The field: unsigned [0, 2^w - 1] or signed [-2^(n), 2^n - 1].
    if (width > 0) {
      mpz_set_ui(lo.value, 0);
      powerOfTwo(hi.value, static_cast<unsigned long>(width));
    } else {
      // hi holds the power of two itself at first; lo has to be derived from it before the common
      // step below takes one off.
      powerOfTwo(hi.value, static_cast<unsigned long>(-width - 1));
      mpz_neg(lo.value, hi.value);
    }
    mpz_sub_ui(hi.value, hi.value, 1);
    for (int i = 0; i < 300; ++i) {
      r.bindIO(word);
      // Two bits more than the field, so that values above, below and inside it all can occur.
      rnd.signedOperand(r.getRef(), static_cast<unsigned>(std::abs(width)) + 2);
      // Saturation changes the word in place, so the original value is saved first for the
      // comparison.
      mpz_set(expect.value, r.getRef());
      const int expected =
          mpz_cmp(expect.value, hi.value) > 0 ? 1 : (mpz_cmp(expect.value, lo.value) < 0 ? -1 : 0);
      ASSERT_EQ(expected, r.saturate(width)) << width;
      if (expected > 0) mpz_set(expect.value, hi.value);
      if (expected < 0) mpz_set(expect.value, lo.value);
      // A value inside the field must come through unchanged; one outside must be replaced by the
      // nearer limit.
      ASSERT_EQ(0, mpz_cmp(expect.value, word.value)) << width;
    }
    r.setError(1, width);
    EXPECT_EQ(0, mpz_cmp(hi.value, word.value));
    r.setError(-1, width);
    EXPECT_EQ(0, mpz_cmp(lo.value, word.value));
  }
  // Every bit position counts, however wide the value.
  r.bindIO(word);
  mpz_set_ui(r.getRef(), 0);
  // The low 16 bits of 2^70000 are all zero, so a check of the low part alone would take the value
  // for 0.
  mpz_setbit(r.getRef(), 70000);
  EXPECT_EQ(1, r.saturate(-16));
  EXPECT_EQ(0, mpz_cmp_ui(word.value, 32767));
  mpz_set_ui(r.getRef(), 0);
  mpz_setbit(r.getRef(), 70000);
  mpz_neg(r.getRef(), r.getRef());
  EXPECT_EQ(-1, r.saturate(-16));
  EXPECT_EQ(0, mpz_cmp_si(word.value, -32768));
  // Unbound: the result is reported, nothing is written.
  FixedRef loose(&WideFixedType::legacy);
  loose.setValue(256);
  // 256 is above the 8-bit limit of 255, so 1 is returned, yet the value stays 256 because no word
  // is bound.
  EXPECT_EQ(1, loose.saturate(8));
  EXPECT_EQ(0, loose.compare(256));
  loose.setError(1, -16);
  mpz_clear(word.value);
}

TEST_F(FixedRefTest, ScaleDoubleIsExactWithTiesAwayFromZero) {
  testsupport::RandomOperands rnd(14);
  std::uniform_real_distribution<double> dist(-4.0, 4.0);
  mpq_t q, half;
  mpq_init(q);
  mpq_init(half);
  mpq_set_ui(half, 1, 2);
  for (unsigned w : kWidths) {
    for (int i = 0; i < 300; ++i) {
      rnd.signedOperand(a.getRef(), w);
      double d = dist(rnd.engine());
      // Every third factor becomes a multiple of 1/8, so that products often end in exactly one
      // half: 2.6 becomes 10 / 8 = 1.25, and 2 * 1.25 = 2.5 is a tie.
      if (i % 3 == 0) d = std::ldexp(std::round(d * 4), -3);  // ties
      // A finite double converts to a rational without rounding, so the expected value contains no
      // floating-point error.
      mpq_set_d(q, d);
      mpq_t product;
      mpq_init(product);
      mpq_set_z(product, a.getRef());
      mpq_mul(product, product, q);
      // One half is added to the magnitude, the sum is rounded down, and the sign is put back:
      // -2.5 becomes 2.5, then 3, then -3. Without splitting off the sign, negative ties would
      // round toward zero.
      const int sign = mpq_sgn(product);
      mpq_abs(product, product);
      mpq_add(product, product, half);
      mpz_fdiv_q(expect.value, mpq_numref(product), mpq_denref(product));
      if (sign < 0) mpz_neg(expect.value, expect.value);
      mpq_clear(product);
      r.setScaleDouble(a, d);
      ASSERT_EQ(0, mpz_cmp(expect.value, r.getRef())) << "w" << w << " d " << d;
    }
  }
  mpq_clear(q);
  mpq_clear(half);
  a.setValue(3);
  r.setScaleDouble(a, 0.5);
  EXPECT_EQ(0, r.compare(2));
  a.setValue(-3);
  // The product is -1.5, a tie that must go to -2.
  r.setScaleDouble(a, 0.5);
  EXPECT_EQ(0, r.compare(-2));
}
