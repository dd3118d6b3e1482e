// The two-operand math functors and the three-dimensional hypotenuse: MPFR
// formats correctly rounded, single and double by the C library, the rules
// of the power of a non-negative base in every representation, and the
// remainder of the truncated quotient with its range limits.
#include "functor_support.h"

#include "functors/binary_math.h"

#include <unitcore/messages.h>

#include <functional>

using namespace functortest;

namespace {

struct Case {
    const char* name;
    std::function<void(SingleRef&, SingleRef&, SingleRef&)> single;
    std::function<void(DoubleRef&, DoubleRef&, DoubleRef&)> dbl;
    std::function<void(VarFloatRef&, VarFloatRef&, VarFloatRef&)> mpfr;
    float (*libSingle)(float, float);
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
};

template <template <class> class F>
Case makeCase(const char* name, float (*s)(float, float), int (*m)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)) {
    return {name,
            [](SingleRef& r, SingleRef& a, SingleRef& b) {
                Description d({kSingle});
                F<SingleRef>(d).apply2Op(r, a, b);
            },
            [](DoubleRef& r, DoubleRef& a, DoubleRef& b) {
                Description d({kDouble});
                F<DoubleRef>(d).apply2Op(r, a, b);
            },
            [](VarFloatRef& r, VarFloatRef& a, VarFloatRef& b) {
                Description d({&kF15x112});
                F<VarFloatRef>(d).apply2Op(r, a, b);
            },
            s,
            m};
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        makeCase<PATan2>("atan2", ::atan2f, mpfr_atan2), makeCase<PHypot>("hypot", nullptr, mpfr_hypot),
        makeCase<PPow>("pow", ::powf, mpfr_pow),         makeCase<PPowr>("powr", nullptr, nullptr),
        makeCase<PModOp>("mod", ::fmodf, nullptr),
    };
    return all;
}

const Case& named(const std::string& name) {
    for (const Case& c : cases())
        if (name == c.name) return c;
    throw std::logic_error(name);
}

TEST(BinaryMathFunctors, MpfrFormatsAreCorrectlyRoundedAndSinglesAreTheCLibrarys) {
    std::mt19937_64 engine(41);
    VarFloatRef a(&kF15x112), b(&kF15x112), r(&kF15x112);
    SingleRef as(kSingle), bs(kSingle), rs(kSingle);
    Mpfr expected(113);
    for (const char* name : {"atan2", "hypot", "pow"}) {
        const Case& c = named(name);
        for (int i = 0; i < 500; ++i) {
            const double x = std::string(name) == "pow" ? std::fabs(randomDouble(engine, 6)) : randomDouble(engine, 30);
            const double y = randomDouble(engine, std::string(name) == "pow" ? 4 : 30);
            set(a, x);
            set(b, y);
            c.mpfr(r, a, b);
            c.reference(expected, a.getRef(), b.getRef(), MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << name << " " << x << " " << y;
            if (c.libSingle) {
                set(as, x);
                set(bs, y);
                c.single(rs, as, bs);
                ASSERT_TRUE(same(rs.getRef(), c.libSingle(as.getRef(), bs.getRef()))) << name << " " << x << " " << y;
            }
        }
    }
}

// Rows of (function, a, b, expected) on single, double and MPFR operands.
struct Row {
    const char* function;
    double a, b, expected;
};

void checkRows(const Row* rows, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const Row& row = rows[i];
        const Case& c = named(row.function);
        SingleRef as(kSingle), bs(kSingle), rs(kSingle);
        DoubleRef ad(kDouble), bd(kDouble), rd(kDouble);
        VarFloatRef av(&kF15x112), bv(&kF15x112), rv(&kF15x112);
        set(as, row.a);
        set(bs, row.b);
        set(ad, row.a);
        set(bd, row.b);
        set(av, row.a);
        set(bv, row.b);
        c.single(rs, as, bs);
        c.dbl(rd, ad, bd);
        const double single = static_cast<float>(row.expected);
        EXPECT_TRUE(same(get(rs), single)) << row.function << " single " << row.a << ", " << row.b << ": " << get(rs);
        EXPECT_TRUE(same(get(rd), row.expected))
            << row.function << " double " << row.a << ", " << row.b << ": " << get(rd);
        if (std::string(row.function) != "mod") {
            c.mpfr(rv, av, bv);
            EXPECT_TRUE(same(get(rv), row.expected))
                << row.function << " mpfr " << row.a << ", " << row.b << ": " << get(rv);
        }
    }
}

TEST(BinaryMathFunctors, OperandOrderAndSpecialValues) {
    const Row rows[] = {
        {"atan2", 1, 0, M_PI / 2},
        {"atan2", 0, 1, 0},
        {"hypot", 3, 4, 5},
        {"hypot", INFINITY, NAN, INFINITY},
        {"hypot", NAN, -INFINITY, INFINITY},
        {"hypot", NAN, 1, NAN},
        {"pow", 2, 3, 8},
        {"pow", -2, 2, 4},
        {"mod", 5.5, 2, 1.5},
        {"mod", -5.5, 2, -1.5},
        {"mod", 5.5, -2, 1.5},
        {"mod", 1, 0, NAN},
    };
    checkRows(rows, sizeof rows / sizeof rows[0]);
}

TEST(BinaryMathFunctors, PowerOfANonNegativeBaseRefusesWhatPowAccepts) {
    const Row rows[] = {
        {"powr", -2, 2, NAN},
        {"powr", 0, 0, NAN},
        {"powr", -0.0, 0, NAN},
        {"powr", INFINITY, 0, NAN},
        {"powr", INFINITY, -0.0, NAN},
        {"powr", 1, INFINITY, NAN},
        {"powr", 1, -INFINITY, NAN},
        {"powr", 2, NAN, NAN},
        {"powr", NAN, 0, NAN},
        {"powr", 0, -3, INFINITY},
        {"powr", -0.0, -3, INFINITY},
        {"powr", 0, -INFINITY, INFINITY},
        {"powr", 2, 3, 8},
        {"powr", 0, 3, 0},
        {"powr", 4, 0.5, 2},
        {"powr", 2, INFINITY, INFINITY},
        {"powr", 0.5, INFINITY, 0},
        {"powr", 1, 5, 1},
        {"powr", INFINITY, 2, INFINITY},
    };
    checkRows(rows, sizeof rows / sizeof rows[0]);
}

void modTrunc(const VarFloatType& t, VarFloatRef& r, VarFloatRef& a, VarFloatRef& b) {
    Description d({&t});
    PModTrunc<VarFloatRef>(d).apply2Op(r, a, b);
}

TEST(BinaryMathFunctors, TruncatedRemainderIsExactWhereItsStepsAreAndLimitedWhereTheyOverflow) {
    std::mt19937_64 engine(42);
    VarFloatRef a(&kF8x30), b(&kF8x30), r(&kF8x30);
    Mpfr exact(31);
    for (int i = 0; i < 1000; ++i) {
        // Divisors of 23 bits and quotients below 2^7: the quotient's
        // integer part and its product with the divisor are exact.
        const double y =
            std::ldexp(static_cast<double>(engine() % (1u << 23) + 1), static_cast<int>(engine() % 40) - 40);
        const double x = (engine() % 2 ? -1 : 1) * y * std::uniform_real_distribution<double>(0, 127)(engine);
        set(a, x);
        set(b, engine() % 2 ? -y : y);
        modTrunc(kF8x30, r, a, b);
        mpfr_fmod(exact, a.getRef(), b.getRef(), MPFR_RNDN);
        // A quotient a hair below an integer can round up to it; then the
        // remainder is off by one divisor.
        if (!same(r.getRef(), exact)) {
            mpfr_sub(exact, exact, r.getRef(), MPFR_RNDN);
            mpfr_abs(exact, exact, MPFR_RNDN);
            ASSERT_EQ(mpfr_cmpabs(exact, b.getRef()), 0) << x << " " << y;
        }
    }
    // A quotient beyond the format's largest exponent (127 for exponent
    // width 8) becomes infinite, and so does the remainder, against the
    // dividend's sign; one below the smallest becomes zero.
    set(a, 0x1p100);
    set(b, 0x1p-50);
    modTrunc(kF8x30, r, a, b);
    EXPECT_EQ(get(r), -INFINITY);
    set(a, 0x1p-100);
    set(b, 0x1p100);
    modTrunc(kF8x30, r, a, b);
    EXPECT_EQ(get(r), 0x1p-100);
    // The same operands in a wider format give the exact remainder 0.
    VarFloatRef wa(&kF15x112), wb(&kF15x112), wr(&kF15x112);
    set(wa, 0x1p100);
    set(wb, 0x1p-50);
    modTrunc(kF15x112, wr, wa, wb);
    EXPECT_TRUE(same(get(wr), 0.0));
}

TEST(BinaryMathFunctors, TruncatedRemainderRefusesAMachineFloatType) {
    Description d({kSingle});
    try {
        PModTrunc<VarFloatRef> f(d);
        FAIL() << "constructed over a single type";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), "opInfo.vtOut(0)->getImpl() == simulation::TR_MPFR");
        EXPECT_EQ(failure.getParams().at("file"), "s_functions/primsim_ops");
    }
}

TEST(BinaryMathFunctors, HypotenuseOfThreeRoundsEveryStep) {
    std::mt19937_64 engine(43);
    for (const VarType* t : {kSingle, static_cast<const VarType*>(&kF15x112)}) {
        Description d({t});
        PHypot3d<VarFloatRef> f(d);
        simulation::POperands<VarFloatRef> in({}, {{0, t}, {1, t}, {2, t}});
        simulation::POperands<VarFloatRef> out({}, {{0, t}});
        const mpfr_prec_t p = t == kSingle ? 24 : 113;
        for (int i = 0; i < 300; ++i) {
            double v[3];
            Mpfr sum(p), square(p);
            mpfr_set_zero(sum, 1);
            for (int k = 0; k < 3; ++k) {
                v[k] = i == 0 ? 1.0 + (k > 0) : randomDouble(engine, 40);
                set(*in.m_dataRefs[static_cast<std::size_t>(k)], v[k]);
                mpfr_sqr(square, in.m_dataRefs[static_cast<std::size_t>(k)]->getRef(), MPFR_RNDN);
                if (k == 0)
                    mpfr_set(sum, square, MPFR_RNDN);
                else
                    mpfr_add(sum, sum, square, MPFR_RNDN);
            }
            mpfr_sqrt(sum, sum, MPFR_RNDN);
            f.applyOp(out, in);
            ASSERT_TRUE(same(out.m_dataRefs[0]->getRef(), sum)) << v[0] << " " << v[1] << " " << v[2];
            if (i == 0) {
                EXPECT_EQ(get(*out.m_dataRefs[0]), 3.0);
            }
        }
    }
}

// IEEE 754's hypot: an infinity gives +inf, a NaN beside it included; a
// NaN without an infinity gives NaN.
TEST(BinaryMathFunctors, HypotenuseOfThreeOfAnInfinityIsInfinite) {
    struct Triple {
        double x, y, z, expected;
    } rows[] = {
        {0, INFINITY, NAN, INFINITY},
        {NAN, -INFINITY, 3, INFINITY},
        {-INFINITY, 2, -INFINITY, INFINITY},
        {NAN, 1, 2, NAN},
        {1, 2, NAN, NAN},
        {-0.0, -0.0, -0.0, 0.0},
    };
    const VarType* t = &kF15x112;
    Description d({t});
    PHypot3d<VarFloatRef> f(d);
    simulation::POperands<VarFloatRef> in({}, {{0, t}, {1, t}, {2, t}});
    simulation::POperands<VarFloatRef> out({}, {{0, t}});
    for (const Triple& r : rows) {
        set(*in.m_dataRefs[0], r.x);
        set(*in.m_dataRefs[1], r.y);
        set(*in.m_dataRefs[2], r.z);
        f.applyOp(out, in);
        EXPECT_TRUE(same(get(*out.m_dataRefs[0]), r.expected)) << r.x << " " << r.y << " " << r.z;
    }
}

}  // namespace
