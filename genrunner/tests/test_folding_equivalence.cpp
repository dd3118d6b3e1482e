#include "fold_designs.h"
#include "fold_harness.h"

#include <testsupport/tempdir.h>
#include <tdmshare/prepare/tdmshare_preparation.h>
#include <deque>

namespace foldertest {
namespace {

TEST(FoldingEquivalence, Explore) {
    testsupport::TempDir dir(true);
    int folded = 0, refused = 0;
    for (unsigned seed = getenv("SEED") ? atoi(getenv("SEED")) : 1; seed <= 30; ++seed)
        for (int f : {64, 128}) {
            FoldSettings s;
            s.factor = f;
            s.channels = 1 + (seed % 3 == 0 ? 2 : 0);
            s.latchOutputs = seed % 2 == 0;
            s.packetBegin = s.channels > 1 || seed % 4 == 1;
            const bool pb = s.packetBegin;
            const FoldOutcome o = foldAndCompare([seed, pb](Kit& kit) { buildGenerated(kit, seed, 6, pb); }, s, 12, 12, seed);
            std::cout << seed << " F " << f << " N " << s.channels << " folded " << o.folded << " " << o.refusal.substr(0, 60) << " compared " << o.compared
                      << " latency " << o.latency << " sched " << o.scheduleLatency << "\n";
            (o.folded ? folded : refused)++;
            if (::testing::Test::HasFailure()) { std::cout << testsupport::readFile(dir.file("tdmshare.log")); return; }
        }
    std::cout << folded << " " << refused << "\n";
}

TEST(FoldingEquivalence, Scan) {
    testsupport::TempDir dir(true);
    const int ops = atoi(getenv("OPS"));
    for (unsigned seed = 1; seed <= 60; ++seed) {
        FoldSettings s;
        s.factor = 128;
        const FoldOutcome o = foldAndCompare([seed, ops](Kit& kit) { buildGenerated(kit, seed, ops, false); }, s, 6, 12, seed);
        const bool bad = ::testing::Test::HasFailure();
        if (o.folded) std::cout << "seed " << seed << (bad ? " BAD" : " ok") << "\n";
        if (bad) { std::cout << testsupport::readFile(dir.file("tdmshare.log")); testsupport::writeFile("/tmp/folded7.xml", testsupport::readFile(dir.file("folded_model.xml"))); return; }
    }
}
}  // namespace
}  // namespace foldertest
namespace foldertest {
namespace {
TEST(FoldingEquivalence, DebugPrep) {
    useFusedUnitFactory();
    Kit kit;
    buildGenerated(kit, 7, 6, true);
    std::cout << kit.xml() << "\n";
    Kit original;
    std::stringstream text(kit.xml());
    XMLServices xml;
    ASSERT_TRUE(xml.fromXML(text, original.design, XMLServices::silentErrorFunc));
    folder::TdmsharePreparation::doPreProcessing(kit.design);
    Simulation before(original.design, {});
    Simulation after(kit.design, {"DecomposeWideUnitsPass", "UnrelaxBoolsPass"});
    std::mt19937_64 random(5);
    std::deque<std::vector<std::int64_t>> a, b;
    for (int n = 0; n < 200; ++n) {
        before.inputs[0] = 1;
        before.inputs[1] = 0;
        for (size_t k = 2; k < before.inputs.size(); ++k) before.inputs[k] = randomWord(random, 12);
        after.inputs = before.inputs;
        auto x = before.step(); auto y = after.step();
        if (x[0]) a.push_back(x);
        if (y[0]) b.push_back(y);
    }
    int same = 0, diff = 0;
    while (!a.empty() && !b.empty()) { if (a.front() == b.front()) ++same; else { if (diff < 3) std::cout << a.front()[2] << " vs " << b.front()[2] << "\n"; ++diff; } a.pop_front(); b.pop_front(); }
    std::cout << "same " << same << " diff " << diff << "\n";
}
}
}
