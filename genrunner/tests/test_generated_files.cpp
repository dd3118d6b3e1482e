// What a folding generation leaves on disk: the console entry on the bundled
// example design, its report against the mapping and against the latency
// its VHDL has in GHDL, and the folded model's VHDL with its test bench, the
// records taken from the model's own cycles, run by GHDL; and a
// floating-point filter with loops folded and unfolded, both run by GHDL on
// the records of the same samples; a subsystem of two instances folded once,
// both instances run by GHDL against the filter's definition.
#include <sys/wait.h>
#include <testsupport/hdl.h>
#include <testsupport/interrupt.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>
#include <unitcore/boundary.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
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
    // The VHDL file written, and nothing else: the folding's solver is quiet.
    EXPECT_EQ(run.output, "top/top.vhd\n");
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
    // The 63rd element below the design, the 65th level, on line 65.
    std::string deep = "<fennick xmlns=\"urn:fennick:design\">\n<design version=\"1.2\">\n";
    for (int i = 0; i < 70; ++i) deep += "<a>\n";
    testsupport::writeFile(dir.file("deep.xml"), deep);
    // XML of another kind, and a design file's frame without a design.
    testsupport::writeFile(dir.file("other.xml"), "<project><name>x</name></project>\n");
    testsupport::writeFile(dir.file("empty.xml"), "<fennick xmlns=\"urn:fennick:design\"><model/></fennick>\n");
    fs::create_directory(dir.file("folder.xml"));
    const std::pair<std::string, std::string> refusals[] = {
        {"missing.xml", "fsdkgen: cannot read " + dir.file("missing.xml") + ": No such file or directory\n"},
        {"folder.xml", "/folder.xml is a folder, not a design file\n"},
        {"broken.xml", "broken.xml is not a design file\n  its XML cannot be read (line 1, column 38): "},
        {"deep.xml",
         "deep.xml is not a design file\n  its XML cannot be read (line 65, column 4): elements nest more than 64 "
         "deep, where a design file nests 6\n"},
        {"other.xml",
         "other.xml is not a design file\n  its document element is not in the design namespace "
         "\"urn:fennick:design\"\n"},
        {"empty.xml", "empty.xml is not a design file\n  it has no \"design\" element\n"},
    };
    for (const auto& [bad, text] : refusals) {
        const testsupport::CommandResult refused = testsupport::runIn(dir.path(), "'" + tool + "' " + bad + " out2");
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_NE(refused.output.find(text), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(dir.file("out2"))) << bad;
    }
    EXPECT_EQ(testsupport::runIn(dir.path(), "'" + tool + "'").status, 2);
    // An empty name is a command line the tool cannot take, named.
    const std::pair<std::string, std::string> empties[] = {
        {"'' out2", "fsdkgen: DESIGN.xml is empty: it takes the path of a design file\nusage: fsdkgen"},
        {"'" + example + "' ''", "fsdkgen: OUTPUT_FOLDER is empty: it takes the path of a folder\nusage: fsdkgen"},
    };
    for (const auto& [arguments, text] : empties) {
        const testsupport::CommandResult refused = testsupport::runIn(dir.path(), "'" + tool + "' " + arguments);
        EXPECT_EQ(refused.status, 2) << arguments;
        EXPECT_EQ(refused.output.rfind(text, 0), 0u) << refused.output;
        EXPECT_FALSE(fs::exists(dir.file("out2"))) << arguments;
    }
}

// A design as a user's file: the subsystem marked for folding at `factor`
// cycles a sample on `channels` channels (factor 0: not marked), the top
// model the device's.
std::string designFile(const std::function<void(Kit&)>& build, int factor, int channels) {
    Kit kit;
    build(kit);
    Model& filt = *kit.design.getModel(kit.str("filt"));
    if (factor > 0) {
        FoldSettings settings;
        settings.factor = factor;
        settings.channels = channels;
        markForFolding(kit, settings);
    } else {
        filt[kit.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] = ValueRefBase<Value>();
    }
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

// The folded example's report: its machine's LUTs and the logic levels of
// its deepest stage, no more than the machine of its schedule takes, its
// memories read without a comparison of their addresses (416 and 14).
TEST(GeneratedFiles, TheFoldedExampleTakesNoMoreLogic) {
    testsupport::TempDir dir;
    const testsupport::CommandResult run = fsdkgen(dir, example({}), dir.file("out"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string report = testsupport::readFile(dir.file("out/top/top_report.txt"));
    std::smatch levels, luts;
    ASSERT_TRUE(std::regex_search(report, levels, std::regex(R"(stages of up to (\d+) logic levels)"))) << report;
    ASSERT_TRUE(std::regex_search(report, luts, std::regex(R"(Resources: (\d+) LUTs)"))) << report;
    EXPECT_LE(std::stoi(luts[1]), 416) << report;
    EXPECT_LE(std::stoi(levels[1]), 14) << report;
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
         "fsdkgen: Block 'top/filt': the channel count of the folded subsystem (0) must be a whole number from 1 to "
         "2147483647.\n"},
        // Beyond the int range: not taken as the count it wraps to.
        {"channels 4294967297",
         {{param("foldingNumChannels", "1"), param("foldingNumChannels", "4294967297")}},
         0,
         "fsdkgen: Block 'top/filt': the channel count of the folded subsystem (4294967297) must be a whole number "
         "from 1 to 2147483647.\n"},
        {"channels two",
         {{param("foldingNumChannels", "1"), param("foldingNumChannels", "two")}},
         0,
         "fsdkgen: Block 'top/filt': the channel count of the folded subsystem (two) must be a whole number from 1 "
         "to 2147483647.\n"},
        {"latency 0x28p-4",
         {{param("foldingMaxLatency", "60"), param("foldingMaxLatency", "0x28p-4")}},
         0,
         "fsdkgen: Block 'top/filt': the latency constraint of the folded subsystem (2.5) must be a whole number from "
         "-2147483648 to 2147483647.\n"},
        // A multiplier's time grows with its operands' width: at 99,999 bits
        // one product alone takes more than the latency constraint.
        {"samples of 99,999 bits",
         {{"(typeSFixed 4 12)", "(typeSFixed 99987 12)"}},
         0,
         "Unable to meet the latency constraint specified on the ALU Folding Block. To get the design to schedule "
         "please increase the latency constraint. The operation \"p0\" (multiplyUnitBlock, inputs of 99999 and 10 "
         "bits) alone takes "},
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

// The four-tap FIR subsystem instantiated twice in the top model, each
// instance on inputs and outputs of its own: the console folds it once,
// both reference blocks name the one folded subsystem, and in GHDL each
// instance gives its own samples filtered: with the coefficients -2, -1, 0
// and 1 in units of 2^-6 on s(4,12) samples, y[n] = -2 x[n] - x[n-1] +
// x[n-3] in units of 2^-18, the delays holding zeros before the first.
TEST(GeneratedFiles, ASubsystemFoldedOnceServesBothItsInstancesInGhdl) {
    testsupport::TempDir dir;
    const int factor = 64, samples = 16;
    const testsupport::CommandResult run = fsdkgen(dir,
                                                   designFile(
                                                       [](Kit& kit) {
                                                           Subsystem s = buildFir(kit, 4);
                                                           addInstance(kit, s, "filtB");
                                                       },
                                                       factor, 1),
                                                   dir.file("out"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "top/top.vhd\n");
    {
        Kit folded;
        folded.load(testsupport::readFile(dir.file("out/folded_model.xml")));
        const Model& top = folded.model("top");
        for (const char* reference : {"filtRef", "filtB"})
            EXPECT_EQ(top.getBlock(folded.str(reference))->getParam(folded.key(A_MODEL_NODE)),
                      folded.model("filt").value())
                << reference;
        EXPECT_EQ(
            std::count_if(folded.design.begin(), folded.design.end(),
                          [](const Model& m) { return m.getName()->toString().find("_folded") != std::string::npos; }),
            1);
    }

    // x[i][n]: sample n of instance i, a sample every `factor` cycles.
    std::mt19937_64 random(5);
    std::vector<std::int64_t> x[2];
    std::string tables;
    for (int i = 0; i < 2; ++i) {
        tables += "  constant samples" + std::to_string(i) + " : samples_t := (";
        for (int n = 0; n < samples; ++n) {
            x[i].push_back(randomWord(random, 16));
            tables += (n ? ", " : "") + std::to_string(x[i].back());
        }
        tables += ");\n";
    }
    const std::string hdl = dir.file("out/top");
    testsupport::writeFile(hdl + "/two_tb.vhd", R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;
entity two_tb is
end entity;
architecture sim of two_tb is
  type samples_t is array (0 to )" + std::to_string(samples - 1) +
                                                    R"() of integer;
)" + tables + R"(  signal clock : std_logic := '0';
  signal areset : std_logic := '1';
  signal v0, v0_out, v1, v1_out : std_logic_vector(0 downto 0) := "0";
  signal c0, c0_out, c1, c1_out : std_logic_vector(7 downto 0) := (others => '0');
  signal d0, d1 : std_logic_vector(15 downto 0) := (others => '0');
  signal d0_out, d1_out : std_logic_vector(27 downto 0);
  signal done : boolean := false;
begin
  dut : entity work.top port map (clock => clock, areset => areset,
    x0 => v0, x1 => c0, x2 => d0, x0_2 => v0_out, x1_2 => c0_out, x2_2 => d0_out,
    x3 => v1, x4 => c1, x5 => d1, x3_2 => v1_out, x4_2 => c1_out, x5_2 => d1_out);
  clock <= not clock after 5 ns when not done else '0';
  run : process
    variable l : line;
  begin
    wait for 1 ns;
    areset <= '0';
    for call in 0 to )" + std::to_string((samples + 2) * factor) +
                                                    R"( loop
      if call mod )" + std::to_string(factor) + R"( = 3 and call / )" +
                                                    std::to_string(factor) + R"( < )" + std::to_string(samples) +
                                                    R"( then
        v0 <= "1";
        v1 <= "1";
        d0 <= std_logic_vector(to_signed(samples0(call / )" +
                                                    std::to_string(factor) + R"(), 16));
        d1 <= std_logic_vector(to_signed(samples1(call / )" +
                                                    std::to_string(factor) + R"(), 16));
      else
        v0 <= "0";
        v1 <= "0";
      end if;
      wait for 1 ns;
      if v0_out = "1" then
        write(l, string'("out 0 "));
        write(l, to_integer(unsigned(c0_out)));
        write(l, string'(" "));
        write(l, to_integer(signed(d0_out)));
        writeline(output, l);
      end if;
      if v1_out = "1" then
        write(l, string'("out 1 "));
        write(l, to_integer(unsigned(c1_out)));
        write(l, string'(" "));
        write(l, to_integer(signed(d1_out)));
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
        testsupport::runGhdl(GHDL_EXECUTABLE, hdl, {"fenba_cells.vhd", "top.vhd", "two_tb.vhd"}, "two_tb");
    ASSERT_EQ(ghdl.status, 0) << ghdl.output;
    std::vector<std::int64_t> y[2];
    const std::regex line("out ([01]) ([0-9]+) (-?[0-9]+)\n");
    for (auto it = std::sregex_iterator(ghdl.output.begin(), ghdl.output.end(), line); it != std::sregex_iterator();
         ++it) {
        EXPECT_EQ((*it)[2], "0") << "the channel";
        y[std::stoi((*it)[1])].push_back(std::stoll((*it)[3]));
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("instance " + std::to_string(i));
        const auto sample = [&](int n) { return n < 0 ? 0 : x[i][static_cast<size_t>(n)]; };
        std::vector<std::int64_t> expected;
        for (int n = 0; n < samples; ++n) expected.push_back(-2 * sample(n) - sample(n - 1) + sample(n - 3));
        EXPECT_EQ(y[i], expected);
    }
}

// Everything in a folder, hidden entries included: each path below it with
// the file's content ("" for a folder).
std::map<std::string, std::string> folderState(const std::string& folder) {
    std::map<std::string, std::string> state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        state[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "" : testsupport::readFile(entry.path().string());
    return state;
}

// A run replaces the files it writes, one by one: a user's file in each
// generated folder, and a file the run does not make, stay as they were;
// a generated file the user changed is generated anew. A folder where a
// generated file goes fails the run, which leaves everything as it was.
TEST(GeneratedFiles, ARunReplacesItsOwnFilesAndLeavesEveryOtherFile) {
    testsupport::TempDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(fsdkgen(dir, example({}), out).status, 0);
    std::map<std::string, std::string> expected = folderState(out);
    const std::map<std::string, std::string> users = {{"notes.txt", "the user's notes\n"},
                                                      {"top/my_tb.vhd", "-- the user's bench\n"}};
    for (const auto& [path, text] : users) {
        testsupport::writeFile(out + "/" + path, text);
        expected[path] = text;
    }
    fs::create_directory(out + "/top/sim");
    testsupport::writeFile(out + "/top/sim/wave.ghw", "wave");
    expected["top/sim"] = "";
    expected["top/sim/wave.ghw"] = "wave";
    testsupport::writeFile(out + "/top/top.vhd", "-- edited\n");
    const testsupport::CommandResult again = fsdkgen(dir, example({}), out);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(folderState(out), expected);

    fs::remove(out + "/top/top_hw.tcl");
    fs::create_directory(out + "/top/top_hw.tcl");
    expected.erase("top/top_hw.tcl");
    expected["top/top_hw.tcl"] = "";
    testsupport::writeFile(out + "/top/top.vhd", "-- edited\n");
    expected["top/top.vhd"] = "-- edited\n";
    const testsupport::CommandResult refused = fsdkgen(dir, example({}), out);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("fsdkgen: cannot move the generated files into " + out + ": Is a directory"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(folderState(out), expected);
}

// Runs that fail while they write or move their files: the shell's file-size
// limit (a full disk, for the run), a failed allocation, a rename that fails
// as the new output moves in. Each ends with status 1 and its message,
// leaves an earlier output folder exactly as it was and nothing of its own;
// into a new folder, it leaves no folder.
TEST(GeneratedFiles, ARunThatFailsWhileWritingLeavesTheOutputAsItWas) {
    testsupport::TempDir dir;
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(fsdkgen(dir, example({}), earlier).status, 0);
    const std::map<std::string, std::string> before = folderState(earlier);
    struct Row {
        std::string name;
        std::string prefix;   // before the command
        std::string text;     // in the message, after the output folder when it names one
        std::string namer;    // what comes before the output folder, when the message names it
        bool intoNew = true;  // also run into a new folder
    };
    // The file named where it goes, not in the run's hidden folder.
    std::vector<Row> rows = {
        {"a full disk", "trap '' XFSZ; ulimit -f 64; ", "/folded_model.xml: File too large.", "Cannot write "}};
#ifdef FAULT_INJECTION
    const std::string inject = std::string("LD_PRELOAD='") + FAULT_INJECTION + "' ";
    for (const char* allocation : {"1", "1000", "100000"})
        rows.push_back({std::string("allocation ") + allocation + " failing",
                        inject + "FENBA_FAIL_NEW_AFTER=" + allocation + " ",
                        "fsdkgen: the generation ran out of memory", ""});
    // Six files move in, each after the old one of its name moved aside;
    // into a new folder only the six moves in.
    for (int rename = 1; rename <= 6; ++rename)
        rows.push_back({"rename " + std::to_string(rename) + " failing",
                        inject + "FENBA_FAIL_RENAME=" + std::to_string(rename) + " ", ": Input/output error",
                        "fsdkgen: cannot move the generated files into ", rename <= 3});
#endif
    testsupport::writeFile(dir.file("design.xml"), example({}));
    for (const Row& row : rows) {
        std::vector<std::string> outputs = {earlier};
        if (row.intoNew) outputs.push_back(dir.file("new"));
        for (const std::string& out : outputs) {
            const testsupport::CommandResult run =
                testsupport::runIn(dir.path(), row.prefix + "'" + FSDKGEN + "' design.xml '" + out + "'");
            EXPECT_EQ(run.status, 1) << row.name << ": " << run.output;
            const std::string text = row.namer.empty() ? row.text : row.namer + out + row.text;
            EXPECT_NE(run.output.find(text), std::string::npos) << row.name << ": " << run.output;
        }
        EXPECT_EQ(folderState(earlier), before) << row.name;
        EXPECT_FALSE(fs::exists(dir.file("new"))) << row.name;
    }
}

// A move into place whose undoing fails as well (the second entry's move in
// fails, then putting back the first old entry): the run keeps the folder
// that holds what of the earlier output could not be put back and names it,
// so that nothing of the earlier output is lost.
TEST(GeneratedFiles, AnEarlierOutputThatCannotBePutBackIsKeptAndNamed) {
#ifndef FAULT_INJECTION
    GTEST_SKIP() << "no fault injection in this build";
#else
    testsupport::TempDir dir;
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(fsdkgen(dir, example({}), earlier).status, 0);
    const std::map<std::string, std::string> before = folderState(earlier);
    const testsupport::CommandResult run =
        testsupport::runIn(dir.path(), std::string("LD_PRELOAD='") + FAULT_INJECTION + "' FENBA_FAIL_RENAME=4,7 '" +
                                           FSDKGEN + "' design.xml '" + earlier + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string text = "fsdkgen: cannot move the generated files into " + earlier +
                             ": Input/output error; what of the earlier output could not be put back is in ";
    const std::size_t at = run.output.find(text);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::size_t start = at + text.size();
    const std::string kept = run.output.substr(start, run.output.find('\n', start) - start);
    EXPECT_EQ(kept.rfind(earlier + "/.fsdkgen-", 0), 0u) << kept;
    ASSERT_TRUE(fs::is_directory(kept)) << kept;
    const std::map<std::string, std::string> now = folderState(earlier), aside = folderState(kept);
    for (const auto& [path, content] : before) {
        const auto there = now.find(path), keptThere = aside.find(path);
        EXPECT_TRUE((there != now.end() && there->second == content) ||
                    (keptThere != aside.end() && keptThere->second == content))
            << path;
    }
    int hidden = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(earlier))
        hidden += entry.path().filename().string().rfind(".fsdkgen-", 0) == 0;
    EXPECT_EQ(hidden, 1) << "only the kept folder";
#endif
}

// Interrupted, or crashing, as it closes a file it writes (the model's VHDL,
// its report, the folded design), a run ends by the signal and leaves the
// earlier output as it was and nothing of its own; into a new folder, it
// leaves no folder.
TEST(GeneratedFiles, AnInterruptedRunLeavesNothingOfItsOwn) {
    testsupport::TempDir dir;
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(fsdkgen(dir, example({}), earlier).status, 0);
    const std::map<std::string, std::string> before = folderState(earlier);
    const struct {
        const char* file;
        int signal;
    } cases[] = {{"top.vhd", SIGINT},   {"top_report.txt", SIGTERM}, {"folded_model.xml", SIGINT},
                 {"top.vhd", SIGHUP},   {"top_report.txt", SIGSEGV}, {"folded_model.xml", SIGABRT},
                 {"top_hw.tcl", SIGBUS}};
    for (const auto& c : cases)
        for (const std::string& out : {earlier, dir.file("new")}) {
            testsupport::StartedProgram program({FSDKGEN, "design.xml", out}, dir.path(), dir.file("run.out"),
                                                dir.file("run.err"), {c.file, c.signal});
            const int status = program.wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
                << c.file << " into " << out << ": " << status << " " << testsupport::readFile(dir.file("run.err"));
        }
    EXPECT_EQ(folderState(earlier), before);
    EXPECT_FALSE(fs::exists(dir.file("new")));
}

// A run killed where no handler runs (SIGKILL, the out-of-memory kill)
// leaves its run folders behind. A run beside a living one (stopped as it
// closes a file it writes) leaves that one's folders alone, and the next
// run after the kill removes them: the output folder holds what a good run
// writes, and nothing hidden.
TEST(GeneratedFiles, AKilledRunsFoldersGoWithTheNextRunAndALivingRunsStay) {
    testsupport::TempDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(fsdkgen(dir, example({}), out).status, 0);
    const std::map<std::string, std::string> good = folderState(out);
    // The run folders in the output folder, with all they hold.
    const auto runFolders = [&] {
        std::map<std::string, std::string> held;
        for (const auto& [path, content] : folderState(out))
            if (path.rfind(".fsdkgen-", 0) == 0) held[path] = content;
        return held;
    };
    testsupport::StartedProgram stopped({FSDKGEN, "design.xml", out}, dir.path(), dir.file("stopped.out"),
                                        dir.file("stopped.err"), {"top_report.txt", SIGSTOP});
    const auto reportBegun = [&] {
        for (const auto& [path, content] : runFolders())
            if (fs::path(path).filename() == "top_report.txt") return true;
        return false;
    };
    ASSERT_TRUE(stopped.waitUntil(reportBegun, 60));
    const std::map<std::string, std::string> living = runFolders();
    ASSERT_EQ(fsdkgen(dir, example({}), out).status, 0);
    for (const auto& [path, content] : living) EXPECT_TRUE(fs::exists(out + "/" + path)) << path;
    stopped.signal(SIGKILL);
    const int status = stopped.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::map<std::string, std::string> left = runFolders();
    EXPECT_FALSE(left.empty());
    for (const auto& [path, content] : living) EXPECT_EQ(1u, left.count(path)) << path;
    const testsupport::CommandResult next = fsdkgen(dir, example({}), out);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(folderState(out), good);
}

// A list of the VHDL files that cannot be printed (a full device, a closed
// pipe) fails the run with the write's own reason, before anything moves
// in: the earlier output stays as it was, and a new folder is not made.
TEST(GeneratedFiles, AListThatCannotBePrintedLeavesTheOutputAsItWas) {
    testsupport::TempDir dir;
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(fsdkgen(dir, example({}), earlier).status, 0);
    testsupport::writeFile(earlier + "/top/top.vhd", "-- the earlier entity\n");
    const std::map<std::string, std::string> before = folderState(earlier);
    for (const bool pipe : {false, true})
        for (const std::string& out : {earlier, dir.file("new")}) {
            int status = 0;
            if (pipe) {
                const testsupport::ClosedPipeOutput closed;
                testsupport::StartedProgram program({FSDKGEN, "design.xml", out}, dir.path(), "", dir.file("run.err"));
                status = program.wait();
            } else {
                testsupport::StartedProgram program({FSDKGEN, "design.xml", out}, dir.path(), "/dev/full",
                                                    dir.file("run.err"));
                status = program.wait();
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << pipe << " " << out << ": " << status;
            EXPECT_EQ(testsupport::readFile(dir.file("run.err")),
                      std::string("fsdkgen: cannot write the standard output: ") +
                          (pipe ? "Broken pipe" : "No space left on device") + "\n")
                << out;
        }
    EXPECT_EQ(folderState(earlier), before);
    EXPECT_FALSE(fs::exists(dir.file("new")));
}

// A single-precision sum over a loop through a sample delay, which no cast
// or pin types, and a product by a constant whose type is a typo: refused
// folded as unfolded, with the same text, the likely causes the diagnosis
// of the type inference finds (the loop, the constant), nothing written;
// where the loop feeds nothing (the subsystem gives its input's square), a
// folding keeps none of it.
TEST(GeneratedFiles, TheConsoleExplainsADesignWhoseTypesCannotBeInferredFoldedAsUnfolded) {
    testsupport::TempDir dir;
    enum class Read { Outside, ThroughACast, Nowhere, BadConstant };
    const auto build = [](Read read) {
        return [read](Kit& kit) {
            const NumTypeSpec type = floatType(ieeeOf(8, 23));
            Subsystem s = makeSubsystem(kit, 1, type);
            if (read == Read::BadConstant) {
                Block& c = constant(kit, *s.filt, "c", NumberValue::get(0.5, kit.ctx), type);
                c.setParam(kit.key(A_CONST_TYPE), Value::parse("(typeSFixd 4 6)", kit.ctx));
                s.result(kit, kit.out(binary(kit, *s.filt, "p", A_MULT_BLOCK, *s.data[0], kit.out(c))));
                finish(kit, s);
                return;
            }
            Block& sum = binary(kit, *s.filt, "sum", A_ADD_BLOCK, *s.data[0], *s.data[0]);
            Block& z = kit.block(*s.filt, "z", A_DELAY_BLOCK);
            z.setParam(kit.key(A_DELAY_LENGTH), kit.num(1));
            kit.connect(kit.out(sum), z, 0);
            kit.connect(kit.out(z), sum, 1);
            s.result(kit, read == Read::Outside ? kit.out(sum)
                          : read == Read::ThroughACast
                              ? kit.out(castTo(kit, *s.filt, "cast", kit.out(sum), type))
                              : kit.out(binary(kit, *s.filt, "square", A_MULT_BLOCK, *s.data[0], *s.data[0])));
            finish(kit, s);
        };
    };
    // The report's lines as the diagnosis defines them. In filt, in has
    // level 0, cin 1, sum 2 and z 3: the loop lists sum first. The reference
    // block's outputs carry what the subsystem leaves untyped, while its
    // inputs are typed: in top it fails in its own right.
    const std::string top = "\tModel: top\n\t\tLikely failure cause: block \"filtRef\", type modelBlock\n";
    const std::string loop =
        "\tModel: top/filtRef\n"
        "\t\tLikely failure cause: LOOP involving the following blocks:\n"
        "\t\t\tblock \"sum\", type addBlock\n"
        "\t\t\tblock \"z\", type delayBlock\n";
    const struct {
        const char* name;
        Read read;
        std::string report;  // none: generated
        std::string first;   // the first line on stderr; none: not checked
    } rows[] = {
        {"read outside", Read::Outside, "Type inferencing failed in 2 models:\n" + top + loop, ""},
        // The cast types what the subsystem gives: top is typed.
        {"read through a cast", Read::ThroughACast, "Type inferencing failed in 1 model:\n" + loop, ""},
        {"read nowhere", Read::Nowhere, "", ""},
        // Each inference of the run meets the constant; the line that names
        // it comes once.
        {"a constant type (typeSFixd 4 6)", Read::BadConstant,
         "Type inferencing failed in 2 models:\n" + top +
             "\tModel: top/filtRef\n\t\tLikely failure cause: block \"c\", type constBlock\n",
         "fsdkgen: Error: PRIM_BLOCK_INVALID_PARAMETER (allowed=an optional type, block=[/filt/c], "
         "blockType=constBlock, parameter=constType, value=(typeSFixd 4 6))"},
    };
    const std::string said = "fsdkgen: " + dir.file("design.xml") +
                             ": the types of its signals cannot all be inferred; a loop takes its type from a cast "
                             "or a type pin in it, and a constant from its constType, which must name a type\n";
    for (const auto& row : rows)
        for (const int factor : {0, 64}) {
            SCOPED_TRACE(std::string(row.name) + (factor ? ", folded" : ", unfolded"));
            const std::string out = dir.file("out");
            fs::remove_all(out);
            const testsupport::CommandResult run = fsdkgen(dir, designFile(build(row.read), factor, 1), out);
            if (row.report.empty()) {
                EXPECT_EQ(run.status, 0) << run.output;
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.output;
            const std::string message = said + row.report;
            ASSERT_GE(run.output.size(), message.size()) << run.output;
            EXPECT_EQ(run.output.substr(run.output.size() - message.size()), message) << run.output;
            // What the kit logs on the way is the tool's own, each line once.
            std::istringstream lines(run.output);
            std::set<std::string> seen;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("\t", 0) != 0 && line.rfind("Type inferencing", 0) != 0) {
                    EXPECT_EQ(line.rfind("fsdkgen: ", 0), 0u) << line;
                }
                EXPECT_TRUE(seen.insert(line).second) << "repeated: " << line;
            }
            if (!row.first.empty()) {
                EXPECT_EQ(run.output.substr(0, run.output.find('\n')), row.first);
            }
            EXPECT_EQ(run.output.find("no scalar type"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Internal error"), std::string::npos) << run.output;
            EXPECT_FALSE(fs::exists(out));
        }
}

// The FIR folded at 64 cycles a sample, its generated VHDL simulated by the
// test bench on the records of 12 packets; a record cut short, emptied or
// grown fails the test bench, which knows the cycles the model ran.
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
    const int cycles = 12 * settings.factor;
    for (int t = 0; t < cycles; ++t) {
        sim.inputs[0] = t % settings.factor == 0;
        sim.inputs[2] = randomWord(random, 16);
        outputs += static_cast<int>(sim.step()[0]);
        model.StepTestbench();
    }
    model.CloseTestbenchHandles();
    EXPECT_GE(outputs, 11);
    const auto ghdl = [&] {
        return testsupport::runGhdl(GHDL_EXECUTABLE, model.getModelDirectory(),
                                    {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
    };
    const testsupport::CommandResult whole = ghdl();
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_NE(whole.output.find(std::to_string(cycles) + " cycles, 0 mismatches"), std::string::npos) << whole.output;

    const struct {
        const char* what;
        bool input;
        int keep;  // lines; -1: one more
        std::string said;
    } damages[] = {
        {"the input record a packet short", true, cycles - settings.factor,
         "read " + std::to_string(cycles - settings.factor) + " cycles of the " + std::to_string(cycles)},
        {"the output record empty", false, 0, "read 0 cycles of the " + std::to_string(cycles)},
        {"the output record a line long", false, -1,
         "a record holds more than the " + std::to_string(cycles) + " cycles the model ran"},
    };
    for (const auto& d : damages) {
        const CInOutBase* unit = nullptr;
        for (const CInOutBase* u : model.getBoundaryUnits())
            if (!unit && u->isInput() == d.input) unit = u;
        ASSERT_NE(unit, nullptr) << d.what;
        const std::string path = unit->getSTMFileDesc();
        const std::string kept = testsupport::readFile(path);
        testsupport::cutLines(path, d.keep);
        const testsupport::CommandResult run = ghdl();
        EXPECT_NE(run.status, 0) << d.what << "\n" << run.output;
        EXPECT_NE(run.output.find("top_tb: " + d.said), std::string::npos) << d.what << "\n" << run.output;
        testsupport::writeFile(path, kept);
    }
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

// A machine whose program runs past 4,096 cycles (a chain of 360
// floating-point additions at 8,192 cycles a sample) reads its control ROMs
// from memory blocks, which the resource report charges as memory; folded,
// the chain answers as it does unfolded, and GHDL replays its VHDL.
TEST(GeneratedFiles, LongProgramReadsItsRomsFromMemoryBlocks) {
    testsupport::TempDir dir(true);
    const testsupport::IeeeFormat format = ieeeOf(8, 23);
    testsupport::IeeeSampler sampler(format, 31);
    FoldSettings settings;
    settings.factor = 8192;
    settings.maxLatency = settings.factor;
    settings.word = [&](std::mt19937_64&) {
        testsupport::Mpz v;
        sampler.draw(v.value);
        return static_cast<std::int64_t>(mpz_get_ui(v.value));
    };
    settings.sameWord = samePatternOrNaN(format);
    settings.hdlDirectory = dir.file("hdl");
    const FoldOutcome o = foldAndCompare(
        [&](Kit& kit) {
            const NumTypeSpec type = floatType(format);
            Subsystem s = makeSubsystem(kit, 1, type);
            Wire* sum = s.data[0];
            for (int k = 0; k < 360; ++k) {
                const std::string n = std::to_string(k);
                Wire& c = kit.out(constant(kit, *s.filt, "c" + n, NumberValue::get(0.25 + k, kit.ctx), type));
                sum = &kit.out(binary(kit, *s.filt, "a" + n, A_ADD_BLOCK, *sum, c));
            }
            s.result(kit, *sum);
            finish(kit, s);
        },
        settings, 2, 0, 6);
    ASSERT_TRUE(o.folded) << o.refusal;
    ASSERT_GT(o.scheduleLatency, 4096);
    EXPECT_EQ(o.compared, 2);
    EXPECT_GT(o.foldedRamBits, 0);
    const testsupport::CommandResult ghdl =
        testsupport::runGhdl(GHDL_EXECUTABLE, o.foldedHdl, {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
    EXPECT_EQ(ghdl.status, 0) << ghdl.output;
    EXPECT_NE(ghdl.output.find(" 0 mismatches"), std::string::npos) << ghdl.output;
}

}  // namespace
}  // namespace foldertest
