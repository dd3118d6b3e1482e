// MPFR values for tests: the simulation engine's RAII value, made at a given
// precision (NaN until set); copies take the source's precision and value.
#pragma once

#include <mpfr.h>

#include <simulation/amath.h>

namespace testsupport {

using Mpfr = simulation::MPFR;

}  // namespace testsupport
