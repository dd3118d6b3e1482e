// The whole preparation on the example designs: the prepared design,
// simulated through model generation, gives the original's outputs bit for
// bit after the latency the generated models report.
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <deque>
#include <functional>
#include <random>

#include "support/example_designs.h"
#include "support/fused_unit.h"
#include "support/simulate.h"

namespace foldertest {
namespace {

// The unit blocks left by the preparation become primitives again, as the
// folded machine's generation does.
const std::vector<std::string> kBackToPrimitives = {"DecomposeWideUnitsPass", "UnrelaxBoolsPass"};

using Stimulus = std::function<void(std::vector<std::int64_t>&, std::mt19937_64&)>;

// Runs the original and the prepared design on the same stimuli and
// compares each output stream after its model's latency.
void expectSameStreams(const Design& original, const Design& prepared, const Stimulus& stimulus, int cycles) {
    Simulation before(original, {});
    Simulation after(prepared, kBackToPrimitives);
    ASSERT_TRUE(before.generated() && after.generated());
    ASSERT_EQ(before.inputs.size(), after.inputs.size());
    const int l0 = before.latency(), l1 = after.latency();
    std::deque<std::vector<std::int64_t>> early, late;
    std::mt19937_64 random(53);
    int compared = 0;
    for (int n = 0; n < cycles + std::max(l0, l1); ++n) {
        stimulus(before.inputs, random);
        after.inputs = before.inputs;
        const std::vector<std::int64_t> a = before.step(), b = after.step();
        if (n >= l0) early.push_back(a);
        if (n >= l1) late.push_back(b);
        while (!early.empty() && !late.empty()) {
            ASSERT_EQ(early.front(), late.front()) << "output of input cycle " << compared;
            early.pop_front();
            late.pop_front();
            ++compared;
        }
    }
    EXPECT_GE(compared, cycles);
}

// Valid, channel and data words of the given width, uniformly random.
Stimulus uniform(int dataBits) {
    return [dataBits](std::vector<std::int64_t>& in, std::mt19937_64& random) {
        in[0] = static_cast<std::int64_t>(random() & 1);
        in[1] = static_cast<std::int64_t>(random() & 255);
        for (size_t k = 2; k < in.size(); ++k) {
            const std::int64_t v = static_cast<std::int64_t>(random() & ((1ull << dataBits) - 1));
            in[k] = v - ((v >> (dataBits - 1)) << dataBits);  // signed
        }
    };
}

// The design prepared, against a copy of it as built.
void expectPreparedEqualsOriginal(const std::function<void(Kit&)>& build, int dataBits) {
    useFusedUnitFactory();
    Kit kit;
    build(kit);
    Kit original;
    std::stringstream text(kit.xml());
    XMLServices xml;
    ASSERT_TRUE(xml.fromXML(text, original.design, XMLServices::silentErrorFunc));
    folder::TdmsharePreparation::doPreProcessing(kit.design);
    ASSERT_NE(nullptr,
              kit.design.getModel(PureTupleValue::get(kit.str("filt_coreOps"), kit.str("wideModel"), kit.ctx)));
    expectSameStreams(original.design, kit.design, uniform(dataBits), 300);
}

TEST(Preparation, FirFilterEqualsTheOriginal) {
    expectPreparedEqualsOriginal([](Kit& kit) { buildFir(kit, 5); }, 16);
}

TEST(Preparation, SmallOperationsMappedOntoFunctionUnitsEqualTheOriginal) {
    expectPreparedEqualsOriginal([](Kit& kit) { buildMixed(kit); }, 8);
}

}  // namespace
}  // namespace foldertest
