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

TEST(TrigFunctors, PiXDecidesIntegersAndHalvesExactly) {
    struct Row {
        PiX which;
        double x;
        double expected;
    };
    // Integers at both precisions (24 and 31 bits): 2^40 has no
    // significand bit below its binary point, 2^41 not even at weight 1.
    const Row rows[] = {
        {PiX::kSin, 0x1p40, 0.0},     {PiX::kSin, -0x1p40, -0.0},      {PiX::kSin, 0.5, 1.0},
        {PiX::kSin, NAN, NAN},        {PiX::kSin, INFINITY, NAN},      {PiX::kCos, 0x1p41, 1.0},
        {PiX::kCos, 0.0, 1.0},        {PiX::kCos, -INFINITY, NAN},     {PiX::kTan, 0.5, INFINITY},
        {PiX::kTan, -2.5, -INFINITY}, {PiX::kTan, 2.0, 0.0},           {PiX::kTan, -3.0, -0.0},
        {PiX::kTan, 0.25, 1.0},       {PiX::kCot, 0.5, 0.0},           {PiX::kCot, -3.0, -INFINITY},
        {PiX::kCot, -0.5, -0.0},      {PiX::kCot, 0.25, 1.0},          {PiX::kCot, NAN, NAN},
        {PiX::kTan, 0x1p40, 0.0},     {PiX::kCot, -0x1p40, -INFINITY},
    };
    for (const VarFloatType* t : {&kM23, &kF8x30}) {
        VarFloatRef x(t), r(t);
        for (const Row& row : rows) {
            set(x, row.x);
            applyPiX(row.which, t, r, x);
            EXPECT_TRUE(same(get(r), row.expected)) << t->getName() << " case " << static_cast<int>(row.which) << " x "
                                                    << row.x << " gave " << text(r.getRef());
        }
    }
    // 3.0, and 2^24 at 31 bits, hold significand bits below the binary point
    // at their precision, so the sine takes the general path: pi * x formed
    // at 1001 bits leaves a tiny non-zero sine. So does the cosine of a half.
    for (const VarFloatType* t : {&kM23, &kF8x30}) {
        VarFloatRef x(t), r(t);
        for (double v : {3.0, t == &kF8x30 ? 0x1p24 : -3.0}) {
            set(x, v);
            applyPiX(PiX::kSin, t, r, x);
            EXPECT_FALSE(mpfr_zero_p(r.getRef())) << v;
            EXPECT_LT(mpfr_get_exp(r.getRef()), -960) << v;
        }
        set(x, 1.5);
        applyPiX(PiX::kCos, t, r, x);
        EXPECT_FALSE(mpfr_zero_p(r.getRef()));
        EXPECT_LT(mpfr_get_exp(r.getRef()), -960);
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
            // Halves are the zeros of the cosine, which the general path
            // misses by a tiny value (see above), and the tangent's poles.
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
