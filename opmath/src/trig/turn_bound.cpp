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

// The continued fraction of a dyadic g = y 2^-s up to its last convergent
// p/q with q <= largest, and the distance |q g - p|: the least of q' g
// from an integer over 0 < q' <= largest. The continued fraction of the
// dyadic g is that of the number it stands for as far as q stays far
// below 2^(s / 2). Its numbers are kept from one binade to the next.
class Convergents {
public:
    explicit Convergents(mpz_srcptr largest) : mLargest(largest) {}

    // Expands g = y 2^-s: true when the convergent after p/q has a
    // denominator above largest, false when g's expansion ends first.
    bool expand(mpz_srcptr y, unsigned long s) {
        mpz_set(mNum, y);
        mpz_set_ui(mDen, 0);
        mpz_setbit(mDen, s);
        // The recurrences start from h(-1) = 1, h(-2) = 0, k(-1) = 0, k(-2) = 1.
        mpz_set_ui(mH, 1);
        mpz_set_ui(mH1, 0);
        mpz_set_ui(mK, 0);
        mpz_set_ui(mK1, 1);
        while (mpz_sgn(mDen.value) != 0) {
            mpz_fdiv_qr(mA, mRest, mNum, mDen);
            mpz_mul(mNext, mA, mK);
            mpz_add(mNext, mNext, mK1);
            if (mpz_cmp(mNext, mLargest) > 0) return true;
            mpz_swap(mK1, mK);
            mpz_swap(mK, mNext);
            mpz_mul(mNext, mA, mH);
            mpz_add(mNext, mNext, mH1);
            mpz_swap(mH1, mH);
            mpz_swap(mH, mNext);
            mpz_swap(mNum, mDen);
            mpz_swap(mDen, mRest);
        }
        return false;
    }

    // q y - p 2^s for the last convergent p/q of the expansion.
    void distance(mpz_ptr out, mpz_srcptr y, unsigned long s) {
        mpz_mul(out, mK, y);
        mpz_mul_2exp(mNext, mH, s);
        mpz_sub(out, out, mNext);
    }

    // Whether (y + 1) 2^-s has the last convergent of the expansion of
    // y 2^-s, above it: the numbers whose expansion begins as g's does and
    // whose next convergent's denominator exceeds largest lie between p/q
    // (excluded) and (T p + p') / (T q + q'), p'/q' the convergent before
    // p/q and T the least partial quotient that makes it exceed largest.
    // Those on the side of p/q below lie all above g: then only the side
    // counts, which `side` (the sign of q g - p) gives.
    bool holdsNextAbove(mpz_srcptr y, unsigned long s, int side) {
        if (side < 0) return true;
        mpz_sub(mA, mLargest, mK1);
        mpz_fdiv_q(mA, mA, mK);
        mpz_add_ui(mA, mA, 1);
        mpz_mul(mNum, mA, mK);
        mpz_add(mNum, mNum, mK1);
        mpz_add_ui(mRest, y, 1);
        mpz_mul(mNum, mNum, mRest);
        mpz_mul(mDen, mA, mH);
        mpz_add(mDen, mDen, mH1);
        mpz_mul_2exp(mDen, mDen, s);
        return mpz_cmp(mNum, mDen) <= 0;
    }

private:
    mpz_srcptr mLargest;
    simulation::MPZ mNum, mDen, mA, mRest, mNext, mH, mH1, mK, mK1;
};

long exponentOf(mpz_srcptr d, unsigned long s) {
    return static_cast<long>(mpz_sizeinbase(d, 2)) - 1 - static_cast<long>(s);
}

// floor(log2) of that least distance for g = y 2^-s, found from the top
// bits of g's fraction, W 2^-w <= frac(g) < (W + 1) 2^-w: every number of
// that interval has the last convergent of both ends, and between them
// the distance, linear there, has the floor(log2) of both. Widened where
// the ends differ; with all of g's fraction, the exact g.
long closestMultiple(Convergents& c, mpz_srcptr y, unsigned long s, mpz_srcptr largest) {
    simulation::MPZ low, high, lowEnd, highEnd;
    for (unsigned long w = 2 * mpz_sizeinbase(largest, 2) + 64; w < s; w *= 2) {
        // Bits s - w to s - 1 of y, from its limbs that hold them.
        const size_t from = (s - w) / GMP_NUMB_BITS;
        const size_t to = std::min(mpz_size(y), (s - 1) / GMP_NUMB_BITS + 1);
        if (from >= to) continue;
        mpz_t view;
        mpz_roinit_n(view, mpz_limbs_read(y) + from, static_cast<mp_size_t>(to - from));
        mpz_fdiv_q_2exp(low, view, (s - w) % GMP_NUMB_BITS);
        mpz_fdiv_r_2exp(low, low, w);
        mpz_add_ui(high, low, 1);
        if (!c.expand(low, w)) continue;
        c.distance(lowEnd, low, w);
        c.distance(highEnd, high, w);
        const int side = mpz_sgn(lowEnd.value);
        if (side != 0 && mpz_sgn(highEnd.value) == side && exponentOf(lowEnd, w) == exponentOf(highEnd, w) &&
            c.holdsNextAbove(low, w, side))
            return exponentOf(lowEnd, w);
    }
    c.expand(y, s);
    c.distance(low, y, s);
    return exponentOf(low, s);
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
    Convergents c(largest);
    for (long E = 2; E <= bias; ++E)
        least = std::min(least, closestMultiple(c, y, static_cast<unsigned long>(wF - E - e), largest));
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
