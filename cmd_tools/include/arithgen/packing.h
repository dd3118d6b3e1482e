// Number packing: between the MPFR values the core generator computes with
// and the bit images that stimulus and response files carry.
//
// Images, from the most significant bit:
//   - FloatingPoint (wE, wF): sign, biased exponent (bias 2^(wE-1) - 1), the
//     fraction without its hidden bit. Exponent all ones is infinity (fraction
//     0) or NaN; exponent 0 is zero or a subnormal.
//   - FPLib (wE, wF): the same under two code bits, 0 zero, 1 a number,
//     2 infinity, 3 NaN.
//   - FixedPoint (w, f, s): the value times 2^f as a w-bit word, two's
//     complement when signed.
// MPFR's convention is kept throughout: a regular value is m * 2^E with m in
// [0.5, 1), so its IEEE exponent is E - 1.
//
//   - FPCValue (E, wF), the value of an FPC pair: the FloatingPoint (E, wF)
//     layout, its exponent field E bits of two's complement biased with the
//     bias of the IEEE format it came from, 2^(E-3) - 1. It has no special
//     patterns: zero, infinity and NaN are told by the pair's exception word
//     (1 NaN, 2 zero, 4 infinity), the port right after the value.
// A port's number type is exactly one of the three; the predicates test
// FixedPoint, then FPLib, then FloatingPoint (FPLib derives from it), and a
// type of none of them is a failed check.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/generator.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

// The value port of an FPC pair, typed FloatingPoint(E, wF) for the units.
class FPCValue : public FloatingPoint {
public:
    FPCValue(int wE, int wF) : FloatingPoint(wE, wF) {}
    static const FPCValue* get(int wE, int wF);
    // The exponent width of the IEEE format of the pair's numbers.
    int ieeeExp() const { return exp() - 2; }
};

bool isFixedPoint(const PortSpec& port);
bool isFloatingPoint(const PortSpec& port);
bool isFPLib(const PortSpec& port);
// The IEEE-style format of a FloatingPoint or FPLib type, else null.
const FloatingPoint* floatingFormat(const Type* type);
const FixedPoint* fixedFormat(const Type* type);
// The format stimuli of a port are drawn in: an FPC value takes the numbers
// of its IEEE format; other floating-point types their own.
const FloatingPoint* stimulusFormat(const Type* type);

// The image of `value` in `type` (FloatingPoint layout, or with
// `exceptionBits` the FPLib layout). NaN packs with the quiet pattern when
// the record's quietNaN is set. A regular value outside the format's
// exponents (subnormals only with the record's subnormals) is a failed check.
simulation::MPZ packFloatingPointToMPZ(mpfr_srcptr value, const FloatingPoint& type, const TestingOptions& options,
                                       bool exceptionBits);
// The image in `type`, saturated to its range: the value times 2^f cut
// toward zero; zero and NaN give 0.
simulation::MPZ packFixedPointToMPZ(mpfr_srcptr value, const FixedPoint& type);
// The image of an FPC value: a zero its sign alone, an infinity and NaN
// the zero-extended IEEE patterns. A regular value outside the exponents is
// a failed check.
simulation::MPZ packFPCValue(mpfr_srcptr value, const FPCValue& type);
// The number an FPC value image holds when its exception word is 0.
void unpackFPCValue(mpfr_ptr out, mpz_srcptr bits, const FPCValue& type);
// The exponents (of 1.f 2^E) an FPC value holds.
struct FPCExponents {
    long smallest, largest;
};
FPCExponents fpcExponents(const FPCValue& type);
// Port k is the exception word of an FPC pair (it follows an FPC value).
bool isFPCExceptionWord(const PortSpecList& ports, size_t k);
// Stimuli and expected results: the exception word after each FPC value set
// to the value's class.
void pairFPCExceptionWords(const PortSpecList& ports, std::vector<NumValue>& values);
// Read values: each FPC value turned into the zero, infinity or NaN its
// exception word flags (keeping the value's sign).
void applyFPCExceptionWords(const PortSpecList& ports, std::vector<NumValue>& values);

// The value of a FloatingPoint image (with `exceptionBits` an FPLib image) at
// `precision` bits: zeros, subnormals, normal numbers, infinities and NaN.
void unpackFloatingPoint(mpfr_ptr out, mpz_srcptr bits, int wE, int wF, bool exceptionBits);

// A value read from a file: the image in `in.bits` turned into a value of the
// port's number type (precision wF + 1, or the fixed-point width, at least
// 2), keeping the don't-care mark; another type gives no value.
NumValue bitImageToValue(const NumValue& in, const Type* type);
// The value within the range of `type`: an infinity goes to the bound of its
// sign, NaN to the upper bound.
NumValue saturateToFixedPoint(const NumValue& in, const FixedPoint& type);

// The smallest positive value of a format (with subnormals the smallest
// subnormal) and its largest finite value; `internal` takes the internal
// format, whose exponents reach one further at both ends.
void smallestFloatingPoint(mpfr_ptr out, int wE, int wF, bool internal, bool subnormals);
void largestFloatingPoint(mpfr_ptr out, int wE, int wF, bool internal);

// The low `width` bits of `value` (two's complement for a negative one) as
// "0"/"1" text, most significant first; with `dontCare` every character is
// "-".
std::string bitImageText(mpz_srcptr value, int width, bool dontCare);
// A narrow column (valid, channel, enable): format 1 " %08X ", 2 " %d ",
// anything else `width` binary digits (all ones from 2^width up).
void printWordImage(std::FILE* file, std::uint64_t value, int width, int format);
// A port column: format 0 the fixed-width binary text of bitImageText, 1 the
// image in octal, 2 in decimal, anything else in binary without padding.
void printBigImage(std::FILE* file, mpz_srcptr value, int width, int format, bool dontCare);

}  // namespace arithgen
