// Steady-state operations on values of up to 64 bits allocate nothing:
// every GMP and MPFR allocation is counted through GMP's memory hooks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "simulation/amath_dataimpl.h"

using namespace simulation;

namespace {

// Global because GMP's hooks are plain functions without a context argument. It is not cleared
// when a CountAllocations is built, so callers reset it where their measurement starts.
long g_allocations = 0;
void* countingAlloc(size_t n) {
  ++g_allocations;
  return std::malloc(n);
}
// Growing a number reaches this hook rather than countingAlloc, so it must count as well.
void* countingRealloc(void* p, size_t, size_t n) {
  ++g_allocations;
  return std::realloc(p, n);
}
void countingFree(void* p, size_t) { std::free(p); }

// Swaps GMP's memory hooks for its lifetime and then restores the earlier ones. Declare it before
// the numbers it watches, so that they are released while the counting hooks are still installed.
class CountAllocations {
 public:
  CountAllocations() {
    mp_get_memory_functions(&m_alloc, &m_realloc, &m_free);
    mp_set_memory_functions(countingAlloc, countingRealloc, countingFree);
  }
  ~CountAllocations() { mp_set_memory_functions(m_alloc, m_realloc, m_free); }
  long count() const { return g_allocations; }
  void reset() { g_allocations = 0; }

 private:
  void* (*m_alloc)(size_t);
  void* (*m_realloc)(void*, size_t, size_t);
  void (*m_free)(void*, size_t);
};

template <class Body>
void twice(Body body) {
  body();  // warm-up: values grow to their working size once
  body();
}

}  // namespace

TEST(Allocation, FixedAndFloatOperationsOnWordsAllocateNothingPerOperation) {
  CountAllocations counter;
  allocateTempVarStacks();
  resetLocalStacks();
  FixedRef a(&WideFixedType::legacy), b(&WideFixedType::legacy), r(&WideFixedType::legacy);
  DoubleRef d(&SysDoubleType::builtIn);
  const VarFloatType half("half", 5, 10, true);
  VarFloatRef x(&half), y(&half), z(&half);
  WideTypedFormat word;
  mpz_init(word.value);
  word.setVType(&half);
  z.bindIO(word);
  // Starts at -1 so that the final check fails if the body never runs.
  long during = -1;
  twice([&] {
    // Reset inside the body, so the second run discards the warm-up's count and during ends up
    // holding the second run alone.
    counter.reset();
    // Starting at 1 keeps both divisors, b = -i and x = i, away from zero.
    for (long i = 1; i < 2000; ++i) {
      a.setValue(static_cast<int>(i * 7919));
      mpz_mul_2exp(a.getRef(), a.getRef(), 30);  // about 63 bits
      b.setValue(static_cast<int>(-i));
      r.setAdd(a, b);
      r.setSub(r, a);
      r.setMult(a, b);
      r.setDiv(a, b);
      r.setAnd(a, b);
      r.setXor(r, b);
      r.setLdExp(a, -3);
      r.maskLower(b, 40);
      r.setScaleDouble(a, 0.375);
      r.saturate(-16);
      r.push();
      r.pop(false);
      d.setValue(a);
      r.setValue(d);
      mpfr_set_si(x.getRef(), i, MPFR_RNDN);
      mpfr_set_d(y.getRef(), 0.1, MPFR_RNDN);
      z.setAdd(x, y);
      z.setMult(z, y);
      z.setDiv(z, x);
      z.setSqrt(z);
      z.write();
      z.read();
      r.setValue(z);
    }
    during = counter.count();
  });
  EXPECT_EQ(0, during);
  // The integer was initialized by hand, so it is cleared by hand, before the counter restores the
  // hooks.
  mpz_clear(word.value);
}
