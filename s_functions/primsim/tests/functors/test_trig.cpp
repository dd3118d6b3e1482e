// The trigonometric functors: single and double follow the C library's
// single and double functions, MPFR formats are correctly rounded, the
// inverses over pi divide rounded values, and the functions of pi * x agree
// with MPFR's own sinpi, cospi and tanpi away from the exactly decided
// integers and halves.
#include "functor_support.h"

#include "functors/trig.h"

using namespace functortest;

namespace {

// One functor over the three representations beside its references.
struct UnaryCase {
    FloatUnary f;
    float (*libSingle)(float);
    double (*libDouble)(double);
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    bool unitDomain;  // operands in [-1, 1]
};

template <template <class> class F>
UnaryCase unaryCase(const char* name, float (*s)(float), double (*d)(double),
                    int (*m)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), bool unitDomain = false) {
    return {floatUnary<F>(name), s, d, m, unitDomain};
}

float cotf(float x) { return 1.0f / std::tan(x); }
double cot(double x) { return 1.0 / std::tan(x); }

std::vector<UnaryCase> unaryCases() {
    return {
        unaryCase<PSin>("sin", ::sinf, ::sin, mpfr_sin),
        unaryCase<PCos>("cos", ::cosf, ::cos, mpfr_cos),
        unaryCase<PTan>("tan", ::tanf, ::tan, mpfr_tan),
        unaryCase<PCot>("cot", cotf, cot, mpfr_cot),
        unaryCase<PASin>("asin", ::asinf, ::asin, mpfr_asin, true),
        unaryCase<PACos>("acos", ::acosf, ::acos, mpfr_acos, true),
        unaryCase<PATan>("atan", ::atanf, ::atan, mpfr_atan),
    };
}

double operand(std::mt19937_64& engine, bool unitDomain) {
    if (unitDomain) return std::uniform_real_distribution<double>(-1.0, 1.0)(engine);
    return randomDouble(engine, 12, 20);
}

TEST(TrigFunctors, SingleAndDoubleAreTheCLibrarysFunctions) {
    std::mt19937_64 engine(3);
    SingleRef xs(kSingle), rs(kSingle);
    DoubleRef xd(kDouble), rd(kDouble);
    for (const UnaryCase& c : unaryCases()) {
        for (int i = 0; i < 400; ++i) {
            const double x = operand(engine, c.unitDomain);
            set(xs, x);
            set(xd, x);
            c.f.single(rs, xs);
            c.f.dbl(rd, xd);
            ASSERT_TRUE(same(rs.getRef(), c.libSingle(static_cast<float>(x)))) << c.f.name << " " << x;
            ASSERT_TRUE(same(rd.getRef(), c.libDouble(x))) << c.f.name << " " << x;
        }
    }
    // The cotangent of a signed zero is the infinity of its sign.
    set(xs, -0.0);
    unaryCases()[3].f.single(rs, xs);
    EXPECT_EQ(rs.getRef(), -INFINITY);
}

TEST(TrigFunctors, MpfrFormatsAreCorrectlyRounded) {
    std::mt19937_64 engine(4);
    for (const VarFloatType* t : {&kM23, &kF8x30, &kF15x112}) {
        VarFloatRef x(t), r(t);
        Mpfr expected(precisionOf(*t));
        for (const UnaryCase& c : unaryCases()) {
            for (int i = 0; i < 200; ++i) {
                set(x, operand(engine, c.unitDomain));
                c.f.mpfr(r, x);
                c.reference(expected, x.getRef(), MPFR_RNDN);
                ASSERT_TRUE(same(r.getRef(), expected)) << c.f.name << " " << t->getName() << " " << text(x.getRef());
            }
        }
    }
}

// asin, acos and atan rounded to the format, divided by pi rounded to it.
template <template <class> class F, class T>
void checkOverPi(const VarType* type, double x, int (*inverse)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), mpfr_prec_t p) {
    Description d({type});
    F<T> f(d);
    T rx(type), rr(type);
    set(rx, x);
    f.apply1Op(rr, rx);
    Mpfr a(p), pi(p), xv(p);
    mpfr_set_d(xv, get(rx), MPFR_RNDN);
    inverse(a, xv, MPFR_RNDN);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_div(a, a, pi, MPFR_RNDN);
    EXPECT_TRUE(same(get(rr), mpfr_get_d(a, MPFR_RNDN))) << type->getName() << " " << x;
}

TEST(TrigFunctors, InversesOverPiDivideTheRoundedInverseByRoundedPi) {
    // The single inverse is the C library's; with asinf(1) = 1.57079637 it
    // is exactly the rounded MPFR value, so the quotient is predictable.
    for (double x : {1.0, -1.0, 0.5, 0.125, -0.7}) {
        checkOverPi<PASinPi, SingleRef>(kSingle, x, mpfr_asin, 24);
        checkOverPi<PACosPi, DoubleRef>(kDouble, x, mpfr_acos, 53);
        checkOverPi<PATanPi, DoubleRef>(kDouble, x * 40, mpfr_atan, 53);
    }
    Description d({kSingle});
    PASinPi<SingleRef> f(d);
    SingleRef x(kSingle), r(kSingle);
    set(x, 1.0);
    f.apply1Op(r, x);
    EXPECT_EQ(r.getRef(), std::asin(1.0f) / 3.14159274f);

    std::mt19937_64 engine(9);
    for (int i = 0; i < 100; ++i) {
        const double v = std::uniform_real_distribution<double>(-1.0, 1.0)(engine);
        Description dm({&kF15x112});
        PACosPi<VarFloatRef> g(dm);
        VarFloatRef xv(&kF15x112), rv(&kF15x112);
        set(xv, v);
        g.apply1Op(rv, xv);
        Mpfr a(113), pi(113);
        mpfr_acos(a, xv.getRef(), MPFR_RNDN);
        mpfr_const_pi(pi, MPFR_RNDN);
        mpfr_div(a, a, pi, MPFR_RNDN);
        ASSERT_TRUE(same(rv.getRef(), a)) << v;
    }
}

enum class PiX { kSin, kCos, kTan, kCot };

void applyPiX(PiX which, const VarFloatType* t, VarFloatRef& r, VarFloatRef& x) {
    Description d({t, &kReference});
    switch (which) {
        case PiX::kSin:
            return PSinPiX<VarFloatRef>(d).apply1Op(r, x);
        case PiX::kCos:
            return PCosPiX<VarFloatRef>(d).apply1Op(r, x);
        case PiX::kTan:
            return PTanPiX<VarFloatRef>(d).apply1Op(r, x);
        case PiX::kCot:
            return PCotPiX<VarFloatRef>(d).apply1Op(r, x);
    }
}

// MPFR's sinpi, cospi and tanpi (IEEE 754's sinPi, cosPi and tanPi), and
// cot(pi x) as their cospi / sinpi, exactly signed at integers and halves.
void piXOfMpfr(PiX which, mpfr_ptr out, mpfr_srcptr x) {
    Mpfr s(mpfr_get_prec(out)), c(mpfr_get_prec(out));
    switch (which) {
        case PiX::kSin:
            mpfr_sinpi(out, x, MPFR_RNDN);
            return;
        case PiX::kCos:
            mpfr_cospi(out, x, MPFR_RNDN);
            return;
        case PiX::kTan:
            mpfr_tanpi(out, x, MPFR_RNDN);
            return;
        case PiX::kCot:
            mpfr_sinpi(s, x, MPFR_RNDN);
            mpfr_cospi(c, x, MPFR_RNDN);
            if (mpfr_zero_p(s) || mpfr_zero_p(c))
                mpfr_div(out, c, s, MPFR_RNDN);  // a signed infinity or zero
            else
                mpfr_set_nan(out);  // not compared: only integers and halves come here
            return;
    }
}

// Integers and halves of either sign, small and beyond every significand
// bit below the binary point (3 and 2^24 still hold some at 31 bits), give
// the exact zeros, ones and infinities with IEEE 754's signs: sin(pi n) the
// sign of n, tan(pi 1.5) = -inf, cot(pi (-1)) = +inf.
TEST(TrigFunctors, PiXDecidesIntegersAndHalvesExactly) {
    const double lattice[] = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 7.5, 1001.0, 0x1p24, 0x1p24 + 1, 0x1p40, 0x1p41};
    for (const VarFloatType* t : {&kM23, &kF8x30}) {
        VarFloatRef x(t), r(t);
        Mpfr expected(precisionOf(*t));
        for (double magnitude : lattice)
            for (double v : {magnitude, -magnitude}) {
                set(x, v);
                if (get(x) != v) continue;  // beyond the precision
                for (PiX which : {PiX::kSin, PiX::kCos, PiX::kTan, PiX::kCot}) {
                    applyPiX(which, t, r, x);
                    piXOfMpfr(which, expected, x.getRef());
                    EXPECT_TRUE(same(r.getRef(), expected)) << t->getName() << " case " << static_cast<int>(which)
                                                            << " x " << v << " gave " << text(r.getRef());
                }
            }
        for (double v : {NAN, INFINITY, -INFINITY}) {
            set(x, v);
            for (PiX which : {PiX::kSin, PiX::kCos, PiX::kTan, PiX::kCot}) {
                applyPiX(which, t, r, x);
                EXPECT_TRUE(mpfr_nan_p(r.getRef())) << static_cast<int>(which) << " x " << v;
            }
        }
    }
}

TEST(TrigFunctors, PiXAgreesWithMpfrsOwnFunctionsOfPiX) {
    std::mt19937_64 engine(11);
    for (const VarFloatType* t : {&kM23, &kF8x30, &kF15x112}) {
        const mpfr_prec_t p = precisionOf(*t);
        VarFloatRef x(t), r(t);
        Mpfr expected(p), wide(3000);
        for (int i = 0; i < 300; ++i) {
            // Operands of p bits with a fractional part, up to 2^20.
            mpfr_set_d(x.getRef(), randomDouble(engine, 20), MPFR_RNDN);
            mpfr_nextabove(x.getRef());
            if (mpfr_integer_p(x.getRef())) continue;
            applyPiX(PiX::kSin, t, r, x);
            mpfr_sinpi(expected, x.getRef(), MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << "sin " << text(x.getRef());
            // Halves are the cosine's zeros and the tangent's poles.
            mpfr_mul_2ui(wide, x.getRef(), 1, MPFR_RNDN);
            if (mpfr_integer_p(wide)) continue;
            applyPiX(PiX::kCos, t, r, x);
            mpfr_cospi(expected, x.getRef(), MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << "cos " << text(x.getRef());
            applyPiX(PiX::kTan, t, r, x);
            mpfr_tanpi(expected, x.getRef(), MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << "tan " << text(x.getRef());
            applyPiX(PiX::kCot, t, r, x);
            mpfr_tanpi(wide, x.getRef(), MPFR_RNDN);
            mpfr_ui_div(expected, 1, wide, MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << "cot " << text(x.getRef());
        }
    }
}

}  // namespace
