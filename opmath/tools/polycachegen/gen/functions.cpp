// Each function is computed with a few correctly rounded MPFR operations at
// the output's precision plus guard bits, so its error stays within a few
// units of the last place; the generator works far above the records'
// precision, so that is ample.
#include "functions.h"

#include "polycache/real.h"

#include <map>
#include <stdexcept>

namespace polycachegen {

using polycache::Real;

namespace {

// Rounds to nearest throughout. The precision of the destination decides the accuracy, which is
// why intermediates go to wider temporaries.
constexpr mpfr_rnd_t N = MPFR_RNDN;

// Scratch for one evaluation, 16 bits wider than the result. Each call builds its own, so
// evaluations on different threads share none of it.
struct Work {
    explicit Work(mpfr_srcptr out) : a(mpfr_get_prec(out) + 16), b(mpfr_get_prec(out) + 16) {}
    Real a, b;
};

// ln((1+t)/2)/(t-1) written as log1p(s)/(2s) with s = (t-1)/2, exact for t
// near 1; its limit at t = 1 is 1/2.
void logHalfRatio(mpfr_ptr out, mpfr_srcptr t, Work& w) {
    mpfr_sub_ui(w.a.get(), t, 1, N);
    // At t = 1 the quotient would be 0/0.
    if (mpfr_zero_p(w.a.get())) {
        mpfr_set_d(out, 0.5, N);
        return;
    }
    // Halving only changes the exponent, so s is exact given t-1. The divisor 2s is t-1 itself,
    // still held in w.a: t = 3 gives s = 1 and ln(2)/2.
    mpfr_div_2ui(w.b.get(), w.a.get(), 1, N);
    mpfr_log1p(w.b.get(), w.b.get(), N);
    mpfr_div(out, w.b.get(), w.a.get(), N);
}

// log1p(t)/t, 1 at t = 0.
void logRatio(mpfr_ptr out, mpfr_srcptr t, Work& w) {
    if (mpfr_zero_p(t)) {
        mpfr_set_ui(out, 1, N);
        return;
    }
    // log1p keeps the leading digits of a tiny t, which forming 1+t first would round away.
    mpfr_log1p(w.a.get(), t, N);
    mpfr_div(out, w.a.get(), t, N);
}

// Half the square or cube root of scale*(1+t). With scale 4, cube and t = 1 it is cbrt(8)/2 = 1.
void scaledRoot(mpfr_ptr out, mpfr_srcptr t, unsigned scale, bool cube) {
    Work w(out);
    mpfr_add_ui(w.a.get(), t, 1, N);
    mpfr_mul_ui(w.a.get(), w.a.get(), scale, N);
    if (cube)
        mpfr_cbrt(out, w.a.get(), N);
    else
        mpfr_sqrt(out, w.a.get(), N);
    mpfr_div_2ui(out, out, 1, N);
}

// A natural-log ratio taken to another base: 2^scale * ratio(t) / ln(base).
void inBase(mpfr_ptr out, mpfr_srcptr t, void (*ratio)(mpfr_ptr, mpfr_srcptr, Work&), int scale, unsigned base) {
    Work w(out);
    // A third temporary is needed because the ratio may use both reals of w; w.b is free for
    // ln(base) only once the ratio has returned.
    Real r(mpfr_get_prec(out) + 16);
    ratio(r.get(), t, w);
    // The scale may be negative. For scale -1, base 2 and t = 1 the result is ln(2)/2/ln(2) = 1/2.
    mpfr_mul_2si(r.get(), r.get(), scale, N);
    mpfr_set_ui(w.b.get(), base, N);
    mpfr_log(w.b.get(), w.b.get(), N);
    mpfr_div(out, r.get(), w.b.get(), N);
}

// 1/(1+t), registered under two stems in the table below.
void inverse(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    mpfr_add_ui(w.a.get(), t, 1, N);
    mpfr_ui_div(out, 1, w.a.get(), N);
}
void log1pxox(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    logRatio(out, t, w);
}
void log1pxo2oxm1(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    logHalfRatio(out, t, w);
}
// e^t/2, computed straight into out: the exponential is the only rounding, since the halving is
// exact.
void eatxo2(mpfr_ptr out, mpfr_srcptr t) {
    mpfr_exp(out, t, N);
    mpfr_div_2ui(out, out, 1, N);
}
void sqrt1pxo2(mpfr_ptr out, mpfr_srcptr t) { scaledRoot(out, t, 1, false); }
void sqrt2p2xo2(mpfr_ptr out, mpfr_srcptr t) { scaledRoot(out, t, 2, false); }
void cbrt1pxo2(mpfr_ptr out, mpfr_srcptr t) { scaledRoot(out, t, 1, true); }
void cbrt2p2xo2(mpfr_ptr out, mpfr_srcptr t) { scaledRoot(out, t, 2, true); }
void cbrt4p4xo2(mpfr_ptr out, mpfr_srcptr t) { scaledRoot(out, t, 4, true); }
// sin(pi*t/2)/(2t), with the limit pi/4 at t = 0; t = 1 gives 1/2.
void sinpixo2o2x(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    if (mpfr_zero_p(t)) {
        mpfr_const_pi(out, N);
        mpfr_div_2ui(out, out, 2, N);
        return;
    }
    mpfr_div_2ui(w.a.get(), t, 1, N);
    // sinpi takes its argument in units of pi, so no rounded pi enters the product.
    mpfr_sinpi(w.a.get(), w.a.get(), N);
    mpfr_div(out, w.a.get(), t, N);
    mpfr_div_2ui(out, out, 1, N);
}
void arctanxox(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    if (mpfr_zero_p(t)) {
        mpfr_set_ui(out, 1, N);
        return;
    }
    mpfr_atan(w.a.get(), t, N);
    mpfr_div(out, w.a.get(), t, N);
}
void arccosxo2(mpfr_ptr out, mpfr_srcptr t) {
    mpfr_acos(out, t, N);
    mpfr_div_2ui(out, out, 1, N);
}
// asin(t)/(2t), whose limit at t = 0 is 1/2.
void arcsinxo2x(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    if (mpfr_zero_p(t)) {
        mpfr_set_d(out, 0.5, N);
        return;
    }
    mpfr_asin(w.a.get(), t, N);
    mpfr_div(out, w.a.get(), t, N);
    mpfr_div_2ui(out, out, 1, N);
}
void arcsinx(mpfr_ptr out, mpfr_srcptr t) { mpfr_asin(out, t, N); }
// 1/sqrt(2(1+t)), so t = 1 gives 1/2; the even variant below leaves out the factor 2.
void recipSqrtOdd(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    mpfr_add_ui(w.a.get(), t, 1, N);
    mpfr_mul_2ui(w.a.get(), w.a.get(), 1, N);
    mpfr_rec_sqrt(out, w.a.get(), N);
}
void recipSqrtEven(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    mpfr_add_ui(w.a.get(), t, 1, N);
    mpfr_rec_sqrt(out, w.a.get(), N);
}
// 2*log10((1+t)/2)/(t-1); the zero case of logHalfRatio also covers t = 1 here.
void tlog101pxo2ox(mpfr_ptr out, mpfr_srcptr t) { inBase(out, t, logHalfRatio, 1, 10); }
void tlog101pxox(mpfr_ptr out, mpfr_srcptr t) { inBase(out, t, logRatio, 1, 10); }
void log21pxo2oxm1(mpfr_ptr out, mpfr_srcptr t) { inBase(out, t, logHalfRatio, 0, 2); }
void log21pxo2x(mpfr_ptr out, mpfr_srcptr t) { inBase(out, t, logRatio, -1, 2); }
// (1-e^-t)/t, with limit 1 at t = 0. expm1(-t) avoids the cancellation of 1-e^-t for small t, and
// the sign is turned at the end.
void eatmxm1omx(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    if (mpfr_zero_p(t)) {
        mpfr_set_ui(out, 1, N);
        return;
    }
    mpfr_neg(w.a.get(), t, N);
    mpfr_expm1(w.a.get(), w.a.get(), N);
    mpfr_div(out, w.a.get(), t, N);
    mpfr_neg(out, out, N);
}
void eatxm1o2x(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    if (mpfr_zero_p(t)) {
        mpfr_set_d(out, 0.5, N);
        return;
    }
    mpfr_expm1(w.a.get(), t, N);
    mpfr_div(out, w.a.get(), t, N);
    mpfr_div_2ui(out, out, 1, N);
}
void twoatxo2(mpfr_ptr out, mpfr_srcptr t) {
    mpfr_exp2(out, t, N);
    mpfr_div_2ui(out, out, 1, N);
}
// 10^(t/2)/2, so t = 0 gives 1/2.
void tenatxo2o2(mpfr_ptr out, mpfr_srcptr t) {
    Work w(out);
    mpfr_div_2ui(w.a.get(), t, 1, N);
    mpfr_exp10(out, w.a.get(), N);
    mpfr_div_2ui(out, out, 1, N);
}
void sine(mpfr_ptr out, mpfr_srcptr t) { mpfr_sin(out, t, N); }

}  // namespace

// Maps a cache file's stem to its evaluator and throws std::invalid_argument for an unknown stem.
// A new cache file needs an entry here before its rows can be fitted.
FunctionEval functionOf(const std::string& stem) {
    // Built once, on the first call; C++ makes that initialization thread-safe, and afterwards the
    // worker threads only read it.
    static const std::map<std::string, FunctionEval> table = {
        {"inverse", inverse},
        {"inv1o1pX", inverse},
        {"log1pxox", log1pxox},
        {"log1pxo2oxm1", log1pxo2oxm1},
        {"eatxo2", eatxo2},
        {"sqrt1pxo2", sqrt1pxo2},
        {"sqrt2p2xo2", sqrt2p2xo2},
        {"sinpixo2o2x", sinpixo2o2x},
        {"arctanxox", arctanxox},
        {"arccosxo2", arccosxo2},
        {"arcsinxo2x", arcsinxo2x},
        {"arcsinx", arcsinx},
        {"recipSqrtOdd", recipSqrtOdd},
        {"recipSqrtEven", recipSqrtEven},
        {"tlog101pxo2ox", tlog101pxo2ox},
        {"tlog101pxox", tlog101pxox},
        {"log21pxo2oxm1", log21pxo2oxm1},
        {"log21pxo2x", log21pxo2x},
        {"eatmxm1omx", eatmxm1omx},
        {"eatxm1o2x", eatxm1o2x},
        {"twoatxo2", twoatxo2},
        {"tenatxo2o2", tenatxo2o2},
        {"cbrt1pxo2", cbrt1pxo2},
        {"cbrt2p2xo2", cbrt2p2xo2},
        {"cbrt4p4xo2", cbrt4p4xo2},
        {"sin", sine},
    };
    auto it = table.find(stem);
    if (it == table.end()) throw std::invalid_argument("no function for cache file \"" + stem + "\"");
    return it->second;
}

}  // namespace polycachegen
