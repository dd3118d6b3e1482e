// Rounding shifts of GMP integers and integer views of MPFR significands
// (word access is in mpz_word.h).
#ifndef SIMULATION_MPZ_UTIL_H
#define SIMULATION_MPZ_UTIL_H

#include <gmp.h>
#include <mpfr.h>

#include "simulation/mpz_word.h"

namespace simulation {
namespace detail {

// out := in / 2^s rounded to nearest, ties to even, for in >= 0 and s > 0
// (the same on a word is in mpz_word.h).
inline void roundShiftRightEven(mpz_ptr out, mpz_srcptr in, mp_bitcnt_t s) {
  const bool half = mpz_tstbit(in, s - 1) != 0;
  const bool sticky = s > 1 && mpz_scan1(in, 0) < s - 1;
  mpz_fdiv_q_2exp(out, in, s);
  if (half && (sticky || mpz_odd_p(out))) mpz_add_ui(out, out, 1);
}

// A read-only integer view of the significand of a regular MPFR value, so
// that |x| = view * 2^exp2; the view's top limb has its top bit set. Reading
// the limbs in place avoids the reallocation of mpfr_get_z_2exp.
inline void mpfrSignificandView(mpz_ptr view, long* exp2, mpfr_srcptr x) {
  const mp_size_t n =
      static_cast<mp_size_t>((mpfr_get_prec(x) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS);
  mpz_roinit_n(view, static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x)), n);
  *exp2 = static_cast<long>(mpfr_get_exp(x)) - static_cast<long>(n) * GMP_NUMB_BITS;
}

}  // namespace detail
}  // namespace simulation

#endif
