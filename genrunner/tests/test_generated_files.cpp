// What a folding generation leaves on disk: the console entry on the bundled
// example design, its report against the mapping and against the latency
// its VHDL has in GHDL, and the folded model's VHDL with its test bench, the
// records taken from the model's own cycles, run by GHDL; and a
// floating-point filter with loops folded and unfolded, both run by GHDL on
// the records of the same samples.
#include <testsupport/hdl.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "float_designs.h"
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
    const std::string folded = testsupport::readFile(dir.file("out/folded_model.xml"));
    EXPECT_NE(folded.find("programCounter"), std::string::npos);
    // The report's latency takes in the machine's schedule (its outputs come
    // that much later; the equivalence tests measure it exactly).
    const auto numberAfter = [](const std::string& text, const std::string& key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
    };
    const int schedule = numberAfter(folded, "\"foldingLatency\">");
    EXPECT_GT(schedule, 0);
    const std::string report = testsupport::readFile(dir.file("out/top/top_report.txt"));
    EXPECT_GT(numberAfter(report, "Latency: "), schedule);
    // One entity port for each value a user drives or reads: the channel
    // blocks' ports are the model's own, each with its role in the conduit.
    const std::string vhdl = testsupport::readFile(dir.file("out/top/top.vhd"));
    EXPECT_EQ(testsupport::idlePorts(vhdl), std::vector<std::string>());
    const std::string description = testsupport::readFile(dir.file("out/top/top_hw.tcl"));
    for (const char* line :
         {"add_interface_port exp x0 valid Input 1\n", "add_interface_port exp x1 channel Input 8\n",
          "add_interface_port exp x2 data Input 16\n", "add_interface_port exp x0_2 valid Output 1\n",
          "add_interface_port exp x1_2 channel Output 8\n", "add_interface_port exp x2_2 data Output 28\n"})
        EXPECT_NE(description.find(line), std::string::npos) << line << description;
    const auto count = [](const std::string& text, const std::string& what) {
        const std::regex pattern(what);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
    };
    EXPECT_EQ(count(description, "add_interface_port exp "), 6) << description;
    EXPECT_EQ(count(report, "\n  (in |out) "), 8) << report;

    testsupport::writeFile(dir.file("broken.xml"), "<fennick><design version=\"1.2\"><model");
    for (const std::string& bad : {std::string("missing.xml"), std::string("broken.xml")}) {
        const testsupport::CommandResult refused = testsupport::runIn(dir.path(), "'" + tool + "' " + bad + " out2");
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_NE(refused.output.find("fsdkgen: "), std::string::npos) << refused.output;
    }
    EXPECT_EQ(testsupport::runIn(dir.path(), "'" + tool + "'").status, 2);
}

// A design as a user's file: the subsystem marked for folding at `factor`
// cycles a sample on `channels` channels, the top model the device's.
std::string designFile(const std::function<void(Kit&)>& build, int factor, int channels) {
    Kit kit;
    build(kit);
    FoldSettings settings;
    settings.factor = factor;
    settings.channels = channels;
    markForFolding(kit, settings);
    Model& filt = *kit.design.getModel(kit.str("filt"));
    filt[kit.key(A_SIMULINK_PATH)] = kit.str("top/filt");
    (*kit.design.getModel(kit.str("top")))[kit.key(A_SIMULINK_HAS_DEVICE_BLOCK)] = kit.key(A_TRUE);
    return kit.xml();
}

// The bundled example with each text replaced by its replacement.
std::string example(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = testsupport::readFile(GENRUNNER_EXAMPLE);
    for (const auto& edit : edits) {
        const size_t at = text.find(edit.first);
        EXPECT_NE(at, std::string::npos) << edit.first;
        if (at != std::string::npos) text.replace(at, edit.first.size(), edit.second);
    }
    return text;
}

std::string param(const std::string& name, const std::string& value) {
    return "<param name=\"" + name + "\">" + value + "</param>";
}

testsupport::CommandResult fsdkgen(const testsupport::TempDir& dir, const std::string& design,
                                   const std::string& output) {
    testsupport::writeFile(dir.file("design.xml"), design);
    return testsupport::runIn(dir.path(), "'" + std::string(FSDKGEN) + "' design.xml '" + output + "'");
}

// The folding factor the folded design file records for the subsystem.
int recordedFactor(const std::string& folder) {
    Kit kit;
    std::stringstream text(testsupport::readFile(folder + "/folded_model.xml"));
    XMLServices xml;
    if (!xml.fromXML(text, kit.design, XMLServices::silentErrorFunc)) return -1;
    const Model* filt = kit.design.getModel(kit.str("filt"));
    const auto factor = filt ? valueAs<const NumberValue>(filt->getParam(kit.key(A_FOLDING_FOLDING_FACTOR)))
                             : ValueRefBase<const NumberValue>();
    return factor.valid() ? factor->toInt() : -1;
}

// The example's report against Yosys's mapping of its VHDL, folded and
// unfolded: LUTs and flip-flops within a factor of 1.5, a DSP block for each
// multiplier (the unfolded filter's products by -2, -1, 0 and 1 are shifts
// and negations, without one).
TEST(GeneratedFiles, TheExampleReportIsNearItsMapping) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    for (const bool folded : {true, false}) {
        SCOPED_TRACE(folded ? "folded" : "unfolded");
        testsupport::TempDir dir;
        const std::string design = folded ? example({})
                                          : example({{param("foldingIsTopSubsystemToFold", "true"),
                                                      param("foldingIsTopSubsystemToFold", "false")}});
        const testsupport::CommandResult run = fsdkgen(dir, design, dir.file("out"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(
            "", testsupport::reportAgainstMapping(GHDL_EXECUTABLE, YOSYS_EXECUTABLE, dir.file("out/top"), "top", 1.5));
    }
}

// The example folded at 64 and 128 cycles a sample, its VHDL driven in GHDL
// with a sample every period: each output's valid follows the input's by
// the latency the report gives the output, which is the model's.
TEST(GeneratedFiles, TheReportGivesEachOutputTheLatencyItHas) {
    const std::string rate = param("foldingSampleRate", "1");
    const struct {
        int factor;
        std::vector<std::pair<std::string, std::string>> edits;
    } rows[] = {{64, {}}, {128, {{rate, param("foldingSampleRate", "0.5")}}}};
    for (const auto& row : rows) {
        SCOPED_TRACE("factor " + std::to_string(row.factor));
        testsupport::TempDir dir;
        const testsupport::CommandResult run = fsdkgen(dir, example(row.edits), dir.file("out"));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string hdl = dir.file("out/top");
        // Inputs are set, outputs read before the clock edge: an output of
        // latency L shows the sample of L calls before.
        testsupport::writeFile(hdl + "/latency_tb.vhd", R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;
entity latency_tb is
end entity;
architecture sim of latency_tb is
  signal clock : std_logic := '0';
  signal areset : std_logic := '1';
  signal x0, x0_2 : std_logic_vector(0 downto 0) := "0";
  signal x1, x1_2 : std_logic_vector(7 downto 0) := (others => '0');
  signal x2 : std_logic_vector(15 downto 0) := (others => '0');
  signal x2_2 : std_logic_vector(27 downto 0);
  signal done : boolean := false;
begin
  dut : entity work.top port map (clock, areset, x0, x1, x2, x0_2, x1_2, x2_2);
  clock <= not clock after 5 ns when not done else '0';
  run : process
    variable l : line;
    variable sample : integer := -1;
  begin
    wait for 1 ns;
    areset <= '0';
    for call in 0 to 4 * )" + std::to_string(row.factor) +
                                                            R"( loop
      if call mod )" + std::to_string(row.factor) +
                                                            R"( = 5 then
        x0 <= "1";
        sample := call;
      else
        x0 <= "0";
      end if;
      wait for 1 ns;
      if x0_2 = "1" then
        write(l, string'("valid after "));
        write(l, call - sample);
        writeline(output, l);
      end if;
      wait until rising_edge(clock);
      wait for 1 ns;
    end loop;
    done <= true;
    wait;
  end process;
end architecture;
)");
        const testsupport::CommandResult ghdl =
            testsupport::runGhdl(GHDL_EXECUTABLE, hdl, {"fenba_cells.vhd", "top.vhd", "latency_tb.vhd"}, "latency_tb");
        ASSERT_EQ(ghdl.status, 0) << ghdl.output;
        std::smatch measured;
        ASSERT_TRUE(std::regex_search(ghdl.output, measured, std::regex("valid after ([0-9]+)"))) << ghdl.output;
        const std::string latency = measured[1];
        const auto count = [&](const std::string& pattern) {
            const std::regex line(pattern);
            return std::distance(std::sregex_iterator(ghdl.output.begin(), ghdl.output.end(), line),
                                 std::sregex_iterator());
        };
        EXPECT_EQ(4, count("valid after [0-9]+\n")) << ghdl.output;
        EXPECT_EQ(4, count("valid after " + latency + "\n")) << ghdl.output;
        const std::string report = testsupport::readFile(hdl + "/top_report.txt");
        EXPECT_NE(report.find("Latency: " + latency + " cycles"), std::string::npos) << report;
        for (const char* port : {"x0_2 1", "x1_2 8", "x2_2 28"})
            EXPECT_NE(report.find(std::string("  out ") + port + " latency " + latency + " "), std::string::npos)
                << port << "\n"
                << report;
    }
}

// What users draw, through the console: comparisons, multiplexers and the
// other small operations the folder maps onto function units, and
// floating-point filters with loops on several channels. The console
// installs the operator library's factories itself.
TEST(GeneratedFiles, TheConsoleFoldsWhatUsersDraw) {
    testsupport::TempDir dir;
    struct Row {
        std::string name;
        std::function<void(Kit&)> build;
        int factor, channels;
    };
    const Row rows[] = {
        {"comparisons, multiplexer, logic, table", [](Kit& kit) { buildMixed(kit); }, 64, 1},
        {"single-precision filter, 2 channels", [](Kit& kit) { buildFloatFilter(kit, floatType(ieeeOf(8, 23)), true); },
         64, 2},
        {"double-precision filter, 3 channels",
         [](Kit& kit) { buildFloatFilter(kit, floatType(ieeeOf(11, 52)), true); }, 96, 3},
    };
    for (const Row& row : rows) {
        const std::string out = dir.file("out");
        fs::remove_all(out);
        const testsupport::CommandResult run = fsdkgen(dir, designFile(row.build, row.factor, row.channels), out);
        EXPECT_EQ(run.status, 0) << row.name << ": " << run.output;
        for (const char* file : {"top/top.vhd", "top/top_report.txt", "top/top_hw.tcl", "folded_model.xml"})
            EXPECT_TRUE(fs::exists(out + "/" + file)) << row.name << ": " << file;
        EXPECT_EQ(recordedFactor(out), row.factor) << row.name;
    }
}

// Rates as a design file writes them: decimal rates are real numbers, a
// clock that is no whole multiple of the rate and a number with text left
// over are refused with texts naming what is wrong, and a refused run
// leaves no folder behind, or an earlier one as it was.
TEST(GeneratedFiles, TheConsoleReadsRatesAndRefusesWhatIsWrong) {
    testsupport::TempDir dir;
    const std::string rate = param("foldingSampleRate", "1"), clock = param("synthClockFreq", "64");
    struct Row {
        std::string name;
        std::vector<std::pair<std::string, std::string>> edits;
        int factor;        // 0: refused
        std::string text;  // in the refusal
    };
    const Row rows[] = {
        {"rate 2.5 at 160",
         {{rate, param("foldingSampleRate", "2.5")}, {clock, param("synthClockFreq", "160")}},
         64,
         ""},
        {"rate 0.5 at 64", {{rate, param("foldingSampleRate", "0.5")}}, 128, ""},
        {"clock 64.5",
         {{clock, param("synthClockFreq", "64.5")}},
         0,
         "Block 'top/filt': the system clock (64.50 Hz) is not a whole multiple of the folding sample rate (1.00 "
         "Hz)."},
        {"rate 0",
         {{rate, param("foldingSampleRate", "0")}},
         0,
         "Block 'top/filt': the system clock (64.00 Hz) and the folding sample rate (0.00 Hz) must be positive."},
        {"rate 2.5x",
         {{rate, param("foldingSampleRate", "2.5x")}},
         0,
         "model /filt, parameter foldingSampleRate: \"2.5x\" is not a decimal number"},
        {"coefficient 12.5",
         {{"<param name=\"constValue\">0</param>", param("constValue", "12.5")}},
         0,
         "block /filt/c2, parameter constValue: \".5\" is left over after the number 12 in \"12.5\""},
        {"channels 0",
         {{param("foldingNumChannels", "1"), param("foldingNumChannels", "0")}},
         0,
         "The channel count of a folded subsystem is missing or not a whole number greater than 0."},
    };
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(fsdkgen(dir, example({}), earlier).status, 0);
    const std::string earlierVhdl = testsupport::readFile(earlier + "/top/top.vhd");
    for (const Row& row : rows) {
        const std::string out = dir.file("out");
        fs::remove_all(out);
        const testsupport::CommandResult run = fsdkgen(dir, example(row.edits), out);
        if (row.factor > 0) {
            EXPECT_EQ(run.status, 0) << row.name << ": " << run.output;
            EXPECT_EQ(recordedFactor(out), row.factor) << row.name;
            continue;
        }
        EXPECT_EQ(run.status, 1) << row.name;
        EXPECT_NE(run.output.find(row.text), std::string::npos) << row.name << ": " << run.output;
        EXPECT_EQ(run.output.find('%'), std::string::npos) << row.name << ": " << run.output;
        EXPECT_FALSE(fs::exists(out)) << row.name;
        // Into a folder of an earlier run: the folder as it was.
        EXPECT_EQ(fsdkgen(dir, example(row.edits), earlier).status, 1) << row.name;
        EXPECT_EQ(testsupport::readFile(earlier + "/top/top.vhd"), earlierVhdl) << row.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(earlier), fs::directory_iterator()), 3)
            << row.name << ": only top, tdmshare.log and folded_model.xml";
    }
}

// The FIR folded at 64 cycles a sample, its generated VHDL simulated by the
// test bench on the records of 12 packets.
TEST(GeneratedFiles, FoldedModelPassesItsTestBenchInGhdl) {
    testsupport::TempDir dir(true);
    Kit kit;
    buildFir(kit, 3);
    (*kit.design.getModel(kit.str("filt")))[kit.key(A_SIMULINK_PATH)] = kit.str("top/filt");
    FoldSettings settings;
    settings.factor = 64;
    markForFolding(kit, settings);
    const fsdk::CModelDatabaseHandle models = genrunner::generateWithOperators(kit.design);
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

// The filter with two loops on two channels, in single and double
// precision: the folded machine's outputs are the unfolded ones (the
// harness) and those the filter's definition (the equivalence tests); here
// the VHDL of both replays their cycles in GHDL.
TEST(GeneratedFiles, FloatingPointFilterFoldedAndUnfoldedPassTheirTestBenchesInGhdl) {
    testsupport::TempDir dir(true);
    for (const testsupport::IeeeFormat format : {ieeeOf(8, 23), ieeeOf(11, 52)}) {
        testsupport::IeeeSampler sampler(format, 23);
        FoldSettings settings = floatFilterSettings(format, sampler);
        settings.hdlDirectory = dir.file("wF" + std::to_string(format.wF));
        const FoldOutcome o =
            foldAndCompare([&](Kit& kit) { buildFloatFilter(kit, floatType(format), true); }, settings, 10, 0, 4);
        ASSERT_TRUE(o.folded) << o.refusal;
        EXPECT_EQ(o.compared, 20);
        for (const std::string& hdl : {o.foldedHdl, o.unfoldedHdl}) {
            const testsupport::CommandResult ghdl =
                testsupport::runGhdl(GHDL_EXECUTABLE, hdl, {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
            EXPECT_EQ(ghdl.status, 0) << hdl << "\n" << ghdl.output;
            EXPECT_EQ(testsupport::idlePorts(testsupport::readFile(hdl + "/top.vhd")), std::vector<std::string>())
                << hdl;
        }
    }
}

}  // namespace
}  // namespace foldertest
