// What the FPC normaliser, adder-subtracters and multipliers share: the
// rounding types, the round-up decision, and the datapaths and reference
// models that each pair of classes (explicit mantissa, FPC/IEEE form) has
// in common.
#pragma once

#include <mpfr.h>

#include <vector>

#include <unitcore/generator.h>

class Signal;

namespace opmath {

// Rounding types: 0 to nearest (ties to even), 1 toward minus infinity,
// 2 toward plus infinity, 3 toward zero.
constexpr bool isRoundingType(int type) { return type >= 0 && type <= 3; }
// MPFR's mode of a rounding type.
mpfr_rnd_t roundingMode(int type);

// Whether to add one unit at the kept lsb of a magnitude of sign `sign`:
// `guard` is the first bit below the lsb and `sticky` the OR of all bits
// further down. Null for rounding toward zero, which never adds.
Signal* roundUp(int type, Signal* sign, Signal* lsb, Signal* guard, Signal* sticky, Signal* en);

// The widths an FPC decomposition read from its value ports.
struct FPCWidths {
    unsigned e;
    unsigned m;
};

// The adder-subtracters' netlist on unit (ports x value, x exception,
// y value, y exception, select, enable), failures naming `className` and
// `source`. ieeeForm: the complete rounding adder of the FPC/IEEE form;
// else the aligning adder of the explicit form, two bits wider.
FPCWidths decomposeFPCSum(CMathFunc* unit, int roundingType, bool ieeeForm, const char* className, const char* source);
// in[0] + in[1], or in[0] - in[1] when the select in[2] is 1, then every
// further element added or subtracted alike, at precisions[0].
void fpcSumReference(std::vector<NumValue>& out, const std::vector<NumValue>& in,
                     const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings);

// The multipliers' netlist on unit (ports x, y, enable): the rounded
// product of two IEEE values, its mantissa with the explicit leading one
// (wF + 1 bits) or without it (wF bits).
FPCWidths decomposeFPCProduct(CMathFunc* unit, int roundingType, bool explicitOne, const char* className,
                              const char* source);
// in[0] * in[1] at precisions[0].
void fpcProductReference(std::vector<NumValue>& out, const std::vector<NumValue>& in,
                         const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings);

}  // namespace opmath
