// The folding of one prepared subsystem through folder::Tdmshare: the design
// afterwards, the files it writes, and failures that leave the design as it
// was.
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/tdmshare.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fileout/replacement.h>
#include <fsdk/modeltreepass.h>
#include <testsupport/interrupt.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>
#include <unitcore/features.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/example_designs.h"

namespace foldertest {
namespace {

namespace fs = std::filesystem;

// A design prepared for folding, its marked model and the model's chain.
struct Prepared {
    explicit Prepared(const std::function<void(Kit&)>& build) {
        build(kit);
        folder::TdmsharePreparation::doPreProcessing(kit.design);
        for (Model& model : kit.design)
            if (model[kit.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] == kit.key(A_TRUE)) marked = &model;
        EXPECT_NE(marked, nullptr);
        PassScheduler scheduler;
        scheduler.requirePass(ModelTreePass::sName);
        const PassResults results = scheduler.apply(kit.design);
        EXPECT_TRUE(
            static_cast<const ModelTreePass&>(results.getPass(ModelTreePass::sName)).getRefChain(*marked, chain));
    }
    void fold(int factor) {
        folder::Tdmshare folding(kit.design, *marked, chain, factor, 1, 1000, false, false);
        folding.generateFoldedModel();
    }
    Model& model(const std::string& name) { return *kit.design.getModel(kit.str(name)); }

    Kit kit;
    Model* marked = nullptr;
    std::vector<const Block*> chain;
};

bool accepted(const std::string& command) { return testsupport::runIn(".", command).status == 0; }

TEST(FoldingFlow, TheDesignAfterFoldingAndItsFiles) {
    testsupport::TempDir dir(true);
    Prepared p([](Kit& kit) { buildFir(kit, 3); });
    Kit& kit = p.kit;
    kit.design[kit.key(A_GENERATE_OUTPUT_PATH)] = kit.str(dir.file("out"));
    kit.design[kit.key(A_GENERATE_SUB_PATH)] = kit.str("fold/deep");
    std::map<const Model*, ValueRefBase<const Value>> modes;
    for (const Model& model : kit.design) modes[&model] = model[kit.key(A_SYNTH_OUTPUT_MODE)];
    p.fold(64);

    // The model holds the machine; the folding's top level has its latency.
    EXPECT_NE(p.marked->getBlock(kit.str("programCounter")), nullptr);
    EXPECT_EQ((*p.marked)[kit.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)], kit.key(A_FALSE));
    const auto latency = valueAs<const NumberValue>(p.model("filt")[kit.key(A_FOLDING_LATENCY)]);
    ASSERT_TRUE(latency.valid());
    EXPECT_GT(latency->toInt(), 0);
    for (const Model& model : kit.design)
        if (modes.count(&model)) {
            EXPECT_EQ(model[kit.key(A_SYNTH_OUTPUT_MODE)], modes[&model]) << model.getName()->toString();
        }

    const std::string out = dir.file("out/fold/deep");
    EXPECT_EQ(testsupport::readFile(out + "/tdmshare.log").rfind("Folder was invoked on model", 0), 0u);
    for (const char* absent : {"data_path.dot", "fu_schedule_chart.html", "mbits_code.m"})
        EXPECT_FALSE(fs::exists(out + "/" + absent) || fs::exists(dir.file("out/") + absent)) << absent;
    // The design file, accepted by xmllint and read back by the kit, with
    // the top level as the HDL root.
    const std::string file = out + "/folded_model.xml";
    EXPECT_TRUE(accepted("xmllint --noout '" + file + "'"));
    Kit back;
    std::stringstream text(testsupport::readFile(file));
    XMLServices xml;
    ASSERT_TRUE(xml.fromXML(text, back.design, XMLServices::silentErrorFunc));
    const Model* filt = back.design.getModel(back.str("filt"));
    ASSERT_NE(filt, nullptr);
    EXPECT_EQ((*filt)[back.key(A_SYNTH_OUTPUT_MODE)], back.key(A_SYNTH_OUTPUT_HDL_ROOT));
    EXPECT_FALSE((*back.design.getModel(back.str("top")))[back.key(A_SYNTH_OUTPUT_MODE)].valid());
    EXPECT_EQ((*filt)[back.key(A_FOLDING_LATENCY)], back.num(latency->toInt()));
    const Model* machine =
        back.design.getModel(PureTupleValue::get(back.str("filt_coreOps"), back.str("wideModel"), back.ctx));
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(machine->getBlock(back.str("programCounter")), nullptr);
}

TEST(FoldingFlow, ChartsAndTheDesignScriptOnRequest) {
    testsupport::TempDir dir(true);
    SetFeatureBoolean("TdmshareCharts", true);
    SetFeatureBoolean("ALUDebug", true);
    Prepared p([](Kit& kit) { buildFir(kit, 2); });
    p.fold(64);
    ClearFeatures();
    EXPECT_TRUE(accepted("dot -Tsvg data_path.dot -o data_path.svg"));
    EXPECT_TRUE(accepted("xmllint --html --noout fu_schedule_chart.html"));
    EXPECT_NE(testsupport::readFile("mbits_code.m").find("MGen"), std::string::npos);
}

// The script goes with the run's other files: a run that does not commit
// them (a failure after the folding) leaves the earlier script whole.
TEST(FoldingFlow, TheDesignScriptIsOneOfTheRunsFiles) {
    testsupport::TempDir dir(true);
    testsupport::writeFile("mbits_code.m", "earlier\n");
    SetFeatureBoolean("ALUDebug", true);
    for (const bool committed : {false, true}) {
        Prepared p([](Kit& kit) { buildFir(kit, 2); });
        fileout::ReplacementSet files;
        {
            const fileout::ReplacementScope scope(files);
            p.fold(64);
        }
        EXPECT_EQ("earlier\n", testsupport::readFile("mbits_code.m")) << committed;
        if (committed) {
            EXPECT_EQ(std::nullopt, files.commit());
        }
    }
    ClearFeatures();
    EXPECT_NE(testsupport::readFile("mbits_code.m").find("MGen"), std::string::npos);
    EXPECT_FALSE(testsupport::holdsEntry(".", ".mbits_code.m."));
}

// The design as XML before a failed folding and after it.
void expectUnchangedBy(Prepared& p, const std::function<void()>& failing) {
    const std::string before = p.kit.xml();
    failing();
    EXPECT_EQ(p.kit.xml(), before);
}

TEST(FoldingFlow, FailuresLeaveTheDesignAsItWas) {
    testsupport::TempDir dir(true);
    // No folding top level on the way out: found before anything changes.
    Prepared lost([](Kit& kit) { buildFir(kit, 2); });
    lost.model("filt")[lost.kit.key(A_FOLDING_IS_HIER_TOPLEVEL)] = lost.kit.key(A_FALSE);
    expectUnchangedBy(lost, [&] {
        try {
            lost.fold(64);
            ADD_FAILURE() << "folded without a top level";
        } catch (const folder::TdmshareException& e) {
            EXPECT_NE(e.getErrorMessage().find("foldingIsHierToplevel"), std::string::npos) << e.getErrorMessage();
        }
    });
    // A product and a sum that need all 12 cycles of a sample period: the
    // counter needs one more to rest before the next packet, so no
    // schedule leaves a program the machine could not run.
    Prepared tight([](Kit& kit) { buildFir(kit, 1); });
    expectUnchangedBy(tight, [&] {
        try {
            tight.fold(12);
            ADD_FAILURE() << "folded into 12 cycles";
        } catch (const folder::ImpossibleScheduleException& e) {
            EXPECT_NE(e.getErrorMessage().find("within one data sample period"), std::string::npos)
                << e.getErrorMessage();
        }
    });
    // An output path that is a file: refused before any log is opened.
    testsupport::writeFile(dir.file("file"), "");
    tight.kit.design[tight.kit.key(A_GENERATE_OUTPUT_PATH)] = tight.kit.str(dir.file("file"));
    tight.kit.design[tight.kit.key(A_GENERATE_SUB_PATH)] = tight.kit.str("x");
    try {
        tight.fold(64);
        ADD_FAILURE() << "folded into a file";
    } catch (const folder::TdmshareException& e) {
        EXPECT_EQ(e.getErrorMessage(), "Error: " + dir.file("file") + " exists, but it's not a directory.");
    }
}

}  // namespace
}  // namespace foldertest
