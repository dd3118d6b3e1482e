// The polynomial bank: Horner's scheme rounded after every operation, the
// coefficient matrix in column-major order, and the bank and row each
// element uses.
#include "functor_support.h"

#include "functors/polynomial.h"

using namespace functortest;

namespace {

// A bank description over a rows x columns matrix given row by row.
Description bankDescription(const VarType* t, int banks, const std::vector<std::vector<double>>& matrix) {
    const int rows = static_cast<int>(matrix.size()), columns = static_cast<int>(matrix[0].size());
    Description d({t}, {banks, rows, columns});
    d.re.resize(static_cast<std::size_t>(rows * columns));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) d.re[static_cast<std::size_t>(i + j * rows)] = matrix[i][j];
    return d;
}

TEST(PolynomialBank, HornerRoundsEveryProductAndSum) {
    std::mt19937_64 engine(81);
    for (int i = 0; i < 1000; ++i) {
        const std::vector<double> c = {randomDouble(engine, 4), randomDouble(engine, 4), randomDouble(engine, 4),
                                       randomDouble(engine, 4)};
        const double x = randomDouble(engine, 3);
        // Single: c0 + x (c1 + x (c2 + x c3)) with the coefficients rounded
        // to single and every operation in single.
        Description ds = bankDescription(kSingle, 1, {c});
        PPolynomialBank<SingleRef> fs(ds);
        SingleRef xs(kSingle), rs(kSingle);
        set(xs, x);
        fs.apply1Op(rs, xs);
        const float xf = static_cast<float>(x);
        float r = static_cast<float>(c[3]);
        for (int k = 2; k >= 0; --k) {
            r = xf * r;
            r = static_cast<float>(c[static_cast<std::size_t>(k)]) + r;
        }
        ASSERT_TRUE(same(rs.getRef(), r)) << i;

        Description dv = bankDescription(&kF8x30, 1, {c});
        PPolynomialBank<VarFloatRef> fv(dv);
        VarFloatRef xv(&kF8x30), rv(&kF8x30);
        set(xv, x);
        fv.apply1Op(rv, xv);
        Mpfr e(31), coefficient(31);
        mpfr_set_d(e, c[3], MPFR_RNDN);
        for (int k = 2; k >= 0; --k) {
            mpfr_mul(e, xv.getRef(), e, MPFR_RNDN);
            mpfr_set_d(coefficient, c[static_cast<std::size_t>(k)], MPFR_RNDN);
            mpfr_add(e, coefficient, e, MPFR_RNDN);
        }
        ASSERT_TRUE(same(rv.getRef(), e)) << i;
    }
}

TEST(PolynomialBank, ControlSelectsTheBankAndTheElementItsRow) {
    // Two banks of two rows: row r is the constant 10 r + 1 plus x.
    const std::vector<std::vector<double>> matrix = {{1, 1, 0}, {11, 1, 0}, {21, 1, 0}, {31, 1, 0}};
    Description d = bankDescription(kDouble, 2, matrix);
    PPolynomialBank<DoubleRef> f(d);
    ASSERT_NE(f.controlVector(), nullptr);
    DoubleRef x(kDouble), r(kDouble);
    set(x, 0.5);
    struct Row {
        int bank;
        unsigned element;
        double expected;
    };
    const Row rows[] = {{0, 0, 1.5},  {0, 1, 11.5}, {0, 2, 1.5},   {1, 0, 21.5},
                        {1, 3, 31.5}, {2, 0, 21.5}, {-1, 1, 31.5}, {1000, 0, 21.5}};
    for (const Row& row : rows) {
        f.controlVector()->m_values[0] = row.bank;
        f.setElement(row.element);
        f.apply1Op(r, x);
        EXPECT_EQ(get(r), row.expected) << "bank " << row.bank << " element " << row.element;
    }
    // One bank reads no control input; its four rows serve the elements.
    Description one = bankDescription(kDouble, 1, matrix);
    PPolynomialBank<DoubleRef> g(one);
    EXPECT_TRUE(g.controlVector()->m_ports.empty());
    g.setElement(6);
    g.apply1Op(r, x);
    EXPECT_EQ(get(r), 21.5);
}

}  // namespace
