// The stimulus generators against their definitions: the exponents and
// signs of random values, the enumerations and their counts, the special
// values, the vectors around multiples of pi/2 and the injected vector.
#include <mpfr.h>

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "arithgen/stimuli.h"

namespace {

using arithgen::TestingOptions;

// Builds ports a0, a1 and so on, all of one format, so a test can vary the number of ports alone.
// With n at 0 the list is empty.
PortSpecList floats(int n, int wE, int wF) {
    PortSpecList ports;
    for (int k = 0; k < n; ++k) ports.emplace_back("a" + std::to_string(k), FloatingPoint::get(wE, wF));
    return ports;
}

// Reads a value back as a double, exactly for the narrow formats used here. Comparing the result
// with == cannot tell -0 from 0 and fails for NaN, so tests that care about those look at the MPFR
// value or use isnan.
double value(const NumValue& v) { return mpfr_get_d(v.mpfr(), MPFR_RNDN); }

TEST(Stimuli, RandomExponentsSpanTheFormat) {
    // The bounds are exponents e of values in [2^e, 2^(e+1)). With subnormals the lower one drops
    // by the 23 fraction bits, from -126 to -149.
    struct Case {
        bool subnormals;
        long lowest, highest;
    } cases[] = {{false, -126, 127}, {true, -149, 127}};
    for (const Case& c : cases) {
        TestingOptions t;
        t.subnormals = c.subnormals;
        // The exponent is defined only for regular numbers, so zeros, infinities and NaN are
        // switched off before mpfr_get_exp is used below.
        t.genZero = t.genInf = t.genNaN = false;
        arithgen::RandomState random(7);
        // Both start outside any exponent of the format, so the first regular value replaces them.
        long lowest = 1000, highest = -1000;
        std::set<int> signs;
        // Both ends of the range must be hit exactly, which needs many draws: spread evenly over
        // the 277 exponents from -149 to 127, 40000 draws give each about 144.
        for (int k = 0; k < 40000; ++k) {
            const NumValue v = arithgen::randomFloatingPointValue(random, *FloatingPoint::get(8, 23), t);
            signs.insert(mpfr_signbit(v.mpfr()) ? 1 : 0);
            if (mpfr_zero_p(v.mpfr())) continue;  // the lowest subnormal binade also gives 0
            // MPFR keeps significands in [1/2, 1), so 1.0 is 0.5 * 2^1 with exponent 1; taking 1
            // off gives the IEEE exponent 0.
            const long e = mpfr_get_exp(v.mpfr()) - 1;
            lowest = std::min(lowest, e);
            highest = std::max(highest, e);
            // Below the normal range only the subnormal grid's bits.
            if (e < -126) {
                // Multiplying by 2^149 turns the smallest subnormal into 1, so a value on the grid
                // becomes an integer and one with finer bits does not. Scaling by a power of two
                // is exact, so no rounding can hide a stray bit.
                simulation::MPFR scaled(200);
                mpfr_mul_2si(scaled, v.mpfr(), 149, MPFR_RNDN);
                EXPECT_TRUE(mpfr_integer_p(scaled)) << mpfr_get_d(v.mpfr(), MPFR_RNDN);
            }
        }
        EXPECT_EQ(c.lowest, lowest);
        EXPECT_EQ(c.highest, highest);
        EXPECT_EQ(2u, signs.size());
    }
}

TEST(Stimuli, SignsFollowTheOptions) {
    // In the expected sets 0 stands for a clear sign bit and 1 for a set one. Asking for neither
    // sign means the same as asking for both.
    struct Case {
        bool positive, negative;
        std::set<int> signs;
    } cases[] = {{true, false, {0}}, {false, true, {1}}, {true, true, {0, 1}}, {false, false, {0, 1}}};
    for (const Case& c : cases) {
        TestingOptions t;
        t.positiveStimuli = c.positive;
        t.negativeStimuli = c.negative;
        // A NaN carries a sign bit in MPFR too, which would be counted here although it is no sign
        // of a number.
        t.genNaN = false;
        arithgen::RandomState random(3);
        std::set<int> signs;
        for (int k = 0; k < 500; ++k)
            signs.insert(
                mpfr_signbit(arithgen::randomFloatingPointValue(random, *FloatingPoint::get(5, 10), t).mpfr()) ? 1 : 0);
        EXPECT_EQ(c.signs, signs) << c.positive << c.negative;
    }
}

TEST(Stimuli, RandomFixedPointWithinTheRange) {
    TestingOptions t;
    // The limits select raw bit patterns, both ends included, not numeric values. Comparing whole
    // sets below shows both that nothing outside 3 to 9 is drawn and that each of the seven
    // patterns turns up.
    mpz_set_si(t.valRangeLow, 3);
    mpz_set_si(t.valRangeHigh, 9);
    arithgen::RandomState random(1);
    std::set<double> seen;
    for (int k = 0; k < 500; ++k)
        seen.insert(value(arithgen::randomFixedPointValue(random, *FixedPoint::get(4, 1, true), t)));
    // Patterns 3 to 7 are 1.5 to 3.5; 8 and 9 read as -4 and -3.5.
    EXPECT_EQ((std::set<double>{-4.0, -3.5, 1.5, 2.0, 2.5, 3.0, 3.5}), seen);
}

// Every encoding of a (2, 1) format: both zero encodings give -0, exponent
// field 3 the infinities and NaN.
TEST(Stimuli, ExhaustiveEnumerationOfATinyFormat) {
    const PortSpecList ports = floats(1, 2, 1);
    TestingOptions t;
    // One sign, two exponent and one fraction bit make 2^4 encodings.
    ASSERT_EQ(16, arithgen::getExhaustiveTestCount(ports, t));
    std::vector<std::string> seen;
    std::vector<NumValue> v;
    for (int i = 0; i < 16; ++i) {
        // The index is the encoding itself: 3 is 0 01 1, exponent field 1 with bias 1, hence 1.5,
        // and 11 is the same with the sign set, -1.5.
        arithgen::generateExhaustiveStimuli(v, ports, t, i);
        char text[32];
        // Text keeps -0 apart from 0 and lets one nan equal another, which comparing doubles would
        // not.
        mpfr_snprintf(text, sizeof text, "%Rg", v[0].mpfr());
        seen.push_back(text);
    }
    const std::vector<std::string> expected = {"-0", "-0", "1",  "1.5",  "2",  "3",  "inf",  "nan",
                                               "-0", "-0", "-1", "-1.5", "-2", "-3", "-inf", "nan"};
    EXPECT_EQ(expected, seen);
}

TEST(Stimuli, ExhaustiveWithinAnExponentRange) {
    const PortSpecList ports = floats(1, 5, 2);
    TestingOptions t;
    // Pinning the exponent to 0 leaves two signs times four fractions, 8 vectors. The fraction
    // varies fastest and the sign slowest, so the positive half comes first.
    t.expMin = t.expMax = 0;
    ASSERT_EQ(8, arithgen::getExhaustiveTestCount(ports, t));
    std::vector<double> seen;
    std::vector<NumValue> v;
    for (int i = 0; i < 8; ++i) {
        arithgen::generateExhaustiveStimuli(v, ports, t, i);
        seen.push_back(value(v[0]));
    }
    EXPECT_EQ((std::vector<double>{1, 1.25, 1.5, 1.75, -1, -1.25, -1.5, -1.75}), seen);
    t.positiveStimuli = true;
    EXPECT_EQ(4, arithgen::getExhaustiveTestCount(ports, t));
}

// Counts that do not fit 32 bits are counted in 64; beyond 2^63 the run
// ends.
TEST(Stimuli, CountsBeyondThirtyTwoBits) {
    TestingOptions t;
    // Two ports of 16 bits give 2^16 * 2^16 = 2^32 vectors; the single 64-bit port on the next
    // line would need 2^64, more than the signed count holds.
    EXPECT_EQ(std::int64_t(1) << 32, arithgen::getExhaustiveTestCount(floats(2, 5, 10), t));
    EXPECT_THROW(arithgen::getExhaustiveTestCount(floats(1, 11, 52), t), arithgen::RunError);
}

// The digits of the special-value table behind a vector: its index in the
// table of each value.
std::vector<int> specialDigits(const std::vector<NumValue>& v) {
    // The order must match the generator's table, since the position found is the digit. Index 7
    // is 1.0, the value that ports outside a pair rest at.
    const double table[] = {0.0, -0.0, 3.141592, -3.141592, INFINITY,      -INFINITY,    NAN,
                            1.0, -1.0, 0x1p122,  -0x1p122,  2.0 - 0x1p-23, 1.0 + 0x1p-23};
    std::vector<int> digits;
    for (const NumValue& x : v) {
        const double d = mpfr_get_d(x.mpfr(), MPFR_RNDN);
        // A value outside the table stays at -1, which the caller counts as a moved port.
        int found = -1;
        // NaN never equals itself and 0.0 == -0.0, hence the separate isnan and signbit tests. The
        // table entry is narrowed to float because the ports hold 24 significant bits, fewer than
        // 3.141592 has as a double.
        for (int k = 0; k < 13; ++k)
            if ((std::isnan(d) && std::isnan(table[k])) ||
                (d == static_cast<float>(table[k]) && std::signbit(d) == std::signbit(table[k])))
                found = k;
        digits.push_back(found);
    }
    return digits;
}

// Beyond a few ports the special values come in pairs: every pair of values
// of the first port with each other port, and of each port with the next,
// the others at 1. Their number grows with the ports, not with their
// combinations.
TEST(Stimuli, SpecialValuesOfManyPortsComeInPairs) {
    TestingOptions t;
    // Six ports would have 13^6 = 4826809 combinations, above the 2^18 = 262144 up to which all
    // are enumerated, so the pairs are used.
    const int n = 6;
    const PortSpecList ports = floats(n, 8, 23);
    const std::int64_t count = arithgen::getSpecialCasesCount(ports, t);
    std::set<std::vector<int>> seen;
    std::vector<NumValue> v;
    for (std::int64_t i = 0; i < count; ++i) {
        arithgen::generateSpecialCasesStimuli(v, ports, t, i);
        const std::vector<int> digits = specialDigits(v);
        int moved = 0;
        for (int d : digits) moved += d != 7;
        EXPECT_LE(moved, 2) << i;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                // A vector counts for each pair whose remaining ports are all at 1, so the vector
                // of all ones counts for every pair.
                bool others = true;
                for (int k = 0; k < n; ++k) others = others && (k == a || k == b || digits[k] == 7);
                if (others) seen.insert({a, b, digits[a], digits[b]});
            }
    }
    // Covers the pairs (0, b) and (b-1, b). For b = 1 they coincide, so there are 2(n-1) - 1 = 2n
    // - 3 distinct pairs, 9 for six ports.
    for (int b = 1; b < n; ++b)
        for (int a : {0, b - 1})
            for (int da = 0; da < 13; ++da)
                for (int db = 0; db < 13; ++db)
                    EXPECT_EQ(1u, seen.count({a, b, da, db})) << a << " " << b << " " << da << " " << db;
    // Linear in the ports: 2n - 3 pairs of 169 vectors.
    EXPECT_EQ((2 * n - 3) * 169, count);
    EXPECT_EQ((2 * 512 - 3) * 169, arithgen::getSpecialCasesCount(floats(512, 8, 23), t));
    // Up to 2^18 vectors every combination: four ports of 13 values.
    EXPECT_EQ(13 * 13 * 13 * 13, arithgen::getSpecialCasesCount(floats(4, 8, 23), t));
}

// A fixed-point port of up to 8 bits takes every pattern, a wider one its
// edges; the exception word of an FPC pair takes the class of its value.
TEST(Stimuli, SpecialPatternsOfFixedPointPorts) {
    TestingOptions t;
    EXPECT_EQ(256, arithgen::getSpecialCasesCount({PortSpec("a", FixedPoint::get(8, 0, true))}, t));
    const PortSpecList wide = {PortSpec("a", FixedPoint::get(12, 0, true))};
    ASSERT_EQ(7, arithgen::getSpecialCasesCount(wide, t));
    std::vector<double> values;
    std::vector<NumValue> v;
    for (int i = 0; i < 7; ++i) {
        arithgen::generateSpecialCasesStimuli(v, wide, t, i);
        values.push_back(mpfr_get_d(v[0].mpfr(), MPFR_RNDN));
    }
    // The edges are the patterns 0, 1, 2, 2047, 2048, 4094 and 4095 read as signed 12-bit numbers:
    // 4094 - 4096 = -2.
    EXPECT_EQ((std::vector<double>{0, 1, 2, 2047, -2048, -2, -1}), values);
    const PortSpecList pair = {PortSpec("a", arithgen::FPCValue::get(10, 23)), PortSpec("aExc", Unsigned(3)),
                               PortSpec("s", Unsigned(1))};
    // The exception word follows from its value and adds no combinations: 13 values times the two
    // patterns of the one-bit port.
    EXPECT_EQ(13 * 2, arithgen::getSpecialCasesCount(pair, t));
}

TEST(Stimuli, SpecialValues) {
    const PortSpecList ports = floats(2, 8, 23);
    TestingOptions t;
    ASSERT_EQ(169, arithgen::getSpecialCasesCount(ports, t));
    // No ports means no vectors, not the single one an empty product would suggest.
    EXPECT_EQ(0, arithgen::getSpecialCasesCount({}, t));
    std::vector<NumValue> v;
    // The index is read in base 13 with the last port as the lowest digit, so 1 puts the first
    // port at 0.0 and the second at -0.0.
    arithgen::generateSpecialCasesStimuli(v, ports, t, 1);
    EXPECT_TRUE(mpfr_zero_p(v[0].mpfr()) && !mpfr_signbit(v[0].mpfr()));
    EXPECT_TRUE(mpfr_zero_p(v[1].mpfr()) && mpfr_signbit(v[1].mpfr()));
    // The table of one port, the last varying fastest.
    const double expected[] = {0.0,
                               -0.0,
                               3.141592,
                               -3.141592,
                               INFINITY,
                               -INFINITY,
                               NAN,
                               1.0,
                               -1.0,
                               std::ldexp(1.0, 122),
                               -std::ldexp(1.0, 122),
                               2.0 - std::ldexp(1.0, -23),
                               1.0 + std::ldexp(1.0, -23)};
    for (int d = 0; d < 13; ++d) {
        arithgen::generateSpecialCasesStimuli(v, ports, t, d);
        const double got = value(v[1]);
        if (std::isnan(expected[d]))
            EXPECT_TRUE(std::isnan(got)) << d;
        else
            EXPECT_EQ(static_cast<double>(static_cast<float>(expected[d])), got) << d;
    }
    t.subnormals = true;
    // Subnormals add two entries to each port's table, 15 * 15 = 225. Index 14 is then the last
    // entry of the second port, the negative smallest subnormal.
    EXPECT_EQ(225, arithgen::getSpecialCasesCount(ports, t));
    arithgen::generateSpecialCasesStimuli(v, ports, t, 14);
    EXPECT_EQ(-std::ldexp(1.0, -149), value(v[1]));
    // Values beyond a narrow format take its nearest: 2^(bias - 5) with
    // bias 1 is below the normal range.
    arithgen::generateSpecialCasesStimuli(v, floats(1, 2, 3), TestingOptions(), 9);
    // Entry 9 becomes 2^(1-5) = 2^-4 here, while the smallest normal value is 2^0; with subnormals
    // off it turns into zero.
    EXPECT_TRUE(mpfr_zero_p(v[0].mpfr()));
}

TEST(Stimuli, AroundMultiplesOfHalfPi) {
    const PortSpecList ports = floats(2, 8, 23);
    TestingOptions t;
    t.piIntervalSize = 4;
    std::vector<NumValue> v;
    // 24 bits match the significand of the (8, 23) ports, so one mpfr_nextabove or mpfr_nextbelow
    // is one step of the port's format.
    simulation::MPFR centre(24), expected(24);
    for (int m = 0; m < 2; ++m) {
        mpfr_const_pi(centre, MPFR_RNDN);
        // The multiple is formed at 2000 bits and rounded to 24 only once; multiplying an already
        // rounded pi could end on a neighbouring value.
        simulation::MPFR exact(2000);
        mpfr_const_pi(exact, MPFR_RNDN);
        mpfr_mul_ui(exact, exact, static_cast<unsigned long>(m + 1), MPFR_RNDN);
        mpfr_div_2ui(exact, exact, 1, MPFR_RNDN);
        mpfr_set(centre, exact, MPFR_RNDN);
        // An interval of 4 runs from two steps below the centre to one above it.
        const int steps[] = {-2, -1, 0, 1};
        for (int k = 0; k < 4; ++k) {
            // Each multiple takes four consecutive indices: 5 is m = 1, k = 1, one step below pi.
            arithgen::generatePiOverTwoRegionStimuli(v, ports, t, m * 4 + k);
            mpfr_set(expected, centre, MPFR_RNDN);
            for (int s = 0; s < std::abs(steps[k]); ++s)
                steps[k] < 0 ? mpfr_nextbelow(expected) : mpfr_nextabove(expected);
            EXPECT_TRUE(mpfr_equal_p(expected, v[0].mpfr())) << m << " " << k;
            EXPECT_TRUE(mpfr_equal_p(v[0].mpfr(), v[1].mpfr()));
        }
    }
}

TEST(Stimuli, InjectedVector) {
    TestingOptions t;
    for (const char* text : {"0.1", "3"}) {
        // Each entry needs an object of its own, because the vector holds shared pointers. At 100
        // bits 0.1 is finer than the port, so the generator has to round it, to 0.1f.
        auto v = std::make_shared<simulation::MPFR>(100);
        mpfr_set_str(*v, text, 10, MPFR_RNDN);
        t.injectedVector.push_back(v);
    }
    PortSpecList ports = {{"a", FloatingPoint::get(8, 23)}, {"b", FixedPoint::get(4, 2, false)}};
    std::vector<NumValue> values;
    arithgen::generateInjectedStimuli(values, ports, t);
    EXPECT_EQ(static_cast<double>(0.1f), value(values[0]));
    EXPECT_EQ(3.0, value(values[1]));
    // A third port with only two injected values must end the run.
    ports.emplace_back("c", FloatingPoint::get(8, 23));
    EXPECT_THROW(arithgen::generateInjectedStimuli(values, ports, t), arithgen::RunError);
}

}  // namespace
