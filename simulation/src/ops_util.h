// Helpers shared by the operators: 32-bit control arithmetic without
// overflow or division traps, and checked access to operands, so that a
// short operand set is reported as a restriction instead of reading past a
// list. Shifts, masks and low words of integers are in mpz_word.h.
#ifndef SIMULATION_OPS_UTIL_H
#define SIMULATION_OPS_UTIL_H

#include <gmp.h>

#include <cstddef>
#include <cstdint>

#include "simulation/execution_ops.h"
#include "simulation/mpz_word.h"

namespace simulation {
namespace detail {

// a + b wrapping in 32 bits.
inline int wrapAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Truncating remainder as in C, defined everywhere: x rem -1 is 0 (C traps
// on INT_MIN % -1) and a zero modulus leaves x.
inline int truncRem(int x, int m) {
  if (m == 0) return x;
  if (m == -1) return 0;
  return x % m;
}

// Remainder in [0, m) for m > 0.
inline long long floorMod(long long x, long long m) {
  const long long r = x % m;
  return r < 0 ? r + m : r;
}

// Control operand k, or null (and a restriction) when it is missing.
const FixedRef* ctrlRef(const POperands<FixedRef>& ops, std::size_t k);
// Control operand k as a signed 32-bit number; a missing one reads 0.
inline int ctrlValue(const POperands<FixedRef>& ops, std::size_t k) {
  const FixedRef* r = ctrlRef(ops, k);
  return r ? low32(r->getRef()) : 0;
}
inline bool ctrlFlag(const POperands<FixedRef>& ops, std::size_t k) {
  return ctrlValue(ops, k) != 0;
}
// Writes control operand k; a missing operand is a restriction.
void setCtrl(POperands<FixedRef>& ops, std::size_t k, int value);
// Data operand k, or null (and a restriction) when it is missing.
FixedRef* dataRef(POperands<FixedRef>& ops, std::size_t k);

}  // namespace detail
}  // namespace simulation

#endif
