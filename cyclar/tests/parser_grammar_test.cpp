// What the grammar builds: database nodes, ports, slices and parameters; the
// parser's port and clock queries; its working copy; the name-map reader.
#include "cyclar/vo_parser.h"
#include "cyclar/xml_map.h"
#include "netlist_support.h"

#include <gtest/gtest.h>

namespace {

// Runs small netlists through VoParser and checks the resulting QZC::SimDB, the status text and
// the message queue, then checks the XML name map that XmlMapCmc loads. The grammar tests other
// than the working-copy one go through parse(), which hands back a Parsed holding the database,
// the still living parser and the messages of that run. slicesOf() turns the connections of an
// input into sorted strings, so a whole port is compared at once. The name-map tests go through
// loadMap() and query the LibModule objects. Both helpers clear the shared message queue before
// the step under test, so leftovers from an earlier run cannot satisfy or spoil a check.
struct Parsed {
    // Member order matters: destruction runs in reverse, so the parser goes before the database it
    // holds a pointer to, and the directory goes last.
    nltest::TempDir dir;
    QZC::SimDB db;
    std::unique_ptr<VoParser> parser;
    std::vector<std::pair<int, std::string>> messages;
    // Parse() gives 1 for an accepted netlist and 0 where no module is found, so the initial 0
    // cannot pass for success.
    int result = 0;
};

std::unique_ptr<Parsed> parse(const std::string& text)
{
    // The object lives on the heap because the parser is given the address of p->db; returning the
    // unique_ptr moves the pointer and leaves that address valid.
    auto p = std::make_unique<Parsed>();
    const std::string path = p->dir.file("design.vo");
    nltest::writeFile(path, text);
    bool proceed = false;
    // Cleared before the constructor rather than before Parse(), so the messages taken below cover
    // construction as well.
    messageQueue().clear();
    p->parser = std::make_unique<VoParser>(path, nltest::exampleMap(), &p->db, proceed);
    p->result = p->parser->Parse();
    p->messages = nltest::takeMessages();
    return p;
}

// "low+width<-node.port[sourceLow]" per slice of an input, "~" when inverted.
std::vector<std::string> slicesOf(const QZC::SimDB& db, const std::string& node, const std::string& port)
{
    // "(top)" is this helper's own name for the database's top node; other names are looked up as
    // instances.
    const QZC::Node* n = node == "(top)" ? db.Top() : db.FindNode(node);
    EXPECT_NE(n, nullptr) << node;
    // A null check with EXPECT and an early return stands in for ASSERT, which needs a function
    // returning void. The test goes on with an empty list and reports a second mismatch.
    if (!n)
        return {};
    // The cast gives null both for a missing port and for one that is not an input, so either case
    // fails here. Design outputs such as y pass, since on the top node they are the side that
    // receives a value.
    auto* input = dynamic_cast<QZC::Input*>(n->FindPort(port));
    EXPECT_NE(input, nullptr) << node << "." << port;
    std::vector<std::string> out;
    if (!input)
        return out;
    input->ForEachSlice([&out](QZC::Slice* s) {
        // Example: low_bit 4, width 4, source ad.dataout from bit 0 gives "4+4<-ad.dataout[0]",
        // meaning that bits 4 to 7 of the input read bits 0 to 3 of the output.
        out.push_back(std::to_string(s->low_bit) + "+" + std::to_string(s->width) + "<-" + (s->inverted ? "~" : "") +
                      s->source->GetNode()->GetName() + "." + s->source->GetName() + "[" +
                      std::to_string(s->source_low_bit) + "]");
    });
    // Sorting makes the result independent of the order in which slices were added. It is an order
    // of text, not of numbers: a slice at bit 10 would come before one at bit 2, and expected
    // lists must follow that.
    std::sort(out.begin(), out.end());
    return out;
}

// Two tests share this text. The header names b before a and y before z while the declarations run
// z, clk, a, b, y, so a result in declaration order is told apart from one in header order. The
// unbalanced parenthesis after endmodule would break the parse if it were read.
const char* kMix = R"(
// header ports out of declaration order, wires, every expression form
`timescale 1 ps / 1 ps
module mix (clk, b, a, y, z);
output [3:0] z;
input clk;
input [7:0] a;
input [7:0] b;
output [7:0] y;
wire [7:0] bw;
wire [7:0] bw2;
wire [7:0] s;
wire [7:0] q;
wire c;
assign bw = b;
assign bw2 = bw;
fb_add ad (.a(a), .b(~bw2[7:0]), .ci(1'b1), .s(s), .co(c));
defparam ad.width = 8;
fb_dff r (.d({s[3:0], 2{1'b1}, (~a[1]), c}), .ena({8{1'b1}}), .clk(clk), .q(q));
defparam r.width = 8;
assign y = q, z = {s[7:5], 1'b0};
endmodule
text after endmodule is never read ( ;
)";

TEST(NetlistGrammar, BuildsNodesPortsAndSlices)
{
    auto p = parse(kMix);
    // ASSERT stops the test here, because the lookups below dereference what they find and would
    // crash on a database that was not built.
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    EXPECT_EQ(p->parser->GetStatus(), "0");
    const QZC::SimDB& db = p->db;
    EXPECT_EQ(db.NodeCount(), 2);
    const QZC::Node* ad = db.FindNode("ad");
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->type_code, 4);
    EXPECT_EQ(ad->origin, 1);
    // The defparam stands after the instance in the text, so its value has to reach a node that
    // was already declared.
    ASSERT_NE(ad->FindParam("width"), nullptr);
    EXPECT_EQ(ad->FindParam("width")->value.int_value, 8);
    EXPECT_EQ(ad->FindPort("dataout")->width, 8);
    EXPECT_TRUE(ad->FindPort("dataout")->IsOutput());
    EXPECT_EQ(ad->FindPort("datab")->width, 8);
    // A name without a range connects its full width; a design input
    // assigned to a wire drives it, through the wire's alias as well.
    EXPECT_EQ(slicesOf(db, "ad", "dataa"), (std::vector<std::string>{"0+8<-(top).a[0]"}));
    // The connection reads ~bw2[7:0], bw2 is assigned from bw, and bw from b. Both wires vanish
    // from the result, which leaves design input b with the inversion on the slice.
    EXPECT_EQ(slicesOf(db, "ad", "datab"), (std::vector<std::string>{"0+8<-~(top).b[0]"}));
    EXPECT_EQ(slicesOf(db, "ad", "cin"), (std::vector<std::string>{"0+1<-(top).(one)[0]"}));
    // The last element lands on bit 0.
    EXPECT_EQ(db.FindNode("r")->FindPort("datain")->width, 8);
    // Counting from the right of the concatenation: c is bit 0, ~a[1] is bit 1, the two repeated
    // ones are bits 2 and 3, and s[3:0] fills bits 4 to 7, which makes the width of 8 checked
    // above.
    EXPECT_EQ(slicesOf(db, "r", "datain"), (std::vector<std::string>{"0+1<-ad.cout[0]", "1+1<-~(top).a[1]",
                                                                     "2+2<-(top).(one)[0]", "4+4<-ad.dataout[0]"}));
    EXPECT_EQ(slicesOf(db, "r", "ena"), (std::vector<std::string>{"0+8<-(top).(one)[0]"}));
    EXPECT_EQ(slicesOf(db, "(top)", "y"), (std::vector<std::string>{"0+8<-r.dataout[0]"}));
    // 1'b0 is the last element and takes bit 0, so s[7:5] moves to bits 1 to 3 and its source
    // starts at bit 5 of the adder's output.
    EXPECT_EQ(slicesOf(db, "(top)", "z"), (std::vector<std::string>{"0+1<-(top).(zero)[0]", "1+3<-ad.dataout[5]"}));
    // The clock is collected, not connected, and is no design port.
    EXPECT_EQ(db.FindNode("r")->FindPort("clk"), nullptr);
    EXPECT_EQ(db.FindTopPort("clk"), nullptr);
    EXPECT_EQ(db.FindTopPort("a")->width, 8);
}

// A sized constant is its bit zero-extended, as Verilog reads it: slices of
// "(one)" where a bit is one, of "(zero)" elsewhere; a wire assigned an
// expression reads its bits, inverted where a reader inverts them; ones
// wider than 32 bits are stored as inverted zeros.
TEST(NetlistGrammar, ConstantsAreTheirBitZeroExtended)
{
    // t is 40 bits wide but assigned a one-bit constant, so bit 0 is one and bits 1 to 39 are
    // zero; w has 40 ones. The readers d to g then take ranges of these wires, some of them
    // inverted.
    auto p = parse("module k(a, b, c, d, e, f, g);\ninput [7:0] a;\noutput [7:0] b;\noutput [7:0] c;\n"
                   "output [38:0] d;\noutput [38:0] e;\noutput [7:0] f;\noutput [5:0] g;\n"
                   "wire [39:0] t;\nwire [39:0] w;\nwire [7:0] x;\n"
                   "assign b = 8'b1, c = {2{4'b 1}}, t = 1'b1, w = {40{1'b1}}, x = {~a[7:4], 4'b0};\n"
                   "assign d = ~t[38:0], e = ~w[39:1], f = t[39:32], g = x[6:1];\nendmodule\n");
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    const std::string one = "(top).(one)[0]", zero = "(top).(zero)[0]";
    // For d, ~t[38:0] gives zero at bit 0 and 38 ones above it; that run is wider than 32, hence
    // the inverted "(zero)". For e, 39 inverted ones are plain zeros. For g, x[6:1] takes three
    // bits of the 4'b0 and then x[4] to x[6], which are ~a[4] to ~a[6].
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"b", {"0+1<-" + one, "1+7<-" + zero}},
        {"c", {"0+1<-" + one, "1+3<-" + zero, "4+1<-" + one, "5+3<-" + zero}},
        {"d", {"0+1<-" + zero, "1+38<-~" + zero}},
        {"e", {"0+39<-" + zero}},
        {"f", {"0+8<-" + zero}},
        {"g", {"0+3<-" + zero, "3+3<-~(top).a[4]"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(slicesOf(p->db, "(top)", row.first), row.second) << row.first;
}

// A cell output drives the bits its connection names: a part-select, a
// bit, a concatenation of them, its last element from the output's bit 0;
// bits nothing drives are read as no slice, with a warning.
TEST(NetlistGrammar, OutputsDriveTheBitsTheyName)
{
    // v is declared [11:4], so its indexes do not start at zero. The sum output is spread over
    // {v[5:4], x, v[11]}: sum bit 0 drives v[11], bit 1 drives x, bit 2 drives v[4] and bit 3
    // drives v[5].
    auto p = parse("module o(a, s, y, z, c);\ninput [7:0] a;\ninput s;\noutput [7:0] y;\noutput [3:0] z;\n"
                   "output [5:0] c;\nwire [15:0] w;\nwire [11:4] v;\nwire x;\n"
                   "fb_mux2 m (.a(a), .b(~a), .s(s), .y(w[11:4]));\n"
                   "fb_and r (.a(a), .y(w[0]));\n"
                   "fb_add ad (.a(a[3:0]), .b(a[7:4]), .ci(s), .s({v[5:4], x, v[11]}), .co(w[15]));\n"
                   "assign y = w[11:4], z = {w[15], w[0], v[4], x}, c = w[15:10];\nendmodule\n");
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    const QZC::SimDB& db = p->db;
    EXPECT_EQ(db.FindNode("m")->FindPort("dataout")->width, 8);
    // The width follows from the four bits named in the concatenation, although they belong to two
    // different wires.
    EXPECT_EQ(db.FindNode("ad")->FindPort("dataout")->width, 4);
    EXPECT_EQ(db.FindNode("r")->FindPort("dataout")->width, 1);
    EXPECT_EQ(slicesOf(db, "(top)", "y"), (std::vector<std::string>{"0+8<-m.dataout[0]"}));
    // z is {w[15], w[0], v[4], x} read from the right: x is sum bit 1, v[4] is sum bit 2, w[0]
    // comes from r and w[15] from the carry. The two sum bits stay separate slices here.
    EXPECT_EQ(slicesOf(db, "(top)", "z"), (std::vector<std::string>{"0+1<-ad.dataout[1]", "1+1<-ad.dataout[2]",
                                                                    "2+1<-r.dataout[0]", "3+1<-ad.cout[0]"}));
    // c reads w[15:10]. Bits 10 and 11 come from the mux, whose output begins at w[4], so they are
    // its bits 6 and 7. w[12] to w[14] have no driver and leave c bits 2 to 4 without a slice;
    // w[15] is the carry.
    EXPECT_EQ(slicesOf(db, "(top)", "c"), (std::vector<std::string>{"0+2<-m.dataout[6]", "5+1<-ad.cout[0]"}));
    EXPECT_EQ(p->messages, (std::vector<std::pair<int, std::string>>{
                               {int(MessageSeverity::Warning), "Wire 'w' read at line 13 has bits without a driver; "
                                                               "the bits they feed stay unconnected"}}));
}

TEST(NetlistGrammar, PortQueriesFollowTheHeaderOrder)
{
    auto p = parse(kMix);
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    const VoParser& v = *p->parser;
    EXPECT_EQ(v.TopLevelName(), "mix");
    // The header lists three inputs, but clk is used as a clock and is left out of the count and
    // of the index order.
    ASSERT_EQ(v.CountInputs(), 2);
    ASSERT_EQ(v.CountOutputs(), 2);
    EXPECT_EQ(v.InputName(0), "b");
    EXPECT_EQ(v.InputName(1), "a");
    EXPECT_EQ(v.OutputName(0), "y");
    EXPECT_EQ(v.OutputName(1), "z");
    EXPECT_EQ(v.OutputWidth(1), 4);
    EXPECT_TRUE(v.InputIsBus(0));
    // With two ports on either side, -1 and 2 are the first indexes outside the range. The queries
    // answer with an error name, width 0 or false instead of failing.
    for (int n : {-1, 2}) {
        EXPECT_EQ(v.InputName(n), "***ERR***");
        EXPECT_EQ(v.InputWidth(n), 0);
        EXPECT_FALSE(v.OutputIsBus(n));
    }
    EXPECT_EQ(v.CountClocks(), 1);
    // The list puts a space after a name, the last one included.
    EXPECT_EQ(v.ClockNames(), "clk ");
    EXPECT_EQ(v.TopClockName(), "clk");
    EXPECT_EQ(v.InternalClockNames(), "");
    // Severities are compared as numbers, so anything below Warning is let through; one clock
    // driven from a design port must raise no complaint.
    for (const auto& m : p->messages)
        EXPECT_LT(m.first, int(MessageSeverity::Warning)) << m.second;
}

TEST(NetlistGrammar, ClockNotesNameEveryClock)
{
    // Shared start of the netlists: c1 and c2 are design inputs and can be top clocks, while g and
    // h are wires that the rows drive from gates to make internal clocks.
    const std::string head = "module k(c1, c2, d, q);\ninput c1;\ninput c2;\ninput d;\noutput q;\nwire w;\nwire v;\n"
                             "wire g;\nwire h;\n";
    struct Row {
        std::string body;
        int severity;
        std::string text;
    };
    // The first row clocks two registers with c1, yet c1 is counted and listed once. The other two
    // differ in having one or two derived clocks, which switches "signal" to "signals".
    const std::vector<Row> rows = {
        {"fb_dff r1 (.d(d), .clk(c1), .q(w));\nfb_dff r2 (.d(w), .clk(c2), .q(v));\nfb_dff r3 (.d(v), .clk(c1), "
         ".q(g));\nassign q = g;\n",
         int(MessageSeverity::Warning),
         "'k' is a multiple (2) clock system, but will be simulated as a single clock system.\nk clocks:\n\tc1 c2 \n"},
        {"fb_dff r1 (.d(d), .clk(g), .q(w));\nfb_and a1 (.a(d), .y(g));\nassign q = w;\n", int(MessageSeverity::Error),
         "'k' includes 1 internally derived clock signal.\nIt will be simulated as a single clock system, so may not "
         "give correct simulation results.\nk intenal clocks:\n\tg "},
        {"fb_dff r1 (.d(d), .clk(g), .q(w));\nfb_dff r2 (.d(w), .clk(h), .q(v));\nfb_and a1 (.a(d), .y(g));\n"
         "fb_and a2 (.a(d), .y(h));\nassign q = v;\n",
         int(MessageSeverity::Error),
         "'k' includes 2 internally derived clock signals.\nIt will be simulated as a single clock system, so may "
         "not give correct simulation results.\nk intenal clocks:\n\tg h "},
    };
    for (const Row& row : rows) {
        auto p = parse(head + row.body + "endmodule\n");
        // Even the rows that report an Error severity must parse: the clock notes do not stop the
        // database from being built.
        ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
        bool found = false;
        // Other messages may accompany the note, so the test searches for an exact match of
        // severity and text.
        for (const auto& m : p->messages)
            found = found || (m.first == row.severity && m.second == row.text);
        EXPECT_TRUE(found) << row.body;
    }
    // A clock on a constant is ignored; ports without a connection are left
    // open and make no database port.
    auto p = parse(head + "fb_dff r1 (.d(), .clk(1'b0), .q(w));\nassign q = w;\nendmodule\n");
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    EXPECT_EQ(p->parser->CountClocks(), 0);
    EXPECT_EQ(p->parser->TopClockName(), "");
    EXPECT_EQ(p->db.FindNode("r1")->FindPort("datain"), nullptr);
}

TEST(NetlistGrammar, ParametersAndRepeatedNames)
{
    // Here fb_and's width is stored under the mapped name width_datain, unlike fb_add's in the
    // first test. The second instance reuses the name u with another cell type after the parameter
    // was set, so the value 3 must survive the update.
    auto p = parse("module m(a, y);\ninput a;\noutput y;\nwire w;\nfb_and u (.a(a), .y(w));\n"
                   "defparam u.width = 1, u.width = 3;\nfb_or u (.a(a));\nassign y = w;\nendmodule\n");
    ASSERT_EQ(p->result, 1) << p->parser->GetStatus();
    const QZC::Node* u = p->db.FindNode("u");
    // The later value replaces the earlier; a repeated instance name updates
    // the node the database already has, and the database reports it.
    EXPECT_EQ(u->FindParam("width_datain")->value.int_value, 3);
    EXPECT_EQ(u->type_code, 3);
    EXPECT_EQ(p->db.NodeCount(), 1);
    bool reported = false;
    for (const auto& m : p->messages)
        reported = reported || m.second.find("Namespace collision") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(NetlistGrammar, TheNetlistIsOnlyReadAndTheWorkingCopyIsRemoved)
{
    nltest::TempDir dir;
    // The text has no line end after endmodule, while the working copy is expected to gain one.
    const std::string netlist = dir.file("top.vo");
    const std::string text = "module m(a, y);\ninput a;\noutput y;\nassign y = a;\nendmodule";
    nltest::writeFile(netlist, text);
    // A file of the user's that an older working name would have hit.
    nltest::writeFile(netlist + "qzc.vo", "keep");
    std::string working;
    // The second pass never calls Parse(), which shows that making the copy belongs to the
    // constructor and removing it to the destructor.
    for (bool parseIt : {true, false}) {
        QZC::SimDB db;
        bool proceed = false;
        {
            VoParser parser(netlist, nltest::exampleMap(), &db, proceed);
            // Taken while the parser lives, because the path is needed after the inner scope has
            // destroyed it.
            working = parser.WorkingCopyPath();
            ASSERT_FALSE(working.empty());
            EXPECT_EQ(working.find(dir.path()), std::string::npos) << "the copy must not sit beside the netlist";
            EXPECT_EQ(nltest::readFile(working), text + "\n");
            if (parseIt) {
                EXPECT_EQ(parser.Parse(), 1) << parser.GetStatus();
            }
        }
        EXPECT_FALSE(nltest::exists(working));
    }
    EXPECT_EQ(nltest::readFile(netlist), text);
    EXPECT_EQ(nltest::readFile(netlist + "qzc.vo"), "keep");
    EXPECT_FALSE(nltest::exists(netlist + "dctr.vo"));

    // A missing netlist parses as an empty one.
    QZC::SimDB db;
    bool proceed = false;
    VoParser parser(dir.file("absent.vo"), nltest::exampleMap(), &db, proceed);
    // The constructor sets proceed to true even for an absent file; the failure shows up in
    // Parse(), as a missing module keyword.
    EXPECT_TRUE(proceed);
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_EQ(parser.GetStatus(), "No 'module' keyword found in design");
    // This test does not take its messages, so it empties the queue for whichever test runs next.
    messageQueue().clear();
}

// ---- Name map -----------------------------------------------------------------

std::unique_ptr<XmlMapCmc> loadMap(const nltest::TempDir& dir, const std::string& text, int expected = 1)
{
    // The file name is fixed, so a second call with the same directory overwrites the map written
    // before.
    const std::string path = dir.file("map.xml");
    nltest::writeFile(path, text);
    auto map = std::make_unique<XmlMapCmc>(path);
    // Cleared after construction, so what remains in the queue comes from Load().
    messageQueue().clear();
    EXPECT_EQ(map->Load(), expected) << text;
    return map;
}

// Names are repeated on purpose: d is an input twice and then a clock, and w is mapped twice, to
// show which entry wins in each case.
const std::string kCell = R"(<Module VName="cell" TypeCode="105">
  <PortSection>
    <InpPort VName="d" CName="data"/>
    <InpPort VName="d" CName="second"/>
    <ClkPort VName="d" CName="clock"/>
    <OutPort VName="q" CName="result"/>
  </PortSection>
  <ParameterSection n_Parameters="2">
    <Param VName="w" CName="width"/>
    <Param VName="w" CName="width_b"/>
  </ParameterSection>
</Module>
)";

TEST(NetlistNameMap, ReadsModulesPortsAndParameters)
{
    nltest::TempDir dir;
    // The second cell also carries an unknown attribute, which must not stop the load.
    auto map = loadMap(dir, kCell + R"(<Module VName="cell" TypeCode="7" extra="x">
<ParameterSection n_Parameters="0">
<Param VName="ignored" CName="x"/>
</Module>
<Module VName="a" TypeCode="1"></Module> rest of this line is not read <Module VName="b">
<Module VName="dropped" TypeCode="2">
<Module VName="last" TypeCode="3">
</Module>
)");
    ASSERT_TRUE(map->HasModule("cell"));
    // The later module of a name replaces the earlier one.
    EXPECT_EQ(map->GetModule("cell")->TypeCode(), 7u);
    // A line with "</Module>" only closes: neither module opened on it counts.
    EXPECT_FALSE(map->HasModule("a"));
    EXPECT_FALSE(map->HasModule("b"));
    // "dropped" is still open when "last" begins. The new opening discards it, and the single
    // closing line completes "last".
    EXPECT_FALSE(map->HasModule("dropped"));
    EXPECT_TRUE(map->HasModule("last"));
    EXPECT_EQ(map->GetModule("none"), nullptr);
    // A section declared empty opens nothing.
    EXPECT_EQ(map->GetModule("cell")->MapParam("ignored"), "");

    auto first = loadMap(dir, kCell);
    LibModule* cell = first->GetModule("cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->TypeCode(), 105u);
    // For port names the first entry wins, so "second" and "clock" do not replace "data";
    // parameters go the other way, and "width_b" replaces "width".
    EXPECT_EQ(cell->MapInputPort("d"), "data");
    EXPECT_TRUE(cell->IsClockPort("d"));  // the flag of the last entry
    EXPECT_TRUE(cell->IsInputPort("d"));
    EXPECT_FALSE(cell->IsOutputPort("d"));
    EXPECT_EQ(cell->MapOutputPort("q"), "result");
    // Lookups are by direction: q exists as an output, so asking for it as an input gives the
    // empty string, as an unknown name does.
    EXPECT_EQ(cell->MapInputPort("q"), "");
    EXPECT_EQ(cell->MapParam("w"), "width_b");
}

TEST(NetlistNameMap, MalformedFilesAreRefused)
{
    nltest::TempDir dir;
    const std::vector<std::string> bad = {
        "",
        "<Module VName=\"x\" TypeCode=\"1\">\n",  // never closed
        "<Module VName=\"x\" TypeCode=\"1\">\n</Module>",  // the last line has no line end
        "<Module VName=\"x\" TypeCode=\"1\">\n" + std::string(5000, ' ') + "\n</Module>\n",  // over-long line
    };
    for (const std::string& text : bad) {
        // The returned map is dropped at once; what counts is the -1 checked inside loadMap() and
        // the message left behind.
        loadMap(dir, text, -1);
        auto messages = nltest::takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].second, "Incorrect CyclarC XML Mapping file format : " + dir.file("map.xml"));
    }
    // Built directly, since loadMap() would create the file. An unopened file has its own message,
    // distinct from the format error above.
    XmlMapCmc missing(dir.file("none.xml"));
    EXPECT_EQ(missing.Load(), -1);
    auto messages = nltest::takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(int(MessageSeverity::Error), "Unable to open " + dir.file("none.xml")));
}

}  // namespace
