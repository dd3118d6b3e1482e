// Multiplication by dialog constants: the constant of each element, the
// single product formed in double, the MPFR product correctly rounded, and
// the complex constant's products with their range limits.
#include "functor_support.h"

#include <simulation/constmult_ops.h>

using namespace functortest;
using simulation::PConstMult;
using simulation::PConstMultReIm;

namespace {

Description constants(const VarType* t, int part, std::vector<double> re, std::vector<double> im = {}) {
    Description d({t}, {static_cast<int>(re.size()), part});
    d.re = std::move(re);
    d.im = std::move(im);
    return d;
}

TEST(ConstMultFunctor, ElementEUsesConstantEModN) {
    Description d = constants(kDouble, 0, {2, 3, 5}, {7, 11, 13});
    PConstMult<DoubleRef> f(d);
    DoubleRef x(kDouble), r(kDouble);
    set(x, 1);
    const double expected[] = {2, 3, 5, 2, 3, 5, 2};
    for (unsigned e = 0; e < 7; ++e) {
        f.setElement(e);
        f.apply1Op(r, x);
        EXPECT_EQ(get(r), expected[e]) << e;
    }
    // Part 1 loads the imaginary data.
    Description di = constants(kDouble, 1, {2, 3, 5}, {7, 11, 13});
    PConstMult<DoubleRef> g(di);
    g.setElement(4);
    g.apply1Op(r, x);
    EXPECT_EQ(get(r), 11);
}

TEST(ConstMultFunctor, SingleProductIsFormedInDoubleAndMpfrRoundsOnce) {
    std::mt19937_64 engine(71);
    int differsFromSingleArithmetic = 0;
    Mpfr expected(113);
    for (int i = 0; i < 2000; ++i) {
        const double c = randomDouble(engine, 10);
        const float x = randomFloat(engine, 20);
        Description ds = constants(kSingle, 0, {c});
        PConstMult<SingleRef> fs(ds);
        SingleRef xs(kSingle), rs(kSingle);
        xs.getRef() = x;
        fs.apply1Op(rs, xs);
        ASSERT_EQ(rs.getRef(), static_cast<float>(static_cast<double>(x) * c)) << x << " " << c;
        if (rs.getRef() != x * static_cast<float>(c)) ++differsFromSingleArithmetic;

        Description dv = constants(&kF15x112, 0, {c});
        PConstMult<VarFloatRef> fv(dv);
        VarFloatRef xv(&kF15x112), rv(&kF15x112);
        set(xv, x);
        mpfr_nextabove(xv.getRef());  // more bits than a double holds
        fv.apply1Op(rv, xv);
        mpfr_mul_d(expected, xv.getRef(), c, MPFR_RNDN);
        ASSERT_TRUE(same(rv.getRef(), expected));
    }
    EXPECT_GT(differsFromSingleArithmetic, 0);
}

template <class T>
void expectComplexProduct(const VarType* t, int part, double a, double b, double xr, double xi, double er, double ei) {
    Description d = constants(t, part, {a}, {b});
    PConstMultReIm<T> f(d);
    T xre(t), xim(t), rre(t), rim(t);
    set(xre, xr);
    set(xim, xi);
    f.setElement(3);
    f.applyReIm(rre, rim, xre, xim);
    EXPECT_TRUE(same(get(rre), er) && same(get(rim), ei))
        << t->getName() << " part " << part << ": (" << get(rre) << ", " << get(rim) << ")";
}

TEST(ConstMultFunctor, ComplexConstantTimesComplexSignal) {
    // (1 + 2i)(3 + 4i) = -5 + 10i; with part 0 or 1 the imaginary constant
    // is not loaded.
    expectComplexProduct<SingleRef>(kSingle, 2, 3, 4, 1, 2, -5, 10);
    expectComplexProduct<DoubleRef>(kDouble, 2, 3, 4, 1, 2, -5, 10);
    expectComplexProduct<VarFloatRef>(&kF8x30, 2, 3, 4, 1, 2, -5, 10);
    expectComplexProduct<DoubleRef>(kDouble, 0, 3, 4, 1, 2, 3, 6);
    expectComplexProduct<DoubleRef>(kDouble, 1, 3, 4, 1, 2, 3, 6);
    // In an MPFR format of exponent width 8 each product is limited to the
    // regular range: 2^100 * 2^50 is infinite, 2^-100 * 2^-50 zero.
    expectComplexProduct<VarFloatRef>(&kF8x30, 2, 0x1p50, 0x1p-50, 0x1p100, 0x1p-100, INFINITY, 0x1p50);
    expectComplexProduct<VarFloatRef>(&kF8x30, 2, 0x1p-50, 1, 0x1p-100, 0x1p-90, -0x1p-90, 0x1p-100);
    expectComplexProduct<VarFloatRef>(&kF15x112, 2, 0x1p50, 0, 0x1p100, 0, 0x1p150, 0);
}

}  // namespace
