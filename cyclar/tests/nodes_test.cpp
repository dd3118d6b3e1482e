// Every primitive node model on a table of cases, and the sequential ones
// over several clock cycles.
#include "cyclar/node_tags.h"
#include "cyclar/nodes_logic.h"
#include "cyclar/nodes_mux.h"
#include "cyclar/nodes_register.h"
#include "cyclar/nodes_shift.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace cyclartest;
using namespace Sim;
using QZC::ParamValue;
using ParamTable = std::map<std::string, ParamValue>;

using Maker = std::function<Node_Base*(Harness&, const ParamTable&)>;
// Wraps a node type as a plain callable, so that rows building different classes fit in one table.
// The type is fixed here, while the harness and the parameters arrive only when runCases calls the
// maker.
template <class T>
Maker make()
{
    // The lambda captures nothing, so the table can be filled before any harness exists. The node
    // is made inside the harness it is handed, and the raw pointer that comes back is good only
    // while that harness lives.
    return [](Harness& h, const ParamTable& p) { return h.Make<T>(p); };
}

// One row of a table: what to build, what to feed it and what must come out. Inputs are 64-bit
// numbers, which limits a driven port to 64 bits. Outputs left out of a row are not checked, so a
// row about dataout alone says nothing about cout.
struct Case {
    const char* what;
    Maker maker;
    ParamTable params;
    std::vector<std::pair<std::string, uint64_t>> inputs;  // port, value
    // Expected values are text, not numbers, because a digit may be X or Z and because the count
    // of digits is checked too: a 40-bit zero must read 0000000000, not 0.
    std::vector<std::pair<std::string, std::string>> outputs;  // port, expected hex
};

// Builds the node, drives the listed inputs (unlisted ones keep their
// unconnected default), settles once and compares the outputs.
void runCases(const std::vector<Case>& cases)
{
    // A new harness for each row keeps the drives and the node state of one row out of the next,
    // so rows can be added, removed or reordered freely.
    for (const Case& c : cases) {
        Harness h;
        Node_Base* node = c.maker(h, c.params);
        // A failed ASSERT returns from runCases, so the rows after it are not run. That is needed
        // here because node is dereferenced just below; the comparisons use EXPECT and let the
        // remaining rows go on.
        ASSERT_NE(node, nullptr) << c.what;
        // The drive takes its width from the node's own port, so a row gives only a value and the
        // width follows from the parameters. The result of FindPort is dereferenced at once, so
        // each input name in a row must be a port of that node.
        for (const auto& in : c.inputs)
            h.Drive(in.first, node->FindPort(in.first)->GetWidth());
        for (const auto& out : c.outputs)
            h.Watch(out.first);
        // All values are set before the one settle, so the node is judged on the complete set of
        // inputs and their order in the row does not matter.
        for (const auto& in : c.inputs)
            h.Set(in.first, in.second);
        // There is no clock edge here. The tables therefore suit nodes whose outputs follow their
        // inputs directly; registers and pipelines have their own tests, which call Cycle.
        h.Settle();
        for (const auto& out : c.outputs)
            EXPECT_EQ(h.Hex(out.first), out.second) << c.what << ": " << out.first;
    }
}

// Most sums wrap at the output width and leave the rest to cout: 200 + 100 + 1 is 301, or 12D, so
// dataout is 2D and cout 1. Signed rows pass negative numbers as bit patterns: FD is -3 in 8 bits,
// and -3 * 5 = -15 gives FFF1 in 16. With mixed widths each operand is sign-extended from its own
// width, so a 4-bit F is -1 and F + 10 + carry gives 10.
TEST(LogicNodes, TableOfCases)
{
    // Forty ones, enough to reach past a 32-bit word. Subtracting 4 from it clears bit 2 alone,
    // which makes the smallest failing input for the wide AND. The cast to uint64_t is needed, as
    // a plain int cannot be shifted by 40.
    const uint64_t m40 = (uint64_t(1) << 40) - 1;
    // Division has several edges. In the cut dividend row 200 is C8, its low 4 bits are 8, and 8 /
    // 7 gives 1, where the full quotient would be 28. Signed division rounds toward zero: F9 is
    // -7, so -7 / 2 is -3 (FD) with remainder -1 (FF). A zero divisor gives 00 in the unsigned
    // 8-bit row but X digits in the signed 32-bit row. For abs, the lowest value has no positive
    // partner: 80 stays 80 with overflow, and a 1-bit 1 is that same case.
    runCases({
        {"and_sm 32 all ones",
         make<Node_CombAnd_Sm>(),
         {{"width_datain", ParamValue(32)}},
         {{"datain", 0xFFFFFFFF}},
         {{"dataout", "1"}}},
        {"and_sm 5 1F",
         make<Node_CombAnd_Sm>(),
         {{"width_datain", ParamValue(5)}},
         {{"datain", 0x1F}},
         {{"dataout", "1"}}},
        {"and_sm 5 0F",
         make<Node_CombAnd_Sm>(),
         {{"width_datain", ParamValue(5)}},
         {{"datain", 0x0F}},
         {{"dataout", "0"}}},
        {"and 40 ones",
         make<Node_CombAnd>(),
         {{"width_datain", ParamValue(40)}},
         {{"datain", m40}},
         {{"dataout", "1"}}},
        {"and 40 one zero",
         make<Node_CombAnd>(),
         {{"width_datain", ParamValue(40)}},
         {{"datain", m40 - 4}},
         {{"dataout", "0"}}},
        {"xor_sm 8 07",
         make<Node_CombXor_Sm>(),
         {{"width_datain", ParamValue(8)}},
         {{"datain", 0x07}},
         {{"dataout", "1"}}},
        {"xor_sm 8 03",
         make<Node_CombXor_Sm>(),
         {{"width_datain", ParamValue(8)}},
         {{"datain", 0x03}},
         {{"dataout", "0"}}},
        {"xor 40",
         make<Node_CombXor>(),
         {{"width", ParamValue(40)}},
         {{"datain", (uint64_t(1) << 39) | 3}},
         {{"dataout", "1"}}},
        {"or 40 high bit",
         make<Node_CombOr>(),
         {{"width_datain", ParamValue(40)}},
         {{"datain", uint64_t(1) << 39}},
         {{"dataout", "1"}}},
        {"or 48 unknown reads 0", make<Node_CombOr>(), {{"width_datain", ParamValue(48)}}, {}, {{"dataout", "0"}}},
        {"or_sm", make<Node_CombOr_Sm>(), {}, {{"datain", 2}}, {{"dataout", "1"}}},
        {"buftri off",
         make<Node_BufTri>(),
         {{"width", ParamValue(8)}},
         {{"datain", 0x5A}, {"enable", 0}},
         {{"dataout", "00"}}},
        {"buftri on",
         make<Node_BufTri>(),
         {{"width", ParamValue(8)}},
         {{"datain", 0x5A}, {"enable", 1}},
         {{"dataout", "5A"}}},
        {"bufdrn 40 nonzero",
         make<Node_BufDrn>(),
         {{"width", ParamValue(40)}},
         {{"datain", 5}},
         {{"dataout", "ZZZZZZZZZZ"}}},
        {"bufdrn zero", make<Node_BufDrn>(), {{"width", ParamValue(40)}}, {{"datain", 0}}, {{"dataout", "0000000000"}}},
        {"unsnadd_sm",
         make<Node_UnsnAdd_Sm>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 200}, {"datab", 100}, {"cin", 1}},
         {{"dataout", "2D"}, {"cout", "1"}}},
        {"unsnadd 40",
         make<Node_UnsnAdd>(),
         {{"width", ParamValue(40)}},
         {{"dataa", m40}, {"datab", 1}, {"cin", 0}},
         {{"dataout", "0000000000"}, {"cout", "1"}}},
        {"unsnadd 40 no carry",
         make<Node_UnsnAdd>(),
         {{"width", ParamValue(40)}},
         {{"dataa", 0x123456789A}, {"datab", 0x1111111111}, {"cin", 1}},
         {{"dataout", "23456789AC"}, {"cout", "0"}}},
        {"signadd -1 + -1",
         make<Node_SignAdd>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0xFF}, {"datab", 0xFF}, {"cin", 0}},
         {{"dataout", "FE"}, {"cout", "1"}}},
        {"signadd mixed widths",
         make<Node_SignAdd>(),
         {{"width_a", ParamValue(4)}, {"width_b", ParamValue(8)}, {"width_o", ParamValue(8)}},
         {{"dataa", 0xF}, {"datab", 0x10}, {"cin", 1}},
         {{"dataout", "10"}}},
        {"unsnaddsub minus",
         make<Node_UnsnAddSub>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 3}, {"datab", 5}, {"flag", 0}},
         {{"dataout", "FE"}}},
        {"unsnaddsub plus",
         make<Node_UnsnAddSub>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 3}, {"datab", 5}, {"flag", 1}},
         {{"dataout", "08"}}},
        {"unsnaddsub flag unconnected subtracts",
         make<Node_UnsnAddSub>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 9}, {"datab", 5}},
         {{"dataout", "04"}}},
        {"signaddsub",
         make<Node_SignAddSub>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0xFD}, {"datab", 5}, {"flag", 1}},
         {{"dataout", "02"}}},
        {"signaddsub wide",
         make<Node_SignAddSub>(),
         {{"width_a", ParamValue(8)}, {"width_b", ParamValue(8)}, {"width_o", ParamValue(40)}},
         {{"dataa", 0x80}, {"datab", 1}, {"flag", 0}},
         {{"dataout", "FFFFFFFF7F"}}},
        {"unsnmul",
         make<Node_UnsnMul>(),
         {{"width_a", ParamValue(8)}, {"width_b", ParamValue(8)}, {"width_o", ParamValue(16)}},
         {{"dataa", 200}, {"datab", 100}},
         {{"dataout", "4E20"}}},
        {"unsnmul wide",
         make<Node_UnsnMul>(),
         {{"width_a", ParamValue(16)}, {"width_b", ParamValue(48)}, {"width_o", ParamValue(64)}},
         {{"dataa", 0xFFFF}, {"datab", 0xFFFFFFFFFFFF}},
         {{"dataout", "FFFEFFFFFFFF0001"}}},
        {"signmul",
         make<Node_SignMul>(),
         {{"width_a", ParamValue(8)}, {"width_b", ParamValue(8)}, {"width_o", ParamValue(16)}},
         {{"dataa", 0xFD}, {"datab", 5}},
         {{"dataout", "FFF1"}}},
        {"unsndiv by zero",
         make<Node_UnsnDiv>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 7}, {"datab", 0}},
         {{"dataout", "00"}}},
        {"unsndiv cut dividend",
         make<Node_UnsnDiv>(),
         {{"width_a", ParamValue(8)}, {"width_b", ParamValue(8)}, {"width_o", ParamValue(4)}},
         {{"dataa", 200}, {"datab", 7}},
         {{"dataout", "1"}}},
        {"unsnmod",
         make<Node_UnsnMod>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 200}, {"datab", 7}},
         {{"dataout", "04"}}},
        {"signdiv",
         make<Node_SignDiv>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0xF9}, {"datab", 2}},
         {{"dataout", "FD"}}},
        {"signmod",
         make<Node_SignMod>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0xF9}, {"datab", 2}},
         {{"dataout", "FF"}}},
        {"signdiv by zero 32",
         make<Node_SignDiv>(),
         {{"width", ParamValue(32)}},
         {{"dataa", 9}, {"datab", 0}},
         {{"dataout", "XXXXXXXX"}}},
        {"abs -5",
         make<Node_Abs>(),
         {{"lpm_width", ParamValue(8)}},
         {{"data", 0xFB}},
         {{"result", "05"}, {"overflow", "0"}}},
        {"abs -128",
         make<Node_Abs>(),
         {{"lpm_width", ParamValue(8)}},
         {{"data", 0x80}},
         {{"result", "80"}, {"overflow", "1"}}},
        {"abs w1", make<Node_Abs>(), {}, {{"data", 1}}, {{"result", "1"}, {"overflow", "1"}}},
        {"abs positive 40",
         make<Node_Abs>(),
         {{"lpm_width", ParamValue(40)}},
         {{"data", 0x7FFFFFFFFF}},
         {{"result", "7FFFFFFFFF"}, {"overflow", "0"}}},
        {"abs negative 40",
         make<Node_Abs>(),
         {{"lpm_width", ParamValue(40)}},
         {{"data", 0xFFFFFFFFFE}},
         {{"result", "0000000002"}, {"overflow", "0"}}},
    });
}

// Three separate harnesses: the trace text of an adder, the trace text of a disabled buffer, and
// the messages posted when a small node is configured too wide.
TEST(LogicNodes, TracesAndLimits)
{
    Harness h;
    h.Make<Node_UnsnAdd_Sm>({{"width", ParamValue(8)}});
    // The first letter picks the width: cin is one bit, the two operands are eight.
    for (const char* p : {"dataa", "datab", "cin"})
        h.Drive(p, p[0] == 'c' ? 1 : 8);
    h.Set("dataa", 200);
    h.Set("datab", 100);
    h.Set("cin", 1);
    h.Settle();
    // The trace shows the wrapped sum with the carry apart: 200 + 100 + 1 = 301 = 256 + 45, hence
    // 45+cout. The carry in appears as the word cin, not as a number.
    EXPECT_EQ(*h.dut->TraceText(), "200 + 100 +cin  -->  45+cout");

    // Only enable is driven, since a disabled buffer does not need its data. The trace says Z,
    // although the table row for the same state reads 00 from dataout.
    Harness t;
    t.Make<Node_BufTri>({{"width", ParamValue(8)}});
    t.Drive("enable", 1);
    t.Set("enable", 0);
    t.Settle();
    EXPECT_EQ(*t.dut->TraceText(), "Disable  -->  Z");

    // Earlier messages would break the exact list compared below, so the queue is emptied before
    // the oversized nodes are built.
    messageQueue().clear();
    Harness s;
    // Building the nodes is enough to post the messages; nothing is settled or clocked. 40 bits is
    // too wide for the small OR and XOR, and 32 is already too wide for the small adder, though
    // the small AND works at 32 in the table above.
    s.Make<Node_CombOr_Sm>({{"width", ParamValue(40)}});
    s.Make<Node_CombXor_Sm>({{"width", ParamValue(40)}}, "x");
    s.Make<Node_UnsnAdd_Sm>({{"width", ParamValue(32)}}, "a");
    // The comparison covers the order as well as the texts: one message for each node, in the
    // order they were built.
    EXPECT_EQ(TakeMessages(MessageSeverity::InternalError),
              (std::vector<std::string>{"Small CombOr config exceeded size limits",
                                        "Small CombXor config exceeded size limits",
                                        "Small UnsnAdd configured with bitwidth beyond limits"}));
}

// A 40-bit signed division is accepted at build time with one error, then yields unknown digits
// instead of a quotient. The rest of the simulation must be able to go on around it.
TEST(LogicNodes, WideDivisionIsReportedAndUnknown)
{
    Harness h;
    h.Make<Node_SignDiv>({{"width", ParamValue(40)}});
    // Taking the messages also removes them, so the check at the end of the test sees only what
    // the evaluations added.
    EXPECT_EQ(TakeMessages(MessageSeverity::Error).size(), 1u);
    h.Drive("dataa", 40);
    h.Drive("datab", 40);
    h.Watch("dataout");
    // 100 / 7 is an ordinary division with a nonzero divisor, so the X digits below come from the
    // width and not from the operands.
    h.Set("dataa", 100);
    h.Set("datab", 7);
    // Several cycles make the node evaluate repeatedly, which shows both that it does not throw
    // and that the error is not repeated each time.
    EXPECT_NO_THROW(h.Cycle(3));
    EXPECT_EQ(h.Hex("dataout"), "XXXXXXXXXX");
    EXPECT_TRUE(TakeMessages(MessageSeverity::Error).empty());  // said once, at build time
}

// MuxSmall and Mux2to1 select bit by bit: a 1 in outputselect takes that bit from datab. With F0,
// 0F and select 3C, datab gives 0C and dataa gives C0, so CC. The selector ANDs data with mask and
// ORs the result: 6 and 4 share bit 2 and give 1, while B and 4 share none. The decoder sets the
// bit numbered by its input, so 2 gives 4, and 4 with only four outputs gives 0.
TEST(MuxNodes, TableOfCases)
{
    // A select past the data differs by node: Mux_Sm gives 0, as with select 6 over 6 bits, while
    // MuxConc gives X digits. MuxConc cuts data into words of lpm_width bits, counted from the low
    // end: word 2 of 321 in 4-bit words is 3. The select 80000000 matters because as a signed
    // 32-bit index it would be negative and so pass a check against the size alone.
    runCases({
        {"muxsmall",
         make<Node_MuxSmall>(),
         {{"array_width", ParamValue(8)}},
         {{"dataa", 0xF0}, {"datab", 0x0F}, {"outputselect", 0x3C}},
         {{"dataout", "CC"}}},
        {"mux2to1 40",
         make<Node_Mux2to1>(),
         {{"array_width", ParamValue(40)}},
         {{"dataa", 0x1111111111}, {"datab", 0x2222222222}, {"outputselect", 0xFF000000FF}},
         {{"dataout", "2211111122"}}},
        {"muxsimple b",
         make<Node_MuxSimple>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 5}, {"datab", 9}, {"outputselect", 1}},
         {{"dataout", "09"}}},
        {"muxsimple a",
         make<Node_MuxSimple>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 5}, {"datab", 9}, {"outputselect", 0}},
         {{"dataout", "05"}}},
        {"busmux2",
         make<Node_BusMux2>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0x12}, {"datab", 0x34}, {"select", 1}},
         {{"dataout", "34"}}},
        {"mux_sm 5",
         make<Node_Mux_Sm>(),
         {{"width", ParamValue(6)}},
         {{"datain", 0x20}, {"select", 5}},
         {{"dataout", "1"}}},
        {"mux_sm 6",
         make<Node_Mux_Sm>(),
         {{"width", ParamValue(6)}},
         {{"datain", 0x20}, {"select", 6}},
         {{"dataout", "0"}}},
        {"mux_sm 40",
         make<Node_Mux_Sm>(),
         {{"width_data", ParamValue(8)}, {"width_select", ParamValue(8)}},
         {{"datain", 0xFF}, {"select", 40}},
         {{"dataout", "0"}}},
        {"mux 40",
         make<Node_Mux>(),
         {{"width_data", ParamValue(40)}},
         {{"datain", uint64_t(1) << 39}, {"select", 39}},
         {{"dataout", "1"}}},
        {"muxconc",
         make<Node_MuxConc>(),
         {{"lpm_width", ParamValue(4)}, {"lpm_size", ParamValue(3)}, {"lpm_widths", ParamValue(2)}},
         {{"data", 0x321}, {"sel", 2}},
         {{"result", "3"}}},
        {"muxconc wide",
         make<Node_MuxConc>(),
         {{"lpm_width", ParamValue(36)}, {"lpm_size", ParamValue(2)}, {"lpm_widths", ParamValue(1)}},
         {{"data", 0x123456789A}, {"sel", 1}},
         {{"result", "000000001"}}},
        {"muxconc beyond",
         make<Node_MuxConc>(),
         {{"lpm_width", ParamValue(36)}, {"lpm_size", ParamValue(3)}, {"lpm_widths", ParamValue(2)}},
         {{"data", 0x321}, {"sel", 3}},
         {{"result", "XXXXXXXXX"}}},
        {"muxconc select top bit",
         make<Node_MuxConc>(),
         {{"lpm_width", ParamValue(36)}, {"lpm_size", ParamValue(3)}, {"lpm_widths", ParamValue(32)}},
         {{"data", 0x321}, {"sel", 0x80000000}},
         {{"result", "XXXXXXXXX"}}},
        {"selector hit",
         make<Node_Selector_Sm>(),
         {{"width_sel", ParamValue(4)}, {"width_data", ParamValue(4)}},
         {{"data", 6}, {"mask", 4}},
         {{"out", "1"}}},
        {"selector miss",
         make<Node_Selector_Sm>(),
         {{"width_sel", ParamValue(4)}, {"width_data", ParamValue(4)}},
         {{"data", 0xB}, {"mask", 4}},
         {{"out", "0"}}},
        {"selector wide",
         make<Node_Selector>(),
         {{"width_sel", ParamValue(40)}},
         {{"data", uint64_t(1) << 38}, {"mask", uint64_t(3) << 38}},
         {{"out", "1"}}},
        {"decoder 2",
         make<Node_Decoder>(),
         {{"width_i", ParamValue(3)}, {"width_o", ParamValue(4)}},
         {{"datain", 2}},
         {{"dataout", "4"}}},
        {"decoder 4",
         make<Node_Decoder>(),
         {{"width_i", ParamValue(3)}, {"width_o", ParamValue(4)}},
         {{"datain", 4}},
         {{"dataout", "0"}}},
        {"decoder 40",
         make<Node_Decoder>(),
         {{"width_i", ParamValue(6)}, {"width_o", ParamValue(40)}},
         {{"datain", 36}},
         {{"dataout", "1000000000"}}},
    });
}

// Covers what a table row cannot express: inputs with unknown bits, the number of messages over
// several cycles, and the trace text.
TEST(MuxNodes, UnknownsAndSelectBeyondData)
{
    Harness h;
    h.Make<Node_Mux2to1>({{"array_width", ParamValue(40)}});
    for (const char* p : {"dataa", "datab", "outputselect"})
        h.Drive(p, 40);
    h.Watch("dataout");
    // Set takes a plain number, which has no room for unknown bits, so this input is built as a
    // wide value and handed over with SetValue.
    VLIB_UINTEGER b = Value(0x0F0F0F0F0F, 40);
    b.set_unknown_word(0, 0xFF);  // unknown bits arrive as their value bits
    h.SetValue("datab", b);
    // All forty select bits are 1, so the whole result comes from datab, including the low eight
    // bits marked unknown. They read 0F, not X.
    h.Set("outputselect", (uint64_t(1) << 40) - 1);
    h.Settle();
    EXPECT_EQ(h.Hex("dataout"), "0F0F0F0F0F");

    Harness m;
    // The select is given 8 bits so that it can hold 45, a position that a 40-bit data input does
    // not have.
    m.Make<Node_Mux>({{"width_data", ParamValue(40)}, {"width_select", ParamValue(8)}});
    m.Drive("datain", 40);
    m.Drive("select", 8);
    m.Watch("dataout");
    // With the data all ones, reading any real data bit would give 1. The 0 expected below can
    // therefore only mean that the select was found to be out of range.
    m.Set("datain", ~uint64_t(0));
    m.Set("select", 45);
    EXPECT_NO_THROW(m.Cycle(2));
    EXPECT_EQ(m.Get("dataout"), 0u);
    EXPECT_EQ(TakeMessages(MessageSeverity::Error).size(), 1u);  // reported once

    Harness t;
    t.Make<Node_MuxSimple>({{"width", ParamValue(8)}});
    // outputselect is the one-bit port here, unlike in Mux2to1, where it is as wide as the data.
    for (const char* p : {"dataa", "datab", "outputselect"})
        t.Drive(p, p[0] == 'o' ? 1 : 8);
    t.Set("dataa", 5);
    t.Set("datab", 9);
    t.Set("outputselect", 1);
    t.Settle();
    EXPECT_EQ(*t.dut->TraceText(), "(5, 9)  sel B  -->  9");
}

// SHL extends its input to the output width before shifting: a 4-bit 9 becomes 09 and gives 12, or
// with sign extension F9 and gives F2. Rotations take the amount modulo the width, so 9 on 8 bits
// moves by 1: 81 becomes 03 to the left and C0 to the right. In the signed compare a 4-bit 9 is
// -7, which makes 3 the greater value.
TEST(ShiftNodes, TableOfCases)
{
    // The parameter fill and the port fill are two different things. The parameter set to 1 asks
    // for sign handling; the port supplies the bit shifted in. When the parameter is 1 the sign
    // wins: shr arithmetic has port fill 0 and still gives C0. The amount is 8 bits wide, so
    // shifts far past the data width can be tested.
    auto p = [](int in, int out, int fill) {
        return ParamTable{{"width_in", ParamValue(in)},
                          {"width_amount", ParamValue(8)},
                          {"width_out", ParamValue(out)},
                          {"fill", ParamValue(fill)}};
    };
    // An amount at or past the width leaves nothing but fill: 8 on 8 bits gives FF, 255 on 40 bits
    // gives zeros. In shl wide, 81 has bits 0 and 7 set; shifted by 33 they go to 33 and 40, bit
    // 40 is cut off, and the 33 places below are filled with ones, giving 03FFFFFFFF. The lpm aclr
    // row uses equal operands, so the three outputs it expects at 0 would otherwise be 1.
    runCases({
        {"shl fill 0",
         make<Node_SHL>(),
         p(8, 8, 0),
         {{"datain", 0x81}, {"amount", 1}, {"fill", 0}},
         {{"dataout", "02"}}},
        {"shl fill 1",
         make<Node_SHL>(),
         p(8, 8, 0),
         {{"datain", 0x81}, {"amount", 1}, {"fill", 1}},
         {{"dataout", "03"}}},
        {"shl all fill",
         make<Node_SHL>(),
         p(8, 8, 0),
         {{"datain", 0x81}, {"amount", 8}, {"fill", 1}},
         {{"dataout", "FF"}}},
        {"shl zero extend", make<Node_SHL>(), p(4, 8, 0), {{"datain", 0x9}, {"amount", 1}}, {{"dataout", "12"}}},
        {"shl sign extend", make<Node_SHL>(), p(4, 8, 1), {{"datain", 0x9}, {"amount", 1}}, {{"dataout", "F2"}}},
        {"shl huge amount",
         make<Node_SHL>(),
         p(40, 40, 0),
         {{"datain", 0x81}, {"amount", 0xFF}, {"fill", 0}},
         {{"dataout", "0000000000"}}},
        {"shl wide",
         make<Node_SHL>(),
         p(40, 40, 0),
         {{"datain", 0x81}, {"amount", 33}, {"fill", 1}},
         {{"dataout", "03FFFFFFFF"}}},
        {"shr logical",
         make<Node_SHR>(),
         p(8, 8, 0),
         {{"datain", 0x81}, {"amount", 1}, {"fill", 0}},
         {{"dataout", "40"}}},
        {"shr ones", make<Node_SHR>(), p(8, 8, 0), {{"datain", 0x81}, {"amount", 1}, {"fill", 1}}, {{"dataout", "C0"}}},
        {"shr arithmetic",
         make<Node_SHR>(),
         p(8, 8, 1),
         {{"datain", 0x81}, {"amount", 1}, {"fill", 0}},
         {{"dataout", "C0"}}},
        {"shr arithmetic wide",
         make<Node_SHR>(),
         p(40, 40, 1),
         {{"datain", 0x8000000000}, {"amount", 36}},
         {{"dataout", "FFFFFFFFF8"}}},
        {"rol", make<Node_ROL>(), {{"width", ParamValue(8)}}, {{"datain", 0x81}, {"amount", 9}}, {{"dataout", "03"}}},
        {"ror", make<Node_ROR>(), {{"width", ParamValue(8)}}, {{"datain", 0x81}, {"amount", 9}}, {{"dataout", "C0"}}},
        {"rol 40",
         make<Node_ROL>(),
         {{"width", ParamValue(40)}},
         {{"datain", 0x8000000001}, {"amount", 4}},
         {{"dataout", "0000000018"}}},
        {"cmple lt",
         make<Node_UnsnCmpLE>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 5}, {"datab", 5}, {"equ_ok", 0}},
         {{"out", "0"}}},
        {"cmple le",
         make<Node_UnsnCmpLE>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 5}, {"datab", 5}, {"equ_ok", 1}},
         {{"out", "1"}}},
        {"signcmple",
         make<Node_SignCmpLE>(),
         {{"width", ParamValue(8)}},
         {{"dataa", 0xFF}, {"datab", 1}, {"equ_ok", 0}},
         {{"out", "1"}}},
        {"lpm unsigned",
         make<Node_LpmCompare>(),
         {{"lpm_width", ParamValue(4)}},
         {{"dataa", 3}, {"datab", 9}},
         {{"alb", "1"}, {"aeb", "0"}, {"agb", "0"}, {"aleb", "1"}, {"aneb", "1"}, {"ageb", "0"}}},
        {"lpm signed",
         make<Node_LpmCompare>(),
         {{"lpm_width", ParamValue(4)}, {"lpm_representation", ParamValue(0, "SIGNED")}},
         {{"dataa", 3}, {"datab", 9}},
         {{"alb", "0"}, {"aeb", "0"}, {"agb", "1"}, {"aleb", "0"}, {"aneb", "1"}, {"ageb", "1"}}},
        {"lpm aclr",
         make<Node_LpmCompare>(),
         {{"lpm_width", ParamValue(4)}},
         {{"dataa", 3}, {"datab", 3}, {"aclr", 1}},
         {{"aeb", "0"}, {"aleb", "0"}, {"ageb", "0"}}},
    });
}

// Equality and order treat unknown bits differently, so two operands with the same value bits can
// be unequal while neither is less or greater.
TEST(ShiftNodes, LpmEqualityComparesUnknownBits)
{
    Harness h;
    h.Make<Node_LpmCompare>({{"lpm_width", ParamValue(40)}});
    h.Drive("dataa", 40);
    h.Drive("datab", 40);
    for (const char* o : {"alb", "aeb", "agb", "aneb"})
        h.Watch(o);
    VLIB_UINTEGER a = Value(0x55, 40), b = Value(0x55, 40);
    // The unknown bit sits in the second word, so a comparison that stopped after the first word
    // would miss it.
    b.set_unknown_word(1, 1);
    h.SetValue("dataa", a);
    h.SetValue("datab", b);
    h.Settle();
    // Equality sees the unknown bit and fails. The two order outputs below go by the value bits,
    // 55 against 55, and both stay 0.
    EXPECT_EQ(h.Get("aeb"), 0u);
    EXPECT_EQ(h.Get("aneb"), 1u);
    EXPECT_EQ(h.Get("alb"), 0u);
    EXPECT_EQ(h.Get("agb"), 0u);
}

// Follows one register through enable, preset, clear and asynchronous load. Each step starts from
// the value the last one left, so the order of the blocks matters.
TEST(RegisterNodes, ArrayRegister)
{
    Harness h;
    h.Make<Node_DFFE>({{"array_width", ParamValue(8)}});
    for (const char* p : {"datain", "ena", "preset", "clear", "aload", "adata"})
        h.Drive(p, 8);
    h.Watch("dataout");
    for (const char* p : {"preset", "clear", "aload", "adata"})
        h.Set(p, 0);
    // The enable works bit by bit: only the upper four bits may load, so FF on datain becomes F0.
    h.Set("ena", 0xF0);
    h.Set("datain", 0xFF);
    h.Settle();
    // Settling alone loads nothing. The trace already announces the next value, 240 or F0, which
    // the cycle below then makes real.
    EXPECT_EQ(h.Get("dataout"), 0u);
    EXPECT_EQ(*h.dut->TraceText(), "was 0  (seeing 255  enabled F0)  -->  will be 240 ");
    h.Cycle();
    EXPECT_EQ(h.Get("dataout"), 0xF0u);

    // Preset wins over clear and acts without a clock edge.
    h.Set("preset", 0x01);
    // Clear is raised on all eight bits, yet the result is F1: the old F0 with the preset bit
    // added. While a preset bit is on, clear is ignored for the whole register, not just for that
    // bit.
    h.Set("clear", 0xFF);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 0xF1u);
    // Clear has been on all along and acts as soon as preset is dropped.
    h.Set("preset", 0);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 0x00u);  // clear alone
    h.Set("clear", 0);
    // Raising only bit 0 of aload is enough to load all eight bits of adata.
    h.Set("aload", 1);
    h.Set("adata", 0x3C);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 0x3Cu);
    // While aload stays on, the output follows adata at each settle, without a clock edge.
    h.Set("adata", 0x42);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 0x42u);
    h.Set("aload", 0);
    h.Set("ena", 0xFF);
    h.Set("datain", 0x99);
    // The load is off again, so the value must come through the clock. The first edge can still
    // work with what was latched earlier; the later ones load 99.
    h.Cycle(3);
    EXPECT_EQ(h.Get("dataout"), 0x99u);
}

// Only datain is driven. The undriven enable must count as on for all forty bits, including those
// past the first 32, and the undriven preset, clear and load must count as off.
TEST(RegisterNodes, WideRegisterWithUnconnectedEnableLoadsEveryBit)
{
    Harness h;
    h.Make<Node_DFFE>({{"array_width", ParamValue(40)}});
    h.Drive("datain", 40);
    h.Watch("dataout");
    h.Set("datain", 0xABCDEF0123);
    h.Cycle();  // the first edge runs before the first settle
    h.Cycle();
    EXPECT_EQ(h.Hex("dataout"), "ABCDEF0123");
    // A value that is not yet loaded waits for the next edge.
    h.Set("datain", 0x1);
    // This settle changes no output, but it lets the register see the new input, so the single
    // cycle that follows is enough to load it.
    h.Settle();
    EXPECT_EQ(h.Hex("dataout"), "ABCDEF0123");
    h.Cycle();
    EXPECT_EQ(h.Hex("dataout"), "0000000001");
}

// The two one-bit storage nodes rank their asynchronous inputs in opposite ways: preset beats
// clear in the register, and clear beats preset in the latch.
TEST(RegisterNodes, SingleBitRegisterAndLatch)
{
    Harness h;
    h.Make<Node_DFFE_Bit>();
    for (const char* p : {"datain", "ena", "preset", "clear"})
        h.Drive(p, 1);
    h.Watch("dataout");
    h.Set("preset", 0);
    h.Set("clear", 0);
    h.Set("ena", 0);
    h.Set("datain", 1);
    h.Cycle(3);
    EXPECT_EQ(h.Get("dataout"), 0u);  // disabled: holds
    h.Set("ena", 1);
    // Two cycles are needed because the first edge runs before the new enable has been settled.
    h.Cycle(2);
    EXPECT_EQ(h.Get("dataout"), 1u);
    h.Set("datain", 0);
    // The register holds 1 and both controls go on together. A 1 afterwards shows that clear lost;
    // dropping preset then lets clear through.
    h.Set("preset", 1);
    h.Set("clear", 1);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 1u);  // preset wins
    h.Set("preset", 0);
    h.Settle();
    EXPECT_EQ(h.Get("dataout"), 0u);

    // The latch is tested without a clock: it follows datain while latch_enable is on and keeps
    // its last value when it is off.
    Harness l;
    l.Make<Node_Latch>();
    for (const char* p : {"datain", "latch_enable", "aclr", "apre"})
        l.Drive(p, 1);
    l.Watch("dataout");
    l.Set("aclr", 0);
    l.Set("apre", 0);
    l.Set("latch_enable", 1);
    l.Set("datain", 1);
    l.Settle();
    EXPECT_EQ(l.Get("dataout"), 1u);
    // Enable and data change before the same settle, so the latch must treat itself as closed and
    // not let the new 0 through.
    l.Set("latch_enable", 0);
    l.Set("datain", 0);
    l.Settle();
    EXPECT_EQ(l.Get("dataout"), 1u);  // closed: holds
    // The latch still holds 1 when both go on, so the 0 below can only come from clear.
    l.Set("aclr", 1);
    l.Set("apre", 1);
    l.Settle();
    EXPECT_EQ(l.Get("dataout"), 0u);  // clear wins over preset
}

// Two taps two stages apart make a line of four 8-bit stages. shiftout is the oldest stage, and
// taps packs one byte for each tap, the nearest one lowest.
TEST(RegisterNodes, ShiftTaps)
{
    Harness h;
    h.Make<Node_NrvShiftTaps>(
        {{"number_of_taps", ParamValue(2)}, {"tap_distance", ParamValue(2)}, {"width", ParamValue(8)}});
    h.Drive("shiftin", 8);
    h.Drive("clken", 1);
    h.Watch("shiftout");
    h.Watch("taps");
    h.Set("clken", 1);
    // Each edge takes the value latched in the settle before it.
    for (int v = 1; v <= 4; ++v) {
        h.Set("shiftin", v);
        h.Cycle();
    }
    h.Set("shiftin", 9);
    h.Cycle();  // pushes 4
    // The line now holds 4, 3, 2, 1 from newest to oldest. The first tap sits after two stages and
    // reads 3, the second after four and reads 1, so taps is 0103 and shiftout is 1.
    EXPECT_EQ(h.Get("shiftout"), 1u);
    EXPECT_EQ(h.Get("taps"), 0x0103u);
    h.Set("clken", 0);
    h.Cycle();  // pushes 9: the enable is latched at the settle after it
    // The enable is now latched as off, so these three edges move nothing. The line stays at 9, 4,
    // 3, 2, which gives taps 0204 and shiftout 2.
    h.Cycle(3);
    EXPECT_EQ(h.Get("shiftout"), 2u);
    EXPECT_EQ(h.Get("taps"), 0x0204u);
    messageQueue().clear();
    Harness bad;
    // A tap distance of 0 leaves no stages between taps. It is reported once in all, over the
    // build and both cycles.
    bad.Make<Node_NrvShiftTaps>({{"tap_distance", ParamValue(0)}});
    bad.Cycle(2);
    EXPECT_EQ(TakeMessages(MessageSeverity::Error).size(), 1u);
}

// With a depth of 2, a selected word shows after the second edge. Clear does not wait for an edge.
TEST(PipelinedNodes, MuxDelaysByItsDepth)
{
    Harness h;
    h.Make<Node_MuxPiped>({{"lpm_width", ParamValue(8)},
                           {"lpm_size", ParamValue(2)},
                           {"lpm_widths", ParamValue(1)},
                           {"lpm_pipeline", ParamValue(2)}});
    h.Drive("data", 16);
    h.Drive("sel", 1);
    h.Drive("clken", 1);
    h.Drive("aclr", 1);
    h.Watch("result");
    h.Set("clken", 1);
    h.Set("aclr", 0);
    // Two 8-bit words in one input: word 0 is AA and word 1 is BB, so sel 1 picks BB.
    h.Set("data", 0xBBAA);
    h.Set("sel", 1);
    h.Settle();  // latches BB before edge 1
    h.Cycle();  // edge 1
    EXPECT_EQ(h.Get("result"), 0u);
    h.Cycle();  // edge 2
    EXPECT_EQ(h.Get("result"), 0xBBu);
    h.Set("clken", 0);
    // Word 0 is now selected, so an AA in the result would show that the ring had moved while
    // disabled.
    h.Set("sel", 0);
    h.Cycle(3);
    EXPECT_EQ(h.Get("result"), 0xBBu);  // the ring stands still
    h.Set("aclr", 1);
    h.Settle();
    EXPECT_EQ(h.Get("result"), 0u);  // cleared at once
}

// The depth is counted in evaluations: with a depth of 2, a comparison shows two evaluations
// later. dataa changes before each cycle, so that each brings a new result to follow: equal, less,
// greater, less against the fixed 5.
TEST(PipelinedNodes, ComparatorMovesPerEnabledEvaluation)
{
    Harness h;
    h.Make<Node_LpmComparePiped>({{"lpm_width", ParamValue(8)}, {"lpm_pipeline", ParamValue(2)}});
    h.Drive("dataa", 8);
    h.Drive("datab", 8);
    h.Drive("aclr", 1);
    h.Watch("aeb");
    h.Watch("alb");
    h.Set("aclr", 0);
    h.Set("datab", 5);
    h.Set("dataa", 5);  // eval 1 computes EQ
    h.Cycle();
    EXPECT_EQ(h.Get("aeb"), 0u);
    h.Set("dataa", 1);  // eval 2
    h.Cycle();
    EXPECT_EQ(h.Get("aeb"), 0u);
    h.Set("dataa", 9);  // eval 3 shows eval 1's result
    h.Cycle();
    EXPECT_EQ(h.Get("aeb"), 1u);
    h.Set("dataa", 2);  // eval 4 shows eval 2's
    h.Cycle();
    EXPECT_EQ(h.Get("aeb"), 0u);
    EXPECT_EQ(h.Get("alb"), 1u);
    // alb has just been seen as 1, so the 0 after a settle with no edge shows that clear empties
    // the output directly.
    h.Set("aclr", 1);
    h.Settle();
    EXPECT_EQ(h.Get("alb"), 0u);
}

// Tags have a fixed width and are padded with spaces: MUX carries five of them. Code that prints
// or compares tags must keep the padding.
TEST(TypeTags, EveryTagHasEightCharacters)
{
    // The list is kept by hand, so a new tag is checked only once it has been added here.
    const char* tags[] = {
        Tag::kUnknown,      Tag::kPerimeterIn,
        Tag::kPerimeterOut, Tag::kAdapter,
        Tag::kDownshifter,  Tag::kCombOr,
        Tag::kCombOrSm,     Tag::kCombAnd,
        Tag::kCombAndSm,    Tag::kCombXor,
        Tag::kCombXorSm,    Tag::kBufTri,
        Tag::kBufDrn,       Tag::kUnsnAdd,
        Tag::kUnsnAddSm,    Tag::kSignAdd,
        Tag::kUnsnAddSub,   Tag::kSignAddSub,
        Tag::kUnsnMul,      Tag::kSignMul,
        Tag::kUnsnDiv,      Tag::kSignDiv,
        Tag::kUnsnMod,      Tag::kSignMod,
        Tag::kAbs,          Tag::kDFFE,
        Tag::kDFFEBit,      Tag::kLatch,
        Tag::kNrvShiftTaps, Tag::kMux2to1,
        Tag::kMuxSimple,    Tag::kMuxSmall,
        Tag::kBusMux2,      Tag::kMux,
        Tag::kMuxSm,        Tag::kMuxConc,
        Tag::kMuxPiped,     Tag::kSelector,
        Tag::kSelectorSm,   Tag::kDecoder,
        Tag::kSHL,          Tag::kSHR,
        Tag::kROL,          Tag::kROR,
        Tag::kUnsnCmpLE,    Tag::kSignCmpLE,
        Tag::kLpmCompare,   Tag::kLpmComparePiped,
        Tag::kNrvSyncRam,   Tag::kNorvaneSyncRam,
        Tag::kLpmMult,      Tag::kNrvAccumulate,
        Tag::kLpmAddSub,    Tag::kParallelAdd,
        Tag::kCounter,      Tag::kRamDP,
        Tag::kNrvMultAdd,   Tag::kGrayCounter,
        Tag::kSnglFifo,     Tag::kDualFifo,
    };
    for (const char* t : tags)
        EXPECT_EQ(std::strlen(t), 8u) << "'" << t << "'";
    Harness h;
    EXPECT_EQ(h.Make<Node_Mux>()->TypeTag(), "MUX     ");
    // The small and the general selector share one tag, so the tag alone cannot tell which of the
    // two was built.
    EXPECT_EQ(h.Make<Node_Selector_Sm>({}, "s")->TypeTag(), h.Make<Node_Selector>({}, "t")->TypeTag());
    messageQueue().clear();
    // Asking for a port that does not exist posts an error naming the node. Its text holds the tag
    // with its padding, which is why a space stands before the closing quote.
    h.Make<Node_CombOr_Sm>({}, "c")->FindPort("zz");
    EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::Error), "on 'COMB-OR 'node 'c'"));
}

}  // namespace
