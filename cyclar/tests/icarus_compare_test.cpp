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

// Random netlists over the cells of cells.v, which Icarus runs as they are
// written. Cell outputs drive whole wires, part-selects, single bits and
// concatenations of them, several outputs sharing one wire; inputs and
// design outputs read only driven bits: bit runs of wires and inputs,
// constants and inversions, gathered. Registers read any driven bit, so
// loops run through them.
class RandomNetlist {
public:
    RandomNetlist(unsigned seed, int cells) : mRandom(seed)
    {
        const int inputs = 1 + draw(3);
        for (int i = 0; i < inputs; ++i) {
            const int width = 1 + draw(12);
            mInputs.push_back({"i" + std::to_string(i), width});
        }
        struct Register {
            std::string name;
            int width;
            std::string q;
        };
        std::vector<Register> registers;
        for (int c = 0; c < cells; ++c) {
            const std::string name = "u" + std::to_string(c);
            const int width = 1 + draw(10);
            // Inputs first: they read only what cells before drive.
            std::string line;
            switch (draw(6)) {
            case 0: {
                const std::string a = read(width), b = read(width), ci = read(1);
                const std::string s = drive(width);
                line = "fb_add " + name + " (.a(" + a + "), .b(" + b + "), .ci(" + ci + "), .s(" + s + ")";
                if (draw(2))
                    line += ", .co(" + drive(1) + ")";
                line += ");";
                break;
            }
            case 1: {
                const std::string a = read(width), b = read(width), select = read(1);
                line = "fb_mux2 " + name + " (.a(" + a + "), .b(" + b + "), .s(" + select + "), .y(" + drive(width) +
                       "));";
                break;
            }
            case 2:
            case 3:
            case 4: {
                const char* const reductions[] = {"fb_and", "fb_or", "fb_xor"};
                const std::string cell = reductions[draw(3)];
                const std::string a = read(width);
                line = cell + " " + name + " (.a(" + a + "), .y(" + drive(1) + "));";
                break;
            }
            default: {
                // Its inputs are drawn once every output drives its bits.
                const std::string q = drive(width);
                registers.push_back({name, width, q});
                continue;
            }
            }
            mInstances.push_back(line);
            mInstances.push_back("defparam " + name + ".width = " + std::to_string(width) + ";");
        }
        for (const Register& r : registers) {
            const std::string d = read(r.width), ena = read(r.width);
            mInstances.push_back("fb_dff " + r.name + " (.d(" + d + "), .ena(" + ena + "), .clk(clk), .q(" + r.q +
                                 "));");
            mInstances.push_back("defparam " + r.name + ".width = " + std::to_string(r.width) + ";");
        }
        const int outputs = 1 + draw(4);
        for (int o = 0; o < outputs; ++o) {
            const int width = 1 + draw(16);
            mOutputs.push_back({"o" + std::to_string(o), width});
            const std::string value = read(width);
            mAssigns.push_back("assign o" + std::to_string(o) + " = " + value + ";");
        }
    }

    // The netlist, with `extra` written after the instances.
    std::string Text(const std::string& extra = "") const
    {
        std::ostringstream v;
        v << "module rnd (clk";
        for (const Port& p : mInputs)
            v << ", " << p.name;
        for (const Port& p : mOutputs)
            v << ", " << p.name;
        v << ");\ninput clk;\n";
        for (const Port& p : mInputs)
            v << "input [" << p.width - 1 << ":0] " << p.name << ";\n";
        for (const Port& p : mOutputs)
            v << "output [" << p.width - 1 << ":0] " << p.name << ";\n";
        for (const Wire& w : mWires)
            v << "wire [" << w.low + int(w.driven.size()) - 1 << ":" << w.low << "] " << w.name << ";\n";
        for (const std::string& line : mInstances)
            v << line << "\n";
        v << extra;
        for (const std::string& line : mAssigns)
            v << line << "\n";
        v << "endmodule\n";
        return v.str();
    }

    // The line `extra` starts on.
    int ExtraLine() const { return int(2 + mInputs.size() + mOutputs.size() + mWires.size() + mInstances.size() + 1); }

    // A bit some output drives: its wire's name and the bit written as a
    // select.
    std::pair<std::string, std::string> DrivenBit()
    {
        for (;;) {
            const Wire& w = mWires[size_t(draw(int(mWires.size())))];
            const int bit = draw(int(w.driven.size()));
            if (w.driven[size_t(bit)])
                return {w.name, w.name + "[" + std::to_string(w.low + bit) + "]"};
        }
    }

private:
    struct Wire {
        std::string name;
        int low;
        std::vector<bool> driven;
    };

    int draw(int n) { return int(mRandom() % unsigned(n)); }

    // A select of bits bit.. (count of them) of the wire, or its name when
    // that is all of it.
    static std::string select(const Wire& w, int bit, int count, bool whole)
    {
        if (whole && count == int(w.driven.size()))
            return w.name;
        const int low = w.low + bit;
        if (count == 1)
            return w.name + "[" + std::to_string(low) + "]";
        return w.name + "[" + std::to_string(low + count - 1) + ":" + std::to_string(low) + "]";
    }

    static std::string gather(const std::vector<std::string>& parts)
    {
        if (parts.size() == 1)
            return parts.front();
        std::string text = "{";
        for (size_t i = 0; i < parts.size(); ++i)
            text += (i ? ", " : "") + parts[i];
        return text + "}";
    }

    // An output connection of `width` bits: runs of bits nothing drives yet,
    // in shared wires or new ones, the most significant first.
    std::string drive(int width)
    {
        std::vector<std::string> parts;
        for (int left = width; left > 0;) {
            const int count = 1 + draw(std::min(left, 4 + draw(8)));
            left -= count;
            std::vector<std::pair<size_t, int>> starts;
            for (size_t w = 0; w < mWires.size(); ++w)
                for (int b = 0; b + count <= int(mWires[w].driven.size()); ++b)
                    if (std::none_of(mWires[w].driven.begin() + b, mWires[w].driven.begin() + b + count,
                                     [](bool d) { return d; }))
                        starts.emplace_back(w, b);
            if (starts.empty() || draw(3) == 0) {
                const int low = draw(4), size = count + draw(6);
                mWires.push_back({"w" + std::to_string(mWires.size()), low, std::vector<bool>(size_t(size))});
                starts = {{mWires.size() - 1, draw(int(mWires.back().driven.size()) - count + 1)}};
            }
            const auto [w, bit] = starts[size_t(draw(int(starts.size())))];
            std::fill(mWires[w].driven.begin() + bit, mWires[w].driven.begin() + bit + count, true);
            parts.push_back(select(mWires[w], bit, count, draw(2)));
        }
        return gather(parts);
    }

    // An input connection of `width` bits from driven bits, inputs and
    // constants, some of them inverted.
    std::string read(int width)
    {
        std::vector<std::string> parts;
        for (int left = width; left > 0;) {
            int count = 1 + draw(left);
            std::string part;
            const int kind = draw(5);
            if (kind == 0) {
                part = std::to_string(count) + (draw(2) ? "'b1" : "'b0");
            } else if (kind == 1 || mWires.empty()) {
                const Port& in = mInputs[size_t(draw(int(mInputs.size())))];
                count = std::min(count, in.width);
                const int low = draw(in.width - count + 1);
                part = count == in.width && draw(2) ? in.name
                       : count == 1                 ? in.name + "[" + std::to_string(low) + "]"
                                    : in.name + "[" + std::to_string(low + count - 1) + ":" + std::to_string(low) + "]";
            } else {
                // A run of driven bits from a driven bit up.
                const Wire* w = nullptr;
                int bit = 0;
                while (!w) {
                    const Wire& c = mWires[size_t(draw(int(mWires.size())))];
                    bit = draw(int(c.driven.size()));
                    if (c.driven[size_t(bit)])
                        w = &c;
                }
                int run = 1;
                while (run < count && bit + run < int(w->driven.size()) && w->driven[size_t(bit + run)])
                    ++run;
                count = run;
                part = select(*w, bit, count, draw(2));
            }
            if (kind != 0 && draw(4) == 0)
                part = "~" + part;
            left -= count;
            parts.push_back(part);
        }
        // A lone inverted part is braced: it then has the width Verilog
        // reads it with.
        if (parts.size() == 1 && parts.front()[0] == '~')
            return "{" + parts.front() + "}";
        return gather(parts);
    }

    std::mt19937 mRandom;
    std::vector<Port> mInputs, mOutputs;
    std::vector<Wire> mWires;
    std::vector<std::string> mInstances, mAssigns;
};

TEST(NetlistAgainstIcarus, RandomNetlistsWithSlicedAndGatheredOutputs)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RandomNetlist netlist(seed, 10 + int(seed % 8) * 10);
        nltest::TempDir dir;
        const std::string path = dir.file("rnd.vo");
        nltest::writeFile(path, netlist.Text());
        compareWithIcarus(path, {path, nltest::dataPath("cells.v")}, seed);
        if (HasFatalFailure())
            return;
    }
}

// A second driver, of a bit that an output drives already (alone or
// gathered with another bit of its wire), of a design output or of a cell
// input: the parse is refused, naming what is driven twice and the line.
TEST(NetlistAgainstIcarus, RandomNetlistsRefuseASecondDriver)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomNetlist netlist(seed, 20);
        const auto [wire, bit] = netlist.DrivenBit();
        const std::string line = std::to_string(netlist.ExtraLine() + 1);
        const std::pair<std::string, std::string> forms[] = {
            {"fb_and again (.a(1'b1),\n .y(" + bit + "));\n",
             "Wire '" + wire + "' has a second driver (line " + line + ")"},
            {"fb_and again (.a(1'b1),\n .y({" + bit + ", " + bit + "}));\n",
             "Wire '" + wire + "' has a second driver (line " + line + ")"},
            // The netlist's own assignment of o0 comes next.
            {"assign o0 = 1'b0;\n", "Output 'o0' has a second driver (line " + line + ")"},
            {"fb_and again (.a(1'b1),\n .a(" + bit + "));\n",
             "Input 'a' of 'again' has a second driver (line " + line + ")"},
        };
        const auto& [extra, status] = forms[seed % 4];
        nltest::TempDir dir;
        const std::string path = dir.file("twice.vo");
        nltest::writeFile(path, netlist.Text(extra));
        QZC::SimDB db;
        bool proceed = false;
        VoParser parser(path, nltest::exampleMap(), &db, proceed);
        EXPECT_EQ(parser.Parse(), 0);
        EXPECT_EQ(parser.GetStatus(), status);
        messageQueue().clear();
    }
}

// Sized constants are their bit zero-extended, wherever they stand; an
// inverted name assigned to a wider output or wire is widened first.
TEST(NetlistAgainstIcarus, ConstantsReadAsVerilogReadsThem)
{
    compareWithIcarus(nltest::dataPath("constants.vo"), {nltest::dataPath("constants.vo"), nltest::dataPath("cells.v")},
                      4);
}

}  // namespace
