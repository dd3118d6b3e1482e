// Netlists written for the tests parse, save, load and simulate through the
// gateway; Icarus Verilog, running the same designs written as behavioural
// Verilog or the netlists themselves over behavioural models of their cells,
// gives the same outputs, cycle by cycle, on random stimuli.
#include "cyclar/gateway.h"
#include "cyclar/vo_parser.h"
#include "netlist_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

struct Port {
    std::string name;
    int width;
};

// Lower-case hexadecimal of the low `width` bits, as Verilog's %h writes it.
std::string hexOf(const VLIB_UINTEGER& v, int width)
{
    std::string digits;
    for (int d = (width + 3) / 4 - 1; d >= 0; --d) {
        const unsigned nibble = (v.get_word(d / 8) >> (4 * (d % 8))) & 0xFu;
        digits += "0123456789abcdef"[nibble];
    }
    return digits;
}

std::string testbench(const std::string& module, const std::vector<std::string>& clocks,
                      const std::vector<Port>& inputs, const std::vector<Port>& outputs, int cycles)
{
    std::ostringstream v;
    v << "module tb;\n  reg clk = 0;\n  integer k;\n";
    for (const Port& p : inputs)
        v << "  reg [" << p.width - 1 << ":0] in_" << p.name << " = 0;\n  reg [" << p.width - 1 << ":0] stim_" << p.name
          << " [0:" << cycles - 1 << "];\n";
    for (const Port& p : outputs)
        v << "  wire [" << p.width - 1 << ":0] out_" << p.name << ";\n";
    v << "  " << module << " dut(";
    std::vector<std::string> links;
    for (const std::string& c : clocks)
        links.push_back("." + c + "(clk)");
    for (const Port& p : inputs)
        links.push_back("." + p.name + "(in_" + p.name + ")");
    for (const Port& p : outputs)
        links.push_back("." + p.name + "(out_" + p.name + ")");
    for (size_t i = 0; i < links.size(); ++i)
        v << (i ? ", " : "") << links[i];
    v << ");\n  initial begin\n";
    for (const Port& p : inputs)
        v << "    $readmemh(\"stim_" << p.name << ".hex\", stim_" << p.name << ");\n";
    // Each cycle: the clock edge takes what the last inputs made, then the
    // new inputs arrive and the outputs are read once settled.
    v << "    #1;\n    for (k = 0; k < " << cycles << "; k = k + 1) begin\n      clk = 1; #1;\n";
    for (const Port& p : inputs)
        v << "      in_" << p.name << " = stim_" << p.name << "[k];\n";
    v << "      #1 $display(\"";
    for (size_t i = 0; i < outputs.size(); ++i)
        v << (i ? " " : "") << "%h";
    v << "\"";
    for (const Port& p : outputs)
        v << ", out_" << p.name;
    v << ");\n      clk = 0; #1;\n    end\n    $finish;\n  end\nendmodule\n";
    return v.str();
}

// `reference`: the Verilog sources Icarus runs for the design.
void compareWithIcarus(const std::string& netlistSource, const std::vector<std::string>& reference, unsigned seed)
{
    constexpr int kCycles = 300;
    nltest::TempDir dir;
    const std::string netlist = dir.file("design.vo");
    nltest::writeFile(netlist, nltest::readFile(netlistSource));

    CyclarC_Gateway gateway;
    bool parsed = false;
    std::unique_ptr<VoParser> parser = gateway.ParseNetlist(netlist, nltest::exampleMap(), parsed);
    ASSERT_TRUE(parsed) << parser->GetStatus();
    std::vector<Port> inputs, outputs;
    std::list<std::string> inputNames, outputNames;
    for (int i = 0; i < parser->CountInputs(); ++i) {
        inputs.push_back({parser->InputName(i), parser->InputWidth(i)});
        inputNames.push_back(parser->InputName(i));
    }
    for (int i = 0; i < parser->CountOutputs(); ++i) {
        outputs.push_back({parser->OutputName(i), parser->OutputWidth(i)});
        outputNames.push_back(parser->OutputName(i));
    }
    std::vector<std::string> clocks;
    std::istringstream clockText(parser->ClockNames());
    for (std::string c; clockText >> c;)
        clocks.push_back(c);

    gateway.AddInputNames(inputNames);
    gateway.AddOutputNames(outputNames);
    Sim::FeedthroughResult unused;
    ASSERT_FALSE(gateway.SetupModels(netlist, true, int(inputs.size()), inputNames, unused, false));
    gateway.ResolveDesignPorts();
    ASSERT_FALSE(gateway.ReportMessages(0));

    std::mt19937 random(seed);
    std::vector<std::vector<uint32_t>> stimuli(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::ostringstream hex;
        for (int k = 0; k < kCycles; ++k) {
            const uint32_t mask = inputs[i].width >= 32 ? ~0u : (1u << inputs[i].width) - 1;
            stimuli[i].push_back(static_cast<uint32_t>(random()) & mask);
            hex << std::hex << stimuli[i].back() << "\n";
        }
        nltest::writeFile(dir.file("stim_" + inputs[i].name + ".hex"), hex.str());
    }

    // The same timing as the test bench: settled on zero inputs, then per
    // cycle new inputs, one clock cycle, outputs read.
    for (size_t i = 0; i < inputs.size(); ++i)
        ASSERT_FALSE(gateway.WriteInput(int(i), 0.0));
    ASSERT_FALSE(gateway.Run(0));
    std::vector<std::string> ours;
    for (int k = 0; k < kCycles; ++k) {
        for (size_t i = 0; i < inputs.size(); ++i)
            ASSERT_FALSE(gateway.WriteInput(int(i), double(stimuli[i][k])));
        ASSERT_FALSE(gateway.Run(1)) << "cycle " << k;
        std::string line;
        for (size_t o = 0; o < outputs.size(); ++o) {
            VLIB_UINTEGER v = gateway.ReadWideOutput(int(o));
            for (int w = 0; w < v.word_count(); ++w)
                ASSERT_EQ(v.get_unknown_word(w), 0u) << outputs[o].name << " has unknown bits at cycle " << k;
            line += (o ? " " : "") + hexOf(v, outputs[o].width);
        }
        ours.push_back(line);
    }
    ASSERT_FALSE(gateway.ReportMessages(0));

    nltest::writeFile(dir.file("tb.v"), testbench(parser->TopLevelName(), clocks, inputs, outputs, kCycles));
    const std::string vvp = dir.file("tb.vvp");
    std::vector<std::string> iverilog = {"iverilog", "-o", vvp, dir.file("tb.v")};
    iverilog.insert(iverilog.end(), reference.begin(), reference.end());
    ASSERT_EQ(testsupport::runProgram(iverilog), 0);
    // vvp reads the stimulus files relative to its working directory.
    ASSERT_EQ(testsupport::runProgram({"vvp", "-n", vvp}, dir.file("out.txt"), dir.path()), 0);
    std::istringstream icarus(nltest::readFile(dir.file("out.txt")));
    std::vector<std::string> theirs;
    for (std::string line; std::getline(icarus, line);)
        if (line.find_first_not_of("0123456789abcdefxz ") == std::string::npos && !line.empty())
            theirs.push_back(line);
    ASSERT_EQ(theirs.size(), ours.size());
    for (int k = 0; k < kCycles; ++k) {
        ASSERT_EQ(theirs[k].find_first_of("xz"), std::string::npos) << "cycle " << k << ": " << theirs[k];
        ASSERT_EQ(ours[k], theirs[k]) << "cycle " << k;
    }
}

TEST(NetlistAgainstIcarus, BundledCounter)
{
    compareWithIcarus(nltest::examplePath("counter.vo"), {nltest::examplePath("counter_rtl.v")}, 1);
}

TEST(NetlistAgainstIcarus, SlicesAliasesAndGatheredBits)
{
    compareWithIcarus(nltest::dataPath("mix.vo"), {nltest::dataPath("mix_rtl.v")}, 2);
}

TEST(NetlistAgainstIcarus, WideTiedHighWiresAndNarrowSlices)
{
    compareWithIcarus(nltest::dataPath("tied.vo"), {nltest::dataPath("tied_rtl.v")}, 3);
}

// Sized constants are their bit zero-extended, wherever they stand; an
// inverted name assigned to a wider output or wire is widened first.
TEST(NetlistAgainstIcarus, ConstantsReadAsVerilogReadsThem)
{
    compareWithIcarus(nltest::dataPath("constants.vo"), {nltest::dataPath("constants.vo"), nltest::dataPath("cells.v")},
                      4);
}

}  // namespace
