// The CIC and physical-channel formulas against exact rational and
// high-precision references, the values quoted for them, and arguments
// without meaning (which give 0, never undefined behaviour).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "fsdk/ipblocks.h"
#include "ipreference.h"

namespace fsdk {
namespace {

using namespace internal;

// Shared by the physical-channel and CIC wire tests below. The rates run from far below to above
// the clocks, so both sharing a wire (several cycles per sample) and splitting a channel over
// wires are reached. The first test's thresholds depend on the sizes: 6 clocks, 13 rates and 7
// channel counts make 546 cases.
const double kClocks[] = {100, 125, 200, 240, 245.76, 491.52};
const double kRates[] = {1, 2.5, 10, 25, 33.4, 50, 61.44, 99.5, 100, 122.88, 150, 300, 1000};
const int kChannels[] = {1, 2, 3, 4, 8, 9, 16};

TEST(IPFormulas, PhysChannelsMatchExactArithmetic) {
    int checked = 0;
    for (double clock : kClocks)
        for (double rate : kRates)
            for (int channels : kChannels) {
                long expected = 0;
                // A false return means the exact ratio is too near an integer to say which way the
                // double formula should round, so the case is dropped rather than guessed.
                if (!test::physChannels(clock, rate, channels, expected)) continue;
                ++checked;
                EXPECT_EQ(IP_CalcPhysChannels(clock, rate, channels), expected)
                    << clock << " " << rate << " " << channels;
                // This reference has no boundary check of its own; it is compared only for the
                // cases that got past the skip above.
                EXPECT_EQ(CIC_CalcPhysChanIn(clock, rate, channels), test::cicPhysIn(clock, rate, channels))
                    << clock << " " << rate << " " << channels;
            }
    // Keeps the test from passing because the reference declined nearly everything: at most 45 of
    // the 546 cases may be skipped. Shrinking a table above means lowering this number.
    EXPECT_GT(checked, 500);
}

TEST(IPFormulas, CICOutputWiresMatchExactArithmetic) {
    // 1.0 / 3 and 1.0 / 10 are not exact in binary. The reference converts the same double to a
    // rational, so both sides start from an identical factor.
    const double factors[] = {0.125, 0.25, 0.5, 1, 2, 4, 8, 1.0 / 3, 1.0 / 10};
    int checked = 0;
    for (double clock : kClocks)
        for (double rate : kRates)
            for (double factor : factors)
                for (int channels : kChannels)
                    for (int finalDecim : {1, 2, 3}) {
                        // Fewer than one cycle per output sample has no count.
                        if (rate * factor > clock) continue;
                        long expected = 0;
                        if (!test::cicPhysOut(clock, rate, factor, channels, finalDecim, expected)) continue;
                        ++checked;
                        EXPECT_EQ(CIC_CalcPhysChanOut(clock, rate, factor, channels, finalDecim), expected)
                            << clock << " " << rate << " " << factor << " " << channels << " " << finalDecim;
                    }
    // The bound sits well below the 14742 combinations because cases faster than the clock drop
    // out as well as those near a rounding boundary.
    EXPECT_GT(checked, 2000);
}

TEST(IPFormulas, QuotedWireCounts) {
    struct Case {
        double clock, rate;
        int channels, wires;
    };
    // Case{100, 33.4, 4, 2} depends on the 0.01 allowance: 100/33.4 is about 2.994, which becomes
    // 3.004 and so 3 cycles, and 4 channels over 3 cycles need 2 wires. Case{100, 300, 2, 6} has
    // less than one cycle per sample, so it counts 1 cycle, giving 2 × ceil(3) = 6.
    for (const Case& c : {Case{200, 10, 4, 1}, Case{200, 50, 9, 3}, Case{100, 300, 2, 6}, Case{100, 33.4, 4, 2},
                          Case{100, 99.5, 3, 3}, Case{100, 100, 5, 5}})
        EXPECT_EQ(IP_CalcPhysChannels(c.clock, c.rate, c.channels), c.wires) << c.clock << " " << c.rate;
    EXPECT_EQ(CIC_CalcPhysChanIn(200, 10, 4), 1);
    EXPECT_EQ(CIC_CalcPhysChanIn(200, 100, 4), 2);
    EXPECT_EQ(CIC_CalcPhysChanIn(100, 300, 2), 6);
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 10, 0.125, 4, 1), 1);
    // 200 / (10 × 8) is 2.5 cycles per output sample, floored to 2, so 4 channels need 2 wires.
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 10, 8, 4, 1), 2);
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 25, 8, 4, 1), 4);
    EXPECT_EQ(CIC_CalcPhysChanOut(240, 10, 2, 8, 2), 1);
}

TEST(IPFormulas, DecimatorGainWrapsModulo2To32) {
    // The extremes make R × M itself exceed int, as with 65537 × 65537 or INT_MIN × -1; the
    // reference multiplies in big integers and reduces afterwards. An N below 0 counts as 0, which
    // gives a gain of 1.
    const int rates[] = {1, 2, 3, 7, 8, 10, 16, 100, 65537, 1 << 20, -5, INT_MAX, INT_MIN};
    for (int N : {-3, 0, 1, 2, 3, 5, 7, 13, 31, 32, 1000, INT_MAX})
        for (int R : rates)
            for (int M : {1, 2, 3, 65537, -1})
                EXPECT_EQ(CIC_DecimCalcGain(N, R, M), test::decimGain(N, R, M)) << N << " " << R << " " << M;
    // (16 × 2)^7 is 2^35, a multiple of 2^32, so nothing is left after the wrap.
    EXPECT_EQ(CIC_DecimCalcGain(7, 16, 2), 0);
    EXPECT_EQ(CIC_DecimCalcGain(3, 8, 1), 512);
}

TEST(IPFormulas, DecimatorWidthMatchesHighPrecision) {
    int checked = 0;
    for (int width : {0, 1, 8, 12, 16, 18, 24})
        for (int N = 0; N <= 7; ++N)
            for (int R : {1, 2, 3, 5, 8, 10, 16, 25, 64, 100, 1000, 4096})
                for (int M : {1, 2, 3}) {
                    long expected = 0;
                    if (!test::decimWidth(width, N, R, M, expected)) continue;
                    ++checked;
                    EXPECT_EQ(CIC_DecimCalcOutputWidth(width, N, R, M), expected)
                        << width << " " << N << " " << R << " " << M;
                }
    // The grid has 7 × 8 × 12 × 3 = 2016 cases, so at most 215 may be skipped. Whole-number sums,
    // such as those from N of 0 or powers of two, are never skipped.
    EXPECT_GT(checked, 1800);
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 3, 8, 1), 25);
    // 5 × log2(10) is about 16.61, so 16 + 16.61 rounds up to 33.
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 5, 10, 1), 33);
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 0, 10, 1), 16);
}

// EXPECT_EQ compares doubles exactly, so a result one unit off in the last place fails. Stages
// from -2 to 0 are included because the gain up to stage N is simply 2^stage, which also holds
// there.
TEST(IPFormulas, InterpolatorGainsAreTheNearestDoubles) {
    for (int N = 0; N <= 6; ++N)
        for (int R : {1, 2, 3, 5, 8, 10, 100})
            for (int M : {1, 2, 3})
                for (int stage = -2; stage <= 2 * N; ++stage)
                    EXPECT_EQ(CIC_InterpCalcStageGain(N, R, M, stage),
                              test::nearest(test::interpStageGain(N, R, M, stage)))
                        << N << " " << R << " " << M << " " << stage;
    // The overall gain is that of the last stage, (R × M)^N / R: here 16^3 / 8 = 512.
    EXPECT_EQ(CIC_InterpCalcGain(3, 8, 2), 512.0);
    EXPECT_EQ(CIC_InterpCalcGain(4, 10, 1), 1000.0);
}

TEST(IPFormulas, InterpolatorWidthsMatchExactArithmetic) {
    int checked = 0;
    for (int width : {0, 8, 16})
        for (int N = 0; N <= 6; ++N)
            for (int R : {1, 2, 3, 5, 8, 10, 16, 100})
                for (int M : {1, 2, 3})
                    for (int stage = 1; stage <= 2 * N; ++stage) {
                        long expected = 0;
                        if (!test::interpStageWidth(width, N, R, M, stage, expected)) continue;
                        ++checked;
                        EXPECT_EQ(CIC_InterpCalcStageWidth(width, N, R, M, stage), expected)
                            << width << " " << N << " " << R << " " << M << " " << stage;
                        // The output width must equal the width of the last stage, 2 × N, so the
                        // same reference value serves for both.
                        if (stage == 2 * N) {
                            EXPECT_EQ(CIC_InterpCalcOutputWidth(width, N, R, M), expected);
                        }
                    }
    EXPECT_GT(checked, 1500);
}

TEST(IPFormulas, QuotedInterpolatorStages) {
    // The suffix 1 or 2 is the M used, with N of 3 and R of 8. Stage 4 with M of 1 has gain 2^2 ×
    // 8 / 8 = 4, hence the drop from 8 after stage 3.
    const double gains1[] = {2, 4, 8, 4, 16, 64};
    // The third entry is 18, not 19: at stage N with M of 1 the width is 16 + 3 - 1, although a
    // gain of 8 would take 3 more bits. With M of 2 the exception does not apply and stage 3 needs
    // 19.
    const int widths1[] = {17, 18, 18, 18, 20, 22};
    const double gains2[] = {2, 4, 8, 8, 64, 512};
    const int widths2[] = {17, 18, 19, 19, 22, 25};
    for (int stage = 1; stage <= 6; ++stage) {
        EXPECT_EQ(CIC_InterpCalcStageGain(3, 8, 1, stage), gains1[stage - 1]);
        EXPECT_EQ(CIC_InterpCalcStageWidth(16, 3, 8, 1, stage), widths1[stage - 1]);
        EXPECT_EQ(CIC_InterpCalcStageGain(3, 8, 2, stage), gains2[stage - 1]);
        EXPECT_EQ(CIC_InterpCalcStageWidth(16, 3, 8, 2, stage), widths2[stage - 1]);
    }
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, 3, 8, 1), 22);
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, 3, 8, 2), 25);
    // With N of 0 the last stage is stage 0, which equals N, so the exception for M of 1 applies:
    // 16 + 0 - 1.
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, 0, 8, 1), 15);
    EXPECT_EQ(CIC_InterpCalcStageGain(3, 8, 1, -2), 0.25);
}

TEST(IPFormulas, MeaninglessArgumentsGiveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Clock or rate zero or not a number; no channels; a count beyond int.
    EXPECT_EQ(IP_CalcPhysChannels(0, 10, 4), 0);
    EXPECT_EQ(IP_CalcPhysChannels(200, 0, 4), 0);
    EXPECT_EQ(IP_CalcPhysChannels(nan, 10, 4), 0);
    EXPECT_EQ(IP_CalcPhysChannels(200, nan, 4), 0);
    EXPECT_EQ(IP_CalcPhysChannels(200, 10, 0), 0);
    // One cycle per wire and 1e12 wires per channel make 4e12 wires, too many for int.
    EXPECT_EQ(IP_CalcPhysChannels(1, 1e12, 4), 0);
    // Unlike its neighbours this has a real answer: the cycle count, about 1e18, exceeds int, but
    // the 4 channels still fit on one wire.
    EXPECT_EQ(IP_CalcPhysChannels(1e12, 1e-6, 4), 1);
    EXPECT_EQ(CIC_CalcPhysChanIn(200, inf, 4), 0);
    EXPECT_EQ(CIC_CalcPhysChanIn(200, nan, 4), 0);
    // Output faster than the clock, a zero rate or rate factor, no final decimation.
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 100, 4, 4, 1), 0);
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 0, 4, 4, 1), 0);
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 10, 0, 4, 1), 0);
    EXPECT_EQ(CIC_CalcPhysChanOut(0, 10, 1, 4, 1), 0);
    EXPECT_EQ(CIC_CalcPhysChanOut(200, 10, 1, 4, 0), 0);
    EXPECT_EQ(CIC_CalcPhysChanOut(nan, 10, 1, 4, 1), 0);
    // A rate change or delay of 0 has no logarithm; stage numbers that
    // overflow int arithmetic stay defined.
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 3, 0, 1), 0);
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 3, 8, 0), 0);
    // N of 0 does not rescue a rate change of 0; the result is 0, not the input width of 16.
    EXPECT_EQ(CIC_DecimCalcOutputWidth(16, 0, 0, 1), 0);
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, 3, 0, 1), 0);
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, 3, 8, 0), 0);
    EXPECT_EQ(CIC_InterpCalcOutputWidth(16, INT_MAX, 8, 1), 0);
    // The gain is a double, so an enormous one overflows to infinity instead of giving 0.
    EXPECT_EQ(CIC_InterpCalcGain(INT_MAX, 8, 1), inf);
    // Stage equals N and M is 1, so the width would be INT_MAX + INT_MAX - 1, which does not fit
    // in int.
    EXPECT_EQ(CIC_InterpCalcStageWidth(INT_MAX, INT_MAX, 2, 1, INT_MAX), 0);
}

}  // namespace
}  // namespace fsdk
