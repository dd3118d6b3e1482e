// What a folding generation leaves on disk: the console entry on the bundled
// example design, and the folded model's VHDL with its test bench, the
// records taken from the model's own cycles, run by GHDL.
#include <testsupport/hdl.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <filesystem>
#include <random>

#include "fold_harness.h"

namespace foldertest {
namespace {

namespace fs = std::filesystem;

TEST(GeneratedFiles, TheConsoleEntryOnTheExampleDesign) {
    testsupport::TempDir dir;
    const std::string tool = FSDKGEN, example = GENRUNNER_EXAMPLE;
    const testsupport::CommandResult run = testsupport::runIn(dir.path(), "'" + tool + "' '" + example + "' out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("top/top.vhd"), std::string::npos) << run.output;
    for (const char* file : {"top/top.vhd", "top/fenba_cells.vhd", "top/top_report.txt", "top/top_hw.tcl",
                             "tdmshare.log", "folded_model.xml"})
        EXPECT_TRUE(fs::exists(dir.file("out/") + file)) << file;
    // The subsystem was folded: the machine's program counter is in the design.
    EXPECT_NE(testsupport::readFile(dir.file("out/folded_model.xml")).find("programCounter"), std::string::npos);

    testsupport::writeFile(dir.file("broken.xml"), "<fennick><design version=\"1.2\"><model");
    for (const std::string& bad : {std::string("missing.xml"), std::string("broken.xml")}) {
        const testsupport::CommandResult refused = testsupport::runIn(dir.path(), "'" + tool + "' " + bad + " out2");
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_NE(refused.output.find("fsdkgen: "), std::string::npos) << refused.output;
    }
    EXPECT_EQ(testsupport::runIn(dir.path(), "'" + tool + "'").status, 2);
}

// The example's report against Yosys's mapping of its VHDL: LUTs and
// flip-flops within a factor of 1.5, a DSP block for each multiplier.
TEST(GeneratedFiles, TheExampleReportIsNearItsMapping) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    testsupport::TempDir dir;
    const std::string tool = FSDKGEN, example = GENRUNNER_EXAMPLE;
    const testsupport::CommandResult run = testsupport::runIn(dir.path(), "'" + tool + "' '" + example + "' out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ("",
              testsupport::reportAgainstMapping(GHDL_EXECUTABLE, YOSYS_EXECUTABLE, dir.file("out/top"), "top", 1.5));
}

// The FIR folded at 64 cycles a sample, its generated VHDL simulated by the
// test bench on the records of 12 packets.
TEST(GeneratedFiles, FoldedModelPassesItsTestBenchInGhdl) {
    testsupport::TempDir dir(true);
    useFusedUnitFactory();
    Kit kit;
    buildFir(kit, 3);
    (*kit.design.getModel(kit.str("filt")))[kit.key(A_SIMULINK_PATH)] = kit.str("top/filt");
    FoldSettings settings;
    settings.factor = 64;
    markForFolding(kit, settings);
    const fsdk::CModelDatabaseHandle models = runFsdkGeneration(kit.design);
    Simulation sim(models, *kit.design.getModel(kit.str("top")));
    ASSERT_TRUE(sim.generated());
    CModel& model = sim.model();
    model.setDestRootDirectory(dir.file("hdl"));
    model.Generate();
    model.WriteAutomaticKintarTestBench();
    model.Reset();
    std::mt19937_64 random(11);
    int outputs = 0;
    for (int t = 0; t < 12 * settings.factor; ++t) {
        sim.inputs[0] = t % settings.factor == 0;
        sim.inputs[2] = randomWord(random, 16);
        outputs += static_cast<int>(sim.step()[0]);
        model.StepTestbench();
    }
    model.CloseTestbenchHandles();
    EXPECT_GE(outputs, 11);
    const testsupport::CommandResult ghdl = testsupport::runGhdl(
        GHDL_EXECUTABLE, model.getModelDirectory(), {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
    EXPECT_EQ(ghdl.status, 0) << ghdl.output;
}

}  // namespace
}  // namespace foldertest
