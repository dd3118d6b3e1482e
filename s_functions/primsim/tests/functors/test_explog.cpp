// The cube root, logarithm and exponential functors: single and double by
// the C library's functions or the formulas the engine defines them by, MPFR
// formats correctly rounded, and the library errors of log(1 + x) and
// e^x - 1 replaced by IEEE results.
#include "functor_support.h"

#include "functors/explog.h"

using namespace functortest;

namespace {

struct Case {
    FloatUnary f;
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double lo, hi;  // operand range of the random cases
    bool library;   // single and double by a library function, not a formula
};

template <template <class> class F>
Case makeCase(const char* name, int (*m)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double lo, double hi,
              bool library = true) {
    return {floatUnary<F>(name), m, lo, hi, library};
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        makeCase<PCbrt>("cbrt", mpfr_cbrt, -1e6, 1e6),        makeCase<PLog>("log", mpfr_log, 0, 1e6),
        makeCase<PLog2>("log2", mpfr_log2, 0, 1e6, false),    makeCase<PLog10>("log10", mpfr_log10, 0, 1e6),
        makeCase<PLog1p>("log1p", mpfr_log1p, -0.99, 1e3),    makeCase<PExp>("exp", mpfr_exp, -80, 80),
        makeCase<PExp2>("exp2", mpfr_exp2, -100, 100, false), makeCase<PExp10>("exp10", mpfr_exp10, -30, 30, false),
        makeCase<PExpm1>("expm1", mpfr_expm1, -30, 30),
    };
    return all;
}

const Case& named(const char* name) {
    for (const Case& c : cases())
        if (c.f.name == name) return c;
    throw std::logic_error(name);
}

std::vector<FloatUnary> functors() {
    std::vector<FloatUnary> all;
    for (const Case& c : cases()) all.push_back(c.f);
    return all;
}

TEST(ExpLogFunctors, MpfrFormatsAreCorrectlyRounded) {
    std::mt19937_64 engine(13);
    for (const VarFloatType* t : {&kM23, &kF8x30, &kF15x112, &kF20x300}) {
        VarFloatRef x(t), r(t);
        Mpfr expected(precisionOf(*t));
        for (const Case& c : cases()) {
            std::uniform_real_distribution<double> range(c.lo, c.hi);
            for (int i = 0; i < 150; ++i) {
                set(x, range(engine));
                c.f.mpfr(r, x);
                c.reference(expected, x.getRef(), MPFR_RNDN);
                ASSERT_TRUE(same(r.getRef(), expected)) << c.f.name << " " << t->getName() << " " << text(x.getRef());
            }
        }
    }
}

// Single and double results of the library functions within one unit in the
// last place of the correctly rounded value: the C library and the series
// algorithms are that close, a computation in the wrong format is not. (The
// base-2 and base-10 forms are checked against their formulas below.)
TEST(ExpLogFunctors, SingleAndDoubleAreWithinAnUlpOfTheTrueValue) {
    std::mt19937_64 engine(14);
    SingleRef xs(kSingle), rs(kSingle);
    DoubleRef xd(kDouble), rd(kDouble);
    Mpfr exact(200);
    for (const Case& c : cases()) {
        if (!c.library) continue;
        std::uniform_real_distribution<double> range(c.lo, c.hi);
        for (int i = 0; i < 300; ++i) {
            const double x = range(engine);
            set(xs, x);
            set(xd, x);
            c.f.single(rs, xs);
            c.f.dbl(rd, xd);
            mpfr_set_flt(exact, xs.getRef(), MPFR_RNDN);
            c.reference(exact, exact, MPFR_RNDN);
            const float s = mpfr_get_flt(exact, MPFR_RNDN);
            ASSERT_LE(std::fabs(rs.getRef() - s), std::fabs(std::nextafter(s, INFINITY) - s) * 1.01f)
                << c.f.name << " " << x;
            mpfr_set_d(exact, xd.getRef(), MPFR_RNDN);
            c.reference(exact, exact, MPFR_RNDN);
            const double d = mpfr_get_d(exact, MPFR_RNDN);
            ASSERT_LE(std::fabs(rd.getRef() - d), std::fabs(std::nextafter(d, INFINITY) - d) * 1.01)
                << c.f.name << " " << x;
        }
    }
}

TEST(ExpLogFunctors, SingleAndDoubleFollowTheirDefinitions) {
    std::mt19937_64 engine(15);
    SingleRef xs(kSingle), rs(kSingle);
    DoubleRef xd(kDouble), rd(kDouble);
    for (int i = 0; i < 500; ++i) {
        const double x = std::uniform_real_distribution<double>(0.001, 1000.0)(engine);
        const float xf = static_cast<float>(x);
        set(xs, x);
        set(xd, x);
        named("log").f.single(rs, xs);
        ASSERT_EQ(rs.getRef(), logf(xf));
        named("log10").f.dbl(rd, xd);
        ASSERT_EQ(rd.getRef(), log10(x));
        named("log2").f.single(rs, xs);
        ASSERT_EQ(rs.getRef(), logf(xf) / logf(2.0f));
        named("log2").f.dbl(rd, xd);
        ASSERT_EQ(rd.getRef(), log(x) / log(2.0));
        const float yf = xf / 10;
        set(xs, yf);
        named("exp").f.single(rs, xs);
        ASSERT_EQ(rs.getRef(), expf(yf));
        named("exp2").f.single(rs, xs);
        ASSERT_EQ(rs.getRef(), expf(logf(2.0f) * yf));
        named("exp10").f.single(rs, xs);
        ASSERT_EQ(rs.getRef(), expf(logf(10.0f) * yf));
        set(xd, x / 10);
        named("exp10").f.dbl(rd, xd);
        ASSERT_EQ(rd.getRef(), exp(log(10.0) * (x / 10)));
    }
    // The rounded product of single log 2 and 100 misses 2^100; MPFR hits it.
    set(xs, 3);
    named("exp2").f.single(rs, xs);
    EXPECT_EQ(rs.getRef(), 8.0f);
    set(xs, 100);
    named("exp2").f.single(rs, xs);
    EXPECT_NE(rs.getRef(), 0x1p100f);
    VarFloatRef x(&kF8x30), r(&kF8x30);
    set(x, 100);
    named("exp2").f.mpfr(r, x);
    EXPECT_EQ(get(r), 0x1p100);
}

// Special operands on all three representations.
TEST(ExpLogFunctors, SpecialOperandsGiveIeeeResultsEverywhere) {
    expectSpecialRows(functors(), {
                                      {"log", 0.0, -INFINITY},
                                      {"log", -1.0, NAN},
                                      {"log", INFINITY, INFINITY},
                                      {"log1p", -1.0, -INFINITY},
                                      {"log1p", -2.0, NAN},
                                      {"log1p", -INFINITY, NAN},
                                      {"log1p", NAN, NAN},
                                      {"log1p", INFINITY, INFINITY},
                                      {"log1p", -0.0, -0.0},
                                      {"expm1", 1000.0, INFINITY},
                                      {"expm1", INFINITY, INFINITY},
                                      {"expm1", -INFINITY, -1.0},
                                      {"expm1", -800.0, -1.0},
                                      {"expm1", NAN, NAN},
                                      {"expm1", 0x1p-60, 0x1p-60},
                                      {"cbrt", -8.0, -2.0},
                                      {"cbrt", -0.0, -0.0},
                                      {"cbrt", NAN, NAN},
                                      {"cbrt", -INFINITY, -INFINITY},
                                      {"exp", -INFINITY, 0.0},
                                      {"log2", 0.0, -INFINITY},
                                  });
    // e^x - 1 overflows the format: 88 fits a single, 89 does not; in double
    // 709 still fits and 710 does not.
    SingleRef xs(kSingle), rs(kSingle);
    set(xs, 88);
    named("expm1").f.single(rs, xs);
    EXPECT_TRUE(std::isfinite(rs.getRef()));
    set(xs, 89);
    named("expm1").f.single(rs, xs);
    EXPECT_EQ(rs.getRef(), INFINITY);
    DoubleRef xd(kDouble), rd(kDouble);
    set(xd, 709);
    named("expm1").f.dbl(rd, xd);
    EXPECT_NEAR(rd.getRef() / std::exp(709.0), 1.0, 1e-15);
    set(xd, 710);
    named("expm1").f.dbl(rd, xd);
    EXPECT_EQ(rd.getRef(), INFINITY);
}

}  // namespace
