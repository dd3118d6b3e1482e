// Subsystems folded through the generation driver against the same
// subsystems generated unfolded, on the same random samples.
#include <testsupport/tempdir.h>

#include <map>

#include "float_designs.h"
#include "fold_harness.h"
#include "support/fold_designs.h"

namespace foldertest {
namespace {

// Designs that fold, of those generated.
constexpr int kFoldedDesigns = 200;

// The folder's texts for a sample period too short for the design. The
// machine programmer's refusal of a program too long is not among them:
// what the schedulers accept, it programs.
bool isTooShortAPeriod(const std::string& message) {
    for (const char* text : {"Unable to complete the schedule for the Tdmshare within one data sample period",
                             "Unable to meet the latency constraint", "no choice of storages lets the values reach",
                             "modulo length less than length of single write operation"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

struct Case {
    unsigned seed;
    int operations;
    FoldSettings settings;
};

Case generatedCase(unsigned seed) {
    std::mt19937 random(seed * 7919u);
    Case c{seed, 1 + static_cast<int>(random() % 5), {}};
    FoldSettings& s = c.settings;
    s.factor = 1 + static_cast<int>(random() % 64);
    s.channels = random() % 3 == 0 ? 2 + static_cast<int>(random() % 3) : 1;
    s.packetBegin = s.channels > 1 || random() % 2 == 0;
    s.latchOutputs = random() % 2 == 0;
    s.ready = random() % 3 == 0;
    return c;
}

TEST(FoldingEquivalence, GeneratedDesigns) {
    testsupport::TempDir dir(true);
    std::map<std::string, int> counts;
    int folded = 0, attempts = 0;
    for (unsigned seed = 1; folded < kFoldedDesigns; ++seed) {
        const Case c = generatedCase(seed);
        ++attempts;
        const FoldOutcome o = foldAndCompare(
            [&c](Kit& kit) { buildGenerated(kit, c.seed, c.operations, c.settings.packetBegin, c.settings.ready); },
            c.settings, 8, 12, seed);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << seed << ", factor " << c.settings.factor << ", channels "
                          << c.settings.channels;
            return;
        }
        if (!o.folded) {
            EXPECT_TRUE(isTooShortAPeriod(o.refusal)) << o.refusal;
            continue;
        }
        EXPECT_EQ(o.compared, 8 * c.settings.channels);
        ++folded;
    }
    RecordProperty("attempts", attempts);
}

// Designs made by hand, each at settings that fold.
TEST(FoldingEquivalence, HandMadeDesigns) {
    testsupport::TempDir dir(true);
    struct Row {
        std::string name;
        std::function<void(Kit&)> build;
        FoldSettings settings;
    };
    const auto with = [](int factor, int channels, bool latch, bool packetBegin) {
        FoldSettings s;
        s.factor = factor;
        s.channels = channels;
        s.latchOutputs = latch;
        s.packetBegin = packetBegin;
        return s;
    };
    const Row rows[] = {
        {"fir 3", [](Kit& kit) { buildFir(kit, 3); }, with(64, 1, false, false)},
        {"fir 3 latched", [](Kit& kit) { buildFir(kit, 3); }, with(48, 1, true, false)},
        {"fir 2, 3 channels", [](Kit& kit) { buildFir(kit, 2, true); }, with(64, 3, true, true)},
        {"biquad", [](Kit& kit) { buildBiquad(kit); }, with(64, 1, false, false)},
        {"biquad, 2 channels", [](Kit& kit) { buildBiquad(kit, true); }, with(64, 2, false, true)},
        {"pass-through", [](Kit& kit) { buildPassThrough(kit); }, with(24, 1, true, false)},
        {"pass-through, 4 channels", [](Kit& kit) { buildPassThrough(kit, true); }, with(40, 4, false, true)},
    };
    for (const Row& row : rows) {
        const FoldOutcome o = foldAndCompare(row.build, row.settings, 10, 12, 5);
        EXPECT_TRUE(o.folded) << row.name << ": " << o.refusal;
        EXPECT_EQ(o.compared, 10 * row.settings.channels) << row.name;
        EXPECT_GE(o.latency, o.scheduleLatency) << row.name;
    }
}

// Every operation kind the preparation widens or maps, in single and double
// precision, on random patterns (NaNs, infinities and subnormals among
// them): folded as generated unfolded, bit for bit.
TEST(FoldingEquivalence, FloatingPointOperations) {
    testsupport::TempDir dir(true);
    for (const testsupport::IeeeFormat format : {ieeeOf(8, 23), ieeeOf(11, 52)})
        for (const FloatOperation& op : floatOperations()) {
            const NumTypeSpec type = floatType(format);
            FoldSettings settings;
            settings.factor = 24;
            settings.sameWord = samePatternOrNaN(format);
            const FoldOutcome o = foldAndCompare(
                [&](Kit& kit) {
                    Subsystem s = makeSubsystem(kit, 2, type);
                    op.build(kit, s, type);
                    finish(kit, s);
                },
                settings, 12, format.wE + format.wF + 1, 3);
            EXPECT_TRUE(o.folded) << op.name << ", wF " << format.wF << ": " << o.refusal;
            EXPECT_EQ(o.compared, 12) << op.name << ", wF " << format.wF;
            if (::testing::Test::HasFailure()) return;
        }
}

// The filter with two loops in single and double precision on two channels
// of edge-biased samples: the unfolded outputs are the filter's definition
// in MPFR, and the folded ones the same, bit for bit.
TEST(FoldingEquivalence, FloatingPointFilterWithLoops) {
    testsupport::TempDir dir(true);
    for (const testsupport::IeeeFormat format : {ieeeOf(8, 23), ieeeOf(11, 52)}) {
        testsupport::IeeeSampler sampler(format, 17);
        FoldSettings settings = floatFilterSettings(format, sampler);
        const int samples = 40;
        const FoldOutcome o =
            foldAndCompare([&](Kit& kit) { buildFloatFilter(kit, floatType(format), true); }, settings, samples, 0, 9);
        ASSERT_TRUE(o.folded) << o.refusal;
        EXPECT_EQ(o.compared, samples * 2);
        const FlushingIeee ieee(format);
        for (size_t c = 0; c < o.inputs.size(); ++c) {
            const auto expected = floatFilterOutputs(format, o.inputs[c]);
            for (size_t p = 0; p < expected.size(); ++p)
                for (size_t k = 0; k < 2; ++k)
                    EXPECT_TRUE(ieee.same(expected[p][k], o.unfolded[c][p][k]))
                        << "wF " << format.wF << ", channel " << c << ", sample " << p << ", output " << k;
        }
    }
}

// One cycle a sample leaves no cycle to rest in; a short period is refused
// with the folder's reason, never folded wrongly.
TEST(FoldingEquivalence, PeriodsTooShortAreRefused) {
    testsupport::TempDir dir(true);
    for (const int factor : {1, 2, 8}) {
        FoldSettings s;
        s.factor = factor;
        const FoldOutcome o = foldAndCompare([](Kit& kit) { buildPassThrough(kit); }, s, 4, 12, 1);
        EXPECT_FALSE(o.folded) << factor;
        EXPECT_TRUE(isTooShortAPeriod(o.refusal)) << o.refusal;
    }
}

}  // namespace
}  // namespace foldertest
