// The smallest turn of a format, from the continued fractions of its
// binades' steps over 2pi.
#include "trig/turn_bound.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <utility>

#include <simulation/amath.h>

namespace opmath::reduction {

namespace {

// floor(log2) of the least distance of q g from an integer over
// 0 < q <= largest, g = y 2^-s: that of the last convergent p/q of g's
// continued fraction with q <= largest. The continued fraction of the
// dyadic g is that of the number it stands for as far as q stays far
// below 2^(s / 2).
long closestMultiple(mpz_srcptr y, unsigned long s, mpz_srcptr largest) {
    simulation::MPZ num, den, a, rest, h, h1, h2, k, k1, k2, d, scaled;
    mpz_set(num, y);
    mpz_setbit(den, s);
    // The recurrences start from h(-1) = 1, h(-2) = 0, k(-1) = 0, k(-2) = 1.
    mpz_set_ui(h1, 1);
    mpz_set_ui(k2, 1);
    long least = LONG_MAX;
    while (mpz_sgn(den.value) != 0) {
        mpz_fdiv_qr(a, rest, num, den);
        mpz_mul(h, a, h1);
        mpz_add(h, h, h2);
        mpz_mul(k, a, k1);
        mpz_add(k, k, k2);
        if (mpz_cmp(k, largest) > 0) break;
        // |k g - h| = |k y - h 2^s| 2^-s; the convergents come ever closer.
        mpz_mul(d, k, y);
        mpz_mul_2exp(scaled, h, s);
        mpz_sub(d, d, scaled);
        least = static_cast<long>(mpz_sizeinbase(d, 2)) - 1 - static_cast<long>(s);
        mpz_swap(h2, h1);
        mpz_swap(h1, h);
        mpz_swap(k2, k1);
        mpz_swap(k1, k);
        mpz_swap(num, den);
        mpz_swap(den, rest);
    }
    return least;
}

long search(int wE, int wF) {
    const long bias = (1L << (wE - 1)) - 1;
    const long G = (wF + 2) / 2;
    // Below 4: the turn of the smallest positive x reduced, 2^(1 - G) / 2pi,
    // is the least.
    long least = 1 - G - 3;
    // 1/2pi as y 2^e, its error far below the distances of the largest
    // binade's multiples.
    simulation::MPFR inverse(static_cast<mpfr_prec_t>(bias + 4L * wF + 128));
    mpfr_const_pi(inverse, MPFR_RNDN);
    mpfr_mul_2ui(inverse, inverse, 1, MPFR_RNDN);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    simulation::MPZ y, largest;
    const long e = mpfr_get_z_2exp(y, inverse);
    mpz_setbit(largest, static_cast<mp_bitcnt_t>(wF + 1));
    mpz_sub_ui(largest, largest, 1);
    // x = M 2^(E - wF): the turn of M is M g mod 1 with g = 2^(E - wF) / 2pi
    // = y 2^(e + E - wF), for both signs as close to an integer as M g is.
    for (long E = 2; E <= bias; ++E)
        least = std::min(least, closestMultiple(y, static_cast<unsigned long>(wF - E - e), largest));
    return least;
}

}  // namespace

long closestTurnExponent(int wE, int wF) {
    // Generation asks for each format several times (the reduction and the
    // sine's and cosine's subnormal choice).
    static std::mutex lock;
    static std::map<std::pair<int, int>, long> found;
    const std::lock_guard<std::mutex> held(lock);
    const auto key = std::make_pair(wE, wF);
    auto at = found.find(key);
    if (at == found.end()) at = found.emplace(key, search(wE, wF)).first;
    return at->second;
}

}  // namespace opmath::reduction
