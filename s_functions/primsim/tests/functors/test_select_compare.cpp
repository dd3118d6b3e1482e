// The selecting, comparing and sign functors in the four representations:
// maximum, minimum and the magnitude selections with NaN and signed zeros,
// the positive difference, absolute value and negation, the comparisons
// and the control-selected relation, the controlled minimum or maximum and
// the conjugate; and the single twin against single bit for bit.
#include "functor_support.h"

#include "functors/compare.h"
#include "functors/controlled.h"
#include "functors/minmax.h"

#include <simulation/combinational_ops.h>

#include <climits>

using namespace functortest;

namespace {

// Runs each functor on small operands and compares the outcome with a table, so one expected value
// has to hold for single, double, MPFR and, where the row allows it, fixed point. The reference
// class picks the format through typeOf, and run1 and run2 build a fresh functor, operands and
// result from it for one application. The row checkers loop over these runners. Tests that depend
// on NaN sign or payload skip the runners, which pass values as doubles, and work on the stored
// bits instead.
template <class T>
const VarType* typeOf();
template <>
const VarType* typeOf<SingleRef>() {
    return kSingle;
}
template <>
const VarType* typeOf<DoubleRef>() {
    return kDouble;
}
template <>
const VarType* typeOf<VarFloatRef>() {
    return &kF8x30;
}
template <>
const VarType* typeOf<FixedRef>() {
    return kFixed;
}

// F(a, b) with control value c, into a result of kind R.
template <template <class> class F, class T, class R = T>
double run2(double a, double b, int c = 0) {
    const VarType* t = typeOf<T>();
    Description d({t});
    F<T> f(d);
    // Functors that return null here have no control input, and c is then ignored, so one runner
    // serves both kinds. The value has to be in place before apply2Op.
    if (simulation::ControlSignals* control = f.controlVector()) control->m_values[0] = c;
    T ra(t), rb(t);
    // The result has its own kind because the relations take operands of T but write a FixedRef.
    R rr(typeOf<R>());
    set(ra, a);
    set(rb, b);
    f.apply2Op(rr, ra, rb);
    return static_cast<double>(get(rr));
}

// Unlike run2 it sets no control value, so it suits only functors that do not read one.
template <template <class> class F, class T>
double run1(double x) {
    const VarType* t = typeOf<T>();
    Description d({t});
    F<T> f(d);
    T rx(t), rr(t);
    set(rx, x);
    f.apply1Op(rr, rx);
    return static_cast<double>(get(rr));
}

// One row is used for several formats, so its numbers must be exact in each of them. A maximum
// expected to be 0.1 would fail in single, whose nearest value widens to a different double.
struct Row {
    double a, b, expected;
};

// F is a template itself, so one name can be instantiated for all three float references. The
// checks are EXPECTs, so a failing row does not hide the rows after it.
template <template <class> class F>
void checkFloatRows(const char* name, std::initializer_list<Row> rows, int control = 0) {
    for (const Row& row : rows) {
        // EXPECT_EQ would not do: a NaN never equals the expected NaN, and -0 would pass for +0.
        // The tables rely on both distinctions.
        EXPECT_TRUE(same(run2<F, SingleRef>(row.a, row.b, control), row.expected))
            << name << " single " << row.a << ", " << row.b;
        EXPECT_TRUE(same(run2<F, DoubleRef>(row.a, row.b, control), row.expected))
            << name << " double " << row.a << ", " << row.b;
        EXPECT_TRUE(same(run2<F, VarFloatRef>(row.a, row.b, control), row.expected))
            << name << " mpfr " << row.a << ", " << row.b;
    }
}

template <template <class> class F>
void checkFixedRows(const char* name, std::initializer_list<Row> rows, int control = 0) {
    // Plain equality is enough, as fixed point has neither NaN nor a signed zero. The extra
    // parentheses keep the macro from splitting its argument at the template commas.
    for (const Row& row : rows)
        EXPECT_EQ((run2<F, FixedRef>(row.a, row.b, control)), row.expected)
            << name << " fixed " << row.a << ", " << row.b;
}

TEST(SelectFunctors, NanLoses) {
    checkFloatRows<PMax>("max",
                         {{NAN, 2, 2}, {2, NAN, 2}, {NAN, NAN, NAN}, {1, 2, 2}, {3, -5, 3}, {-INFINITY, -1, -1}});
    checkFloatRows<PMin>("min", {{NAN, 2, 2}, {2, NAN, 2}, {NAN, NAN, NAN}, {1, 2, 1}, {3, -5, -5}});
    // The operand of larger magnitude is returned with its sign: 2 and -5 give -5. Equal
    // magnitudes fall back on the larger value, so -3 and 3 give 3 in either order.
    checkFloatRows<PMagMax>(
        "magmax", {{-3, 3, 3}, {3, -3, 3}, {-3, 2, -3}, {NAN, -1, -1}, {-1, NAN, -1}, {NAN, NAN, NAN}, {2, -5, -5}});
    // Ties go to the smaller value here, so 3 and -3 give -3 in either order.
    checkFloatRows<PMagMin>("magmin", {{3, -3, -3}, {-3, 3, -3}, {NAN, 5, 5}, {5, NAN, 5}, {-3, 2, 2}});
    // The positive difference is a - b when a is larger and +0 otherwise: 5, 3 gives 2 and 3, 5
    // gives 0. Here a NaN operand carries through instead of losing.
    checkFloatRows<PDim>("dim", {{5, 3, 2}, {3, 5, 0.0}, {3, 3, 0.0}, {NAN, 1, NAN}, {1, NAN, NAN}});
    checkFloatRows<simulation::PSubOp>("sub", {{5, 3, 2}, {0.0, 0.0, 0.0}, {INFINITY, INFINITY, NAN}});

    checkFixedRows<PMax>("max", {{3, 5, 5}, {5, 3, 5}, {-7, -8, -7}});
    checkFixedRows<PMin>("min", {{3, 5, 3}, {5, 3, 3}, {-7, -8, -8}});
    checkFixedRows<PMagMax>("magmax", {{-3, 3, 3}, {3, -3, 3}, {-3, 2, -3}, {2, -3, -3}});
    checkFixedRows<PMagMin>("magmin", {{3, -3, -3}, {-3, 3, -3}, {-3, 2, 2}});
    // The last row crosses no zero but has negative operands: -2 - (-9) = 7.
    checkFixedRows<PDim>("dim", {{5, 3, 2}, {3, 5, 0}, {3, 3, 0}, {-2, -9, 7}});
    checkFixedRows<simulation::PSubOp>("sub", {{5, 3, 2}, {-5, 3, -8}});
}

// Signed zeros: every selection ranks -0 below +0, as the hardware's
// minimum and maximum units do (IEEE 754-2019 minimum and maximum, with a
// NaN passed over), whichever operand comes first; for zeros the magnitude
// selections fall back on the value ones.
TEST(SelectFunctors, MinusZeroRanksBelowPlusZero) {
    struct ZeroRow {
        double a, b, maximum, minimum;
    };
    // The first line holds the four sign combinations, the second a zero beside a NaN, where the
    // zero must come through with its own sign. An ordinary < cannot decide the mixed rows,
    // because -0 and +0 compare equal.
    const ZeroRow rows[] = {
        {0.0, 0.0, 0.0, 0.0}, {0.0, -0.0, 0.0, -0.0}, {-0.0, 0.0, 0.0, -0.0},  {-0.0, -0.0, -0.0, -0.0},
        {0.0, NAN, 0.0, 0.0}, {NAN, 0.0, 0.0, 0.0},   {-0.0, NAN, -0.0, -0.0}, {NAN, -0.0, -0.0, -0.0},
    };
    for (const ZeroRow& r : rows) {
        // Named lists keep their backing array alive for the whole iteration, so the same row can
        // be handed to several checks.
        const std::initializer_list<Row> maximum = {{r.a, r.b, r.maximum}};
        const std::initializer_list<Row> minimum = {{r.a, r.b, r.minimum}};
        checkFloatRows<PMax>("max", maximum);
        checkFloatRows<PMagMax>("magmax", maximum);
        checkFloatRows<PMinMaxCtrl>("max by control", maximum, 1);
        checkFloatRows<PMin>("min", minimum);
        checkFloatRows<PMagMin>("magmin", minimum);
        checkFloatRows<PMinMaxCtrl>("min by control", minimum, 0);
    }
}

// NaNs told apart by payload: which operand a selection copies (the
// maximum the second, the minimum and the controlled selections the first).
float nanWith(std::uint32_t payload) {
    // The constant sets the exponent bits and the quiet bit, so the payload must stay below bit 22
    // to remain distinguishable. Payload 1 gives 0x7FC00001.
    const std::uint32_t bits = 0x7FC00000u | payload;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(SelectFunctors, TwoNansGiveTheOperandTheRuleNames) {
    const float first = nanWith(1), second = nanWith(2);
    SingleRef a(kSingle), b(kSingle), r(kSingle);
    // Written straight into the references, so the payloads go through no conversion on the way
    // in.
    a.getRef() = first;
    b.getRef() = second;
    PMax<SingleRef>().apply2Op(r, a, b);
    // Only the bit patterns can tell the two NaNs apart, since a NaN compares unequal even to
    // itself.
    EXPECT_EQ(bitsOf(r.getRef()), bitsOf(second));
    PMin<SingleRef>().apply2Op(r, a, b);
    EXPECT_EQ(bitsOf(r.getRef()), bitsOf(first));
    PMinMaxCtrl<SingleRef> f;
    // The controlled functor copies the first NaN for the maximum as well, unlike PMax above, so
    // the two are not interchangeable bit for bit.
    for (int c : {0, 1}) {
        f.m_values[0] = c;
        f.apply2Op(r, a, b);
        EXPECT_EQ(bitsOf(r.getRef()), bitsOf(first)) << c;
    }
}

TEST(SignFunctors, AbsoluteValueClearsTheSignInEveryFloatFormat) {
    // -0 and NaN included, as the hardware operator clears the sign bit.
    for (double x : {-0.0, 0.0, -2.5, 2.5, -HUGE_VAL, -std::nan(""), std::nan("")}) {
        // std::fabs clears the sign bit, so -0.0 expects +0 and not -0.
        const double expected = std::fabs(x);
        EXPECT_TRUE(same(run1<PAbs, SingleRef>(x), expected)) << x;
        EXPECT_TRUE(same(run1<PAbs, DoubleRef>(x), expected)) << x;
        EXPECT_TRUE(same(run1<PAbs, VarFloatRef>(x), expected)) << x;
        EXPECT_TRUE(same(run1<PNeg, SingleRef>(x), -x)) << x;
        EXPECT_TRUE(same(run1<PNeg, DoubleRef>(x), -x)) << x;
    }
    SingleRef x(kSingle), r(kSingle);
    // Negation flips the top bit, giving 0xFFC00005; the result must be 0x7FC00005, with the
    // payload untouched.
    x.getRef() = -nanWith(5);
    PAbs<SingleRef>().apply1Op(r, x);
    EXPECT_EQ(bitsOf(r.getRef()), bitsOf(nanWith(5)));
    VarFloatRef xv(&kF8x30), rv(&kF8x30);
    mpfr_set_nan(xv.getRef());
    // mpfr_set_nan leaves the sign unspecified, so the negative sign has to be set explicitly for
    // the test to mean anything.
    mpfr_setsign(xv.getRef(), xv.getRef(), 1, MPFR_RNDN);
    mpfr_set_d(rv.getRef(), -1.0, MPFR_RNDN);  // a NaN keeps the sign it had unless told
    PAbs<VarFloatRef>().apply1Op(rv, xv);
    EXPECT_TRUE(mpfr_nan_p(rv.getRef()));
    EXPECT_FALSE(mpfr_signbit(rv.getRef()));
    // Fixed point: exact, the most negative 8-bit value included.
    EXPECT_EQ((run1<PAbs, FixedRef>(-128)), 128);
    // 128 lies one past the signed 8-bit maximum of 127, so the result must neither wrap to -128
    // nor saturate.
    EXPECT_EQ((run1<PNeg, FixedRef>(-128)), 128);
    EXPECT_EQ((run1<PNeg, FixedRef>(0)), 0);
    EXPECT_EQ((run1<PAbs, FixedRef>(77)), 77);
}

// The MPFR format with single's 23 fraction bits must reproduce the machine arithmetic. The fixed
// seed makes a failing pair repeatable.
TEST(SelectFunctors, SingleTwinMatchesSingleBitForBit) {
    std::mt19937_64 engine(51);
    SingleRef as(kSingle), bs(kSingle), rs(kSingle);
    VarFloatRef av(&kM23), bv(&kM23), rv(&kM23);
    Description d({&kM23});
    Description ds({kSingle});
    for (int i = 0; i < 3000; ++i) {
        // Rounding to float first makes x exact in both representations, so a mismatch can only
        // come from the functors.
        const double x = static_cast<float>(randomDouble(engine, 30, 12));
        // Every fifth pair, 600 of the 3000, has equal magnitudes and opposite signs, which random
        // draws would hardly ever produce. These pairs reach the tie rule of the magnitude
        // selections.
        const double y = i % 5 == 0 ? -x : static_cast<float>(randomDouble(engine, 30, 12));
        set(as, x);
        set(bs, y);
        set(av, x);
        set(bv, y);
        // Reads rv and rs by reference, so it has to be called right after both functors have
        // written them and before the next pair overwrites them. A failed ASSERT leaves only the
        // lambda; the remaining checks still run.
        const auto check = [&](const char* name) {
            ASSERT_TRUE(same(get(rv), get(rs))) << name << " " << x << ", " << y;
        };
        PMax<SingleRef>().apply2Op(rs, as, bs);
        PMax<VarFloatRef>().apply2Op(rv, av, bv);
        check("max");
        PMin<SingleRef>().apply2Op(rs, as, bs);
        PMin<VarFloatRef>().apply2Op(rv, av, bv);
        check("min");
        PMagMax<SingleRef>(ds).apply2Op(rs, as, bs);
        PMagMax<VarFloatRef>(d).apply2Op(rv, av, bv);
        check("magmax");
        PMagMin<SingleRef>(ds).apply2Op(rs, as, bs);
        PMagMin<VarFloatRef>(d).apply2Op(rv, av, bv);
        check("magmin");
        PDim<SingleRef>().apply2Op(rs, as, bs);
        PDim<VarFloatRef>().apply2Op(rv, av, bv);
        check("dim");
        simulation::PSubOp<SingleRef>().apply2Op(rs, as, bs);
        simulation::PSubOp<VarFloatRef>().apply2Op(rv, av, bv);
        check("sub");
        PAbs<SingleRef>().apply1Op(rs, as);
        PAbs<VarFloatRef>().apply1Op(rv, av);
        check("abs");
    }
}

// Relations into a boolean: (a, b, less, greater-or-equal, equal, not equal).
struct Relation {
    double a, b;
    // Each is 0 or 1. The columns are listed separately because a NaN operand makes all four 0, so
    // ne is not simply the opposite of eq.
    int lt, ge, eq, ne;
};

// Operands are of kind T while the outcome goes to a FixedRef, hence the third template argument
// of run2.
template <class T>
void checkRelations(const Relation& r) {
    const std::string kind = typeOf<T>()->getName();
    EXPECT_EQ((run2<PCompareLT, T, FixedRef>(r.a, r.b)), r.lt) << kind << " " << r.a << " < " << r.b;
    EXPECT_EQ((run2<PCompareGTE, T, FixedRef>(r.a, r.b)), r.ge) << kind << " " << r.a << " >= " << r.b;
    EXPECT_EQ((run2<simulation::PCompareEQ, T, FixedRef>(r.a, r.b)), r.eq) << kind << " " << r.a << " = " << r.b;
    // For a NaN operand this must give 0, whereas the C++ operator != gives true.
    EXPECT_EQ((run2<simulation::PCompareNE, T, FixedRef>(r.a, r.b)), r.ne) << kind << " " << r.a << " != " << r.b;
}

TEST(CompareFunctors, NanMakesEveryRelationFalseAndSignedZerosAreEqual) {
    // Zeros of opposite sign count as equal here, so less is 0 and greater-or-equal is 1, although
    // the selections rank them.
    const Relation floats[] = {
        {1, 2, 1, 0, 0, 1},   {2, 2, 0, 1, 1, 0},     {3, 2, 0, 1, 0, 1},      {NAN, 1, 0, 0, 0, 0},
        {1, NAN, 0, 0, 0, 0}, {NAN, NAN, 0, 0, 0, 0}, {0.0, -0.0, 0, 1, 1, 0}, {-INFINITY, INFINITY, 1, 0, 0, 1},
    };
    for (const Relation& r : floats) {
        checkRelations<SingleRef>(r);
        checkRelations<DoubleRef>(r);
        checkRelations<VarFloatRef>(r);
    }
    // Fixed point gets its own rows because it cannot hold the NaN and infinity operands above.
    const Relation fixed[] = {{1, 2, 1, 0, 0, 1}, {-2, -2, 0, 1, 1, 0}, {3, -2, 0, 1, 0, 1}};
    for (const Relation& r : fixed) checkRelations<FixedRef>(r);
}

TEST(CompareFunctors, ControlValueSelectsTheRelation) {
    // Control values 0 to 4: <, <=, =, >=, >; any other value: not equal.
    struct Pair {
        double a, b;
        int expected[6];  // controls 0..4, then "other"
    };
    const Pair pairs[] = {
        {1, 2, {1, 1, 0, 0, 0, 1}},   {2, 1, {0, 0, 0, 1, 1, 1}},      {2, 2, {0, 1, 1, 1, 0, 0}},
        {NAN, 1, {0, 0, 0, 0, 0, 0}}, {-0.0, 0.0, {0, 1, 1, 1, 0, 0}},
    };
    // Values next to the valid range and at both ends of int, so negative controls and very large
    // ones must reach the fallback too.
    const int others[] = {5, -1, INT_MIN, INT_MAX};
    for (const Pair& p : pairs) {
        for (int c = 0; c < 5; ++c) {
            // For 1 and 2, controls 0 and 1 (<, <=) give 1, and controls 2 to 4 (=, >=, >) give 0.
            EXPECT_EQ((run2<PCompareCtrl, SingleRef, FixedRef>(p.a, p.b, c)), p.expected[c]) << c << " " << p.a;
            EXPECT_EQ((run2<PCompareCtrl, DoubleRef, FixedRef>(p.a, p.b, c)), p.expected[c]) << c << " " << p.a;
            EXPECT_EQ((run2<PCompareCtrl, VarFloatRef, FixedRef>(p.a, p.b, c)), p.expected[c]) << c << " " << p.a;
            // A NaN has no fixed-point form. The -0.0 row stays, since it becomes plain 0 and
            // still compares equal.
            if (!std::isnan(p.a)) {
                EXPECT_EQ((run2<PCompareCtrl, FixedRef, FixedRef>(p.a, p.b, c)), p.expected[c]) << c << " " << p.a;
            }
        }
        // The fallback relation gives 1 for 1 and 2, but 0 for NaN and 1, as unordered operands
        // satisfy no relation here.
        for (int c : others) {
            EXPECT_EQ((run2<PCompareCtrl, SingleRef, FixedRef>(p.a, p.b, c)), p.expected[5]) << c << " " << p.a;
            EXPECT_EQ((run2<PCompareCtrl, VarFloatRef, FixedRef>(p.a, p.b, c)), p.expected[5]) << c << " " << p.a;
            if (!std::isnan(p.a)) {
                EXPECT_EQ((run2<PCompareCtrl, FixedRef, FixedRef>(p.a, p.b, c)), p.expected[5]) << c << " " << p.a;
            }
        }
    }
}

TEST(ControlledFunctors, MinimumOrMaximumByControlAndAddOrSubtract) {
    // Control 0 selects the minimum, every other value the maximum; a NaN
    // loses, -0 ranks below +0.
    for (int c : {1, -3, INT_MIN}) {
        checkFloatRows<PMinMaxCtrl>("max", {{1, 5, 5}, {5, 1, 5}, {NAN, 2, 2}, {2, NAN, 2}, {0.0, -0.0, 0.0}}, c);
        checkFixedRows<PMinMaxCtrl>("max", {{1, 5, 5}, {5, 1, 5}, {-4, -4, -4}}, c);
        // A nonzero control adds. The sum of two negative zeros must be -0, which an addition
        // starting from +0 would lose.
        checkFloatRows<simulation::PAddSubCtrl>("add", {{5, 3, 8}, {-0.0, -0.0, -0.0}}, c);
        checkFixedRows<simulation::PAddSubCtrl>("add", {{5, 3, 8}}, c);
    }
    checkFloatRows<PMinMaxCtrl>("min", {{1, 5, 1}, {5, 1, 1}, {NAN, 2, 2}, {2, NAN, 2}, {-0.0, 0.0, -0.0}}, 0);
    checkFixedRows<PMinMaxCtrl>("min", {{1, 5, 1}, {5, 1, 1}}, 0);
    // Control 0 subtracts, and 0 - 0 gives +0 under rounding to nearest.
    checkFloatRows<simulation::PAddSubCtrl>("sub", {{5, 3, 2}, {0.0, 0.0, 0.0}}, 0);
    checkFixedRows<simulation::PAddSubCtrl>("sub", {{5, 3, 2}}, 0);
}

// The real part must come back unchanged, and only the imaginary part takes expectedIm.
template <class T>
void checkConjugate(double re, double im, double expectedIm) {
    const VarType* t = typeOf<T>();
    Description d({t});
    PComplexConjugate<T> f(d);
    T xr(t), xi(t), rr(t), ri(t);
    set(xr, re);
    set(xi, im);
    f.applyReIm(rr, ri, xr, xi);
    EXPECT_TRUE(same(static_cast<double>(get(rr)), re)) << t->getName() << " " << re;
    EXPECT_TRUE(same(static_cast<double>(get(ri)), expectedIm)) << t->getName() << " " << im;
}

TEST(ControlledFunctors, ConjugateFlipsTheImaginarySign) {
    // The zeros rule out computing 0 - im: that gives +0 for an imaginary part of +0, where -0 is
    // expected.
    for (double im : {0.0, -0.0, 2.5, -HUGE_VAL}) {
        checkConjugate<SingleRef>(1.5, im, -im);
        checkConjugate<DoubleRef>(1.5, im, -im);
        checkConjugate<VarFloatRef>(1.5, im, -im);
    }
    checkConjugate<FixedRef>(3, 7, -7);
    checkConjugate<FixedRef>(3, 0, 0);
    // A single NaN keeps its payload; only the sign bit changes.
    SingleRef xr(kSingle), xi(kSingle), rr(kSingle), ri(kSingle);
    xi.getRef() = nanWith(9);
    PComplexConjugate<SingleRef>().applyReIm(rr, ri, xr, xi);
    // The exclusive or flips just the top bit, so 0x7FC00009 must become 0xFFC00009.
    EXPECT_EQ(bitsOf(ri.getRef()), bitsOf(nanWith(9)) ^ 0x80000000u);
}

}  // namespace
