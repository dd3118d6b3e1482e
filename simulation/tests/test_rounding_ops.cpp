#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <testsupport/random.h>
#include <testsupport/restriction.h>

#include "execution_support.h"
#include "float_bits.h"

using namespace simulation;
using simtest::describe;
using simtest::bitsOf;
using simtest::floatOf;
using simtest::mpz;
using simtest::Refs;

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
  explicit FlushFlag(bool on) : saved(IEEE_Single::subnormalsToZero) { IEEE_Single::subnormalsToZero = on; }
  ~FlushFlag() { IEEE_Single::subnormalsToZero = saved; }
  bool saved;
};

const double kMinNormal = std::ldexp(1.0, -126);

float flushed(double v, bool flush) {
  return flush && std::fabs(v) < kMinNormal ? std::copysign(0.0f, static_cast<float>(v)) : static_cast<float>(v);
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
  std::vector<float> v = {0.0f, -0.0f, 1.0f, -2.0f, 1.5f, floatOf(1), floatOf(0x807FFFFF), floatOf(0x00800000),
                          floatOf(0x7F7FFFFF), INFINITY, -INFINITY, std::nanf("")};
  for (int i = 0; i < 300; ++i) {
    std::uint32_t b = random();
    if (i % 3 == 0) b = (b & 0x807FFFFF) | ((random() % 30) << 23);        // tiny
    if (i % 3 == 1) b = (b & 0x807FFFFF) | ((100 + random() % 60) << 23);  // mid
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
  const Case cases[] = {{2, 5, 1, 1},   {2, 6, 2, 2},    {2, -6, -1, -2}, {2, -7, -2, -2},  {0, -7, -7, -7},
                        {-2, -7, -28, -28}, {1, 5, 3, 2}, {1, 7, 4, 4},    {1, -5, -2, -2}, {1, 4, 2, 2},
                        {1, -7, -3, -4}};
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
  EXPECT_EQ(0x00000008u, floatOp(add, a, b));                     // exact subnormal sum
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
            EXPECT_EQ(bitsOf(c.expected), c.got) << c.name << " " << x << " " << y << " flush " << flush;
        }
      }
    }
  }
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
