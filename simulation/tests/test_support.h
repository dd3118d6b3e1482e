// Shared helpers of the simulation tests: IEEE bit patterns, a scoped
// throwing restriction handler and random GMP operands.
#ifndef SIMULATION_TEST_SUPPORT_H
#define SIMULATION_TEST_SUPPORT_H

#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "simulation/amath.h"
#include "simulation/messages.h"

namespace simtest {

// IEEE bit patterns of machine floats and back.
inline std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline std::uint32_t bitsOf(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
inline float floatOf(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Installs a throwing restriction handler for one test and restores the
// default afterwards.
class ThrowingRestrictions {
 public:
  ThrowingRestrictions() { simulation::UnreachableHandler::setUnreachableHandler(&m_handler); }
  ~ThrowingRestrictions() { simulation::UnreachableHandler::setUnreachableHandler(nullptr); }

 private:
  simulation::ThrowingUnreachableHandler m_handler;
};

// Random integers of a given two's complement width, with a bias toward the
// edges of the range (0, +-1, the extremes) where carries and signs go wrong.
class RandomOperands {
 public:
  explicit RandomOperands(unsigned long seed) : m_engine(seed) {
    gmp_randinit_mt(m_state);
    gmp_randseed_ui(m_state, seed);
  }
  ~RandomOperands() { gmp_randclear(m_state); }
  RandomOperands(const RandomOperands&) = delete;
  RandomOperands& operator=(const RandomOperands&) = delete;

  // Uniform over the signed range [-2^(w-1), 2^(w-1)) or one of its edges.
  void signedOperand(mpz_ptr out, unsigned w) {
    switch (m_engine() % 8) {
      case 0:
        mpz_set_si(out, static_cast<long>(m_engine() % 3) - 1);
        return;
      case 1:  // most negative
        mpz_set_ui(out, 0);
        mpz_setbit(out, w - 1);
        mpz_neg(out, out);
        return;
      case 2:  // most positive
        mpz_set_ui(out, 0);
        mpz_setbit(out, w - 1);
        mpz_sub_ui(out, out, 1);
        return;
      default:
        mpz_urandomb(out, m_state, w);
        mpz_set_ui(m_half, 0);
        mpz_setbit(m_half, w - 1);
        mpz_sub(out, out, m_half);
    }
  }
  std::mt19937_64& engine() { return m_engine; }

 private:
  std::mt19937_64 m_engine;
  gmp_randstate_t m_state;
  simulation::MPZ m_half;
};

}  // namespace simtest

#endif
