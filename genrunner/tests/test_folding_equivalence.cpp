// Subsystems folded through the generation driver against the same
// subsystems generated unfolded, on the same random samples.
#include <testsupport/tempdir.h>

#include <map>

#include "fold_designs.h"
#include "fold_harness.h"

namespace foldertest {
namespace {

// Designs that fold, of those generated.
constexpr int kFoldedDesigns = 200;

// The folder's texts for a sample period too short for the design.
bool isTooShortAPeriod(const std::string& message) {
    for (const char* text : {"Unable to complete the schedule for the Tdmshare within one data sample period",
                             "Unable to meet the latency constraint", "The program of the folded machine takes",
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
