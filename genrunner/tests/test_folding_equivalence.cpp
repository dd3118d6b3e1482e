// Subsystems folded through the generation driver against the same
// subsystems generated unfolded, on the same random samples.
#include <testsupport/tempdir.h>

#include <map>

#include "fold_designs.h"
#include "fold_harness.h"

#ifndef GENRUNNER_FOLD_DESIGNS
#define GENRUNNER_FOLD_DESIGNS 24
#endif

namespace foldertest {
namespace {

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
    for (unsigned seed = 1; folded < GENRUNNER_FOLD_DESIGNS; ++seed) {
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
        std::cout << seed << " F " << c.settings.factor << " ops " << c.operations << " folded " << o.folded << "\n";
        if (!o.folded) {
            EXPECT_TRUE(isTooShortAPeriod(o.refusal)) << o.refusal;
            continue;
        }
        EXPECT_EQ(o.compared, 8 * c.settings.channels);
        ++folded;
    }
    std::cout << folded << " of " << attempts << "\n";
}

}  // namespace
}  // namespace foldertest
