// Cost of the engine's typed references against the libraries they wrap.
// Every benchmark times a batch of operations through the reference and the
// same batch on raw GMP/MPFR (and, up to 64 bits, on machine integers)
// within the same iteration, and reports the ratios as counters:
// ratio_vs_mpz, ratio_vs_native, ratio_vs_mpfr (1.0 = as fast as the raw
// library; the reported time is the reference's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "simulation/amath_dataimpl.h"

using namespace simulation;
using simbench::Batch;
using simbench::sideBySide;

namespace {

// Times batches of 256 operations on typed references and on raw GMP, MPFR or machine values. Each
// benchmark draws operands from a seed taken from the width or precision, wraps the variants as
// Batch closures over them, and passes these to sideBySide. Source operands stay unchanged and
// result arrays are overwritten, so a batch can be repeated. The temporary stacks are allocated
// before the references are made, and binding happens inside the timed loops, so it counts towards
// the reference's cost.
constexpr int kBatch = 256;

// Operands of w bits, both signs, as MPZ and (up to 64 bits) as words.
struct Operands {
  // Magnitudes get w - 1 random bits, which leaves one for the sign. All four sign pairs occur: i
  // = 0 negates neither operand, i = 1 both, i = 2 b alone and i = 3 a alone.
  explicit Operands(unsigned w)
      : a(kBatch), b(kBatch), r(kBatch), a64(kBatch), b64(kBatch), r64(kBatch) {
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, w);
    for (int i = 0; i < kBatch; ++i) {
      mpz_urandomb(a[i].value, state, w - 1);
      mpz_urandomb(b[i].value, state, w - 1);
      if (i % 2) mpz_neg(a[i].value, a[i].value);
      if (i % 3) mpz_neg(b[i].value, b[i].value);
      a64[i] = mpzToSINT(a[i].value);
      b64[i] = mpzToSINT(b[i].value);
      mpz_mul(r[i].value, a[i].value, b[i].value);  // results keep their room
    }
    gmp_randclear(state);
  }
  std::vector<MPZ> a, b, r;
  std::vector<SINT> a64, b64, r64;
};

enum class FixedOp { Add, Mult, ToDouble, FromDouble };

// The same two-operand operation through references bound element by
// element (as execution steps do), on raw GMP and on machine words.
template <class Native>
void binaryBatches(Operands& o, Batch& candidate, Batch& raw, Batch& native,
                   void (FixedRef::*op)(const FixedRef&, const FixedRef&),
                   void (*mpzOp)(mpz_ptr, mpz_srcptr, mpz_srcptr), Native nativeOp) {
  const FixedRef ref(&WideFixedType::legacy);
  // The references and the member pointer are captured by value, because this function has
  // returned by the time the batch runs. `mutable` lets bind change the captured copies. The
  // operands are captured by reference and must outlive the batch.
  candidate = [&o, op, fa = ref, fb = ref, fr = ref]() mutable {
    for (int i = 0; i < kBatch; ++i) {
      fa.bind(o.a[i]);
      fb.bind(o.b[i]);
      fr.bind(o.r[i]);
      (fr.*op)(fa, fb);
    }
    benchmark::ClobberMemory();
  };
  raw = [&o, mpzOp] {
    for (int i = 0; i < kBatch; ++i) mpzOp(o.r[i].value, o.a[i].value, o.b[i].value);
    benchmark::ClobberMemory();
  };
  native = [&o, nativeOp] {
    for (int i = 0; i < kBatch; ++i) o.r64[i] = nativeOp(o.a64[i], o.b64[i]);
    benchmark::DoNotOptimize(o.r64.data());
    benchmark::ClobberMemory();
  };
}

void BM_FixedRef(benchmark::State& state, FixedOp op) {
  const unsigned w = static_cast<unsigned>(state.range(0));
  Operands o(w);
  allocateTempVarStacks();
  FixedRef fa(&WideFixedType::legacy), fb(&WideFixedType::legacy), fr(&WideFixedType::legacy);
  DoubleRef d(&SysDoubleType::builtIn);
  std::vector<double> doubles(kBatch), doublesOut(kBatch);
  // mpz_get_d truncates to a double's precision, so these are whole numbers. At the widest
  // setting, 1024, magnitudes are below 2^1023 and stay finite.
  for (int i = 0; i < kBatch; ++i) doubles[i] = mpz_get_d(o.a[i].value);

  Batch candidate, raw, native;
  switch (op) {
    case FixedOp::Add:
      binaryBatches(o, candidate, raw, native, &FixedRef::setAdd, mpz_add, [](SINT x, SINT y) {
        // Going through unsigned makes overflow wrap instead of being undefined: at 64 bits, 2^62
        // + 2^62 already exceeds the signed range.
        return static_cast<SINT>(static_cast<unsigned long long>(x) +
                                 static_cast<unsigned long long>(y));
      });
      break;
    case FixedOp::Mult:
      binaryBatches(o, candidate, raw, native, &FixedRef::setMult, mpz_mul, [](SINT x, SINT y) {
        return static_cast<SINT>(static_cast<unsigned long long>(x) *
                                 static_cast<unsigned long long>(y));
      });
      break;
    case FixedOp::ToDouble:
      candidate = [&] {
        for (int i = 0; i < kBatch; ++i) {
          fa.bind(o.a[i]);
          d.bind(doublesOut[i]);
          d.setValue(fa);
        }
        benchmark::ClobberMemory();
      };
      raw = [&] {
        for (int i = 0; i < kBatch; ++i) doublesOut[i] = mpz_get_d(o.a[i].value);
        benchmark::ClobberMemory();
      };
      native = [&] {
        for (int i = 0; i < kBatch; ++i) doublesOut[i] = static_cast<double>(o.a64[i]);
        benchmark::DoNotOptimize(doublesOut.data());
        benchmark::ClobberMemory();
      };
      break;
    case FixedOp::FromDouble:
      candidate = [&] {
        for (int i = 0; i < kBatch; ++i) {
          d.bind(doubles[i]);
          fr.bind(o.r[i]);
          fr.setValue(d);
        }
        benchmark::ClobberMemory();
      };
      raw = [&] {
        // The inputs are whole numbers already, so std::round leaves them unchanged, but its cost
        // counts in both the raw and the native batch.
        for (int i = 0; i < kBatch; ++i) mpz_set_d(o.r[i].value, std::round(doubles[i]));
        benchmark::ClobberMemory();
      };
      native = [&] {
        for (int i = 0; i < kBatch; ++i) o.r64[i] = static_cast<SINT>(std::round(doubles[i]));
        benchmark::DoNotOptimize(o.r64.data());
        benchmark::ClobberMemory();
      };
      break;
  }
  std::vector<std::pair<std::string, Batch>> references{{"mpz", raw}};
  // At 16 and 32 bits every operation gets the native reference. At 64 bits FromDouble goes
  // without, as a double holds 53 significant bits, and 128 and 1024 bits run against GMP alone.
  if (w <= 64 && !(op == FixedOp::FromDouble && w > 53)) references.emplace_back("native", native);
  sideBySide(state, candidate, references, kBatch);
}

enum class FloatOp { Add, Mult, Sqrt };

void BM_VarFloatRef(benchmark::State& state, FloatOp op) {
  const int wF = static_cast<int>(state.range(0));
  const VarFloatType type("bench", 15, wF, false);
  allocateTempVarStacks();
  VarFloatRef fa(&type), fb(&type), fr(&type);
  std::vector<MPFR> a, b, r;
  gmp_randstate_t state_;
  gmp_randinit_mt(state_);
  gmp_randseed_ui(state_, static_cast<unsigned long>(wF));
  for (int i = 0; i < kBatch; ++i) {
    // MPFR's precision counts the leading bit and wF does not, so wF = 23 needs 24 bits.
    a.emplace_back(wF + 1);
    b.emplace_back(wF + 1);
    r.emplace_back(wF + 1);
    mpfr_urandomb(a.back().value, state_);
    mpfr_urandomb(b.back().value, state_);
    // The draws lie between 0 and 1. Scaling by 2^-8 at i = 0 up to 2^8 at i = 16 varies how far
    // apart the operands of an addition are; a stays nonnegative, so its square root is defined.
    mpfr_mul_2si(a.back().value, a.back().value, i % 17 - 8, MPFR_RNDN);
  }
  gmp_randclear(state_);

  Batch candidate = [&] {
    for (int i = 0; i < kBatch; ++i) {
      // Addresses are taken after the vectors have reached full size; emplace_back may move the
      // elements, so pointers taken while filling could dangle.
      fa.bind(&a[i]);
      fb.bind(&b[i]);
      fr.bind(&r[i]);
      if (op == FloatOp::Add)
        fr.setAdd(fa, fb);
      else if (op == FloatOp::Mult)
        fr.setMult(fa, fb);
      else
        fr.setSqrt(fa);
    }
    benchmark::ClobberMemory();
  };
  Batch raw = [&] {
    for (int i = 0; i < kBatch; ++i) {
      if (op == FloatOp::Add)
        mpfr_add(r[i].value, a[i].value, b[i].value, MPFR_RNDN);
      else if (op == FloatOp::Mult)
        mpfr_mul(r[i].value, a[i].value, b[i].value, MPFR_RNDN);
      else
        mpfr_sqrt(r[i].value, a[i].value, MPFR_RNDN);
    }
    benchmark::ClobberMemory();
  };
  sideBySide(state, candidate, {{"mpfr", raw}}, kBatch);
}

void widths(benchmark::internal::Benchmark* b) {
  for (int w : {16, 32, 64, 128, 1024}) b->Arg(w);
  b->UseManualTime();
}

void precisions(benchmark::internal::Benchmark* b) {
  // The fraction sizes of IEEE half, single, double and quadruple precision, giving MPFR
  // precisions of 11, 24, 53 and 113 bits.
  for (int wF : {10, 23, 52, 112}) b->Arg(wF);
  b->UseManualTime();
}

}  // namespace

BENCHMARK_CAPTURE(BM_FixedRef, Add, FixedOp::Add)->Apply(widths);
BENCHMARK_CAPTURE(BM_FixedRef, Mult, FixedOp::Mult)->Apply(widths);
BENCHMARK_CAPTURE(BM_FixedRef, ToDouble, FixedOp::ToDouble)->Apply(widths);
BENCHMARK_CAPTURE(BM_FixedRef, FromDouble, FixedOp::FromDouble)->Apply(widths);
BENCHMARK_CAPTURE(BM_VarFloatRef, Add, FloatOp::Add)->Apply(precisions);
BENCHMARK_CAPTURE(BM_VarFloatRef, Mult, FloatOp::Mult)->Apply(precisions);
BENCHMARK_CAPTURE(BM_VarFloatRef, Sqrt, FloatOp::Sqrt)->Apply(precisions);
