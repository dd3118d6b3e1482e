// Floating-point cells: decoding, exact sums and products, one rounding.
#include "units/fpcell.h"

#include <algorithm>

namespace unitcore {

namespace {

// Computes add, multiply and fused multiply-add cells on bit patterns held as GMP integers.
// evaluate decodes the operands into terms of value sig * 2^exp, forms a product exactly where
// there is one, and passes finite results to round, which packs them; special classes leave early
// with a fixed pattern. The terms point into the object's own integers, which later steps
// overwrite, so a term is spent once sum or round has taken it, and one object cannot serve two
// evaluations at once. The last entry of params.floats is the result's format.
long bias(const FloatFormat& f) { return (1L << (f.wE - 1)) - 1; }
long allOnes(const FloatFormat& f) { return (1L << f.wE) - 1; }

long bitLength(mpz_srcptr v) { return static_cast<long>(mpz_sizeinbase(v, 2)); }

// out := sign | exponent field | fraction, the fraction taken from `fraction`.
void pack(bool negative, long exponentField, mpz_srcptr fraction, const FloatFormat& f, mpz_ptr out) {
    // out is built before fraction is read, so the two must be different integers. fraction must
    // stay below 2^wF, or the OR would change the exponent field.
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE));
    mpz_add_ui(out, out, static_cast<unsigned long>(exponentField));
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_ior(out, out, fraction);
}

void packSpecial(bool negative, long exponentField, unsigned long fraction, const FloatFormat& f, mpz_ptr out) {
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE));
    mpz_add_ui(out, out, static_cast<unsigned long>(exponentField));
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_add_ui(out, out, fraction);
}

// A NaN operand's sign and payload are not carried over: with 8 exponent and 23 fraction bits the
// result is 0x7F800001.
void nan(const FloatFormat& f, mpz_ptr out) { packSpecial(false, allOnes(f), 1, f, out); }
void infinity(bool negative, const FloatFormat& f, mpz_ptr out) { packSpecial(negative, allOnes(f), 0, f, out); }
void zero(bool negative, const FloatFormat& f, mpz_ptr out) { packSpecial(negative, 0, 0, f, out); }

}  // namespace

void FloatCellArithmetic::reserve(const CellParams& params) {
    // The widest exact sum: the result's precision, both terms (the product
    // counts both its factors) and guard bits.
    long bits = 64;
    for (const FloatFormat& f : params.floats) bits += 2 * (f.wF + 1);
    // The reservation only grows, and it is no limit, since GMP enlarges an integer that needs
    // more. Four formats of 23 fraction bits ask for 4 * 48 = 192 bits.
    if (bits <= mReservedBits) return;
    for (simulation::MPZ* v : {&mA, &mB, &mC, &mProduct}) mpz_realloc2(v->value, static_cast<mp_bitcnt_t>(bits));
    mReservedBits = bits;
}

void FloatCellArithmetic::decode(mpz_srcptr bits, const FloatFormat& f, bool subnormals, Term& t) {
    t.negative = mpz_tstbit(bits, static_cast<mp_bitcnt_t>(f.wE + f.wF)) != 0;
    mpz_tdiv_q_2exp(t.sig, bits, static_cast<mp_bitcnt_t>(f.wF));
    // sig is scratch here; the mask drops the sign bit still above the field.
    const long field = static_cast<long>(mpz_get_ui(t.sig) & static_cast<unsigned long>(allOnes(f)));
    mpz_tdiv_r_2exp(t.sig, bits, static_cast<mp_bitcnt_t>(f.wF));
    const bool fractionZero = mpz_sgn(t.sig) == 0;
    if (field == allOnes(f)) {
        t.cls = fractionZero ? Class::Infinity : Class::NaN;
    } else if (field == 0) {
        // A flushed subnormal keeps its fraction in sig, so later code must go by cls and not by
        // sig.
        t.cls = fractionZero || !subnormals ? Class::Zero : Class::Finite;
        t.exp = 1 - bias(f) - f.wF;
    } else {
        t.cls = Class::Finite;
        mpz_setbit(t.sig, static_cast<mp_bitcnt_t>(f.wF));
        // exp is the weight of the lowest significand bit: with 8 and 23 bits, 1.0 has field 127
        // and becomes 2^23 * 2^-23.
        t.exp = field - bias(f) - f.wF;
    }
}

// sig must be positive on entry, because GMP reports a length of one bit for zero, and it is
// overwritten.
void FloatCellArithmetic::round(bool negative, mpz_ptr sig, long exp, const CellParams& params, mpz_ptr out) {
    const FloatFormat& f = params.floats.back();
    const long emin = 1 - bias(f);
    const long msb = exp + bitLength(sig) - 1;
    // The weight of the result's last bit: the exponent unbounded, or held
    // at the subnormal grid.
    long last = msb - f.wF;
    // The grid matters just below the smallest normal even when subnormals are flushed. With wF =
    // 2, 7 * 2^(emin - 3) rounds on the grid from 3.5 to 4 and becomes 2^emin; without the grid it
    // is already exact, stays below 2^emin and is flushed to zero.
    if (params.subnormals || params.subnormalGrid) last = std::max(last, emin - f.wF);
    if (last > exp) {
        const auto shift = static_cast<mp_bitcnt_t>(last - exp);
        const bool roundBit = mpz_tstbit(sig, shift - 1) != 0;
        const bool sticky = mpz_scan1(sig, 0) < shift - 1;
        mpz_tdiv_q_2exp(sig, sig, shift);
        // Ties go to even unless tiesAway is set. With wF = 2, 10110 drops two bits holding
        // exactly one half, and the odd 101 goes up to 110; 11110 goes up to 1000, which the next
        // step halves.
        if (roundBit && (sticky || params.tiesAway || mpz_odd_p(sig))) mpz_add_ui(sig, sig, 1);
        if (bitLength(sig) > f.wF + 1) {  // rounded up to the next power of two
            mpz_tdiv_q_2exp(sig, sig, 1);
            ++last;
        }
    } else {
        mpz_mul_2exp(sig, sig, static_cast<mp_bitcnt_t>(exp - last));
    }
    // On the subnormal grid all bits may be shifted out; this must return before the length of sig
    // is used again.
    if (mpz_sgn(sig) == 0) return zero(negative, f, out);
    const long top = last + bitLength(sig) - 1;
    if (top > bias(f)) return infinity(negative, f, out);
    if (top < emin) {
        if (!params.subnormals) return zero(negative, f, out);
        return pack(negative, 0, sig, f, out);  // on the subnormal grid: the pattern is the significand
    }
    // A normal result has exactly wF + 1 bits here, and the leading one is implied by the exponent
    // field.
    mpz_clrbit(sig, static_cast<mp_bitcnt_t>(f.wF));
    pack(negative, top + bias(f), sig, f, out);
}

void FloatCellArithmetic::sum(Term& a, Term& b, const CellParams& params, mpz_ptr out) {
    const FloatFormat& f = params.floats.back();
    const long msbA = a.exp + bitLength(a.sig) - 1;
    const long msbB = b.exp + bitLength(b.sig) - 1;
    Term& big = msbA >= msbB ? a : b;
    Term& small = msbA >= msbB ? b : a;
    // A term below 2^t cannot move the sum across a rounding boundary of
    // the result (whose last bit weighs at least 2^(t + 2)), nor can any
    // other such term of its sign: it becomes one bit at 2^(t - 1), and the
    // sum stays a bounded integer however far apart the exponents are.
    const long t = std::min(big.exp, std::max(msbA, msbB) - f.wF - 1) - 2;
    // With wF = 2, adding 2^-40 to 1 (sig 4, exp -2) gives t = -5, so the small term becomes 2^-6.
    // The sum is then 65 * 2^-6, where the extra bit still breaks ties.
    if (std::min(msbA, msbB) < t) {
        mpz_set_ui(small.sig, 1);
        small.exp = t - 1;
    }
    const long exp = std::min(a.exp, b.exp);
    mpz_mul_2exp(a.sig, a.sig, static_cast<mp_bitcnt_t>(a.exp - exp));
    mpz_mul_2exp(b.sig, b.sig, static_cast<mp_bitcnt_t>(b.exp - exp));
    if (a.negative) mpz_neg(a.sig, a.sig);
    if (b.negative) mpz_neg(b.sig, b.sig);
    mpz_add(a.sig, a.sig, b.sig);
    if (mpz_sgn(a.sig) == 0) return zero(false, f, out);  // exact cancellation gives +0
    const bool negative = mpz_sgn(a.sig) < 0;
    mpz_abs(a.sig, a.sig);
    round(negative, a.sig, exp, params, out);
}

void FloatCellArithmetic::add(Term& a, Term& b, const CellParams& params, mpz_ptr out) {
    const FloatFormat& f = params.floats.back();
    if (a.cls == Class::NaN || b.cls == Class::NaN) return nan(f, out);
    if (a.cls == Class::Infinity || b.cls == Class::Infinity) {
        // Infinities of opposite sign have no sum.
        if (a.cls == b.cls && a.negative != b.negative) return nan(f, out);
        return infinity(a.cls == Class::Infinity ? a.negative : b.negative, f, out);
    }
    if (a.cls == Class::Zero && b.cls == Class::Zero) return zero(a.negative && b.negative, f, out);
    // A lone finite term still needs rounding, as the result's format may be narrower than the
    // term.
    if (a.cls == Class::Zero) return round(b.negative, b.sig, b.exp, params, out);
    if (b.cls == Class::Zero) return round(a.negative, a.sig, a.exp, params, out);
    sum(a, b, params, out);
}

void FloatCellArithmetic::evaluate(CellKind kind, const CellParams& params, mpz_srcptr const* operands, mpz_ptr out) {
    const FloatFormat& f = params.floats.back();
    Term a, b, c;
    a.sig = mA.value;
    b.sig = mB.value;
    c.sig = mC.value;
    decode(operands[0], params.floats[0], params.subnormals, a);
    decode(operands[1], params.floats[1], params.subnormals, b);

    if (kind == CellKind::FPAdd) {
        // Subtraction is a flipped sign, applied before the classes are looked at, so zeros and
        // infinities follow it too.
        b.negative = b.negative != params.negate;
        return add(a, b, params, out);
    }

    // The product a * b, exact.
    const bool invalid =
        (a.cls == Class::Infinity && b.cls == Class::Zero) || (a.cls == Class::Zero && b.cls == Class::Infinity);
    Term p;
    p.sig = mProduct.value;
    p.negative = a.negative != b.negative;
    if (a.cls == Class::NaN || b.cls == Class::NaN || invalid)
        p.cls = Class::NaN;
    else if (a.cls == Class::Infinity || b.cls == Class::Infinity)
        p.cls = Class::Infinity;
    else if (a.cls == Class::Zero || b.cls == Class::Zero)
        p.cls = Class::Zero;
    else {
        p.cls = Class::Finite;
        // The product keeps all its bits, so a fused operation rounds only after c is added.
        mpz_mul(p.sig, a.sig, b.sig);
        p.exp = a.exp + b.exp;
    }

    if (kind == CellKind::FPMul) {
        if (p.cls == Class::NaN) return nan(f, out);
        if (p.cls == Class::Infinity) return infinity(p.negative, f, out);
        if (p.cls == Class::Zero) return zero(p.negative, f, out);
        return round(p.negative, p.sig, p.exp, params, out);
    }

    // Read only now, so that a multiplication needs just two operands. negate flips the addend and
    // not the product, giving a * b - c.
    decode(operands[2], params.floats[2], params.subnormals, c);
    c.negative = c.negative != params.negate;
    add(p, c, params, out);
}

}  // namespace unitcore
