/*
 * Pairs two independent evaluations of one function, a long double formula and an MPFR
 * computation, and hands the pair out by file stem. A caller makes one lookup into a constant map
 * that is filled on first use, then calls either function pointer as often as it likes. The MPFR
 * side mostly goes through three shared shapes: a function divided by its argument, a logarithm
 * divided by t - 1, and a scaled root. These work in wider scratch values and round to the
 * caller's precision in their last operation.
 */
#include "reference.h"

#include "polycache/real.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace polycachetest {

namespace {

constexpr mpfr_rnd_t R = MPFR_RNDN;
// The L suffixes matter: a plain literal would be rounded to double before it reached the long
// double formulas and the limits at t = 0.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
constexpr long double kLn10 = 2.302585092994045684017360080522342813L;

// A scratch value 32 bits wider than out.
struct Tmp {
    explicit Tmp(mpfr_srcptr like) : value(mpfr_get_prec(like) + 32) {}
    polycache::Real value;
    // Must stay declared after value, since members are initialised in declaration order and this
    // one reads value.
    mpfr_ptr v = value.get();
};

// q(x)/x-style quotients: f = num(t) / (den * t), limit at t = 0.
void quotient(mpfr_ptr out, mpfr_srcptr t, int (*num)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double scale,
              long double limit) {
    // At t = 0 the division would be 0/0, a NaN, so the caller supplies the limit, already
    // multiplied by scale: sin(pi t/2)/t tends to pi/2, and with scale 0.5 the limit passed is
    // pi/4.
    if (mpfr_zero_p(t)) {
        mpfr_set_ld(out, limit, R);
        return;
    }
    // The numerator goes to scratch, not to out, so t is still intact for the division. The scales
    // in use are 0.5, 1 and 2, so the final multiplication adds no error beyond rounding to out.
    Tmp n(out);
    num(n.v, t, R);
    mpfr_div(n.v, n.v, t, R);
    mpfr_mul_d(out, n.v, scale, R);
}

// 1 - e^-t, formed as -(e^-t - 1) through expm1. Subtracting e^-t from 1 directly would cancel
// leading bits for small t, about 20 of them at t = 2^-20, and the division by t would expose the
// loss.
int negExpm1Neg(mpfr_ptr out, mpfr_srcptr t, mpfr_rnd_t r) {
    mpfr_neg(out, t, r);
    mpfr_expm1(out, out, r);
    return mpfr_neg(out, out, r);
}

// log_base((1+t)/2) / (t-1), times scale.
void halfLog(mpfr_ptr out, mpfr_srcptr t, int base, double scale) {
    // Needs t < 1, as t = 1 gives 0/0. On [0, 1) both the logarithm and t - 1 are negative, so the
    // result is positive and t = 0 needs no special case: base 2 gives log2(1/2) / -1 = 1. Any
    // base other than 2 or 10 selects the natural logarithm.
    Tmp x(out), d(out), l(out);
    mpfr_add_ui(x.v, t, 1, R);
    mpfr_div_2ui(x.v, x.v, 1, R);
    if (base == 2)
        mpfr_log2(l.v, x.v, R);
    else if (base == 10)
        mpfr_log10(l.v, x.v, R);
    else
        mpfr_log(l.v, x.v, R);
    mpfr_sub_ui(d.v, t, 1, R);
    mpfr_div(l.v, l.v, d.v, R);
    mpfr_mul_d(out, l.v, scale, R);
}

// Rounding in t + 1 is magnified by 1/t when quotient divides, which is why out should be its
// wider scratch value here.
int log2p1(mpfr_ptr out, mpfr_srcptr t, mpfr_rnd_t r) {
    mpfr_add_ui(out, t, 1, r);
    return mpfr_log2(out, out, r);
}
int log10p1(mpfr_ptr out, mpfr_srcptr t, mpfr_rnd_t r) {
    mpfr_add_ui(out, t, 1, r);
    return mpfr_log10(out, out, r);
}
int sinHalfPi(mpfr_ptr out, mpfr_srcptr t, mpfr_rnd_t r) {
    // Overwrites out before t is read, so out and t must be different variables.
    mpfr_const_pi(out, r);
    mpfr_mul(out, out, t, r);
    mpfr_div_2ui(out, out, 1, r);
    return mpfr_sin(out, out, r);
}

// Takes the root of k(1 + t), then either halves it or inverts it; the inverted form is not
// halved. At t = 0, k = 4 with cube gives cbrt(4)/2 = 0.794, and k = 2 with reciprocal gives
// 1/sqrt(2) = 0.707.
void root(mpfr_ptr out, mpfr_srcptr t, unsigned k, bool cube, bool reciprocal) {
    Tmp x(out);
    mpfr_add_ui(x.v, t, 1, R);
    mpfr_mul_ui(x.v, x.v, k, R);
    if (cube)
        mpfr_cbrt(x.v, x.v, R);
    else
        mpfr_sqrt(x.v, x.v, R);
    if (reciprocal)
        mpfr_ui_div(out, 1, x.v, R);
    else
        mpfr_div_2ui(out, x.v, 1, R);
}

// The two lambdas of an entry must describe the same function, scale and limit included. They
// capture nothing, which is what lets them convert to the plain function pointers in Reference.
const std::map<std::string, Reference>& table() {
    static const std::map<std::string, Reference> t = {
        {"inverse",
         {[](long double x) { return 1 / (1 + x); },
          [](mpfr_ptr o, mpfr_srcptr x) {
              Tmp a(o);
              mpfr_add_ui(a.v, x, 1, R);
              mpfr_ui_div(o, 1, a.v, R);
          }}},
        {"log1pxox",
         {[](long double x) { return x == 0 ? 1.0L : log1pl(x) / x; },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, mpfr_log1p, 1, 1); }}},
        {"log1pxo2oxm1",
         {[](long double x) { return logl((1 + x) / 2) / (x - 1); },
          [](mpfr_ptr o, mpfr_srcptr x) { halfLog(o, x, 0, 1); }}},
        {"eatxo2",
         {[](long double x) { return expl(x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) {
              // Halving only lowers the exponent, so working directly in o costs no second
              // rounding.
              mpfr_exp(o, x, R);
              mpfr_div_2ui(o, o, 1, R);
          }}},
        {"sqrt1pxo2",
         {[](long double x) { return sqrtl(1 + x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 1, false, false); }}},
        {"sqrt2p2xo2",
         {[](long double x) { return sqrtl(2 + 2 * x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 2, false, false); }}},
        {"sinpixo2o2x",
         {[](long double x) { return x == 0 ? kPi / 4 : sinl(kPi * x / 2) / (2 * x); },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, sinHalfPi, 0.5, kPi / 4); }}},
        {"arctanxox",
         {[](long double x) { return x == 0 ? 1.0L : atanl(x) / x; },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, mpfr_atan, 1, 1); }}},
        {"arccosxo2",
         {[](long double x) { return acosl(x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) {
              mpfr_acos(o, x, R);
              mpfr_div_2ui(o, o, 1, R);
          }}},
        {"arcsinxo2x",
         {[](long double x) { return x == 0 ? 0.5L : asinl(x) / (2 * x); },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, mpfr_asin, 0.5, 0.5L); }}},
        {"arcsinx", {[](long double x) { return asinl(x); }, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_asin(o, x, R); }}},
        {"recipSqrtOdd",
         {[](long double x) { return 1 / sqrtl(2 * (1 + x)); },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 2, false, true); }}},
        {"recipSqrtEven",
         {[](long double x) { return 1 / sqrtl(1 + x); },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 1, false, true); }}},
        {"tlog101pxo2ox",
         {[](long double x) { return 2 * log10l((1 + x) / 2) / (x - 1); },
          [](mpfr_ptr o, mpfr_srcptr x) { halfLog(o, x, 10, 2); }}},
        {"tlog101pxox",
         {[](long double x) { return x == 0 ? 2 / kLn10 : 2 * log10l(1 + x) / x; },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, log10p1, 2, 2 / kLn10); }}},
        {"log21pxo2oxm1",
         {[](long double x) { return log2l((1 + x) / 2) / (x - 1); },
          [](mpfr_ptr o, mpfr_srcptr x) { halfLog(o, x, 2, 1); }}},
        {"log21pxo2x",
         {[](long double x) { return x == 0 ? 1 / (2 * kLn2) : log2l(1 + x) / (2 * x); },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, log2p1, 0.5, 1 / (2 * kLn2)); }}},
        {"eatmxm1omx",
         {[](long double x) { return x == 0 ? 1.0L : -expm1l(-x) / x; },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, negExpm1Neg, 1, 1); }}},
        {"eatxm1o2x",
         {[](long double x) { return x == 0 ? 0.5L : expm1l(x) / (2 * x); },
          [](mpfr_ptr o, mpfr_srcptr x) { quotient(o, x, mpfr_expm1, 0.5, 0.5L); }}},
        {"twoatxo2",
         {[](long double x) { return exp2l(x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) {
              mpfr_exp2(o, x, R);
              mpfr_div_2ui(o, o, 1, R);
          }}},
        {"tenatxo2o2",
         {[](long double x) { return powl(10, x / 2) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) {
              Tmp h(o);
              mpfr_div_2ui(h.v, x, 1, R);
              mpfr_exp10(o, h.v, R);
              mpfr_div_2ui(o, o, 1, R);
          }}},
        {"cbrt1pxo2",
         {[](long double x) { return cbrtl(1 + x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 1, true, false); }}},
        {"cbrt2p2xo2",
         {[](long double x) { return cbrtl(2 + 2 * x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 2, true, false); }}},
        {"cbrt4p4xo2",
         {[](long double x) { return cbrtl(4 + 4 * x) / 2; },
          [](mpfr_ptr o, mpfr_srcptr x) { root(o, x, 4, true, false); }}},
        {"sin", {[](long double x) { return sinl(x); }, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_sin(o, x, R); }}},
    };
    return t;
}

}  // namespace

// The returned reference stays valid until the program ends, because the map is static and never
// modified. The stem inv1o1pX shares the entry of inverse; an unknown stem throws instead of
// yielding a default.
const Reference& referenceOf(const std::string& stem) {
    if (stem == "inv1o1pX") return table().at("inverse");
    auto it = table().find(stem);
    if (it == table().end()) throw std::invalid_argument("no reference for " + stem);
    return it->second;
}

}  // namespace polycachetest
