// Number helpers of the layer: the fixed-point type that best holds given
// constants, the conversion of dialog values into the engine's fixed-point
// words, and the bit pattern and range of a float in any (wE, wF) format.
#pragma once

#include <cstddef>

#include <mpfr.h>

#include <simulation/amath.h>
#include <simulation/amath_types.h>

// A fixed-point type: the value is the word (read in two's complement when
// signed) times 2^-fractionLength. fractionLength may exceed wordLength.
struct BestDataType {
    bool isSigned;
    int wordLength;
    int fractionLength;
};

// The type that holds `value`: signed when it is negative; fractionLength
// the position of its lowest set bit below the binary point (0 for whole
// numbers); integer bits those of its integer part, plus one when signed.
// Types wider than 64 bits first give up leading zero fraction bits of a
// small value, then low fraction bits, the value then being rounded. Zero
// gives an unsigned bit; NaN and infinities count as absent.
BestDataType determineBestDataType(double value);
// One type for all the values: the largest integer part and the largest
// fraction taken separately, signed when any value is negative.
BestDataType determineBestDataTypeForArray(const double* values, std::size_t count);
// The same over the real parts and, when `imag` is not null, the imaginary
// parts of `count` complex values.
BestDataType determineBestDataTypeForVectorComplex(const double* real, const double* imag, std::size_t count);

// Writes into `out` (whose value the caller has initialised) the fixed-point
// word of `value` in the type (width, fraction, isSigned): value * 2^fraction
// rounded to the nearest integer, ties away from zero, then saturated to the
// type's range; NaN gives 0. `out` becomes a fixed-point word.
void roundSatDoubleToWideTypedFormat(double value, int width, int fraction, bool isSigned,
                                     simulation::WideTypedFormat& out);
// Saturates the integer of a fixed-point word to (width, isSigned).
void roundSatWideTypedFormat(simulation::WideTypedFormat& word, int width, bool isSigned);
// out := m * 2^scale rounded to the nearest integer, halves away from zero,
// then saturated to a word of `width` bits (two's complement when signed).
// This is how a constant takes a fixed-point type: the simulation of a
// dialog value and the hardware generated for it both quantise through it.
// out may be m.
void roundSatScaledToWord(mpz_ptr out, mpz_srcptr m, long scale, int width, bool isSigned);

namespace unitcore {

// The bit pattern of `value` in the IEEE-style format (wE, wF): sign, biased
// exponent, fraction (truncated toward zero; values below 2^emin packed as
// subnormals). With `withCode`, two code bits above the sign: 0 zero,
// 1 normal or subnormal, 2 infinity, 3 NaN. A NaN has sign 0 and the
// fraction 1, or only its top bit with `quietNaN`. A finite value beyond the
// largest or below the smallest subnormal of the format is a failed check.
simulation::MPZ packFloatingPointToMPZ(mpfr_srcptr value, int wE, int wF, bool withCode, bool quietNaN);

// `v`, just rounded to nearest at the precision wF + 1 with ternary
// `inexact`, brought into the range of the format (wE, wF) as the
// floating-point cells do: past the largest finite value an infinity; below
// the normal range a subnormal rounded to nearest once, or without
// `subnormals` a zero of its sign.
void fitIntoFormat(mpfr_ptr v, int inexact, int wE, int wF, bool subnormals);

}  // namespace unitcore
