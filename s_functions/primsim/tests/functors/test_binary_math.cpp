// The two-operand math functors and the three-dimensional hypotenuse: MPFR
// formats correctly rounded, single and double by the C library, the rules
// of the power of a non-negative base in every representation, and the
// exact remainder of the truncated quotient in every format.
#include "functor_support.h"

#include "functors/binary_math.h"

#include <gmpxx.h>

#include <functional>

using namespace functortest;

namespace {

// Hides the three instantiations of one functor template behind plain callables, so the tests can
// pick a function by name at run time.
struct Case {
    const char* name;
    std::function<void(SingleRef&, SingleRef&, SingleRef&)> single;
    std::function<void(DoubleRef&, DoubleRef&, DoubleRef&)> dbl;
    std::function<void(VarFloatRef&, VarFloatRef&, VarFloatRef&)> mpfr;
    // Null where singles are not compared with a library function.
    float (*libSingle)(float, float);
    // Null for powr. The random test calls this without a check, so a function listed there must
    // have a reference.
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
};

// Each callable builds a new description and functor per call, so nothing carries over between
// calls. The MPFR callable is fixed to kF15x112, and its operands must be of that type.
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
    // Built on the first call and kept for the whole run, so the references that named() returns
    // stay valid.
    static const std::vector<Case> all = {
        makeCase<PATan2>("atan2", ::atan2f, mpfr_atan2), makeCase<PHypot>("hypot", nullptr, mpfr_hypot),
        makeCase<PPow>("pow", ::powf, mpfr_pow),         makeCase<PPowr>("powr", nullptr, nullptr),
        makeCase<PModOp>("mod", ::fmodf, mpfr_fmod),
    };
    return all;
}

const Case& named(const std::string& name) {
    for (const Case& c : cases())
        if (name == c.name) return c;
    // A misspelled name in a table stops the test with that name instead of silently skipping the
    // row.
    throw std::logic_error(name);
}

TEST(BinaryMathFunctors, MpfrFormatsAreCorrectlyRoundedAndSinglesAreTheCLibrarys) {
    std::mt19937_64 engine(41);
    VarFloatRef a(&kF15x112), b(&kF15x112), r(&kF15x112);
    SingleRef as(kSingle), bs(kSingle), rs(kSingle);
    // 112 stored fraction bits and the implicit leading one. The reference must round to exactly
    // the format's precision for the results to be comparable.
    Mpfr expected(113);
    for (const char* name : {"atan2", "hypot", "pow"}) {
        const Case& c = named(name);
        for (int i = 0; i < 500; ++i) {
            // A negative base with a non-integral exponent gives only NaN, so the base of pow is
            // made non-negative. Its operands are also drawn with smaller range arguments than
            // those of the other functions.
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
                // The library gets the operands already rounded to single, not x and y, so both
                // sides compute from the same values.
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

// Every row runs on all three kinds. The count is a separate argument because sizeof on the
// pointer would not give the size of the array.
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
        // The expectation is rounded to single first: M_PI / 2 as a double is not a value a single
        // result can have.
        const double single = static_cast<float>(row.expected);
        EXPECT_TRUE(same(get(rs), single)) << row.function << " single " << row.a << ", " << row.b << ": " << get(rs);
        EXPECT_TRUE(same(get(rd), row.expected))
            << row.function << " double " << row.a << ", " << row.b << ": " << get(rd);
        c.mpfr(rv, av, bv);
        EXPECT_TRUE(same(get(rv), row.expected))
            << row.function << " mpfr " << row.a << ", " << row.b << ": " << get(rv);
    }
}

TEST(BinaryMathFunctors, OperandOrderAndSpecialValues) {
    // The asymmetric rows would fail if the operands were swapped: 2^3 is 8, not 9. The remainder
    // truncates, so 5.5 mod -2 has quotient -2 and leaves 5.5 - 4 = 1.5. In the last row 2^100 =
    // 4^50 leaves 1 when divided by 3, hence -1.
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
        // C's fmod: a zero remainder has the sign of a; b infinite gives a.
        {"mod", -6, 3, -0.0},
        {"mod", -0.0, 3, -0.0},
        {"mod", -5.5, INFINITY, -5.5},
        {"mod", INFINITY, 2, NAN},
        {"mod", 0x1p100, 0x1p-50, 0},
        {"mod", -0x1p100, 3, -1},
    };
    checkRows(rows, sizeof rows / sizeof rows[0]);
}

TEST(BinaryMathFunctors, PowerOfANonNegativeBaseRefusesWhatPowAccepts) {
    // C's pow returns 4 for the first row and 1 for a zero or infinite base to the power 0, for 1
    // to an infinite power and for NaN to the power 0. A base of -0 counts as zero, not as
    // negative, and with exponent -3 gives +inf where pow gives -inf.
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

// Every float format's remainder is the exact one, a - trunc(a / b) b in
// rationals, with the sign of a, whatever the quotient's size (up to 2^200
// here, beyond every format's significand).
TEST(BinaryMathFunctors, RemainderIsExactInEveryFormat) {
    std::mt19937_64 engine(42);
    for (const VarFloatType* t : {&kF8x30, &kF15x112}) {
        VarFloatRef a(t), b(t), r(t);
        Description d({t});
        PModOp<VarFloatRef> f(d);
        for (int i = 0; i < 1000; ++i) {
            set(a, randomDouble(engine, 100));
            set(b, randomDouble(engine, 100));
            // The rational division below cannot take a zero divisor. The NaN result for that case
            // is covered by the table of special values.
            if (mpfr_zero_p(b.getRef())) continue;
            f.apply2Op(r, a, b);
            // Every finite binary float is a rational number, so these conversions lose nothing
            // and the comparison below needs no tolerance.
            mpq_class qa, qb, got;
            mpfr_get_q(qa.get_mpq_t(), a.getRef());
            mpfr_get_q(qb.get_mpq_t(), b.getRef());
            mpfr_get_q(got.get_mpq_t(), r.getRef());
            const mpq_class quotient = qa / qb;
            mpz_class whole;
            // Division toward zero is essential: for -5.5 and 2 the quotient -11/4 truncates to -2
            // and leaves -1.5, while rounding down to -3 would leave 0.5.
            mpz_tdiv_q(whole.get_mpz_t(), quotient.get_num_mpz_t(), quotient.get_den_mpz_t());
            const mpq_class exact = qa - mpq_class(whole) * qb;
            ASSERT_EQ(got, exact) << text(a.getRef()) << " mod " << text(b.getRef());
            // A rational zero has no sign, so the equality above cannot tell -0 from +0. The sign
            // is compared on the floats.
            ASSERT_EQ(mpfr_signbit(r.getRef()) != 0, mpfr_signbit(a.getRef()) != 0) << text(a.getRef());
        }
    }
}

TEST(BinaryMathFunctors, HypotenuseOfThreeRoundsEveryStep) {
    std::mt19937_64 engine(43);
    // Single is also run through the MPFR kind here. The cast gives both list entries the same
    // pointer type, which the braced list needs.
    for (const VarType* t : {kSingle, static_cast<const VarType*>(&kF15x112)}) {
        Description d({t});
        PHypot3d<VarFloatRef> f(d);
        simulation::POperands<VarFloatRef> in({}, {{0, t}, {1, t}, {2, t}});
        simulation::POperands<VarFloatRef> out({}, {{0, t}});
        // Significand bits including the implicit one, 23 + 1 and 112 + 1, so that each reference
        // step rounds as the format does.
        const mpfr_prec_t p = t == kSingle ? 24 : 113;
        for (int i = 0; i < 300; ++i) {
            double v[3];
            Mpfr sum(p), square(p);
            mpfr_set_zero(sum, 1);
            for (int k = 0; k < 3; ++k) {
                // The first round uses 1, 2, 2, whose squares add up to 9 and give exactly 3, an
                // answer that does not depend on the reference.
                v[k] = i == 0 ? 1.0 + (k > 0) : randomDouble(engine, 40);
                set(*in.m_dataRefs[static_cast<std::size_t>(k)], v[k]);
                // Squares the stored operand, which is already rounded to the format. The
                // reference then rounds after each square, each addition and the root, adding in
                // the order x, y, z, since another order can round differently.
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
    // Plain squaring and adding would turn an infinity beside a NaN into NaN, so these rows need
    // the infinity to take precedence. Three negative zeros give +0, because their squares are
    // positive.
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
    // The operands are shared by all rows, so each row sets all three inputs and no NaN or
    // infinity remains from the row before.
    for (const Triple& r : rows) {
        set(*in.m_dataRefs[0], r.x);
        set(*in.m_dataRefs[1], r.y);
        set(*in.m_dataRefs[2], r.z);
        f.applyOp(out, in);
        EXPECT_TRUE(same(get(*out.m_dataRefs[0]), r.expected)) << r.x << " " << r.y << " " << r.z;
    }
}

}  // namespace
