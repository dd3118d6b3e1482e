// Every grammar error from a minimal bad netlist: the parse fails with the
// error's own text as its status, exactly, and posts it as a fatal error.
#include "cyclar/vo_errors.h"
#include "cyclar/vo_parser.h"
#include "netlist_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The status of parsing text with the bundled name map.
std::string statusOf(const std::string& text, const std::string& map = nltest::exampleMap())
{
    // Declared first and so destroyed last, which keeps the netlist file in place for as long as
    // the parser lives.
    nltest::TempDir dir;
    const std::string path = dir.file("bad.vo");
    nltest::writeFile(path, text);
    QZC::SimDB db;
    // Starts as false, so the check below shows that the constructor itself set it.
    bool proceed = false;
    VoParser parser(path, map, &db, proceed);
    EXPECT_TRUE(proceed);
    // Emptied after construction, so only what Parse posts can satisfy the search below.
    messageQueue().clear();
    // Parse returns 0 on failure and 1 on success. EXPECT is used so that the status is still
    // compared by the caller and the netlist is printed when a bad text is accepted.
    EXPECT_EQ(parser.Parse(), 0) << text;
    auto messages = nltest::takeMessages();
    // Looks for one fatal message whose text equals the status exactly. Other messages in the
    // queue are allowed, as the function checks that the error was posted and not that it was the
    // only one.
    bool posted = false;
    for (const auto& m : messages)
        posted = posted || (m.first == int(MessageSeverity::FatalError) && m.second == parser.GetStatus());
    EXPECT_TRUE(posted) << text;
    return parser.GetStatus();
}

const std::string H = "module m(a, y);\ninput a;\noutput y;\n";
const std::string U = H + "fb_and u (.a(a));\n";

// The texts as the system states them, written out here so that a wrong
// constant in the code fails.
const std::string kUnknownType = "The design contains a block of unsupported type 'nosuch'.\nThis was either "
                                 "instantiated directly, or inferred by the\nBrisal software.";

// Most rows stop right after the broken statement, because the parser reports the first error and
// never gets to the absent endmodule. Take care that each text holds just the one mistake, or an
// earlier error will answer in its place.
TEST(NetlistGrammarErrors, EachRuleFailsWithItsOwnText)
{
    // Some rows sit on a limit: [1048576:0] is 1048577 bits, one more than the widest port, and a
    // module name of 1025 letters does not count as a name. A declaration names a single port, so
    // input a, b fails at the comma. The space after \x04 ends the escape; without it the e of
    // endmodule would be read as another hex digit.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"wire x;", "No 'module' keyword found in design"},
        {"module (a);", "Expected a name identifier after keyword 'module'"},
        {"module " + std::string(1025, 'a') + "(b);", "Expected a name identifier after keyword 'module'"},
        {"module m a);", "Expected an opening parenthesis"},
        {"module m();", "Expected module port name identifier"},
        {"module m(a;", "Expected a closing parenthesis"},
        {"module m(a) input a;", "Expected a semicolon / end of statement"},
        {"module m(a, b);\ninput a, b;", "Expected a semicolon / end of statement"},
        {"module m(a);\ninout a;", "Bidirectional ports are not currently supported"},
        {"module m(a);\nwire a;", "Expected either input or output declaration"},
        {"module m(d);\ninput [8:1] d;", "Module I/O port declaration bit ranges should be anchored at zero"},
        {"module m(d);\ninput [0:7] d;", "Bit range error; first value in range cannot be less than second"},
        {"module m(d);\ninput [x] d;", "Bit slice must be specified by a number"},
        {"module m(d);\ninput [7:0 d;", "Expected a closing bracket"},
        {"module m(d);\ninput [7:0] ;", "Expected module port name identifier"},
        {"module m(d);\ninput [1048576:0] d;", "Bit range or connection is wider than the simulator supports"},
        {H + "wire ;", "Expected a name identifier for a wire"},
        {H + "assign y = a;\nwire w;\nendmodule", "Expected 'endmodule' keyword; further declarations unrecognized"},
        {H + "\x04 endmodule", "Expected 'endmodule' keyword; further declarations unrecognized"},
        {H + "fb_and (.a(a));", "Expected an identifier naming a module instantiation"},
        {H + "nosuch u (.a(a));", kUnknownType},
        {H + "fb_and u .a(a);", "Expected an opening parenthesis"},
        {H + "fb_and u (a);", "Expected a leading period, thinking this was a port name"},
        {H + "fb_and u (.(a));", "Expected a port identifier as part of a port connection"},
        {H + "fb_and u (.a a);", "Expected an opening parenthesis"},
        {H + "fb_and u (.a(a;", "Expected a closing parenthesis"},
        {H + "fb_and u (.a(a) ;", "Expected a closing parenthesis"},
        {H + "fb_and u (.a(a)) endmodule", "Expected a semicolon / end of statement"},
        {H + "fb_and u (.a(~));", "Expected a source identifier as part of a port connection"},
        {H + "fb_and u (.a((a, a)));", "Mismatched parentheses (lacking closure) in port expression"},
        {H + "fb_and u (.a(2{a));", "Expected a closing brace at end of concatenation notation"},
        {H + "fb_and u (.a(" + std::string(300, '{') + "a" + std::string(300, '}') + "));",
         "Concatenations are nested too deeply"},
        {H + "fb_and u (.a(2000000{a}));", "Bit range or connection is wider than the simulator supports"},
        {H + "fb_and u (.zz(a));", "Unrecognized port 'zz'; see module definition in XML map"},
        {H + "fb_and u (.a(a), .y(1'b0));", "Output port connected to a literal; outputs must drive wires"},
        {H + "fb_and u (.a(a), .y(nowire));", "Output port connected to name not declared as a wire?"},
        {H + "fb_and u (.a(nosuch));", "Unable to resolve name 'nosuch' as a wire or I/O"},
        {U + "defparam other.width = 1;", "Parameters must refer to node immediately prior to defparam block"},
        {U + "defparam ;", "Expected an identifier naming a module instantiation"},
        {U + "defparam u width = 1;", "Malformed param name; expected 'identifier period identifier' form"},
        {U + "defparam u.1 = 1;", "Expected a param identifier as part of parameter specification"},
        {U + "defparam u.zz = 1;", "Parameter name 'zz' is unknown; see definition in XML map"},
        {U + "defparam u.width 1;", "Expected equals sign in assignment"},
        {U + "defparam u.width = -1;", "Expected either a number or string literal as parameter value"},
        {U + "defparam u.width = 1 endmodule", "Expected a semicolon / end of statement"},
        {H + "assign y a;", "Expected equals sign in assignment"},
        {H + "assign = a;", "Expected module port name identifier"},
        {H + "assign y = a endmodule", "Expected a semicolon / end of statement"},
        {H + "wire w1;\nwire w2;\nwire w3;\nassign w2 = w1;\nassign w3 = w2;\nendmodule",
         "Unable to find port 'w2' when wiring up connections"},
        {H + "assign q = a;\nendmodule", "Unable to find design output 'q' specified in assign block"},
    };
    // The whole text is compared, so a change of wording or of a line break fails the row. The
    // loop goes on after a failure and prints the netlist at fault.
    for (const auto& row : rows)
        EXPECT_EQ(statusOf(row.first), row.second) << "netlist:\n" << row.first;
}

// A constant of another form than N'b0 or N'b1 (a width of 0 or past the
// widest port, no width, several digits, another base), and a second
// module, are refused by name, with what is taken and the line.
TEST(NetlistGrammarErrors, ConstantsAndModulesItDoesNotTakeAreNamed)
{
    // The three endings cover a connection, a replication count and a parameter value. Each stops
    // after the word line, so that a row can add its own number and closing parenthesis.
    const std::string connection = "; a connection takes N'b0 or N'b1, N from 1 to 1048576 (line ";
    const std::string replication = "; a replication of a constant takes a count from 1 (line ";
    const std::string parameter = "; a parameter value is a decimal number or a string literal (line ";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {H + "fb_and u (.a(8'b01010101));", "Constant 8'b01010101 is not supported" + connection + "4)"},
        {H + "fb_and u (.a(0'b1));", "Constant 0'b1 is not supported" + connection + "4)"},
        {H + "fb_and u (.a({a,\n 8{0'b1}}));", "Constant 0'b1 is not supported" + connection + "5)"},
        {H + "fb_and u (.a({0{1'b1}}));", "Constant 0{1'b1} is not supported" + replication + "4)"},
        {H + "wire [7:0] w;\nassign w = 0'b0;", "Constant 0'b0 is not supported" + connection + "5)"},
        {H + "fb_and u (.a(2000000'b1));", "Constant 2000000'b1 is not supported" + connection + "4)"},
        {H + "fb_and u (.a('b1));", "Constant 'b1 is not supported" + connection + "4)"},
        {H + "fb_and u (.a(~'b0));", "Constant 'b0 is not supported" + connection + "4)"},
        {H + "assign y = 1;", "Constant 1 is not supported" + connection + "4)"},
        {H + "fb_and u (.a(3));", "Constant 3 is not supported" + connection + "4)"},
        {H + "fb_and u (.a({4}));", "Constant 4 is not supported" + connection + "4)"},
        {H + "fb_and u (.a(2{3}));", "Constant 3 is not supported" + connection + "4)"},
        {H + "fb_and u (.a(8'b ));", "Constant 8'b is not supported" + connection + "4)"},
        {U + "defparam u.width = 8'b1;", "Constant 8'b1 is not supported" + parameter + "5)"},
        {H + "fb_and u (.a({a, 2'b10}));", "Constant 2'b10 is not supported" + connection + "4)"},
        {H + "\nfb_and u (.a(1'bx));", "Constant 1'bx is not supported" + connection + "5)"},
        {H + "fb_and u (.a(4{1'bz}));", "Constant 1'bz is not supported" + connection + "4)"},
        {H + "fb_and u (.a(~'hF));", "Constant 'hF is not supported" + connection + "4)"},
        {H + "assign y = 8'hFF;", "Constant 8'hFF is not supported" + connection + "4)"},
        {U + "defparam u.width = 8'd3;", "Constant 8'd3 is not supported" + parameter + "5)"},
        {U + "defparam u.width = 'h3;", "Constant 'h3 is not supported" + parameter + "5)"},
        {H + "assign y = a;\nendmodule\nmodule second(b);\ninput b;\nendmodule\n",
         "The netlist holds a second module 'second' (line 6); a netlist holds one module, the design"},
        {H + "assign y = a;\nendmodule\n// done\n  module",
         "The netlist holds a second module (line 7); a netlist holds one module, the design"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(statusOf(row.first), row.second) << "netlist:\n" << row.first;
}

// Netlists that read well but cannot mean one circuit: the error names the
// wire and the line where it went wrong.
TEST(NetlistGrammarErrors, BadWiresNameTheWireAndTheLine)
{
    const std::string W = H + "wire [7:0] q;\nwire [7:4] n;\n";  // q and n declared on lines 4 and 5
    const std::vector<std::pair<std::string, std::string>> rows = {
        {W + "wire q;\nendmodule", "Wire 'q' is declared twice (line 6)"},
        {W + "fb_and u1 (.a(a), .y(q));\nfb_and u2 (.a(a),\n .y(q));\nendmodule",
         "Wire 'q' has a second driver (line 8)"},
        {W + "fb_and u1 (.a(a), .y(q));\nassign q = 1'b1;\nendmodule", "Wire 'q' has a second driver (line 7)"},
        // Outputs drive the bits they name: two that share a bit, or one
        // naming a bit twice, drive it twice.
        {W + "fb_and u1 (.a(a), .y(q[3]));\nfb_and u2 (.a(a),\n .y({n[7], q[4:2]}));\nendmodule",
         "Wire 'q' has a second driver (line 8)"},
        {W + "fb_add u1 (.a(a), .b(a), .ci(a), .s({q[1:0], n[6],\n q[0]}));\nendmodule",
         "Wire 'q' has a second driver (line 7)"},
        {W + "fb_and u1 (.a(a), .y(2{n[5]}));\nendmodule", "Wire 'n' has a second driver (line 6)"},
        {W + "wire v;\nassign q = ~a, v = n;\nfb_and u1 (.a(a), .y(q[7]));\nendmodule",
         "Wire 'q' has a second driver (line 8)"},
        {W + "wire v;\nassign v = q;\nfb_and u1 (.a(a), .y(v));\nendmodule", "Wire 'v' has a second driver (line 8)"},
        {W + "fb_and u1 (.a(a),\n .y(~q[3]));\nendmodule",
         "Output 'y' of 'u1' is connected inverted, as ~q; an output drives the bits it names as they are (line 7)"},
        {W + "fb_and u1 (.a(a), .y({n[7], (~q[2])}));\nendmodule",
         "Output 'y' of 'u1' is connected inverted, as ~q; an output drives the bits it names as they are (line 6)"},
        {W + "fb_and u1 (.a(a), .y({q[0], 1'b1}));\nendmodule",
         "Output port connected to a literal; outputs must drive wires"},
        {W + "fb_and u1 (.a(q[40:33]));\nendmodule", "Bit select [40:33] of 'q' lies outside its bits [7:0] (line 6)"},
        {W + "fb_and u1 (.a(n[3:0]));\nendmodule", "Bit select [3:0] of 'n' lies outside its bits [7:4] (line 6)"},
        {W + "fb_and u1 (.a(n[8]));\nendmodule", "Bit select [8:8] of 'n' lies outside its bits [7:4] (line 6)"},
        {W + "fb_and u1 (.a(a[1]));\nendmodule", "Bit select [1:1] of 'a' lies outside its bits [0:0] (line 6)"},
        // Declared after it is read (after an alias): found at the end.
        {W + "wire w1;\nwire w2;\nfb_and u1 (.a(late[5]));\nassign w2 = w1;\nwire [3:0] late;\nendmodule",
         "Bit select [5:5] of 'late' lies outside its bits [3:0] (line 8)"},
        {W + "wire [1:0] al;\nassign al = q;\nfb_and u1 (.a(al[9:8]));\nendmodule",
         "Bit select [9:8] of 'al' lies outside its bits [7:0] (line 8)"},
        {W + "assign q = ~a, q = 8'b1;\nendmodule", "Wire 'q' has a second driver (line 6)"},
        {W + "assign q = {0{a}};\nendmodule", "Wire 'q' is assigned no bits (line 6)"},
        // A design output or a cell input has one driver, as a wire has.
        {W + "assign y = a;\nassign y = ~a;\nendmodule", "Output 'y' has a second driver (line 7)"},
        {W + "assign y = q[0],\n y = 1'b0;\nendmodule", "Output 'y' has a second driver (line 7)"},
        {W + "fb_and u1 (.a(a),\n .a(~a));\nendmodule", "Input 'a' of 'u1' has a second driver (line 7)"},
        {W + "fb_add u1 (.a(a), .ci(a),\n .b(q[1]), .ci(1'b0));\nendmodule",
         "Input 'ci' of 'u1' has a second driver (line 7)"},
        {W + "wire v;\nassign v = q;\nassign v = a;\nendmodule", "Wire 'v' has a second driver (line 8)"},
        // Read through wires assigned from each other: no value to read.
        {W + "assign y = n[5];\nassign n = ~q[7:4],\n q = {n[7:4], 4'b0};\nendmodule",
         "Wire 'n' is assigned from itself through other wires (line 7)"},
    };
    // Rows that expect an error found only once the whole netlist is known, such as the late
    // declaration or the loop through n and q, need their endmodule to get that far.
    for (const auto& row : rows)
        EXPECT_EQ(statusOf(row.first), row.second) << "netlist:\n" << row.first;
}

// A wire that nothing drives, or bits of it, is no parse error: the bits
// it feeds stay unconnected, and a warning names the wire and the line it
// is read on; that is all that is said.
TEST(NetlistGrammarErrors, AnUndrivenWireIsNamed)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"fb_and u (.a(w[2:1]),\n.y(o));", "Wire 'w' read at line 6 has no driver; the bits it feeds stay unconnected"},
        {"fb_and d (.a(a), .y(w[1]));\nfb_and u (.a(w[2:1]),\n.y(o));",
         "Wire 'w' read at line 7 has bits without a driver; the bits they feed stay unconnected"},
    };
    // statusOf expects the parse to fail, so these netlists, which must succeed, are parsed here
    // directly.
    for (const auto& row : rows) {
        nltest::TempDir dir;
        const std::string path = dir.file("undriven.vo");
        // The wire o carries the instance's output to y, so that w is the only wire without a full
        // set of drivers and no second warning appears.
        nltest::writeFile(path, H + "wire [3:0] w;\nwire o;\n" + row.first + "\nassign y = o;\nendmodule\n");
        QZC::SimDB db;
        bool proceed = false;
        VoParser parser(path, nltest::exampleMap(), &db, proceed);
        messageQueue().clear();
        // ASSERT ends the test here, as the messages of a failed parse would tell nothing about
        // the warning.
        ASSERT_EQ(parser.Parse(), 1) << parser.GetStatus();
        // The whole queue is compared, so one more message or another severity fails the row.
        EXPECT_EQ(nltest::takeMessages(),
                  (std::vector<std::pair<int, std::string>>{{int(MessageSeverity::Warning), row.second}}))
            << row.first;
    }
}

// The errors are built directly, without a parser, to check the text each one composes from its
// argument.
TEST(NetlistGrammarErrors, ComposedTextsKeepTheNameAndTheirLineEnds)
{
    EXPECT_EQ(std::string(Parser::X_UnknownNodeType("cell_x").what()),
              "The design contains a block of unsupported type 'cell_x'.\nThis was either instantiated directly, or "
              "inferred by the\nBrisal software.");
    EXPECT_EQ(std::string(Parser::X_Fault("Source of a connection had undefined type").what()),
              "[Internal Fault] Source of a connection had undefined type");
    EXPECT_EQ(std::string(Parser::X_Grammar().what()), "Generic parsing error");
    // An error that has not been given a line reports -1, which cannot be mistaken for a real line
    // number.
    EXPECT_EQ(Parser::X_PortNotFound("p").Line(), -1);
}

// A map file that is absent and one that holds no entries must give the same status. The
// constructor still lets the caller proceed, as statusOf checks; the failure comes from Parse.
TEST(NetlistGrammarErrors, AMissingOrEmptyNameMapFailsTheParse)
{
    nltest::TempDir dir;
    // Well-formed XML with the root element and nothing in it, so what is refused is the lack of
    // entries and not the syntax.
    nltest::writeFile(dir.file("empty.xml"), "<CyclarCMap>\n</CyclarCMap>\n");
    for (const std::string& map : {dir.file("absent.xml"), dir.file("empty.xml")})
        EXPECT_EQ(statusOf(H + "endmodule\n", map), "Unable to load XML map file") << map;
}

}  // namespace
