#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <testsupport/float_bits.h>
#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "execution_support.h"

using namespace simulation;
using simtest::describe;
using simtest::mpz;
using simtest::Refs;
using testsupport::bitsOf;
using testsupport::floatOf;

namespace {

template <class P>
std::string rounded(P& op, const MPZ& in) {
  Refs r;
  mpz_set(r.x.value, in.value);
  op.apply1Op(r.out, r.a);
  return mpzToString(r.o, 10);
}

// in / 2^b rounded by MPFR: ties to even, or floor(v + 1/2).
std::string mpfrRounded(const MPZ& in, int b, bool even) {
  MPFR v(mpz_sizeinbase(in.value, 2) + 8);
  mpfr_set_z_2exp(v.value, in.value, -b, MPFR_RNDN);
  if (even) {
    mpfr_rint(v.value, v.value, MPFR_RNDN);
  } else {
    mpfr_add_d(v.value, v.value, 0.5, MPFR_RNDN);
    mpfr_floor(v.value, v.value);
  }
  MPZ out;
  mpfr_get_z(out.value, v.value, MPFR_RNDN);
  return mpzToString(out, 10);
}

// A description whose constant table holds 10 * i + 1, negated when signed.
struct TableInfo : OperatorInfo {
  void initFixedParam(mpz_ptr v, unsigned i, bool isSigned) const override {
    mpz_set_si(v, (isSigned ? -1 : 1) * (10 * static_cast<long>(i) + 1));
  }
};

// Restores the global flush flag after a test.
struct FlushFlag {
  explicit FlushFlag(bool on) : saved(IEEE_Single::subnormalsToZero) {
    IEEE_Single::subnormalsToZero = on;
  }
  ~FlushFlag() { IEEE_Single::subnormalsToZero = saved; }
  bool saved;
};

const double kMinNormal = std::ldexp(1.0, -126);

float flushed(double v, bool flush) {
  return flush && std::fabs(v) < kMinNormal ? std::copysign(0.0f, static_cast<float>(v))
                                            : static_cast<float>(v);
}

// Independent references: sums and products of floats formed in double
// round correctly to float (53 >= 2 * 24 + 2); the product is rounded to
// 24 bits through its significand, so no exponent limit applies.
float referenceSum(float x, float y, bool flush) {
  x = flushed(x, flush);
  y = flushed(y, flush);
  return flushed(static_cast<float>(static_cast<double>(x) + y), flush);
}

float referenceProduct(float x, float y, bool flush) {
  x = flushed(x, flush);
  y = flushed(y, flush);
  const double exact = static_cast<double>(x) * y;
  if (!std::isfinite(exact) || exact == 0) return static_cast<float>(exact);
  int e = 0;
  const double m = std::frexp(exact, &e);
  const double p = std::ldexp(static_cast<double>(static_cast<float>(m)), e);
  if (std::fabs(p) < kMinNormal) return std::copysign(0.0f, static_cast<float>(p));
  if (std::fabs(p) >= std::ldexp(1.0, 128)) return std::copysign(INFINITY, static_cast<float>(p));
  return static_cast<float>(p);
}

// The multiplier's definition in MPFR: both singles exact at 24 bits, one
// rounding of the product to 24 bits with MPFR's unbounded exponent, then
// the flush below 2^-126 and from 2^128; special operands take the machine
// product. Inputs are flushed as the operator's inputs are.
std::uint32_t mpfrProduct(float x, float y, bool flush) {
  x = flushed(x, flush);
  y = flushed(y, flush);
  if (!std::isfinite(x) || !std::isfinite(y)) return bitsOf(x * y);
  MPFR p(24), q(24);
  mpfr_set_flt(p.value, x, MPFR_RNDN);
  mpfr_set_flt(q.value, y, MPFR_RNDN);
  mpfr_mul(p.value, p.value, q.value, MPFR_RNDN);
  if (!mpfr_zero_p(p.value)) {
    const int sign = mpfr_signbit(p.value) ? -1 : 1;
    if (mpfr_get_exp(p.value) < -125)
      mpfr_set_zero(p.value, sign);
    else if (mpfr_get_exp(p.value) > 128)
      mpfr_set_inf(p.value, sign);
  }
  return bitsOf(mpfr_get_flt(p.value, MPFR_RNDN));
}

// Operand pairs biased to where the multiplier decides: exponents whose sum
// lies at the flush or overflow edge, subnormals, zeros, infinities and
// NaNs of any payload, and plain random patterns.
class FloatPairs {
 public:
  explicit FloatPairs(unsigned seed) : m_random(seed) {}
  void next(float& x, float& y) {
    const std::uint32_t kind = m_random() % 8;
    std::uint32_t a = static_cast<std::uint32_t>(m_random());
    std::uint32_t b = static_cast<std::uint32_t>(m_random());
    if (kind < 4) {  // biased exponents 1..254 summing to 126 +- 2 (flush edge) or 254 +- 2
                     // (overflow edge)
      const int target =
          (kind < 2 ? 127 - 126 : 127 + 128) + static_cast<int>(m_random() % 5) - 2 + 127;
      const int ea = 1 + static_cast<int>(m_random() % 254);
      const int eb = target - ea;
      if (eb >= 0 && eb <= 254) {
        a = (a & 0x807FFFFFu) | (static_cast<std::uint32_t>(ea) << 23);
        b = (b & 0x807FFFFFu) | (static_cast<std::uint32_t>(eb) << 23);
        // Significands just above 1 and just below 2 make products just
        // below a power of two, which may round up across the edge.
        if (kind % 2) {
          a = (a & 0xFF800000u) | static_cast<std::uint32_t>(m_random() % 16);
          b = (b & 0xFF800000u) | (0x007FFFFFu - static_cast<std::uint32_t>(m_random() % 32));
        }
      }
    } else if (kind == 4) {
      a &= 0x807FFFFFu;  // a subnormal or a zero
    } else if (kind == 5) {
      a = special(a);
    }
    x = floatOf(a);
    y = floatOf(b);
    if (m_random() % 2) std::swap(x, y);
  }

 private:
  std::uint32_t special(std::uint32_t r) {
    const std::uint32_t sign = r & 0x80000000u;
    switch (m_random() % 4) {
      case 0:
        return sign;  // zero
      case 1:
        return sign | 0x7F800000u;  // infinity
      case 2:
        return sign | 0x7F800000u | (r & 0x007FFFFFu) | 1u;  // NaN, quiet or signalling
      default:
        return sign | 1u;  // smallest subnormal
    }
  }
  std::mt19937_64 m_random;
};

template <class P>
std::uint32_t floatOp(P& op, float x, float y) {
  Refs r;
  mpz_set_ui(r.x.value, bitsOf(x));
  mpz_set_ui(r.y.value, bitsOf(y));
  op.apply2Op(r.out, r.a, r.b);
  EXPECT_GE(mpz_sgn(r.o.value), 0);
  return static_cast<std::uint32_t>(mpz_get_ui(r.o.value));
}

// Patterns from every region: zeros, subnormals, normals near the edges,
// the extremes, infinities and NaN.
std::vector<float> floatOperands(std::mt19937& random) {
  std::vector<float> v = {0.0f,
                          -0.0f,
                          1.0f,
                          -2.0f,
                          1.5f,
                          floatOf(1),
                          floatOf(0x807FFFFF),
                          floatOf(0x00800000),
                          floatOf(0x7F7FFFFF),
                          INFINITY,
                          -INFINITY,
                          std::nanf("")};
  for (int i = 0; i < 300; ++i) {
    std::uint32_t b = static_cast<std::uint32_t>(random());
    if (i % 3 == 0)
      b = (b & 0x807FFFFF) | (static_cast<std::uint32_t>(random() % 30) << 23);  // tiny
    if (i % 3 == 1)
      b = (b & 0x807FFFFF) | (static_cast<std::uint32_t>(100 + random() % 60) << 23);  // mid
    v.push_back(floatOf(b));
  }
  return v;
}

}  // namespace

TEST(Rounding, BiasedAndUnbiasedEdgeCases) {
  struct Case {
    int b;
    long in;
    long biased;
    long unbiased;
  };
  const Case cases[] = {{2, 5, 1, 1},    {2, 6, 2, 2},       {2, -6, -1, -2}, {2, -7, -2, -2},
                        {0, -7, -7, -7}, {-2, -7, -28, -28}, {1, 5, 3, 2},    {1, 7, 4, 4},
                        {1, -5, -2, -2}, {1, 4, 2, 2},       {1, -7, -3, -4}};
  for (const Case& c : cases) {
    OperatorInfo d = describe({c.b});
    PBiasedRound biased(d);
    PUnbiasedRound unbiased(d);
    EXPECT_EQ(std::to_string(c.biased), rounded(biased, mpz(c.in))) << c.in << " b " << c.b;
    EXPECT_EQ(std::to_string(c.unbiased), rounded(unbiased, mpz(c.in))) << c.in << " b " << c.b;
  }
}

TEST(Rounding, MatchesMpfrRoundingOfWideValues) {
  testsupport::RandomOperands random(17);
  MPZ v;
  for (int b : {1, 2, 3, 31, 64, 65, 120}) {
    OperatorInfo d = describe({b});
    PBiasedRound biased(d);
    PUnbiasedRound unbiased(d);
    for (int i = 0; i < 200; ++i) {
      random.signedOperand(v.value, 200);
      if (i % 4 == 0) {  // an exact tie
        mpz_fdiv_q_2exp(v.value, v.value, static_cast<mp_bitcnt_t>(b));
        mpz_mul_2exp(v.value, v.value, static_cast<mp_bitcnt_t>(b));
        mpz_setbit(v.value, static_cast<mp_bitcnt_t>(b - 1));
      }
      EXPECT_EQ(mpfrRounded(v, b, false), rounded(biased, v)) << mpzToString(v, 10) << " b " << b;
      EXPECT_EQ(mpfrRounded(v, b, true), rounded(unbiased, v)) << mpzToString(v, 10) << " b " << b;
    }
  }
}

TEST(ConstantTables, ConstDeliversPerElement) {
  TableInfo d;
  d.m_params = {3, 1};
  PConst c(d);
  Refs r;
  const long expected[] = {-1, -11, -21, -1, -11};
  for (unsigned e = 0; e < 5; ++e) {
    c.setElement(e);
    c.applyOp(r.out);
    EXPECT_EQ(expected[e], mpz_get_si(r.o.value)) << e;
  }
  TableInfo u;
  u.m_params = {3, 2};  // 2 is unsigned
  PConst unsignedTable(u);
  unsignedTable.setElement(4);
  unsignedTable.applyOp(r.out);
  EXPECT_EQ(11, mpz_get_si(r.o.value));
  unsignedTable.setElement(0x80000001u);  // beyond int: still an entry
  unsignedTable.applyOp(r.out);
  EXPECT_GE(mpz_get_si(r.o.value), 1);
}

TEST(ConstantTables, LookupAddressesTablePerElement) {
  TableInfo d;
  d.m_params = {4, 8, 0};
  PLookup lookup(d);
  Refs r;
  lookup.setElement(3);
  lookup.m_values[0] = 1;
  lookup.applyOp(r.out);
  EXPECT_EQ(51, mpz_get_si(r.o.value));
  for (int address : {4, -1, INT_MIN}) {
    lookup.m_values[0] = address;
    lookup.applyOp(r.out);
    EXPECT_EQ(3452816845ul, mpz_get_ui(r.o.value));
  }
}

TEST(ConstantTables, TablesWithoutEntriesAreRefused) {
  testsupport::ThrowingSimulationRestrictions guard;
  const std::vector<std::vector<int>> bad = {{0, 1}, {-1, 1}};
  for (const auto& params : bad) {
    TableInfo d;
    d.m_params = params;
    EXPECT_THROW(PConst c(d), RestrictionError);
  }
  const std::vector<std::vector<int>> badLookup = {{0, 8, 0}, {4, 3, 0}, {-1, INT_MIN, 0}};
  for (const auto& params : badLookup) {
    TableInfo d;
    d.m_params = params;
    EXPECT_THROW(PLookup l(d), RestrictionError);
  }
}

TEST(ConstantTables, RefusedTablesStaySafe) {
  simtest::ReturningRestrictions handler;
  TableInfo d;
  d.m_params = {0, 1};
  PConst c(d);
  d.m_params = {-1, INT_MIN, 0};
  PLookup l(d);
  Refs r;
  c.setElement(3);
  c.applyOp(r.out);
  EXPECT_EQ(0, mpz_get_si(r.o.value));
  l.m_values[0] = 0;
  l.applyOp(r.out);
  EXPECT_EQ(3452816845ul, mpz_get_ui(r.o.value));
  EXPECT_EQ(2u, handler.conditions.size());
}

TEST(FlushingFloats, SpecialCasesOfTheMultiplier) {
  FlushFlag flag(true);
  OperatorInfo d;
  FloatMultFlush mult(d);
  FloatAddFlush add(d);
  FloatSubFlush sub(d);
  EXPECT_EQ(bitsOf(3.0f), floatOp(add, 1.0f, 2.0f));
  EXPECT_EQ(bitsOf(-1.0f), floatOp(sub, 1.0f, 2.0f));
  EXPECT_EQ(0xBF800000u, floatOp(sub, 1.0f, 2.0f));
  EXPECT_EQ(bitsOf(0.0f), floatOp(mult, std::ldexp(1.0f, -70), std::ldexp(1.0f, -60)));
  EXPECT_EQ(bitsOf(INFINITY), floatOp(mult, std::ldexp(1.0f, 100), std::ldexp(1.0f, 30)));
  EXPECT_EQ(bitsOf(-0.0f), floatOp(mult, -std::ldexp(1.0f, -70), std::ldexp(1.0f, -60)));
  EXPECT_EQ(bitsOf(2.25f), floatOp(mult, 1.5f, 1.5f));
  // Infinite and NaN products keep their IEEE result.
  EXPECT_EQ(bitsOf(-INFINITY), floatOp(mult, -INFINITY, 2.0f));
  EXPECT_EQ(bitsOf(INFINITY), floatOp(mult, -INFINITY, -std::ldexp(1.0f, -100)));
  EXPECT_TRUE(std::isnan(floatOf(floatOp(mult, std::nanf(""), 1.0f))));
  EXPECT_TRUE(std::isnan(floatOf(floatOp(mult, INFINITY, 0.0f))));
  EXPECT_TRUE(std::isnan(floatOf(floatOp(add, INFINITY, -INFINITY))));
}

TEST(FlushingFloats, SubnormalFlagAffectsInputsAndTheAdderOnly) {
  FlushFlag flag(false);
  OperatorInfo d;
  FloatAddFlush add(d);
  FloatMultFlush mult(d);
  const float a = floatOf(0x00000003);
  const float b = floatOf(0x00000005);
  EXPECT_EQ(0x00000008u, floatOp(add, a, b));                         // exact subnormal sum
  EXPECT_EQ(bitsOf(0.0f), floatOp(mult, floatOf(0x00400000), 0.5f));  // product still flushed
  EXPECT_EQ(bitsOf(std::ldexp(1.0f, -126)), floatOp(mult, floatOf(0x00400000), 2.0f));
}

TEST(FlushingFloats, MatchIndependentReferences) {
  std::mt19937 random(21);
  const std::vector<float> values = floatOperands(random);
  OperatorInfo d;
  FloatAddFlush add(d);
  FloatSubFlush sub(d);
  FloatMultFlush mult(d);
  for (bool flush : {true, false}) {
    FlushFlag flag(flush);
    for (std::size_t i = 0; i < values.size(); ++i) {
      for (std::size_t j = i % 7; j < values.size(); j += 7) {
        const float x = values[i];
        const float y = values[j];
        const struct {
          std::uint32_t got;
          float expected;
          const char* name;
        } checks[] = {{floatOp(add, x, y), referenceSum(x, y, flush), "add"},
                      {floatOp(sub, x, y), referenceSum(x, -y, flush), "sub"},
                      {floatOp(mult, x, y), referenceProduct(x, y, flush), "mult"}};
        for (const auto& c : checks) {
          if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(floatOf(c.got))) << c.name << " " << x << " " << y;
          else
            EXPECT_EQ(bitsOf(c.expected), c.got)
                << c.name << " " << x << " " << y << " flush " << flush;
        }
      }
    }
  }
}

// The multiplier computes in machine arithmetic; ten million pairs, a
// tenth of them with the flag clear, give the same patterns as the
// definition in MPFR.
TEST(FlushingFloats, MultiplierMatchesItsMpfrDefinitionBitForBit) {
  OperatorInfo d;
  FloatMultFlush mult(d);
  FloatPairs pairs(29);
  Refs r;
  long edgeCases = 0;
  for (long i = 0; i < 10000000; ++i) {
    const bool flush = i % 10 != 0;
    FlushFlag flag(flush);
    float x, y;
    pairs.next(x, y);
    mpz_set_ui(r.x.value, bitsOf(x));
    mpz_set_ui(r.y.value, bitsOf(y));
    mult.apply2Op(r.out, r.a, r.b);
    const std::uint32_t expected = mpfrProduct(x, y, flush);
    const std::uint32_t got = static_cast<std::uint32_t>(mpz_get_ui(r.o.value));
    if ((expected & 0x7FFFFFFFu) == 0x00800000u) ++edgeCases;
    // Of two NaNs the machine keeps its first operand's, and which that is
    // is the compiler's choice: either quieted payload will do.
    const bool ok = std::isnan(x) && std::isnan(y)
                        ? got == (bitsOf(x) | 0x00400000u) || got == (bitsOf(y) | 0x00400000u)
                        : got == expected;
    if (!ok)
      FAIL() << std::hexfloat << x << " * " << y << " flush " << flush << ": 0x" << std::hex << got
             << ", MPFR 0x" << expected;
  }
  EXPECT_GT(edgeCases, 1000);  // products that rounded up onto 2^-126
}

TEST(FlushingFloats, StepsReadPatternsFromStorage) {
  simtest::Model t(5);
  OperatorInfo d;
  t.model.appendStep(createExecStepFPAdd(d, 2, 0, 1));
  t.model.appendStep(createExecStepFPSub(d, 3, 0, 1));
  t.model.appendStep(createExecStepFPMult(d, 4, 0, 1));
  t.start();
  t.set(0, static_cast<long>(bitsOf(1.5f)));
  t.set(1, static_cast<int>(bitsOf(-2.0f)));  // a negative integer holds the same low 32 bits
  t.cycle();
  EXPECT_EQ(static_cast<long>(bitsOf(-0.5f)), t.get(2));
  EXPECT_EQ(static_cast<long>(bitsOf(3.5f)), t.get(3));
  EXPECT_EQ(static_cast<long>(bitsOf(-3.0f)), t.get(4));
}

// The model runs these steps from its own step table; a shared operand
// sends a step through itself. Both ways must give each operator's
// definition, in operand order, and follow the flag as it is at each cycle;
// an operand the step before computed (location 8) as well.
TEST(FlushingFloats, ModelStepsMatchTheirDefinitionsOnEdgePairs) {
  simtest::Model t(9, 1);
  OperatorInfo d;
  t.model.appendStep(createExecStepFPAdd(d, 2, 0, 1));
  t.model.appendStep(createExecStepFPSub(d, 3, 0, 1));
  t.model.appendStep(createExecStepFPSub(d, 4, 1, 0));
  t.model.appendStep(createExecStepFPMult(d, 5, 0, 1));
  t.model.appendStep(createExecStepFPSub(d, 8, 5, 0));
  t.model.appendStep(createExecStepFPMult(d, 6, -1, 1));  // shared input
  t.model.appendStep(createExecStepFPAdd(d, 7, 1, -1));   // shared input
  t.start();
  FloatPairs pairs(31);
  for (int i = 0; i < 200000; ++i) {
    const bool flush = i % 10 != 0;
    FlushFlag flag(flush);
    float x, y;
    pairs.next(x, y);
    t.set(0, static_cast<long>(bitsOf(x)));
    t.set(-1, static_cast<long>(bitsOf(x)));
    t.set(1, static_cast<long>(bitsOf(y)));
    t.cycle();
    const struct {
      int location;
      std::uint32_t expected;
      bool twoNaNs;  // either quieted payload will do
    } rows[] = {{2, bitsOf(referenceSum(x, y, flush)), false},
                {3, bitsOf(referenceSum(x, -y, flush)), false},
                {4, bitsOf(referenceSum(y, -x, flush)), false},
                {5, mpfrProduct(x, y, flush), std::isnan(x) && std::isnan(y)},
                {6, mpfrProduct(x, y, flush), std::isnan(x) && std::isnan(y)},
                {7, bitsOf(referenceSum(y, x, flush)), false},
                {8, bitsOf(referenceSum(floatOf(mpfrProduct(x, y, flush)), -x, flush)), false}};
    for (const auto& r : rows) {
      const std::uint32_t got = static_cast<std::uint32_t>(t.get(r.location));
      const bool ok =
          std::isnan(floatOf(r.expected))
              ? std::isnan(floatOf(got)) && (!r.twoNaNs || got == (bitsOf(x) | 0x00400000u) ||
                                             got == (bitsOf(y) | 0x00400000u))
              : got == r.expected;
      if (!ok)
        FAIL() << "location " << r.location << ": " << std::hexfloat << x << ", " << y << " flush "
               << flush << ": 0x" << std::hex << got << ", expected 0x" << r.expected;
    }
  }
}
