// The explicit FPC arithmetic on values.
#include "fparith/fpc_model.h"

#include <algorithm>

namespace opmath::fpcmodel {

namespace {

// Models floating-point addition on integers, with a value held as class, sign, biased exponent
// and integer mantissa. A value enters through fromIeee, may gain bits in widened, is added by sum
// without normalising or rounding, and is brought back to wF + 1 bits by normalised before toIeee
// reads it. The headroom counts the bits above the position of the leading one that the exponent
// refers to, and every step that widens the mantissa must keep it in step.
bool isNumber(const Value& v) { return v.exception == kFPCNumber; }

long biasOf(int wE) { return (1L << (wE - 1)) - 1; }

// Whether the rounding type rounds the magnitude up: to nearest above the
// half or at the half with an odd last bit; toward minus (plus) infinity a
// negative (positive) inexact value; never toward zero.
bool roundsUp(int type, bool negative, bool lsb, bool guard, bool sticky) {
    switch (type) {
        case 0:
            return guard && (lsb || sticky);
        case 1:
            return negative && (guard || sticky);
        case 2:
            return !negative && (guard || sticky);
        default:
            return false;
    }
}

}  // namespace

Value fromIeee(mpfr_srcptr x, int wE, int wF) {
    Value v;
    v.width = wF + 1;
    v.negative = mpfr_signbit(x) != 0;
    if (mpfr_nan_p(x)) {
        v.exception = kFPCNaN;
        return v;
    }
    if (mpfr_inf_p(x)) {
        v.exception = kFPCInfinity;
        return v;
    }
    // MPFR's significand lies in [1/2, 1), hence the - 1: for x = 1 and wE = 8, mpfr_get_exp gives
    // 1 and e is 127. A zero has no exponent to read, and subnormals, with e below 1, become
    // signed zeros.
    const long e = mpfr_zero_p(x) ? 0 : static_cast<long>(mpfr_get_exp(x)) - 1 + biasOf(wE);
    if (mpfr_zero_p(x) || e < 1) {
        v.exception = kFPCZero;
        return v;
    }
    v.exponent = e;
    // |x| 2^(wF - (e - bias)): the significand as an integer of wF + 1 bits.
    simulation::MPFR scaled(wF + 1);
    mpfr_abs(scaled, x, MPFR_RNDN);
    mpfr_mul_2si(scaled, scaled, wF - (e - biasOf(wE)), MPFR_RNDN);
    mpfr_get_z(v.mantissa, scaled, MPFR_RNDN);
    return v;
}

Value widened(const Value& v, int width) {
    Value w = v;
    // Half of the new bits go below the mantissa and half above as headroom, so the difference of
    // the widths must be even: from 24 to 28 bits, k is 2.
    const int k = (width - v.width) / 2;
    mpz_mul_2exp(w.mantissa, v.mantissa, static_cast<mp_bitcnt_t>(k));
    w.width = width;
    w.headroom = v.headroom + k;
    return w;
}

Value sum(const Value& x, const Value& y, int roundingType) {
    Value r;
    r.width = x.width + 2;
    r.headroom = x.headroom + 1;
    const bool xZero = x.exception == kFPCZero, yZero = y.exception == kFPCZero;
    const bool xInf = x.exception == kFPCInfinity, yInf = y.exception == kFPCInfinity;
    if (x.exception == kFPCNaN || y.exception == kFPCNaN || (xInf && yInf && x.negative != y.negative)) {
        r.exception = kFPCNaN;
        return r;
    }
    if (xInf || yInf) {
        r.exception = kFPCInfinity;
        r.negative = xInf ? x.negative : y.negative;
        return r;
    }
    if (xZero && yZero) {
        r.exception = kFPCZero;
        r.negative = roundingType == 1 ? x.negative || y.negative : x.negative && y.negative;
        return r;
    }
    // A zero is never the larger operand, and aligns wholly below.
    const bool swapped = xZero || (!yZero && x.exponent < y.exponent);
    const Value& larger = swapped ? y : x;
    const Value& smaller = swapped ? x : y;
    // The mantissa with its two extra bits has at most width + 2 bits, so this shift already
    // leaves 0 and greater distances need no larger one. Both operands must have the same width
    // and headroom.
    const long maxShift = x.width + 4;
    const long shift = xZero || yZero ? maxShift : std::min(std::labs(x.exponent - y.exponent), maxShift);
    simulation::MPZ aligned, total;
    if (!(smaller.exception == kFPCZero)) {
        mpz_mul_2exp(aligned, smaller.mantissa, 2);
        // Bits shifted out are dropped without a sticky bit.
        mpz_fdiv_q_2exp(aligned, aligned, static_cast<mp_bitcnt_t>(shift));
    }
    mpz_mul_2exp(total, larger.mantissa, 2);
    if (x.negative != y.negative)
        mpz_sub(total, total, aligned);
    else
        mpz_add(total, total, aligned);
    // 1 + (-1.5) has equal exponents, so total is negative and flips the sign of the first
    // operand, giving -0.5.
    r.negative = larger.negative != (mpz_sgn(total.value) < 0);
    mpz_abs(total, total);
    mpz_fdiv_q_2exp(r.mantissa, total, 1);
    r.exponent = larger.exponent;
    return r;
}

Value normalised(const Value& v, int wF, int roundingType) {
    Value r = v;
    r.width = wF + 1;
    r.headroom = 0;
    if (!isNumber(v)) return r;
    // Exact cancellation gives -0 only when rounding toward minus infinity. The test has to come
    // first, as mpz_sizeinbase returns 1 for 0 and the count would be wrong.
    if (mpz_sgn(v.mantissa.value) == 0) {
        r.exception = kFPCZero;
        r.negative = roundingType == 1;
        return r;
    }
    // v must be wider than wF + 1 bits, because the guard is read at bit d - 1.
    const int d = v.width - r.width;
    const long count = v.width - static_cast<long>(mpz_sizeinbase(v.mantissa, 2));
    simulation::MPZ shifted, kept;
    mpz_mul_2exp(shifted, v.mantissa, static_cast<mp_bitcnt_t>(count));
    // After sum the headroom is 1: for 1 + 1 the carry fills the top bit, count is 0 and the
    // exponent rises by 1; without a carry count is 1 and it stays.
    long exponent = v.exponent + v.headroom - count;
    const bool lsb = mpz_tstbit(shifted, static_cast<mp_bitcnt_t>(d)) != 0;
    const bool guard = mpz_tstbit(shifted, static_cast<mp_bitcnt_t>(d - 1)) != 0;
    simulation::MPZ below;
    mpz_fdiv_r_2exp(below, shifted, static_cast<mp_bitcnt_t>(d - 1));
    mpz_fdiv_q_2exp(kept, shifted, static_cast<mp_bitcnt_t>(d));
    if (roundsUp(roundingType, v.negative, lsb, guard, mpz_sgn(below.value) != 0)) mpz_add_ui(kept, kept, 1);
    // A carry out of the fraction raises the exponent; the leading one stays.
    if (mpz_sizeinbase(kept, 2) > static_cast<size_t>(r.width)) {
        mpz_fdiv_q_2exp(kept, kept, 1);
        ++exponent;
    }
    mpz_swap(r.mantissa, kept);
    r.exponent = exponent;
    return r;
}

void toIeee(mpfr_ptr out, const Value& v, int wE, int wF) {
    mpfr_set_prec(out, wF + 1);
    const int sign = v.negative ? -1 : 1;
    const long bias = biasOf(wE);
    if (v.exception == kFPCNaN) {
        mpfr_set_nan(out);
    } else if (v.exception == kFPCInfinity || (isNumber(v) && v.exponent > 2 * bias)) {
        mpfr_set_inf(out, sign);
    } else if (v.exception == kFPCZero || v.exponent < 1) {
        mpfr_set_zero(out, sign);
    } else {
        // The headroom is not read here, so the mantissa must already have its leading one at bit
        // wF.
        mpfr_set_z_2exp(out, v.mantissa, v.exponent - bias - wF, MPFR_RNDN);
        if (v.negative) mpfr_neg(out, out, MPFR_RNDN);
    }
}

}  // namespace opmath::fpcmodel
