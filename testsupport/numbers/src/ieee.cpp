/*
 * Converts between bit patterns and MPFR values and draws operand patterns for bit-for-bit
 * comparisons. The sampler works along two paths: random draws put sign, exponent field and
 * fraction together as integers, while ties are computed in mValue and packed by ieeePattern, with
 * a random draw in place of a value the format does not hold. mFraction and mValue are scratch
 * storage that later calls overwrite, and the draws advance mRandom, so the order of calls decides
 * the operands.
 */
#include "testsupport/ieee.h"

#include <algorithm>

namespace testsupport {

MpfrExponentRange::MpfrExponentRange(mpfr_exp_t emin, mpfr_exp_t emax)
    : mEmin(mpfr_get_emin()), mEmax(mpfr_get_emax()) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
}

// With wE = 8 and wF = 23 the range is -148 to 128: the smallest subnormal is 1/2 * 2^-148 =
// 2^-149, and every finite value lies below 2^128.
MpfrExponentRange::MpfrExponentRange(IeeeFormat f) : MpfrExponentRange(f.emin() - f.wF + 1, f.bias() + 1) {}

MpfrExponentRange::~MpfrExponentRange() {
    mpfr_set_emin(mEmin);
    mpfr_set_emax(mEmax);
}

bool ieeePattern(mpz_ptr out, mpfr_srcptr v, IeeeFormat f) {
    Mpz field, fraction;
    if (mpfr_regular_p(v)) {
        // v = m 2^e with m in [1, 2); a subnormal has the exponent of the
        // smallest normal and no hidden bit.
        const long e = mpfr_get_exp(v) - 1;
        const long scale = std::max(e, f.emin());
        // The exponent less the minimal precision is the weight of v's lowest set bit, which must
        // not lie below the format's last place. With wF = 23, 1 + 2^-24 gives 1 - 25 = -24 < -23
        // and is refused.
        if (e > f.bias() || mpfr_get_exp(v) - mpfr_min_prec(v) < scale - f.wF) return false;
        Mpfr scaled(mpfr_get_prec(v));
        mpfr_abs(scaled.value, v, MPFR_RNDN);
        mpfr_mul_2si(scaled.value, scaled.value, f.wF - scale, MPFR_RNDN);  // exact: only the exponent moves
        mpfr_get_z(fraction.value, scaled.value, MPFR_RNDN);
        if (e >= f.emin()) {
            // With wE = 8 and wF = 23, 1.5 is 0xC00000 here; without bit 23, the hidden one,
            // 0x400000 remains and the field is 127. A subnormal skips this and keeps field 0.
            mpz_clrbit(fraction.value, static_cast<mp_bitcnt_t>(f.wF));
            mpz_set_si(field.value, e + f.bias());
        }
    } else if (!mpfr_zero_p(v)) {
        return false;
    }
    // The sign comes from the sign bit, not from a comparison, so -0 keeps it. Each shift leaves
    // zeros where the next part goes.
    mpz_set_ui(out, mpfr_signbit(v) ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE));
    mpz_add(out, out, field.value);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wF));
    mpz_ior(out, out, fraction.value);
    return true;
}

void ieeeValue(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) {
    Mpz fraction, field;
    mpz_fdiv_r_2exp(fraction.value, bits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_fdiv_q_2exp(field.value, bits, static_cast<mp_bitcnt_t>(f.wF));
    const bool negative = mpz_tstbit(field.value, static_cast<mp_bitcnt_t>(f.wE)) != 0;
    mpz_fdiv_r_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(f.wE));
    const long e = static_cast<long>(mpz_get_ui(field.value));
    if (e == (1L << f.wE) - 1) {
        if (mpz_sgn(fraction.value) != 0)
            mpfr_set_nan(out);
        else
            mpfr_set_inf(out, negative ? -1 : 1);
        return;
    }
    // Only normals get the hidden bit back. Field 0 shares the exponent of field 1: with wE = 8
    // and wF = 23, pattern 1 is 2^(1 - 127 - 23) = 2^-149.
    if (e != 0) mpz_setbit(fraction.value, static_cast<mp_bitcnt_t>(f.wF));
    mpfr_set_z_2exp(out, fraction.value, (e == 0 ? 1 : e) - f.bias() - f.wF, MPFR_RNDN);
    // Negation comes last, as a zero fraction is converted to +0 and becomes -0 only here.
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
}

IeeeSampler::IeeeSampler(IeeeFormat f, unsigned long seed) : mF(f), mRandom(seed), mValue(f.wF + 1) {}

void IeeeSampler::draw(mpz_ptr out, mpz_srcptr near) {
    const unsigned kind = static_cast<unsigned>(mRandom.engine()() % 16);
    const long allOnes = (1L << mF.wE) - 1;
    long field = 1 + static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(allOnes - 1));
    fraction(mFraction.value);
    if (kind == 0) {
        special(out);
        return;
    }
    if (kind <= 2) field = 0;  // a subnormal
    if (kind >= 3 && kind <= 8 && near) {
        const long other = exponentField(near);
        const long spread = mF.wF + 3;
        // At most wF + 3 to either side of near's field, 26 places for wF = 23, so that the two
        // significands overlap or just miss each other. The clamp below keeps the result finite.
        field = other - spread + static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(2 * spread + 1));
        field = std::max(0L, std::min(allOnes - 1, field));
    }
    assemble(out, mRandom.engine()() % 2 != 0, field, mFraction.value);
}

void IeeeSampler::addTie(mpz_srcptr a, mpz_ptr b) { halfUlpMultiple(a, b, 0); }

void IeeeSampler::fmaTie(mpz_ptr a, mpz_ptr b, mpz_ptr c) {
    draw(c);
    const long k = smallExponent(2);
    mpfr_set_ui_2exp(mValue.value, 1, k, MPFR_RNDN);
    packOrDraw(b);
    // The factor 2^-k cancels b: with c = 1, wF = 23 and k = 1, b = 2 and, for instance, a = 3 *
    // 2^-25 multiply to 3 * 2^-24, which is 1.5 ulps of c.
    halfUlpMultiple(c, a, -k);
}

void IeeeSampler::mulTie(mpz_ptr a, mpz_ptr b) {
    mpfr_set_ui_2exp(mValue.value, 3, smallExponent(10) - 1, MPFR_RNDN);
    if (mRandom.engine()() % 2) mpfr_neg(mValue.value, mValue.value, MPFR_RNDN);
    packOrDraw(a);
    mpfr_set_ui_2exp(mValue.value, 1, -mF.wF, MPFR_RNDN);
    mpfr_add_ui(mValue.value, mValue.value, 1, MPFR_RNDN);
    mpfr_mul_2si(mValue.value, mValue.value, smallExponent(10), MPFR_RNDN);
    packOrDraw(b);
}

long IeeeSampler::exponentField(mpz_srcptr x) const {
    Mpz field;
    mpz_fdiv_q_2exp(field.value, x, static_cast<mp_bitcnt_t>(mF.wF));
    mpz_fdiv_r_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(mF.wE));
    return static_cast<long>(mpz_get_ui(field.value));
}

void IeeeSampler::fraction(mpz_ptr out) {
    mRandom.signedOperand(out, static_cast<unsigned>(mF.wF));
    // The remainder is never negative: -1 becomes all ones, and the most negative value the top
    // bit alone.
    mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wF));
}

void IeeeSampler::assemble(mpz_ptr out, bool negative, long field, mpz_srcptr fraction) const {
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wE));
    mpz_add_ui(out, out, static_cast<unsigned long>(field));
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wF));
    mpz_ior(out, out, fraction);
}

// Zeros, infinities, NaN, the smallest and largest normals and subnormals,
// one.
void IeeeSampler::special(mpz_ptr out) {
    const long allOnes = (1L << mF.wE) - 1;
    Mpz f;
    const bool negative = mRandom.engine()() % 2 != 0;
    switch (mRandom.engine()() % 8) {
        case 0:
            assemble(out, negative, 0, f.value);
            return;
        case 1:
            assemble(out, negative, allOnes, f.value);
            return;
        case 2:
            fraction(f.value);
            // With no fraction bit set the pattern would be an infinity.
            mpz_setbit(f.value, 0);
            assemble(out, negative, allOnes, f.value);
            return;
        case 3:
            assemble(out, negative, 1, f.value);
            return;
        case 4:
            mpz_setbit(f.value, static_cast<mp_bitcnt_t>(mF.wF));
            mpz_sub_ui(f.value, f.value, 1);
            assemble(out, negative, allOnes - 1, f.value);
            return;
        case 5:
            mpz_set_ui(f.value, 1);
            assemble(out, negative, 0, f.value);
            return;
        case 6:
            mpz_setbit(f.value, static_cast<mp_bitcnt_t>(mF.wF));
            mpz_sub_ui(f.value, f.value, 1);
            assemble(out, negative, 0, f.value);
            return;
        default:
            assemble(out, negative, (1L << (mF.wE - 1)) - 1, f.value);
            return;
    }
}

// A random exponent in [-limit, limit] that the format holds with room.
long IeeeSampler::smallExponent(long limit) {
    // With wE = 5 the bias is 15 and the limit at most 7, so the exponents of two factors add up
    // to -14 to 14, within the normal range.
    limit = std::min(limit, (mF.bias() - 1) / 2);
    return static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(2 * limit + 1)) - limit;
}

// The pattern of mValue when the format holds it exactly, else a draw.
void IeeeSampler::packOrDraw(mpz_ptr out) {
    if (!mpfr_regular_p(mValue.value) || !ieeePattern(out, mValue.value, mF)) draw(out);
}

// out := an odd multiple of half an ulp of the normal x, times 2^k, below x;
// x is redrawn as a normal first when it is none.
void IeeeSampler::halfUlpMultiple(mpz_srcptr x, mpz_ptr out, long k) {
    long field = exponentField(x);
    if (field == 0 || field == (1L << mF.wE) - 1) field = mF.bias();
    const long lastBit = field - mF.bias() - mF.wF;  // the weight of x's ulp
    // One of 1, 3, ... 15, which makes the value 0.5 to 7.5 ulps of x; an even number would give
    // whole ulps and no tie.
    const unsigned long odd = 2 * (mRandom.engine()() % 8) + 1;
    mpfr_set_ui_2exp(mValue.value, odd, lastBit - 1 + k, MPFR_RNDN);
    if (mRandom.engine()() % 2) mpfr_neg(mValue.value, mValue.value, MPFR_RNDN);
    packOrDraw(out);
}

}  // namespace testsupport
