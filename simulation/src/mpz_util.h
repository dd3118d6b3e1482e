// Conversions between GMP integers and 64-bit machine words. The engine is
// built for 64-bit limbs and a 64-bit long (LP64); the asserts keep it so.
#ifndef SIMULATION_MPZ_UTIL_H
#define SIMULATION_MPZ_UTIL_H

#include <gmp.h>

namespace simulation {
namespace detail {

static_assert(GMP_NUMB_BITS == 64, "64-bit GMP limbs expected");
static_assert(sizeof(long) == 8, "LP64 platform expected");

inline void mpzSetS64(mpz_ptr out, long long v) { mpz_set_si(out, static_cast<long>(v)); }
inline void mpzSetU64(mpz_ptr out, unsigned long long v) {
  mpz_set_ui(out, static_cast<unsigned long>(v));
}
// Low 64 bits of the magnitude (the sign is ignored).
inline unsigned long long mpzLow64Magnitude(mpz_srcptr v) {
  return static_cast<unsigned long long>(mpz_getlimbn(v, 0));
}

}  // namespace detail
}  // namespace simulation

#endif
