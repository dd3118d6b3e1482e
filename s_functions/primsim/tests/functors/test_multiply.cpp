// Products and quotients: the complex product with its rounded partial
// products and range limits, the shifted fixed-point products, the rounded
// and clamped fixed-point quotient against exact rational arithmetic, the
// float quotient's twin against single, and the last step of the complex
// scalar product.
#include "functor_support.h"

#include "functors/complex_sum.h"
#include "functors/multiply.h"

#include <gmpxx.h>

using namespace functortest;

namespace {

// Operands and results travel as doubles, so one test row can serve each representation. A double
// holds single and 31-bit MPFR values exactly, so nothing is lost on the way back.
struct Complex {
    double re, im;
};

// T must be the reference class that belongs to t, since each operand and result is built from t.
// params go to the functor through its description: empty for the plain product, one power of two
// for the shifted one.
template <template <class> class F, class T>
Complex complexOp(const VarType* t, Complex a, Complex b, std::initializer_list<int> params = {}) {
    Description d({t}, params);
    F<T> f(d);
    T ar(t), ai(t), br(t), bi(t), rr(t), ri(t);
    set(ar, a.re);
    set(ai, a.im);
    set(br, b.re);
    set(bi, b.im);
    f.apply2OpReIm(rr, ri, ar, ai, br, bi);
    return {static_cast<double>(get(rr)), static_cast<double>(get(ri))};
}

// Compares through same() because a plain == would reject an expected NaN.
template <template <class> class F, class T>
void expectComplex(const VarType* t, Complex a, Complex b, Complex expected, std::initializer_list<int> params = {}) {
    const Complex r = complexOp<F, T>(t, a, b, params);
    EXPECT_TRUE(same(r.re, expected.re) && same(r.im, expected.im))
        << t->getName() << " (" << a.re << ", " << a.im << ") (" << b.re << ", " << b.im << ") gave (" << r.re << ", "
        << r.im << ")";
}

// By hand, (1 + 2i)(3 - i) = (3 + 2) + (6 - 1)i = 5 + 5i, and (-2 + 3i)(4 - 5i) = (-8 + 15) + (10
// + 12)i = 7 + 22i.
TEST(MultiplyFunctors, ComplexProductInEveryRepresentation) {
    expectComplex<PComplexMultOp, SingleRef>(kSingle, {1, 2}, {3, -1}, {5, 5});
    expectComplex<PComplexMultOp, DoubleRef>(kDouble, {1, 2}, {3, -1}, {5, 5});
    expectComplex<PComplexMultOp, VarFloatRef>(&kF8x30, {1, 2}, {3, -1}, {5, 5});
    expectComplex<PComplexMultOp, FixedRef>(kFixed, {-2, 3}, {4, -5}, {7, 22});
    // The shifted form: each finished part times 2^-2, rounding down.
    expectComplex<PComplexMultWithShift, FixedRef>(kFixed, {-2, 3}, {4, -5}, {1, 5}, {-2});
    // -23 / 4 = -5.75 goes down to -6, where truncation would give -5, and 2 / 4 goes to 0.
    // Shifting the partial products first would also miss: -8 / 4 = -2 and 15 / 4 = 3 leave -5.
    expectComplex<PComplexMultWithShift, FixedRef>(kFixed, {-2, 3}, {4, 5}, {-6, 0}, {-2});  // -23, 2
    // A positive parameter multiplies: 7 * 4 = 28 and 22 * 4 = 88.
    expectComplex<PComplexMultWithShift, FixedRef>(kFixed, {-2, 3}, {4, -5}, {28, 88}, {2});
}

TEST(MultiplyFunctors, ComplexPartialProductsAreRoundedBeforeTheirSum) {
    std::mt19937_64 engine(61);
    Mpfr t1(31), t2(31), expected(31);
    for (int i = 0; i < 2000; ++i) {
        const float a = randomFloat(engine, 10), b = randomFloat(engine, 10);
        const float c = randomFloat(engine, 10), d = randomFloat(engine, 10);
        const Complex r = complexOp<PComplexMultOp, SingleRef>(kSingle, {a, b}, {c, d});
        // The four products are stored as floats, so the expected sums start from rounded values.
        // A fused multiply-add would skip one of these roundings and could differ in the last bit.
        const float p1 = a * c, p2 = b * d, p3 = a * d, p4 = b * c;
        ASSERT_TRUE(same(r.re, p1 - p2) && same(r.im, p3 + p4)) << a << " " << b << " " << c << " " << d;

        // The same scheme at 31 bits, checked on the real part. The float operands enter MPFR
        // exactly, so the two products and the difference are the only roundings, and the final
        // conversion to double is exact.
        const Complex v = complexOp<PComplexMultOp, VarFloatRef>(&kF8x30, {a, b}, {c, d});
        mpfr_set_flt(t1, a, MPFR_RNDN);
        mpfr_mul_d(t1, t1, c, MPFR_RNDN);
        mpfr_set_flt(t2, b, MPFR_RNDN);
        mpfr_mul_d(t2, t2, d, MPFR_RNDN);
        mpfr_sub(expected, t1, t2, MPFR_RNDN);
        ASSERT_TRUE(same(v.re, mpfr_get_d(expected, MPFR_RNDN)));
    }
    // In an MPFR format of exponent width 8 a product beyond 2^127 is an
    // infinity and one below 2^-126 a zero, before the difference.
    expectComplex<PComplexMultOp, VarFloatRef>(&kF8x30, {0x1p100, 0x1p-100}, {0x1p100, 0x1p-100}, {INFINITY, 2.0});
    // The real part is 2^-200, which becomes 0, minus 2^-60. The imaginary part is 2^-160, which
    // also becomes 0, plus 2^-100.
    expectComplex<PComplexMultOp, VarFloatRef>(&kF8x30, {0x1p-100, 1}, {0x1p-100, 0x1p-60}, {-0x1p-60, 0x1p-100});
    // A wider exponent keeps them.
    const Complex wide = complexOp<PComplexMultOp, VarFloatRef>(&kF15x112, {0x1p100, 0}, {0x1p100, 0});
    // 2^200 is far beyond single but within double, so it can be read back and compared exactly.
    EXPECT_EQ(wide.re, 0x1p200);
}

TEST(MultiplyFunctors, FixedPointProductIsShiftedToTheOutputsBinaryPoint) {
    struct Row {
        long a, b;
        int shift;
        long expected;
    };
    // Fraction lengths 4 and 6 into 5: shift -5 rounds -33 down to -2.
    const Row rows[] = {{3, -11, -5, -2}, {3, 11, -5, 1}, {3, -11, 3, -264}, {3, -11, 0, -33}, {-1, 1, -40, -1}};
    // The row shifted by -40 has a product of -1: rounding down keeps it at -1 however far it is
    // shifted, and the count is larger than a 32-bit word.
    for (const Row& row : rows) {
        Description d({kFixed}, {row.shift});
        PMultWithShift<FixedRef> f(d);
        FixedRef a(kFixed), b(kFixed), r(kFixed);
        set(a, row.a);
        set(b, row.b);
        f.apply2Op(r, a, b);
        EXPECT_EQ(get(r), row.expected) << row.a << " * " << row.b << " shift " << row.shift;
    }
    // A product reduction has to start from 1. With shift 0 the raw integer 1 is neutral, as 1 * b
    // * 2^0 = b.
    FixedRef acc(kFixed);
    Description d({kFixed}, {0});
    PMultWithShift<FixedRef>(d).initReduce(acc);
    EXPECT_EQ(get(acc), 1);
}

// The quotient's integers from the word lengths and signedness of the
// dividend (w0, s0), the divisor (w1, s1) and the output (wo, so).
void divisionParams(int w0, bool s0, int w1, bool s1, int wo, bool so, int (&p)[4]) {
    // p[0] is the power of two that scales the dividend, p[1] and p[2] are the sign bit positions
    // of dividend and divisor, or -1 when unsigned, and p[3] counts the output's magnitude bits.
    // Signed 16 by unsigned 8 into signed 16 gives -1, 15, -1, 15.
    p[0] = wo - so - w0;
    p[1] = s0 ? w0 - 1 : -1;
    p[2] = s1 ? w1 - 1 : -1;
    p[3] = wo - so;
}

long divide(const int (&p)[4], long a, long b) {
    Description d({kFixed}, {p[0], p[1], p[2], p[3]});
    PDivWithShift<FixedRef> f(d);
    FixedRef ra(kFixed), rb(kFixed), r(kFixed);
    set(ra, a);
    set(rb, b);
    f.apply2Op(r, ra, rb);
    return get(r);
}

TEST(MultiplyFunctors, FixedPointQuotientRoundsHalvesUpAndClampsPositiveOverflow) {
    int p[4];
    divisionParams(16, true, 8, false, 16, true, p);  // p0 = -1: a / 2b
    // 7 / 2 = 3.5 goes up to 4, -3.5 goes up to -3, and 5 / 4 = 1.25 goes to 1. A zero divisor
    // gives -1 whatever the dividend, even for 0 / 0.
    EXPECT_EQ(divide(p, 7, 1), 4);
    EXPECT_EQ(divide(p, -7, 1), -3);
    EXPECT_EQ(divide(p, 5, 2), 1);
    EXPECT_EQ(divide(p, 0, 0), -1);
    EXPECT_EQ(divide(p, 123, 0), -1);

    // Against exact rationals: floor(a 2^p0 / b + 1/2), then a non-negative
    // quotient with bit wo - so set becomes 2^(wo - so) - 1.
    std::mt19937_64 engine(62);
    // Dividend and divisor are 2 to 21 bits wide and the output 2 to 31, so p[0] runs from -20 to
    // 29 and both scaling directions occur.
    for (int i = 0; i < 5000; ++i) {
        const int w0 = 2 + static_cast<int>(engine() % 20), w1 = 2 + static_cast<int>(engine() % 20);
        const int wo = 2 + static_cast<int>(engine() % 30);
        const bool s0 = engine() % 2, s1 = engine() % 2, so = engine() % 2;
        divisionParams(w0, s0, w1, s1, wo, so, p);
        // Draws from the full range of a w-bit integer: for w = 4 that is 0 to 15 unsigned or -8
        // to 7 signed.
        const auto draw = [&](int w, bool s) {
            const long span = 1L << w;
            const long v = static_cast<long>(engine() % static_cast<unsigned long>(span));
            return s ? v - span / 2 : v;
        };
        const long a = draw(w0, s0), b = draw(w1, s1);
        // A rational cannot have a zero denominator; division by zero has its own rows above.
        if (b == 0) continue;
        mpq_class q(a, b);
        // GMP's rational arithmetic needs canonical operands: lowest terms and a positive
        // denominator, which b < 0 would otherwise violate.
        q.canonicalize();
        if (p[0] >= 0)
            q *= mpz_class(1) << p[0];
        else
            q /= mpz_class(1) << -p[0];
        q += mpq_class(1, 2);
        mpz_class expected;
        // Rounds toward minus infinity, as the definition needs; the / operator of mpz_class would
        // truncate negative quotients toward zero.
        mpz_fdiv_q(expected.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
        const bool sa = s0 && a < 0, sb = s1 && b < 0;
        const mpz_class limit = (mpz_class(1) << p[3]) - 1;
        // The signs must agree because a negative quotient also has this bit set in two's
        // complement. Testing one bit is enough: |a| < 2^w0 and |b| >= 1 keep the rounded quotient
        // at or below 2^p[3]. With 8 unsigned bits into 4, 255 / 1 scales to 15.94, rounds to 16
        // and is clamped to 15.
        if (sa == sb && mpz_tstbit(expected.get_mpz_t(), static_cast<mp_bitcnt_t>(p[3]))) expected = limit;
        ASSERT_EQ(divide(p, a, b), expected.get_si()) << a << " / " << b << " p0 " << p[0];
        // In range the clamp is a saturation: no non-negative quotient
        // exceeds the output's magnitude.
        if (sa == sb) {
            ASSERT_LE(divide(p, a, b), limit.get_si());
        }
    }
}

TEST(MultiplyFunctors, FloatQuotientTwinMatchesSingleAndFollowsIeee) {
    std::mt19937_64 engine(63);
    Description ds({kSingle}), dv({&kM23});
    PDivOp<SingleRef> fs(ds);
    PDivOp<VarFloatRef> fv(dv);
    SingleRef as(kSingle), bs(kSingle), rs(kSingle);
    VarFloatRef av(&kM23), bv(&kM23), rv(&kM23);
    const double specials[][3] = {{1, 0.0, INFINITY}, {1, -0.0, -INFINITY}, {0, 0, NAN}, {-1, 0, -INFINITY}};
    for (const auto& s : specials) {
        set(as, s[0]);
        set(bs, s[1]);
        set(av, s[0]);
        set(bv, s[1]);
        fs.apply2Op(rs, as, bs);
        fv.apply2Op(rv, av, bv);
        EXPECT_TRUE(same(get(rs), s[2]) && same(get(rv), s[2])) << s[0] << " / " << s[1];
    }
    for (int i = 0; i < 3000; ++i) {
        // Rounding to single first gives both functors identical operands, so a mismatch can only
        // come from the division.
        const double a = static_cast<float>(randomDouble(engine, 50)), b = static_cast<float>(randomDouble(engine, 50));
        set(as, a);
        set(bs, b);
        set(av, a);
        set(bv, b);
        fs.apply2Op(rs, as, bs);
        fv.apply2Op(rv, av, bv);
        ASSERT_TRUE(same(get(rv), get(rs))) << a << " / " << b;
    }
}

// With ac and ad in the first operand and bd and bc in the second, this yields ac - bd and ad +
// bc, the two parts of a complex product. In the first row 5 - 1 = 4 and 2 + 3 = 5.
TEST(ComplexSumFunctor, SubtractsTheRealPartsAndAddsTheImaginaryParts) {
    expectComplex<PComplexSubAdd, SingleRef>(kSingle, {5, 2}, {1, 3}, {4, 5});
    expectComplex<PComplexSubAdd, DoubleRef>(kDouble, {5, 2}, {1, 3}, {4, 5});
    expectComplex<PComplexSubAdd, VarFloatRef>(&kF8x30, {5, 2}, {1, 3}, {4, 5});
    expectComplex<PComplexSubAdd, FixedRef>(kFixed, {5, -2}, {8, 3}, {-3, 1});
    Description d({&kF8x30});
    PComplexSubAdd<VarFloatRef> f(d);
    VarFloatRef re(&kF8x30), im(&kF8x30);
    set(re, 7);
    set(im, -0.0);
    // The real part holds 7 beforehand, so the check shows that the initial value is really
    // written.
    f.initReduceReIm(re, im);
    EXPECT_TRUE(same(get(re), 0.0) && same(get(im), 0.0));
}

}  // namespace
