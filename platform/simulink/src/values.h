// Signal elements as numbers and stored integers: what the Stimulus writes
// and the Recorder reads.
#pragma once

#include "datatypes.h"

#include <gmpxx.h>

#include <string>

namespace slhost::detail {

// One real element of the type from a real-world value, which the type must
// hold exactly (no rounding, no overflow). Throws std::invalid_argument.
void encodeValue(const DataType& type, double value, unsigned char* element);
// One real element from its stored integer (integer and fixed-point types),
// which must fit the word. Throws std::invalid_argument.
void encodeStored(const DataType& type, const mpz_class& stored, unsigned char* element);

// The stored integer of an element of an integer or fixed-point type.
mpz_class storedOf(const DataType& type, const unsigned char* element);
// A custom type's element holding an integer in two's complement over all
// its bytes, least significant byte first; the integer must fit them as a
// signed or as an unsigned number.
void encodeCustomWords(const DataType& type, const mpz_class& value, unsigned char* element);
// The real-world value of an element of a type the fixed-point services
// describe (floats, integers, fixed point, scaled doubles).
double valueOf(const DataType& type, const unsigned char* element);

}  // namespace slhost::detail
