// Builders of operator units inside another generator's decomposition.
//
// A builder creates, in the model of its first operand, the unit of one
// operation with a new generator, wires it between the caller's signals,
// types its ports and returns new signals on its output nets; the unit is
// decomposed later like every other. Where a builder takes an enable, a null
// one means the model's constant-one net.
//
// The unit and its results are named "<name>_uid<N>", N the model's unit
// counter plus one (the counter is not changed), or after the builder when
// the name is empty ("castIEEEToFPC_uid<N>"); the unit's name is that text
// made local to the first operand's base name. An exception result adds
// "_exc". Operands without the format a builder needs are a failed check,
// reported from "opmath/builder_fp" wherever the builder is defined: each
// one lives beside the generator of its unit, and fxpRecip and
// hardDotProduct, which compose smaller parts, in the framework.
#pragma once

#include <mpfr.h>

#include <string>
#include <vector>

#include "opmath/fparith/fpc.h"

class Signal;

// |x| of an IEEE or FPLib x, in x's format.
Signal* fpAbs(Signal* x, Signal* en, std::string name);

// The casts into, within and out of FPC (opmath/fparith/fpc.h). `mantissa` is the
// result's mantissa width, positive: wF + 1 for the explicit form, a width
// wider by an even number for castFPCToFPC.
opmath::FPCPair castIEEEToFPC(Signal* x, Signal* en, std::string name, int mantissa);
opmath::FPCPair castIEEEToFPCIEEE(Signal* x, Signal* en, std::string name);
opmath::FPCPair castFPCToFPC(opmath::FPCPair x, Signal* en, std::string name, int mantissa);
// From the FPC form (E, M) to IEEE (E - 2, M - 1), and from the FPC/IEEE
// form (E, M) to IEEE (E - 2, M).
Signal* castFPCToIEEE(opmath::FPCPair x, Signal* en, std::string name);
Signal* castFPCIEEEToIEEE(opmath::FPCPair x, Signal* en, std::string name);

// 1/(1 + y) for a 52-bit fraction y in [0, 1), as a 53-bit fraction: a
// degree-2 table approximation r of 29 bits ("inv1o1pX.cache", key
// (28, 29, 2)), then one Newton step 2r - (1 + y) r^2 whose square of r
// needs one 27-bit multiplier. A result that would reach 1 (y close to 0)
// saturates at 1 - 2^-53. The units are named "invTab" and "invPE", the
// result "invYDP". x must be a fixed-point signal of 52 bits.
Signal* fxpRecip(Signal* x, Signal* en, std::string name);

// The dot product of a and b (IEEE signals of one format; b at least as long
// as a, which is not empty; b's extra elements unused). With the model
// options' soft dot product: products fpMul(a_j, b_j) named name + "mult_j"
// and a pairwise tree of fpAdd, level by level, named
// "<name>_add_tree_<level>_<k>", an odd one out carried to the next level.
// Otherwise one CFP_ScalarProduct unit, its result in a's format named
// "<name>_uid<N>".
Signal* hardDotProduct(std::vector<Signal*> a, std::vector<Signal*> b, Signal* en, std::string name);

// A restricted-range fused Horner unit (opmath/framework/hw_fp_fused_horner.h) on x
// for one polynomial (coefficients[0], a0 first), named
// "fpFusedHornerTest", made unique in the model; the result, in x's
// format, is named "polyEvalFP" + name.
Signal* fpHornerReducedExpert(Signal* x, Signal* en, std::string name,
                              std::vector<std::vector<mpfr_srcptr>> coefficients, int maxCS, int guardBits,
                              bool positiveOutput, bool positiveInput, int maxInExp);

// The square root and the reciprocal of an IEEE x (opmath/fparith/hw_fp_sqrt.h,
// opmath/fparith/hw_fp_inverse.h), correctly rounded to nearest when
// correctRounding is set, else faithful; the result in x's format (the same
// object), the unit's ports IEEE in x's widths.
Signal* fpSqrt(Signal* x, Signal* en, std::string name, bool correctRounding);
Signal* fpRecip(Signal* x, Signal* en, std::string name, bool correctRounding);

// arcsin x, arccos x and arctan x of an IEEE x (opmath/trig/hw_fp_arcsinx.h,
// opmath/trig/hw_fp_arccosx.h, opmath/trig/hw_fp_arctanx.h), in x's format.
Signal* fpArcsinX(Signal* x, Signal* en, std::string name);
Signal* fpArccosX(Signal* x, Signal* en, std::string name);
Signal* fpArctanX(Signal* x, Signal* en, std::string name);

// Floor and division of IEEE values (the result in x's format; fpFloor also
// of an FPLib x, its ports then typed FPLib). fpDiv divides x by y, y of its
// own widths, correctly rounded or faithful as `correctRounding` says, with
// the polynomial reciprocal.
Signal* fpFloor(Signal* x, Signal* en, std::string name);
Signal* fpDiv(Signal* x, Signal* y, Signal* en, std::string name, bool correctRounding);

// sin(pi x) and cos(pi x) of an IEEE x (opmath/trig/hw_fp_sinpix.h,
// opmath/trig/hw_fp_cospix.h), in x's format; the unit's ports are IEEE.
Signal* fpSinPiX(Signal* x, Signal* en, std::string name);
Signal* fpCosPiX(Signal* x, Signal* en, std::string name);

// --- Trigonometric sub-units on an IEEE x (opmath/trig/hw_fp_range_reduction.h,
// opmath/trig/hw_fp_sinx.h, opmath/trig/hw_fp_cosx.h); the units' ports are IEEE.

// frac(x / 2pi), in FloatingPoint(wE, 2 wF + k)
// (DMFloatRangeReduction::reducedFractionWidth).
Signal* fpRangeReduction(Signal* x, Signal* en, std::string name);
// sin(x) and cos(x) on the range-reduced datapath, in x's format.
Signal* fpSinX(Signal* x, Signal* en, std::string name);
Signal* fpCosX(Signal* x, Signal* en, std::string name);

class FloatingPoint;

// The arithmetic on FPC values (opmath/fparith/fpc.h). `rounding` is the rounding
// type, 0 to nearest (ties to even), 1 toward minus infinity, 2 toward plus
// infinity, 3 toward zero.
//
// The product of two IEEE (E, F) values in the FPC form (E + 2, F + 1), and
// in the FPC/IEEE form (E + 2, F).
opmath::FPCPair fpcMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding);
opmath::FPCPair fpcIEEEMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding);
// x + y, or x - y while `select` is 1 (a null select ties the unit's select
// input to constant zero): of two FPC (E, F) pairs into (E, F + 2), and of
// two FPC/IEEE (E, F) pairs, rounded, into (E, F).
opmath::FPCPair fpcAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                       int rounding);
opmath::FPCPair fpcIEEEAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                           int rounding);
// An FPC (E, F) pair normalised and rounded to (E, Ft + 1) for the IEEE
// target of fraction width Ft; the exponent width stays E.
opmath::FPCPair fpcNorm(opmath::FPCPair x, Signal* en, std::string name, const FloatingPoint* target, int rounding);
