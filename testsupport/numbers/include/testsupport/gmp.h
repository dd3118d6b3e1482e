// GMP integers for tests: the simulation engine's RAII integer (0 when made,
// copies that never share storage, moves that swap) and the conversions
// tests print and build their expected values with.
#pragma once

#include <gmp.h>

#include <string>

#include <simulation/amath.h>

namespace testsupport {

using Mpz = simulation::MPZ;

// The integer of `text` in `base` (0 for C prefixes); throws
// std::invalid_argument for text GMP does not read.
Mpz mpzOf(const char* text, int base = 10);

// Lower-case hexadecimal digits, a '-' before negative values.
std::string hexOf(mpz_srcptr value);

}  // namespace testsupport
