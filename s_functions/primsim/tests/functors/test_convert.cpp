// The conversion functor between the four representations: the rounding and
// saturation of float to fixed point against MPFR, fixed point to float
// against MPFR's directed rounding, float to float against the machine's
// conversions, and the MPFR twin of single against single.
#include "functor_support.h"

#include "functors/convert.h"

#include <climits>

using namespace functortest;

namespace {

// Float to fixed point: (value, input shift g, output width, expected
// integer), the value given as a double and read in the source kind.
struct ToFixedRow {
    double value;
    int shift;
    int width;
    long expected;
};

template <class From>
void checkToFixed(const VarType* fromType, const ToFixedRow& row) {
    Description d({kFixed}, {0, row.shift, row.width}, {fromType});
    PConvertWithShift<FixedRef, From> f(d);
    From x(fromType);
    set(x, row.value);
    OwnedWord out(kFixed);
    FixedRef r(kFixed);
    r.bindIO(out.w);
    f.apply1Op(r, x);
    EXPECT_EQ(mpz_get_si(out.w.value), row.expected)
        << fromType->getName() << " " << row.value << " shift " << row.shift << " width " << row.width;
}

TEST(ConvertWithShift, MachineFloatsToFixedPointRoundHalvesAwayAndSaturate) {
    const ToFixedRow rows[] = {
        {2.5, 0, -8, 3},
        {-2.5, 0, -8, -3},
        {0.3f, 8, -16, 77},
        {300.0, 0, -8, 127},
        {-300.0, 0, -8, -128},
        {-3.0, 0, 8, 0},
        {INFINITY, 0, -8, 127},
        {-INFINITY, 0, -8, -128},
        {NAN, 0, -8, 127},
        {2.0, 0, 1, 1},  // boolean: unsigned 1 bit
        // No floor(x + 0.5): the largest float below one half, and the
        // float above 2^23 whose sum with 0.5 rounds up.
        {0.49999997f, 0, -8, 0},
        {-0.49999997f, 0, -8, 0},
        {8388609.0, 0, -32, 8388609},
        {-0.5, 0, -8, -1},
        {1.25, 1, -8, 3},  // 2.5 after the shift
    };
    for (const ToFixedRow& row : rows) {
        checkToFixed<SingleRef>(kSingle, row);
        checkToFixed<DoubleRef>(kDouble, row);
    }
}

TEST(ConvertWithShift, MpfrFloatsToFixedPointRoundTiesToEven) {
    const ToFixedRow rows[] = {
        {2.5, 0, -8, 2},        {-2.5, 0, -8, -2},    {3.5, 0, -8, 4},    {NAN, 0, -8, 0},
        {INFINITY, 0, -8, 127}, {-INFINITY, 0, 8, 0}, {300.0, 0, 8, 255}, {1.25, 1, -8, 2},
    };
    for (const ToFixedRow& row : rows) {
        checkToFixed<VarFloatRef>(&kF8x30, row);
        checkToFixed<VarFloatRef>(&kM52, row);
    }
}

// The definition: round(x * 2^g) (halves away from zero for the machine
// floats, to even for MPFR), then clamped to the field.
long fixedReference(double x, int g, int width, bool tiesToEven) {
    Mpfr t(200);
    mpfr_set_d(t, x, MPFR_RNDN);
    mpfr_mul_2si(t, t, g, MPFR_RNDN);
    if (tiesToEven)
        mpfr_rint(t, t, MPFR_RNDN);
    else
        mpfr_round(t, t);
    const int bits = width < 0 ? -width : width;
    const double hi = width < 0 ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
    const double lo = width < 0 ? -std::ldexp(1.0, bits - 1) : 0.0;
    const double v = mpfr_get_d(t, MPFR_RNDN);
    return static_cast<long>(v > hi ? hi : v < lo ? lo : v);
}

TEST(ConvertWithShift, RandomFloatsToFixedPointAgainstMpfr) {
    std::mt19937_64 engine(20241);
    for (int i = 0; i < 3000; ++i) {
        const int g = static_cast<int>(engine() % 24) - 4;
        const int width = (engine() % 2 ? -1 : 1) * static_cast<int>(2 + engine() % 40);
        // Values near the field and on halves of its grid.
        double x = randomDouble(engine, 20);
        if (engine() % 4 == 0) x = std::ldexp(static_cast<double>(static_cast<long>(engine() % 2000) - 1000) + 0.5, -g);
        const float xf = static_cast<float>(x);
        checkToFixed<SingleRef>(kSingle, {xf, g, width, fixedReference(xf, g, width, false)});
        checkToFixed<DoubleRef>(kDouble, {x, g, width, fixedReference(x, g, width, false)});
        checkToFixed<VarFloatRef>(&kM52, {x, g, width, fixedReference(x, g, width, true)});
    }
}

TEST(ConvertWithShift, FixedPointToFloatsRoundOnceToNearest) {
    // Integer 24 at fraction length 4 is 1.5.
    {
        Description d({kSingle}, {-4, 0, 32}, {kFixed});
        PConvertWithShift<SingleRef, FixedRef> f(d);
        FixedRef x(kFixed);
        set(x, 24);
        SingleRef r(kSingle);
        f.apply1Op(r, x);
        EXPECT_EQ(get(r), 1.5);
    }
    std::mt19937_64 engine(77);
    Description toSingle({kSingle}, {-3, 0, 32}, {kFixed});
    Description toDouble({kDouble}, {-3, 0, 64}, {kFixed});
    PConvertWithShift<SingleRef, FixedRef> fs(toSingle);
    PConvertWithShift<DoubleRef, FixedRef> fd(toDouble);
    FixedRef x(kFixed);
    SingleRef rs(kSingle);
    DoubleRef rd(kDouble);
    Mpfr nearestDouble(53), nearest(24);
    for (int i = 0; i < 2000; ++i) {
        // Integers of up to 90 bits, most beyond 53.
        mpz_set_ui(x.getRef(), engine());
        mpz_mul_2exp(x.getRef(), x.getRef(), engine() % 27);
        mpz_add_ui(x.getRef(), x.getRef(), engine() % 1024);
        if (engine() % 2) mpz_neg(x.getRef(), x.getRef());
        fs.apply1Op(rs, x);
        fd.apply1Op(rd, x);
        // One rounding of the exact value, not a truncation to 53 bits
        // first.
        mpfr_set_z_2exp(nearestDouble, x.getRef(), -3, MPFR_RNDN);
        mpfr_set_z_2exp(nearest, x.getRef(), -3, MPFR_RNDN);
        ASSERT_EQ(bitsOf(rd.getRef()), bitsOf(mpfr_get_d(nearestDouble, MPFR_RNDN))) << i;
        ASSERT_EQ(bitsOf(rs.getRef()), bitsOf(mpfr_get_flt(nearest, MPFR_RNDN))) << i;
    }
}

TEST(ConvertWithShift, FixedPointToMpfrFormatsRoundOnceToNearest) {
    std::mt19937_64 engine(5);
    for (const VarFloatType* t : {&kM23, &kF8x30, &kF15x112}) {
        Description d({t}, {-7, 0, 0}, {kFixed});
        PConvertWithShift<VarFloatRef, FixedRef> f(d);
        FixedRef x(kFixed);
        VarFloatRef r(t);
        Mpfr expected(precisionOf(*t));
        for (int i = 0; i < 500; ++i) {
            mpz_set_ui(x.getRef(), engine());
            mpz_mul_2exp(x.getRef(), x.getRef(), 64);
            mpz_add_ui(x.getRef(), x.getRef(), engine());
            mpz_fdiv_q_2exp(x.getRef(), x.getRef(), engine() % 120);
            if (engine() % 2) mpz_neg(x.getRef(), x.getRef());
            f.apply1Op(r, x);
            mpfr_set_z_2exp(expected, x.getRef(), -7, MPFR_RNDN);
            ASSERT_TRUE(same(r.getRef(), expected)) << t->getName() << " " << text(r.getRef());
        }
    }
}

TEST(ConvertWithShift, FloatToFloatFollowsTheMachineConversionsAndTheSingleTwinMatchesSingle) {
    std::mt19937_64 engine(31);
    Description sd({kSingle}, {0, 0, 32}, {kDouble});
    Description md({&kM23}, {0, 0, 32}, {kDouble});
    Description ds({kDouble}, {0, 0, 64}, {kSingle});
    Description dm({kDouble}, {0, 0, 64}, {&kF15x112});
    PConvertWithShift<SingleRef, DoubleRef> doubleToSingle(sd);
    PConvertWithShift<VarFloatRef, DoubleRef> doubleToTwin(md);
    PConvertWithShift<DoubleRef, SingleRef> singleToDouble(ds);
    PConvertWithShift<DoubleRef, VarFloatRef> wideToDouble(dm);
    DoubleRef xd(kDouble);
    SingleRef xs(kSingle), rs(kSingle);
    VarFloatRef twin(&kM23), wide(&kF15x112);
    DoubleRef rd(kDouble);
    OwnedWord twinWord(&kM23), singleWord(kSingle);
    for (int i = 0; i < 3000; ++i) {
        const double x = randomDouble(engine, 120, 16);
        set(xd, x);
        doubleToSingle.apply1Op(rs, xd);
        ASSERT_TRUE(same(rs.getRef(), static_cast<float>(x))) << x;
        // The twin packs into the same single pattern (NaN payloads aside).
        doubleToTwin.apply1Op(twin, xd);
        twin.bindIO(twinWord.w);
        twin.write();
        rs.bindIO(singleWord.w);
        rs.write();
        if (!std::isnan(x)) {
            ASSERT_EQ(mpz_get_ui(twinWord.w.value), mpz_get_ui(singleWord.w.value)) << x;
        }
        twin.bindReset();
        rs.bindReset();

        set(xs, x);
        singleToDouble.apply1Op(rd, xs);
        ASSERT_TRUE(same(rd.getRef(), static_cast<double>(static_cast<float>(x))));

        mpfr_set_d(wide.getRef(), x, MPFR_RNDN);
        mpfr_nextabove(wide.getRef());  // a value between doubles
        wideToDouble.apply1Op(rd, wide);
        ASSERT_TRUE(same(rd.getRef(), mpfr_get_d(wide.getRef(), MPFR_RNDN)));
    }
}

}  // namespace
