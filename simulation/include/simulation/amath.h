// Lowest numeric layer of the simulation engine: 64-bit words carried at an
// explicit width (SINT), arbitrary-precision integers (MPZ) and MPFR values,
// and the conversions between them.
#ifndef SIMULATION_AMATH_H
#define SIMULATION_AMATH_H

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>

// A value of width w (1..64) held sign-extended: bits w-1..63 equal bit w-1.
typedef long long SINT;

namespace simulation {

// s_pow2[i] = 2^i (entry 63 is the lone top bit); s_pow2mask[w] = 2^w - 1.
extern const SINT s_pow2[64];
extern const SINT s_pow2mask[65];

// One GMP integer, 0 when constructed; copies never share storage.
struct MPZ {
  mpz_t value;

  MPZ() { mpz_init(value); }
  MPZ(const MPZ& o) { mpz_init_set(value, o.value); }
  MPZ(MPZ&& o) noexcept {
    mpz_init(value);
    mpz_swap(value, o.value);
  }
  MPZ& operator=(const MPZ& o) {
    mpz_set(value, o.value);
    return *this;
  }
  MPZ& operator=(MPZ&& o) noexcept {
    mpz_swap(value, o.value);
    return *this;
  }
  ~MPZ() { mpz_clear(value); }

  operator mpz_ptr() { return value; }
  operator mpz_srcptr() const { return value; }
};

// One MPFR value with its own precision, NaN when constructed. Copies take
// the source's precision and value.
struct MPFR {
  mpfr_t value;

  explicit MPFR(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  MPFR(const MPFR& o) {
    mpfr_init2(value, mpfr_get_prec(o.value));
    mpfr_set(value, o.value, MPFR_RNDN);
  }
  MPFR& operator=(const MPFR& o) {
    if (this != &o) {
      mpfr_set_prec(value, mpfr_get_prec(o.value));
      mpfr_set(value, o.value, MPFR_RNDN);
    }
    return *this;
  }
  ~MPFR() { mpfr_clear(value); }

  operator mpfr_ptr() { return value; }
  operator mpfr_srcptr() const { return value; }
};

SINT AMInitVal(double x);

SINT pow2(unsigned n);
void pow2(SINT& out, unsigned n);
void pow2(mpz_ptr out, unsigned n);

unsigned bitsForValue(SINT v);
unsigned bitsForValue(mpz_srcptr v);
unsigned bitsForAddr(SINT n);
bool IsPow2(SINT v);
int hcf(int a, int b);

// A fraction num/den within tolerance of x, found by unit steps of the
// numerator or denominator.
void rational(double x, int* num, int* den, double tolerance);

// x rounded onto the grid of a fixed-point format (width, fractionBits,
// isSigned), saturated at its ends. The result is malloc'ed by this function
// and owned by the caller: release it with mpfr_clear() and free().
mpfr_ptr fpToFxP(mpfr_srcptr x, int width, int fractionBits, int isSigned, mpfr_rnd_t rnd);

// Word arithmetic at a width of 1..64 with wrap-around.
SINT AMAdd(SINT a, SINT b, int width);
SINT AMSub(SINT a, SINT b, int width);
SINT AMAdd(SINT a, SINT b, SINT c, int width, SINT* carry);
SINT AMSub(SINT a, SINT b, SINT c, int width, SINT* carry);
SINT AMMask(SINT a, int width);
// The low 64 bits of `bits` as a word of w >= 1 bits holds them: sign-extended
// from bit w - 1 (signed) or masked to w bits; all 64 bits from w = 64 up.
std::uint64_t fitWidth(std::uint64_t bits, int w, bool isSigned);
SINT AMShift(SINT a, SINT shift, bool isSigned, int width);

void AMShift_mpz(mpz_ptr out, mpz_srcptr in, int shift);
SINT mpzToSINT(mpz_srcptr v);
void sintToMPZ(mpz_ptr out, SINT v);

// Self-test of the word adders; prints each mismatch, returns 1.
int AMTest();

}  // namespace simulation

#endif
