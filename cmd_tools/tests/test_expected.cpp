// Expected outputs: rounding into the output formats and the accepted-value
// lists of each error budget.
#include <mpfr.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/ieee.h>
#include <testsupport/mpfr.h>

#include "arithgen/errors.h"
#include "arithgen/expected.h"
#include "arithgen/packing.h"

namespace {

using arithgen::TestingOptions;

NumValue number(double v, mpfr_prec_t precision = 24) {
    NumValue n(precision);
    mpfr_set_d(n.mpfr(), v, MPFR_RNDN);
    return n;
}

double value(const NumValue& v) { return mpfr_get_d(v.mpfr(), MPFR_RNDN); }

std::vector<double> values(const std::vector<NumValue>& list) {
    std::vector<double> out;
    for (const NumValue& v : list) out.push_back(value(v));
    return out;
}

TEST(Expected, AcceptedValuesPerBudget) {
    const PortSpecList outputs = {{"q", FloatingPoint::get(8, 23)}};
    const double one = 1.0, below = 1.0 - std::ldexp(1.0, -24), above = 1.0 + std::ldexp(1.0, -23);
    struct Case {
        float budget;
        std::vector<double> accepted;
    } cases[] = {
        {0.5f, {above}},
        {0.75f, {above}},  // below one ulp: the chosen result alone, as one column
        {1.0f, {one, above}},
        {2.0f, {one, above, below, above + std::ldexp(1.0, -23)}},
        // A started ulp takes its pair: every result within 1.5 ulp, the
        // one below `below` included, is accepted.
        {1.5f, {one, above, below, above + std::ldexp(1.0, -23)}},
        {2.5f,
         {one, above, below, above + std::ldexp(1.0, -23), below - std::ldexp(1.0, -24), above + std::ldexp(1.0, -22)}},
    };
    for (const Case& c : cases) {
        TestingOptions t;
        t.maxErrors = {c.budget};
        arithgen::Results r;
        r.lower = {number(one)};
        r.upper = {number(above)};
        r.chosen = {number(above)};
        const auto lists = arithgen::generateOutputsForBeyondFaithfulTesting(outputs, r, t);
        EXPECT_EQ(c.accepted, values(lists[0])) << c.budget;
        EXPECT_EQ(static_cast<int>(c.accepted.size()), arithgen::acceptedColumns(c.budget)) << c.budget;
    }
    // Outputs defined bit for bit take their one value in every column, not
    // its neighbours.
    TestingOptions exact;
    exact.maxErrors = {2.0f};
    exact.exactOutputs = [](const std::vector<NumValue>&, std::vector<NumValue>&) {};
    arithgen::Results r;
    r.lower = r.upper = r.chosen = {number(one)};
    const auto lists = arithgen::generateOutputsForBeyondFaithfulTesting(outputs, r, exact);
    ASSERT_EQ(4u, lists[0].size());
    for (const NumValue& v : lists[0]) {
        ASSERT_FALSE(v.mpfr());
        EXPECT_EQ(0, v.extra);
        EXPECT_EQ(0x3f800000u, mpz_get_ui(v.bits.value));
    }
}

// A core's accepted range in the columns of its budget: every image from
// the least to the greatest value, one by one where the columns hold them,
// else blocks of 2^k images (the k lowest bits don't care) for the least
// k that fits; a range across zero takes both signs' zeros. Images of half
// precision, written as the test bench reads them.
TEST(Expected, AcceptedRangesAsBlocksOfImages) {
    const FloatingPoint* half = FloatingPoint::get(5, 10);
    const double ulp = std::ldexp(1.0, -10);
    const double nan = std::nan("");
    struct Case {
        double least, greatest;
        int columns;
        std::vector<const char*> accepted;
    } cases[] = {
        {1.0, 1.0, 2, {"0011110000000000", "0011110000000000"}},
        {1.0, 1.0 + 2 * ulp, 4, {"0011110000000000", "0011110000000001", "0011110000000010", "0011110000000010"}},
        {1.0, 1.0 + 2 * ulp, 2, {"001111000000000-", "001111000000001-"}},
        // Images 0x3BFF to 0x3C02: blocks of four from 0x3BFC and 0x3C00.
        {1.0 - ulp / 2, 1.0 + 2 * ulp, 2, {"00111011111111--", "00111100000000--"}},
        {-1.0 - ulp, -1.0, 2, {"1011110000000000", "1011110000000001"}},
        {-0.0, 0.0, 2, {"1000000000000000", "0000000000000000"}},
        // Magnitudes 0 to 0x1400 of each sign, 5121 images each: blocks of
        // 2^12.
        {-ulp, ulp, 4, {"1000------------", "1001------------", "0000------------", "0001------------"}},
        {nan, nan, 2, {"0111110000000001", "0111110000000001"}},
        {-0.0, 0.0, 1, {"----------------"}},
    };
    for (const Case& c : cases) {
        TestingOptions t;
        const std::vector<NumValue> blocks =
            arithgen::coveringBlocks(number(c.least, 11), number(c.greatest, 11), *half, c.columns, t);
        std::vector<std::string> texts;
        for (const NumValue& b : blocks) {
            std::string text;
            if (b.dontCare == 1) {
                text = std::string(16, '-');
            } else {
                // A value (the NaN of a NaN range) as the writer packs it.
                const simulation::MPZ image =
                    b.mpfr() ? arithgen::packFloatingPointToMPZ(b.mpfr(), *half, t, false) : b.bits;
                for (int k = 15; k >= 0; --k) text += mpz_tstbit(image.value, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
                for (int k = 0; k < b.extra; ++k) text[static_cast<size_t>(15 - k)] = '-';
            }
            texts.push_back(text);
        }
        const std::vector<std::string> expected(c.accepted.begin(), c.accepted.end());
        EXPECT_EQ(expected, texts) << c.least << " to " << c.greatest << " in " << c.columns;
    }
}

TEST(Expected, WideningStepsAcrossZeroAndStaysInTheFormat) {
    const PortSpecList outputs = {{"q", FloatingPoint::get(8, 23)}};
    TestingOptions t;
    t.maxErrors = {2.0f};
    arithgen::Results r;
    r.lower = {number(0.0)};
    r.upper = {number(std::ldexp(1.0, -126))};
    r.chosen = r.lower;
    auto lists = arithgen::generateOutputsForBeyondFaithfulTesting(outputs, r, t);
    ASSERT_EQ(4u, lists[0].size());
    EXPECT_FALSE(mpfr_signbit(lists[0][0].mpfr()));
    EXPECT_TRUE(mpfr_zero_p(lists[0][2].mpfr()) && mpfr_signbit(lists[0][2].mpfr()));
    EXPECT_EQ(std::ldexp(1.0, -126) + std::ldexp(1.0, -149), value(lists[0][3]));
    // One step below the smallest normal leaves the format: +0.
    r.lower = {number(std::ldexp(1.0, -126))};
    r.upper = {number(FLT_MAX)};
    lists = arithgen::generateOutputsForBeyondFaithfulTesting(outputs, r, t);
    EXPECT_EQ(0.0, value(lists[0][2]));
    EXPECT_TRUE(std::isinf(value(lists[0][3])));
}

TEST(Expected, FixedPointRoundsTiesAwayFromZero) {
    const PortSpecList outputs = {{"q", FixedPoint::get(8, 0, true)}, {"r", FloatingPoint::get(8, 23)}};
    for (const double v : {1.5, -1.5, 2.5, 0.25}) {
        arithgen::Results r;
        r.lower = {number(v), number(v)};
        r.upper = r.chosen = r.lower;
        arithgen::roundOutputsToFixedPoint(outputs, r);
        EXPECT_EQ(std::round(v), value(r.chosen[0])) << v;
        EXPECT_EQ(v, value(r.chosen[1])) << v;  // not fixed point: left alone
    }
}

TEST(Expected, RoundingIntoTheFormat) {
    const FloatingPoint& single = *FloatingPoint::get(8, 23);
    struct Case {
        double in;
        bool subnormals;
        mpfr_rnd_t mode;
        double out;
    } cases[] = {
        {std::ldexp(1.0, -130), false, MPFR_RNDN, 0.0},
        {std::ldexp(1.0, -130), true, MPFR_RNDN, std::ldexp(1.0, -130)},
        {-std::ldexp(1.0, -130), false, MPFR_RNDN, -0.0},
        {std::ldexp(0.7, -149), true, MPFR_RNDU, std::ldexp(1.0, -149)},
        {std::ldexp(0.7, -149), true, MPFR_RNDD, 0.0},
        {std::ldexp(1.25, -149) + std::ldexp(1.0, -140), true, MPFR_RNDD,
         std::ldexp(1.0, -140) + std::ldexp(1.0, -149)},
        {std::ldexp(1.0, 128), false, MPFR_RNDN, INFINITY},
        {-std::ldexp(1.0, 129), false, MPFR_RNDN, -INFINITY},
        {1.0 + std::ldexp(1.0, -30), false, MPFR_RNDN, 1.0},
    };
    for (const Case& c : cases) {
        const NumValue out = arithgen::roundToFloatingPoint(number(c.in, 80), single, c.subnormals, c.mode);
        EXPECT_EQ(c.out, value(out)) << c.in;
        EXPECT_EQ(std::signbit(c.out), mpfr_signbit(out.mpfr()) != 0) << c.in;
    }
    // A subnormal of (5, 17) while MPFR's range is narrowed to that format's
    // (as the test benches of subnormal cores run): its count of subnormal
    // steps lies beyond the range.
    {
        const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
        mpfr_set_emin(-30);
        mpfr_set_emax(16);
        const double small = std::ldexp(0.7, -14);
        const NumValue out = arithgen::roundToFloatingPoint(number(small, 80), *FloatingPoint::get(5, 17), true);
        mpfr_set_emin(savedMin);
        mpfr_set_emax(savedMax);
        EXPECT_EQ(std::ldexp(std::round(0.7 * 131072), -31), value(out));
    }
    // The internal format reaches one exponent further at both ends.
    const FPLib& lib = *FPLib::get(8, 23);
    EXPECT_EQ(std::ldexp(1.0, 128), value(arithgen::roundToFloatingPoint(number(std::ldexp(1.0, 128)), lib, false)));
    EXPECT_EQ(std::ldexp(1.0, -127), value(arithgen::roundToFloatingPoint(number(std::ldexp(1.0, -127)), lib, false)));
}

// A result below the normal range rounded once: the reference's results at
// wF + 1 bits rounded down, in the mode and up, then onto the subnormal
// grid, give what MPFR's subnormalize gives the exact value. Half
// precision: the exact -30.5016 2^-24 rounds to 11 bits as -30.5 2^-24, a
// tie, which rounded again would give -30 2^-24. A value below the
// smallest subnormal, where a range narrowed to the format's makes the
// lower result a zero, stays as MPFR rounded it.
TEST(Expected, ResultsBelowTheNormalRangeRoundOnce) {
    const FloatingPoint& half = *FloatingPoint::get(5, 10);
    const testsupport::IeeeFormat format{5, 10};
    // In units of 2^-24, the subnormal step.
    const double cases[] = {-30.5016, 30.5 + 1.0 / 512, 1018.5 + 1.0 / 1024, -1.5, 0.7, 1023.9};
    for (const double steps : cases) {
        for (const mpfr_rnd_t mode : {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ}) {
            NumValue exact(60), lower(11), chosen(11), upper(11);
            mpfr_set_d(exact.mpfr(), std::ldexp(steps, -24), MPFR_RNDN);
            testsupport::Mpfr once(11);
            NumValue out;
            {
                // The range the test benches of subnormal cores narrow MPFR's
                // to, in which the oracle brings the exact value into the
                // format with its ternary value.
                const testsupport::MpfrExponentRange range(format);
                for (auto [v, m] : {std::pair{&lower, MPFR_RNDD}, {&upper, MPFR_RNDU}, {&chosen, mode}})
                    mpfr_check_range(v->mpfr(), mpfr_set(v->mpfr(), exact.mpfr(), m), m);
                out = arithgen::roundChosenToFloatingPoint(lower, chosen, upper, half, true, mode);
                const int ternary = mpfr_set(once, exact.mpfr(), mode);
                mpfr_subnormalize(once, mpfr_check_range(once, ternary, mode), mode);
            }
            EXPECT_EQ(mpfr_get_d(once, MPFR_RNDN), value(out)) << steps << " " << mpfr_print_rnd_mode(mode);
            EXPECT_EQ(mpfr_signbit(once) != 0, mpfr_signbit(out.mpfr()) != 0)
                << steps << " " << mpfr_print_rnd_mode(mode);
        }
    }
}

TEST(Expected, RoundingVectors) {
    const PortSpecList outputs = {{"q", FloatingPoint::get(5, 10)}, {"c", Unsigned(1)}};
    TestingOptions t;
    const mpfr_rnd_t chosen[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    for (int r = 0; r < 4; ++r) {
        t.roundType = r;
        const arithgen::RoundingVectors v = arithgen::buildRoundingVectors(outputs, t);
        EXPECT_EQ((std::vector<unsigned>{11, 200}), v.precisions);
        EXPECT_EQ((std::vector<mpfr_rnd_t>{MPFR_RNDU, MPFR_RNDU}), v.up);
        EXPECT_EQ((std::vector<mpfr_rnd_t>{MPFR_RNDD, MPFR_RNDD}), v.down);
        EXPECT_EQ(chosen[r], v.chosen[0]);
    }
    t.roundType = 4;
    try {
        arithgen::buildRoundingVectors(outputs, t);
        ADD_FAILURE() << "roundType 4 accepted";
    } catch (const arithgen::RunError& e) {
        EXPECT_STREQ("Rounding mode is an option in the range 0-3", e.what());
    }
}

}  // namespace
