// FPC, the internal extended floating-point format in which sums and
// products travel between the operators of adder trees and dot products
// without being normalised or range-checked after every step.
//
// An FPC value is a pair of signals: the value, sign | exponent (E bits) |
// mantissa (M bits), typed and ported as IEEE (E, M); and a three-bit
// unsigned exception (bit 2 infinity, bit 1 zero, bit 0 NaN; 0 for a
// number). Coming from IEEE (wE, wF), E = wE + 2: the biased exponent
// zero-extended, the two extra bits holding exponents beyond the IEEE
// range. The mantissa is either the IEEE fraction (M = wF, the FPC/IEEE
// form, hidden one) or an explicit one, M = wF + 2h + 1 bits holding h zero
// bits, the leading one, the fraction and h zero bits (the FPC form, value
// m 2^(e - bias - wF - h)).
#pragma once

#include <utility>

class Signal;

namespace opmath {

// The value and the exception signal.
using FPCPair = std::pair<Signal*, Signal*>;

constexpr int kFPCExceptionWidth = 3;
enum FPCException { kFPCNumber = 0, kFPCNaN = 1, kFPCZero = 2, kFPCInfinity = 4 };

}  // namespace opmath
