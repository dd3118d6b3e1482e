// Independent reference of SystemC's fixed-point cast on exact rationals, for
// tests of port values and of the models that assign into them. Modes are
// SystemC's sc_q_mode and sc_o_mode numbers.
#pragma once

#include <gmpxx.h>

namespace fixedref {

// x as a multiple of 2^-fraction_bits, quantised by the mode.
inline mpz_class quantise(mpq_class const& x, int fraction_bits, int q_mode)
{
    mpq_class k = x;
    if (fraction_bits >= 0)
        k *= mpq_class(mpz_class(1) << fraction_bits);
    else
        k /= mpq_class(mpz_class(1) << -fraction_bits);
    k.canonicalize();
    mpz_class fl, ce;
    mpz_fdiv_q(fl.get_mpz_t(), k.get_num_mpz_t(), k.get_den_mpz_t());
    mpz_cdiv_q(ce.get_mpz_t(), k.get_num_mpz_t(), k.get_den_mpz_t());
    if (fl == ce)
        return fl;
    mpq_class const below = k - mpq_class(fl);
    mpq_class const half(1, 2);
    bool const tie = below == half;
    bool const nearer_up = below > half;
    bool const negative = k < 0;
    switch (q_mode) {
    case 0: return tie ? ce : (nearer_up ? ce : fl); // SC_RND
    case 1: return tie ? (negative ? ce : fl) : (nearer_up ? ce : fl); // SC_RND_ZERO
    case 2: return tie ? fl : (nearer_up ? ce : fl); // SC_RND_MIN_INF
    case 3: return tie ? (negative ? fl : ce) : (nearer_up ? ce : fl); // SC_RND_INF
    case 4: return tie ? (fl % 2 == 0 ? fl : ce) : (nearer_up ? ce : fl); // SC_RND_CONV
    case 5: return fl; // SC_TRN
    default: return negative ? ce : fl; // SC_TRN_ZERO
    }
}

// The multiple k brought into a word of wl bits by the overflow mode.
inline mpz_class overflow(mpz_class q, int wl, bool is_signed, int o_mode)
{
    mpz_class const span = mpz_class(1) << wl;
    mpz_class const hi = is_signed ? mpz_class(span / 2 - 1) : mpz_class(span - 1);
    // Symmetric saturation leaves the most negative word out of the range.
    mpz_class const lo = !is_signed ? mpz_class(0) : o_mode == 2 ? mpz_class(-hi) : mpz_class(-(span / 2));
    if (q >= lo && q <= hi)
        return q;
    switch (o_mode) {
    case 0: return q < lo ? lo : hi; // SC_SAT
    case 1: return 0; // SC_SAT_ZERO
    case 2: return q < lo ? lo : hi; // SC_SAT_SYM
    default: { // SC_WRAP
        mpz_class r;
        mpz_fdiv_r(r.get_mpz_t(), mpz_class(q - lo).get_mpz_t(), span.get_mpz_t());
        return r + lo;
    }
    }
}

// The number k * 2^-fraction_bits.
inline mpq_class scaled(mpz_class const& k, int fraction_bits)
{
    mpq_class r(k);
    if (fraction_bits >= 0)
        r /= mpq_class(mpz_class(1) << fraction_bits);
    else
        r *= mpq_class(mpz_class(1) << -fraction_bits);
    r.canonicalize();
    return r;
}

// x assigned into a fixed-point number of that format.
inline mpq_class reference_cast(mpq_class const& x, int wl, int iwl, bool is_signed, int o_mode, int q_mode)
{
    int const f = wl - iwl;
    return scaled(overflow(quantise(x, f, q_mode), wl, is_signed, o_mode), f);
}

} // namespace fixedref
