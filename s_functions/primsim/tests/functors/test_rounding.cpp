// The rounding, root, reciprocal and exponent functors: halfway cases and
// special operands on every float representation, the MPFR twins of single
// and double bit for bit against them, the single-rounding reciprocal root
// against MPFR, and the clamped binary exponent.
#include "functor_support.h"

#include "functors/rounding.h"

using namespace functortest;

namespace {

// The single and double forms of the reciprocal root are the two-step ones.
FloatUnary recipSqrt() {
    // Written out by hand because the representations use two different functor templates, while
    // floatUnary takes a single one for all three.
    return {"recipsqrt", [](SingleRef& r, SingleRef& x) { PRecipSqrtLegacy<SingleRef>().apply1Op(r, x); },
            [](DoubleRef& r, DoubleRef& x) { PRecipSqrtLegacy<DoubleRef>().apply1Op(r, x); },
            [](VarFloatRef& r, VarFloatRef& x) { PRecipSqrt<VarFloatRef>().apply1Op(r, x); }};
}

// Built on first use and kept until the program ends, so references to its entries stay valid in
// the tests.
const std::vector<FloatUnary>& cases() {
    static const std::vector<FloatUnary> all = {floatUnary<PRint>("rint"),   floatUnary<PRound>("round"),
                                                floatUnary<PFloor>("floor"), floatUnary<PCeil>("ceil"),
                                                floatUnary<PFrac>("frac"),   floatUnary<PReciprocal>("recip"),
                                                floatUnary<PSqrt>("sqrt"),   recipSqrt()};
    return all;
}

const FloatUnary& named(const std::string& name) { return functortest::named(cases(), name); }

// The rows pin down where the functors differ: rint takes halves to the even neighbour, round
// takes them away from zero, and frac keeps the operand's sign. frac of an infinity is a signed
// zero, although x - trunc(x) would be NaN. The reciprocal root of -0 is -infinity, as 1 /
// sqrt(-0) gives, whereas mpfr_rec_sqrt itself returns +infinity there.
TEST(RoundingFunctors, HalvesAndSpecialOperandsOnEveryFloatRepresentation) {
    expectSpecialRows(cases(), {
                                   {"rint", 2.5, 2},
                                   {"rint", 3.5, 4},
                                   {"rint", -2.5, -2},
                                   {"rint", NAN, NAN},
                                   {"rint", -0.5, -0.0},
                                   {"round", 2.5, 3},
                                   {"round", -2.5, -3},
                                   {"round", -0.5, -1},
                                   {"round", NAN, NAN},
                                   {"round", INFINITY, INFINITY},
                                   {"round", -INFINITY, -INFINITY},
                                   {"round", -0.25, -0.0},
                                   {"floor", -0.5, -1},
                                   {"ceil", -0.5, -0.0},
                                   {"frac", -2.75, -0.75},
                                   {"frac", 3, 0},
                                   {"frac", -3, -0.0},
                                   {"frac", INFINITY, 0.0},
                                   {"frac", -INFINITY, -0.0},
                                   {"frac", NAN, NAN},
                                   {"recip", 0, INFINITY},
                                   {"recip", -0.0, -INFINITY},
                                   {"recip", 4, 0.25},
                                   {"sqrt", -1, NAN},
                                   {"sqrt", -0.0, -0.0},
                                   {"recipsqrt", -0.0, -INFINITY},
                                   {"recipsqrt", 0.0, INFINITY},
                                   {"recipsqrt", INFINITY, 0},
                                   {"recipsqrt", 4, 0.5},
                                   {"recipsqrt", -4, NAN},
                               });
}

// Where floor(x + 0.5) goes wrong: the sum rounds up just below one half and
// at odd integers above 2^23.
TEST(RoundingFunctors, SingleRoundingIsExactWhereAddingOneHalfIsNot) {
    const FloatUnary& rint = named("rint");
    const FloatUnary& round = named("round");
    SingleRef x(kSingle), r(kSingle);
    set(x, 8388609.0);
    // 8388609 is 2^23 + 1, where neighbouring singles are 1 apart. Adding 0.5 is a tie that goes
    // to the even 8388610, so the shortcut would change a number that is already an integer.
    rint.single(r, x);
    EXPECT_EQ(r.getRef(), 8388609.0f);
    round.single(r, x);
    EXPECT_EQ(r.getRef(), 8388609.0f);
    set(x, 0.49999997f);
    // This operand is 0.5 - 2^-25. Adding 0.5 gives 1 - 2^-25, a tie that rounds to 1, so floor
    // would return 1 instead of 0.
    round.single(r, x);
    EXPECT_TRUE(same(r.getRef(), 0.0));
    rint.single(r, x);
    EXPECT_TRUE(same(r.getRef(), 0.0));
    set(x, -0.49999997f);
    // The negative operand also rounds to zero, and the expected zero carries its sign.
    round.single(r, x);
    EXPECT_TRUE(same(r.getRef(), -0.0));
    DoubleRef xd(kDouble), rd(kDouble);
    set(xd, 0.49999999999999994);
    // The same two traps in double: 0.5 - 2^-54 here, and 2^52 + 1 below, where the spacing of
    // doubles reaches 1.
    round.dbl(rd, xd);
    EXPECT_TRUE(same(rd.getRef(), 0.0));
    set(xd, 4503599627370497.0);
    rint.dbl(rd, xd);
    EXPECT_EQ(rd.getRef(), 4503599627370497.0);
}

// Operands that are often halfway points, over the exponents where the
// results stay normal.
double operand(std::mt19937_64& engine) {
    double x = randomDouble(engine, 60);
    // About one operand in three is divided by 1, 2, 4 or 8 and rounded to a multiple of one half.
    // With divisor 1, 2.3 is doubled to 4.6, rounded to 5 and halved to 2.5. Plain random values
    // would hardly ever hit a tie.
    if (engine() % 3 == 0) x = std::ldexp(std::round(std::ldexp(x, 1 - static_cast<int>(engine() % 4))), -1);
    return x;
}

TEST(RoundingFunctors, MpfrTwinsMatchSingleAndDoubleBitForBit) {
    std::mt19937_64 engine(21);
    SingleRef xs(kSingle), rs(kSingle);
    DoubleRef xd(kDouble), rd(kDouble);
    VarFloatRef x23(&kM23), r23(&kM23), x52(&kM52), r52(&kM52);
    for (const FloatUnary& c : cases()) {
        // The MPFR form rounds once, so its last bit may rightly differ; the next test covers it.
        if (c.name == "recipsqrt") continue;  // rounded twice in single and double
        for (int i = 0; i < 2000; ++i) {
            double x = operand(engine);
            // Negative operands would only compare NaN with NaN.
            if (c.name == "sqrt") x = std::fabs(x);
            set(xs, x);
            set(xd, x);
            // Loaded from the single that xs already holds, not from x, so both sides start from
            // the same rounded operand and only the functor's own rounding is compared.
            mpfr_set_flt(x23.getRef(), xs.getRef(), MPFR_RNDN);
            set(x52, x);
            c.single(rs, xs);
            c.dbl(rd, xd);
            c.mpfr(r23, x23);
            c.mpfr(r52, x52);
            ASSERT_TRUE(same(get(r23), rs.getRef())) << c.name << " " << xs.getRef() << ": " << rs.getRef();
            ASSERT_TRUE(same(get(r52), rd.getRef())) << c.name << " " << x << ": " << rd.getRef();
        }
    }
}

// MPFR results are held against the correctly rounded mpfr_rec_sqrt, single results against a
// rounded root followed by a rounded division. Neither reference could stand in for the other, as
// the second rounding can move the last bit.
TEST(RoundingFunctors, ReciprocalRootRoundsOnceInMpfrAndTwiceInSingle) {
    std::mt19937_64 engine(22);
    const FloatUnary& c = named("recipsqrt");
    SingleRef xs(kSingle), rs(kSingle);
    for (const VarFloatType* t : {&kM23, &kF15x112}) {
        VarFloatRef x(t), r(t);
        Mpfr expected(precisionOf(*t));
        for (int i = 0; i < 1000; ++i) {
            const double v = std::fabs(randomDouble(engine, 100));
            set(x, v);
            c.mpfr(r, x);
            // Uses the operand as stored in the format, not v, because v may already have been
            // rounded when it was set.
            mpfr_rec_sqrt(expected, x.getRef(), MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << v;
            set(xs, v);
            c.single(rs, xs);
            // std::sqrt of a float returns a float, so the root is rounded to single before the
            // division rounds again.
            ASSERT_EQ(rs.getRef(), 1.0f / std::sqrt(xs.getRef())) << v;
        }
    }
}

TEST(RoundingFunctors, BinaryExponentIsClampedToTheFormatsRange) {
    struct Row {
        double x;
        int single, dbl;
    };
    // The sign is ignored: -6 = -1.5 * 2^2 gives 2. Zeros and NaN give the lower bound, infinities
    // the upper. 2^-130 is clamped to -128 for single but stays -130 for double, and 4.9e-324,
    // which is 2^-1074, is clamped to -1024.
    const Row rows[] = {
        {1.0, 0, 0},
        {0.75, -1, -1},
        {0.0, -128, -1024},
        {-0.0, -128, -1024},
        {NAN, -128, -1024},
        {INFINITY, 127, 1023},
        {-INFINITY, 127, 1023},
        {0x1p-130, -128, -130},
        {4.9e-324, -128, -1024},
        {-6.0, 2, 2},
        {0x1p127, 127, 127},
        {0x1p200, 127, 200},
    };
    // The two integers are the lower and upper clamp, the output is fixed-point, and the last list
    // gives the operand's type.
    Description ds({kFixed}, {-128, 127}, {kSingle});
    Description dd({kFixed}, {-1024, 1023}, {kDouble});
    PILogB<SingleRef> fs(ds);
    PILogB<DoubleRef> fd(dd);
    // Shares the double description, so the MPFR form is clamped to double's bounds and checked
    // against the same column.
    PILogB<VarFloatRef> fv(dd);
    SingleRef xs(kSingle);
    DoubleRef xd(kDouble);
    VarFloatRef xv(&kM52);
    FixedRef r(kFixed);
    for (const Row& row : rows) {
        set(xd, row.x);
        fd.apply1Op(r, xd);
        EXPECT_EQ(get(r), row.dbl) << row.x;
        set(xv, row.x);
        fv.apply1Op(r, xv);
        EXPECT_EQ(get(r), row.dbl) << row.x;
        // Leaves out 2^200, which is finite but does not fit a single. NaN fails the first
        // comparison and is let in by the second, as are the infinities. 4.9e-324 passes and
        // becomes 0 in single, hence -128.
        if (std::fabs(row.x) <= 0x1p127 || !std::isfinite(row.x)) {
            xs.getRef() = static_cast<float>(row.x);
            fs.apply1Op(r, xs);
            EXPECT_EQ(get(r), row.single) << row.x;
        }
    }
}

}  // namespace
