// The IP-core wrapper driven as the block set drives a model: created
// through the registry from NorvaneVastcore.so, started with its dialog
// parameters, then steps of outputs() and update(). The netlists run in the
// simulator through the exported gateway, their vastfunction cells in the
// project's model libraries.
#include "ModelBlock.h"

#include <blockdossier/ModelPorts.h>

#include <cyclar/gateway.h>
#include <cyclar/vo_parser.h>

#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

namespace {

using modeltest::error_of;
using modeltest::ModelBlock;
using modeltest::Port;

Port ufix(int bits) { return modeltest::fixed_port(false, bits, 0); }

Port sfix(int bits) { return modeltest::fixed_port(true, bits, 0); }

// The design: an accumulator of the registered input a, cleared by the
// reset clr; the product of the feedthrough input b and the sum; a counter
// of every clock cycle and one that counts only while run is set.
char const design[] = R"(module core (clk, a, b, clr, run, sum, p, ticks, live);
input clk;
input [7:0] a;
input [7:0] b;
input clr;
input run;
output [9:0] sum;
output [17:0] p;
output [7:0] ticks;
output [7:0] live;
wire [9:0] w_sum;
wire [17:0] w_p;
wire [7:0] w_ticks;
wire [7:0] w_live;
nrvaccumulate acc (.clock(clk), .data(a), .aclr(clr), .result(w_sum));
defparam acc.width_in = 8, acc.width_out = 10;
lpm_mult m (.clock(clk), .dataa(b), .datab(w_sum), .result(w_p));
defparam m.lpm_widtha = 8, m.lpm_widthb = 10, m.lpm_widthp = 18;
lpm_counter all (.clock(clk), .q(w_ticks));
defparam all.lpm_width = 8;
lpm_counter gated (.clock(clk), .cnt_en(run), .q(w_live));
defparam gated.lpm_width = 8;
assign sum = w_sum;
assign p = w_p;
assign ticks = w_ticks;
assign live = w_live;
endmodule
)";

class Vastcore : public ::testing::Test {
public:
    Vastcore()
    {
        setenv("BRISAL_ROOTDIR_OVERRIDE", VAST_SUITE_ROOT, 1);
        save(netlist, design);
    }
    ~Vastcore() override { unsetenv("BRISAL_ROOTDIR_OVERRIDE"); }

    // A netlist and its database beside it, as the netlist command leaves
    // them.
    void save(std::string const& path, char const* text)
    {
        testsupport::writeFile(path, text);
        CyclarC_Gateway parse;
        bool ok = false;
        std::unique_ptr<VoParser> parser = parse.ParseNetlist(path, VAST_CELL_MAP, ok);
        EXPECT_TRUE(ok) << host.transcript();
        host.clearTranscript();
    }

    // The block of the design: inputs a and b, four outputs, resets clr
    // (active high, 3 cycles) and run (active low, 2 cycles) that are not
    // block inputs; a is registered, b feeds through. Texts override the
    // dialog's texts by name.
    std::unique_ptr<ModelBlock> block(std::map<std::string, std::string> const& texts = {}, int inputs = 2,
                                      std::vector<Port> in = {ufix(8), ufix(8)},
                                      std::vector<Port> out = {ufix(10), ufix(18), ufix(8), ufix(8)})
    {
        std::map<std::string, std::string> dialog = {
            {"vofile", netlist},
            {"xmlmapfile", VAST_CELL_MAP},
            {"hex_file_path", ""},
            {"inNames", "  a b "},
            {"outNames", "sum p ticks live"},
            {"resetNames", "clr run"},
            {"resetTypes", "H L"},
            {"resetLengths", "3 2"},
            {"inTypes", "uu"},
            {"outTypes", "uuuu"},
            {"inBwls", "8 8"},
            {"inBwrs", "0 0"},
            {"outBwls", "10 18 8 8"},
            {"outBwrs", "0 0 0 0"},
            {"inDelayed", "1 0"},
        };
        for (auto const& [name, text] : texts)
            dialog[name] = text;
        int const outputs = static_cast<int>(out.size());
        auto b = std::make_unique<ModelBlock>("NorvaneVastcore", VASTCORE_MODEL_DIR, "Vastcore", std::move(in),
                                              std::move(out), std::vector<Port>{}, "top/core");
        for (auto const& [name, text] : dialog)
            b->text(name, text);
        b->number("n_input_port", inputs).number("n_output_port", outputs).flag("is_vastcore", true);
        return b;
    }

    static std::vector<double> shown(ModelBlock& b, double a, double in_b)
    {
        *b.inputs[0] = a;
        *b.inputs[1] = in_b;
        PortValues const& out = b.model().outputs(b.inputs, b.outputs);
        std::vector<double> values;
        for (FENB_Type const* v : out)
            values.push_back(v->toDouble());
        return values;
    }

    mexhost::Host host;
    testsupport::TempDir dir;
    std::string const netlist = dir.file("core.vo");
};

// After the reset sequence (three cycles with clr high and run low, then
// both released and settled) the free counter shows 3, the gated one 0.
// Each step b reaches p in outputs() at once, a reaches the sum only through
// the clock cycle of update().
TEST_F(Vastcore, ResetSequenceThenFeedthroughAndRegisteredPhases)
{
    auto b = block();
    b->start();
    std::mt19937 random(7);
    unsigned sum = 0;
    for (unsigned step = 0; step < 100; ++step) {
        unsigned const a = random() & 0xFF, in_b = random() & 0xFF;
        std::vector<double> const out = shown(*b, a, in_b);
        ASSERT_EQ(out, (std::vector<double>{double(sum), double(in_b * sum), double(3 + step), double(step)}))
            << "step " << step;
        b->model().update(b->inputs);
        sum = (sum + a) & 0x3FF;
    }
    EXPECT_EQ(host.transcript(), "");
}

// Without resets start settles only; an IP core's input missing from
// "inDelayed" is registered, with one warning.
TEST_F(Vastcore, WithoutResetsAndWithTooFewDelayFlags)
{
    auto b = block({{"inDelayed", "1"}, {"resetNames", ""}, {"resetTypes", ""}, {"resetLengths", ""}});
    b->start();
    EXPECT_EQ(host.transcript(),
              "Warning: did not detect expected data feedthrough values - reverting to default settings\n");
    // No clock cycle yet; run reads 0, so the gated counter stands still.
    EXPECT_EQ(shown(*b, 5, 2), (std::vector<double>{0, 0, 0, 0}));
    b->model().update(b->inputs);
    // b is registered now: the new b shows only after the next cycle.
    EXPECT_EQ(shown(*b, 0, 9), (std::vector<double>{5, 10, 1, 0}));
    b->model().update(b->inputs);
    EXPECT_EQ(shown(*b, 0, 9), (std::vector<double>{5, 45, 2, 0}));
}

// Products of inputs beyond the bits a double holds: the 56-bit signed w
// and the 60-bit unsigned u travel as fixed-point numbers, the narrow b and
// c as doubles, the products back as fixed-point numbers.
char const wide_design[] = R"(module wide (clk, w, u, b, c, p, q);
input clk;
input [55:0] w;
input [59:0] u;
input [7:0] b;
input [3:0] c;
output [63:0] p;
output [63:0] q;
wire [63:0] w_p;
wire [63:0] w_q;
lpm_mult ms (.clock(clk), .dataa(w), .datab(b), .result(w_p));
defparam ms.lpm_representation = "SIGNED", ms.lpm_widtha = 56, ms.lpm_widthb = 8, ms.lpm_widthp = 64;
lpm_mult mu (.clock(clk), .dataa(u), .datab(c), .result(w_q));
defparam mu.lpm_widtha = 60, mu.lpm_widthb = 4, mu.lpm_widthp = 64;
assign p = w_p;
assign q = w_q;
endmodule
)";

TEST_F(Vastcore, WidePortsTravelAsFixedPointNumbers)
{
    std::string const wide = dir.file("wide.vo");
    save(wide, wide_design);
    auto b = block({{"vofile", wide},
                    {"inNames", "w u b c"},
                    {"outNames", "p q"},
                    {"resetNames", ""},
                    {"inTypes", "susu"},
                    {"outTypes", "su"},
                    {"inBwls", "56 60 8 4"},
                    {"inBwrs", "0 0 0 0"},
                    {"outBwls", "64 64"},
                    {"outBwrs", "0 0"},
                    {"inDelayed", "0 0 0 0"}},
                   4, {sfix(56), ufix(60), sfix(8), ufix(4)}, {sfix(64), ufix(64)});
    b->start();
    std::mt19937_64 random(11);
    for (int step = 0; step < 50; ++step) {
        int64_t const w = int64_t(random() << 8) >> 8; // 56 bits, either sign
        uint64_t const u = random() >> 4;
        int64_t const in_b = int64_t(int8_t(random()));
        uint64_t const c = random() & 0xF;
        port_value<sc_fix>(b->inputs[0]) = w;
        port_value<sc_ufix>(b->inputs[1]) = u;
        *b->inputs[2] = double(in_b);
        *b->inputs[3] = double(c);
        PortValues const& out = b->model().outputs(b->inputs, b->outputs);
        EXPECT_EQ(port_value<sc_fix>(out[0]).to_int64(), w * in_b) << "step " << step;
        EXPECT_EQ(port_value<sc_ufix>(out[1]).to_uint64(), u * c) << "step " << step;
        b->model().update(b->inputs);
    }
    EXPECT_EQ(host.transcript(), "");
}

// What start refuses: lists and counts that would let a step reach past the
// block's ports or the gateway's names, and a netlist that does not load.
TEST_F(Vastcore, StartRefusals)
{
    struct Row {
        char const* what;
        std::map<std::string, std::string> texts;
        int inputs;
        std::string error;
    };
    std::string const parameter = "Block 'top/core': parameter ";
    auto const reset_lists = [&](int names, int types, int lengths) {
        return parameter + "'resetNames' holds " + std::to_string(names) + " value(s), 'resetTypes' " +
               std::to_string(types) + " and 'resetLengths' " + std::to_string(lengths) +
               "; the three must hold one value per reset.";
    };
    std::string const integers = "; its numbers must lie from -2147483648 to 2147483647.";
    std::vector<Row> const rows = {
        {"reset types short", {{"resetTypes", "H"}}, 2, reset_lists(2, 1, 2)},
        {"reset lengths long", {{"resetNames", "clr"}, {"resetTypes", "H"}}, 2, reset_lists(1, 1, 2)},
        {"more inputs than the block has",
         {{"inDelayed", "1 0 0"}},
         3,
         "Internal error: the block has 2 input port(s), the model uses 3"},
        {"negative input count", {}, -1, parameter + "'n_input_port' is -1; it must be at least 0."},
        // Numbers past int's range, which atoi leaves undefined.
        {"a width beyond int",
         {{"inBwls", "8 2147483648"}},
         2,
         parameter + "'inBwls' holds the number '2147483648'" + integers},
        {"a reset length below int",
         {{"resetLengths", "-2147483649 2"}},
         2,
         parameter + "'resetLengths' holds the number '-2147483649'" + integers},
        {"a delay flag far beyond int",
         {{"inDelayed", "0 +99999999999999999999x"}},
         2,
         parameter + "'inDelayed' holds the number '+99999999999999999999x'" + integers},
        {"fewer names than inputs",
         {{"inNames", "a"}},
         2,
         parameter + "'inNames' holds 1 value(s); it must hold at least 2."},
        {"no database",
         {{"vofile", dir.file("absent.vo")}},
         2,
         "An error occurred whilst loading the Cycle Accurate IP / HDL Import / State Machine simulation netlist "
         "derived from the file " +
             dir.file("absent.vo") +
             ".\nThe corresponding block may need regeneration or its required .mif files may be missing."
             "\nPlease look in the MATLAB Command Window for further information."},
    };
    for (Row const& row : rows) {
        auto b = block(row.texts, row.inputs);
        EXPECT_EQ(error_of([&] { b->start(); }), row.error) << row.what;
    }
}

} // namespace
