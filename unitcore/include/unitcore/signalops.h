// Signal operations: the vocabulary in which generators write netlists.
//
// Each operation adds cells (unitcore/cells.h) to the model of its first
// operand and returns a new signal on the result net. The cells are named
// under the first operand's base name after the given name, or after the
// operation when the name is empty; the result signal carries the same name.
// An enable signal, where an operation takes one, does not change the bits:
// it becomes the clock enable of the registers that scheduling inserts.
//
// Values. A fixed-point signal FixedPoint(w, f, s) has the value of its
// pattern (two's complement when s) times 2^-f; a signal of another format
// counts as the unsigned integer of its pattern, Unsigned(w). Two rules say
// how operands meet:
//   Rule A (arithmetic, comparison, selection): binary points aligned, each
//     operand extended by its own sign, the result exact. The union format
//     of operands has the largest fraction, is signed when any is, and has
//     the largest integer part, an unsigned operand in a signed union
//     counting one integer bit more.
//   Rule B (bitwise): operands aligned at bit 0, shorter ones extended by
//     their own sign, so a one-bit signed operand acts on every bit.
//
// Misuse (a null operand, a width that does not fit the operation) is a
// failed check.
#pragma once

#include <mpfr.h>

#include <string>
#include <utility>
#include <vector>

#include <simulation/amath.h>

#include "unitcore/signal.h"

// --- Constants. The raw value is a bit pattern taken modulo 2^w.

Signal* constant(CModel* model, const Type* type, SINT raw, const std::string& name = "", const std::string& base = "");
Signal* constant(CModel* model, const Type* type, const simulation::MPZ& raw, const std::string& name = "",
                 const std::string& base = "");
// The one-bit constants 0 and 1 (Unsigned(1)).
Signal* zero(CModel* model, const std::string& base = "");
Signal* one(CModel* model, const std::string& base = "");
// `value` rounded to the nearest multiple of 2^e, ties away from zero, with
// fraction -e in the fewest bits, unsigned unless negative.
Signal* constantFXP(CModel* model, mpfr_srcptr value, int e, const std::string& name = "",
                    const std::string& base = "");
// The n leading significant bits of pi, pi/2, pi/4 and 1/pi, truncated, in
// FixedPoint(n, n - 2), (n, n - 1), (n, n) and (n, n + 1), unsigned.
Signal* constantPi(CModel* model, int n, const std::string& name = "", const std::string& base = "");
Signal* constantPiO2(CModel* model, int n, const std::string& name = "", const std::string& base = "");
Signal* constantPiO4(CModel* model, int n, const std::string& name = "", const std::string& base = "");
Signal* constantOOPi(CModel* model, int n, const std::string& name = "", const std::string& base = "");
// atan(2^-i) as constantFXP with k fraction bits (e = -k).
Signal* constantAtan2ToMi(CModel* model, int k, int i, const std::string& name = "", const std::string& base = "");
// The constant 1 in (1, f, unsigned): one unit in x's last place.
Signal* ulp(Signal* x, const std::string& name = "");

// --- Views: the same net in another format, no logic.

// `type` of x's width.
Signal* reinterpret(Signal* x, const Type* type, const std::string& name = "");
// (w, f) signed or unsigned.
Signal* CastSigned(Signal* x, const std::string& name = "");
Signal* CastUnsigned(Signal* x, const std::string& name = "");
// x times 2^k: (w, f - k, s).
Signal* mul2si(Signal* x, int k, const std::string& name = "");
// The bit weights of x's top and bottom bit: w - f - 1 and -f.
int msbIdx(const Signal* x);
int lsbIdx(const Signal* x);

// --- Slices. Bit positions count from 0 at x's lowest bit; a position below
// 0 reads 0, one above x's top bit reads x's sign (0 when unsigned).

// Bits hi..lo (hi >= lo), in `type` (of hi - lo + 1 bits) or Unsigned.
Signal* range(Signal* x, int hi, int lo, const Type* type = nullptr, const std::string& name = "");
// The bits of x at the weights `type` covers, in `type`: the value of x cut
// onto type's grid (floor) and wrapped into its width. The flags have no
// effect on the bits.
Signal* rangeS(Signal* x, const FixedPoint* type, const std::string& name = "", bool flag = false);
Signal* rangeSE(Signal* x, const FixedPoint* type, Signal* en = nullptr, const std::string& name = "",
                bool flag1 = false, bool flag2 = false);
// The top n bits, weights kept: (n, f - (w - n), s). topRangeS is the same.
Signal* topRange(Signal* x, int n, const std::string& name = "");
Signal* topRangeS(Signal* x, int n, const std::string& name = "");
// The bottom n bits: (n, f, s).
Signal* bottomRangeS(Signal* x, int n, const std::string& name = "");
// Drops the bits below weight 2^p, as FixedPoint::trunc(type 1, p).
Signal* truncateToLSB(Signal* x, int p, const std::string& name = "");
// Bit i as Unsigned(1).
Signal* of(Signal* x, int i, const std::string& name = "");
// The top bit as Unsigned(1) (msbU) or Signed(1) (msb, which acts on every
// bit of a bitwise operation); the bottom bit as Unsigned(1).
Signal* msbU(Signal* x, const std::string& name = "");
Signal* msb(Signal* x, const std::string& name = "");
Signal* lsb(Signal* x, const std::string& name = "");
Signal* lsbU(Signal* x, const std::string& name = "");

// --- Packing. The result is `type` (of the total width) or Unsigned.

// The first operand in the most significant bits.
Signal* conc(Signal* a, Signal* b, const std::string& name = "", const Type* type = nullptr);
Signal* conc(Signal* a, Signal* b, Signal* c, const std::string& name = "", const Type* type = nullptr);
Signal* conc(Signal* a, Signal* b, Signal* c, Signal* d, const std::string& name = "", const Type* type = nullptr);
// The first element in the least significant bits.
Signal* conc(const std::vector<Signal*>& lsbFirst, const std::string& name = "", const Type* type = nullptr);
// A one above x's top bit: (w + 1, f, unsigned); 1.f for a fraction f.
Signal* addLeadingOne(Signal* x, const std::string& name = "");
// 1.fraction, negated when sign is 1: (w + 2, f, signed).
Signal* fracPadSignExtend2C(Signal* fraction, Signal* sign, Signal* en = nullptr, const std::string& name = "");

// --- Bitwise (Rule B): the widest operand's width, the first operand's
// fraction, signed when any is. The flags have no effect on the bits.

Signal* And(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Or(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Xor(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Nand(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Nor(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Xnor(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = false);
// Two or more operands.
Signal* And(const std::vector<Signal*>& operands, Signal* en = nullptr, const std::string& name = "",
            bool flag = false);
Signal* Or(const std::vector<Signal*>& operands, Signal* en = nullptr, const std::string& name = "", bool flag = false);
Signal* Xor(const std::vector<Signal*>& operands, Signal* en = nullptr, const std::string& name = "",
            bool flag = false);
Signal* Nand(const std::vector<Signal*>& operands, Signal* en = nullptr, const std::string& name = "",
             bool flag = false);
Signal* Nor(const std::vector<Signal*>& operands, Signal* en = nullptr, const std::string& name = "",
            bool flag = false);
// Every bit inverted, every bit reversed: x's format.
Signal* inv(Signal* x, Signal* en = nullptr, const std::string& name = "");
Signal* rev(Signal* x, Signal* en = nullptr, const std::string& name = "");
// Reductions to Unsigned(1): all bits set, any bit set, no bit set.
Signal* AndR(Signal* x, Signal* en = nullptr, const std::string& name = "");
Signal* OrR(Signal* x, Signal* en = nullptr, const std::string& name = "");
Signal* NOrR(Signal* x, Signal* en = nullptr, const std::string& name = "");

// --- Checks.

// A watch on the one-bit `condition` (a Watch cell, unitcore/cells.h): the
// first cycle in which it is 1, the running model reports the warning
// `warning` naming `path`. Kept in the netlist although nothing reads it.
void warnOnce(Signal* condition, const std::string& warning, const std::string& path);

// --- Arithmetic (Rule A, exact unless said otherwise).

// FixedPoint::add of the operands' formats.
Signal* add(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
// The sum of two or more terms, in the format of adding them one by one.
Signal* add(const std::vector<Signal*>& terms, Signal* en = nullptr, const std::string& name = "");
// Signed, one integer bit above the signed union: a - b.
Signal* sub(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
// As sub: a + b when addNotSub is 1, a - b when it is 0.
Signal* addSub(Signal* a, Signal* b, Signal* addNotSub, Signal* en = nullptr, const std::string& name = "");
// As add: a + b + carry (one unit in the result's last place); 0 while
// reset is 1.
Signal* addWithCarryAndReset(Signal* a, Signal* b, Signal* carry, Signal* reset, Signal* en = nullptr,
                             const std::string& name = "");
// FixedPoint::mul of the operands' formats.
Signal* mult(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
// The top k bits of the exact product, truncated (floor):
// (k, fa + fb - (wa + wb - k), sa or sb). The product never carries an
// extra rounding bit. The flag has no effect on the bits.
Signal* truncMult(Signal* a, Signal* b, int k, Signal* en = nullptr, const std::string& name = "", bool flag = false);
// For p in [1, 4): the n bits below its leading one (weight 2 or 1),
// truncated, in `type` (of n bits) or Fraction(n).
Signal* multNormNoLeadOne(Signal* p, int n, const FixedPoint* type = nullptr, Signal* en = nullptr,
                          const std::string& name = "");
// floor(x * c * 2^f') in n bits, f' = n - I, where I is the bit count of
// ceil(max |x| * |c|), plus one when the result is signed (when x is signed
// or c negative). The two integers choose the multiplier's hardware and
// have no effect on the bits.
Signal* fxpCstMult(Signal* x, mpfr_srcptr c, int n, Signal* en = nullptr, const std::string& name = "",
                   int architecture = 0, int stages = 0);

// --- Comparison and selection (Rule A).

Signal* compareEQ(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* compareNE(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* compareLT(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* compareLTE(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* compareGT(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* compareGTE(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
// In the union format.
Signal* Min(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
Signal* Max(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "");
// Input k for select value k, 0 beyond the inputs. The result has the data
// inputs' format when they all share one, else their union format.
Signal* mux(Signal* in0, Signal* in1, Signal* select, Signal* en = nullptr, const std::string& name = "");
Signal* mux(Signal* in0, Signal* in1, Signal* in2, Signal* in3, Signal* select, Signal* en = nullptr,
            const std::string& name = "");
Signal* mux(const std::vector<Signal*>& inputs, Signal* select, Signal* en = nullptr, const std::string& name = "");
// A table of the whitespace-separated integers of `numbers` (patterns of
// `type`, or Unsigned of the largest one's bits), indexed by select.
Signal* muxSelectEnc(Signal* select, const std::string& numbers, const FixedPoint* type = nullptr, Signal* en = nullptr,
                     const std::string& name = "");
// Entry i for address i (an unsigned pattern), 0 beyond the entries.
// Integer entries are patterns of `type`; MPFR entries are rounded to
// nearest, ties to even, onto the grid of the fixed-point `type` and must
// lie in its range. memoryBlock asks for a memory-block ROM (which
// scheduling registers) rather than logic.
Signal* table(Signal* address, const std::vector<SINT>& entries, const Type* type, Signal* en = nullptr,
              const std::string& name = "", bool memoryBlock = false);
Signal* table(Signal* address, const std::vector<simulation::MPZ>& entries, const Type* type, Signal* en = nullptr,
              const std::string& name = "", bool memoryBlock = false);
Signal* table(Signal* address, const std::vector<simulation::MPFR>& entries, const FixedPoint* type,
              Signal* en = nullptr, const std::string& name = "", bool memoryBlock = false);

// --- Shifts. Amounts are unsigned patterns and are used in full.

// Leading zeros of x's pattern (x's width when it is 0), in
// Unsigned(bitsForValue(w)).
Signal* lzc(Signal* x, Signal* en = nullptr, const std::string& name = "");
// x shifted left to its leading one, in x's format, and the shift (lzc).
std::pair<Signal*, Signal*> lzcShifter(Signal* x, Signal* en = nullptr, const std::string& name = "");
// x's pattern shifted left, top bits lost, in x's format (0 for an amount
// of w or more). maxShift only sizes the hardware.
Signal* leftShift(Signal* x, Signal* amount, int maxShift, Signal* en = nullptr, const std::string& name = "");
// x * 2^-amount, floor, in (w + n, f + n, s): exact for amounts up to n.
Signal* rightShift(Signal* x, Signal* amount, int n, Signal* en = nullptr, const std::string& name = "");
// x shifted right in its own format (arithmetic when signed), the bits
// shifted out dropped. maxShift only sizes the hardware.
Signal* rightShiftNoSticky(Signal* x, Signal* amount, int maxShift, Signal* en = nullptr, const std::string& name = "");
// v clamped to [0, limit] (limit >= 0), its integer part in
// Unsigned(bitsForValue(limit)), at least one bit.
Signal* saturateShiftValue(Signal* v, int limit, Signal* en = nullptr, const std::string& name = "");
// {the clamped value, Unsigned(1) set when v lay outside [0, limit]}.
std::vector<Signal*> saturateShiftValueReportSat(Signal* v, int limit, Signal* en = nullptr,
                                                 const std::string& name = "");

// --- Floating point.

// The classes of a floating-point value, each Unsigned(1).
struct _ExceptionSignals {
    Signal* zero;      // exponent 0 and (flushSubnormals or fraction 0)
    Signal* normal;    // exponent from 1 to 2^wE - 2
    Signal* infinity;  // exponent all ones, fraction 0
    Signal* nan;       // exponent all ones, fraction not 0
    Signal* fracZero;  // fraction 0
};
// On IEEE x as listed (a subnormal with flushSubnormals false sets none of
// the four classes); on FPLib x the classes are its code bits (0 zero,
// 1 normal, 2 infinity, 3 NaN). The flag has no effect on the bits.
_ExceptionSignals getExceptions(Signal* x, Signal* en, bool flushSubnormals, bool flag = false);

// x in the other encoding of its widths, `to`: IEEE as FPLib, its class
// becoming the code bits (a subnormal reads as zero, as FPLib has none), or
// FPLib as IEEE, a zero, infinity or NaN getting the IEEE fields of its
// class (a NaN keeps its fraction with the top bit set). x itself when it is
// in `to`'s encoding already.
Signal* fpRecode(Signal* x, const FloatingPoint* to, Signal* en = nullptr, const std::string& name = "");

// Arithmetic on IEEE operands of one format, the result in that format:
// rounded once to nearest, ties to even; subnormal operands and results
// flush to zeros of their sign unless the model's options enable
// subnormals (the floating-point cells of unitcore/cells.h give every
// case). fpMultAdd is a * b + c and fpMultSub a * b - c, fused. The flags
// have no effect on the bits.
Signal* fpAdd(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = true);
Signal* fpSub(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = true);
Signal* fpMul(Signal* a, Signal* b, Signal* en = nullptr, const std::string& name = "", bool flag = true);
Signal* fpMultAdd(Signal* a, Signal* b, Signal* c, Signal* en = nullptr, const std::string& name = "",
                  bool flag1 = true, bool flag2 = false);
Signal* fpMultSub(Signal* a, Signal* b, Signal* c, Signal* en = nullptr, const std::string& name = "",
                  bool flag = true);
