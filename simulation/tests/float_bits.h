// IEEE bit patterns of machine floats, for the simulation tests.
#ifndef SIMULATION_FLOAT_BITS_H
#define SIMULATION_FLOAT_BITS_H

#include <cstdint>
#include <cstring>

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

}  // namespace simtest

#endif
