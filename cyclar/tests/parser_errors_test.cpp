// Every grammar error from a minimal bad netlist: the parse fails with the
// error's own text as its status, exactly, and posts it as a fatal error.
#include "cyclar/vo_errors.h"
#include "cyclar/vo_parser.h"
#include "netlist_support.h"

#include <gtest/gtest.h>

namespace {

// The status of parsing text with the bundled name map.
std::string statusOf(const std::string& text, const std::string& map = nltest::exampleMap())
{
    nltest::TempDir dir;
    const std::string path = dir.file("bad.vo");
    nltest::writeFile(path, text);
    QZC::SimDB db;
    bool proceed = false;
    VoParser parser(path, map, &db, proceed);
    EXPECT_TRUE(proceed);
    messageQueue().clear();
    EXPECT_EQ(parser.Parse(), 0) << text;
    auto messages = nltest::takeMessages();
    bool posted = false;
    for (const auto& m : messages)
        posted = posted || (m.first == int(MessageSeverity::FatalError) && m.second == parser.GetStatus());
    EXPECT_TRUE(posted) << text;
    return parser.GetStatus();
}

const std::string H = "module m(a, y);\ninput a;\noutput y;\n";
const std::string U = H + "fb_and u (.a(a));\n";

template <class E>
std::string textOf()
{
    return E().what();
}

TEST(NetlistGrammarErrors, EachRuleFailsWithItsOwnText)
{
    using namespace Parser;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"wire x;", textOf<X_NoModuleFound>()},
        {"module (a);", textOf<X_ExpectedModuleName>()},
        {"module " + std::string(1025, 'a') + "(b);", textOf<X_ExpectedModuleName>()},
        {"module m a);", textOf<X_ExpectedLParen>()},
        {"module m();", textOf<X_ExpectedModIoName>()},
        {"module m(a;", textOf<X_ExpectedRParen>()},
        {"module m(a) input a;", textOf<X_ExpectedSemicolon>()},
        {"module m(a, b);\ninput a, b;", textOf<X_ExpectedSemicolon>()},
        {"module m(a);\ninout a;", textOf<X_BidirsNotSupported>()},
        {"module m(a);\nwire a;", textOf<X_InputOutputNeeded>()},
        {"module m(d);\ninput [8:1] d;", textOf<X_IoLowBitShouldBeZero>()},
        {"module m(d);\ninput [0:7] d;", textOf<X_BitOrderBackwards>()},
        {"module m(d);\ninput [x] d;", textOf<X_BitSliceNotANumber>()},
        {"module m(d);\ninput [7:0 d;", textOf<X_ExpectedRBracket>()},
        {"module m(d);\ninput [7:0] ;", textOf<X_ExpectedModIoName>()},
        {"module m(d);\ninput [1048576:0] d;", textOf<X_ConnectionTooWide>()},
        {H + "wire ;", textOf<X_ExpectedWireName>()},
        {H + "assign y = a;\nwire w;\nendmodule", textOf<X_ExpectedEndModule>()},
        {H + "\x04 endmodule", textOf<X_ExpectedEndModule>()},
        {H + "fb_and (.a(a));", textOf<X_ExpectedNodeName>()},
        {H + "nosuch u (.a(a));", X_UnknownNodeType("nosuch").what()},
        {H + "fb_and u .a(a);", textOf<X_ExpectedLParen>()},
        {H + "fb_and u (a);", textOf<X_ExpectedPortPeriod>()},
        {H + "fb_and u (.(a));", textOf<X_ExpectedPortName>()},
        {H + "fb_and u (.a a);", textOf<X_ExpectedLParen>()},
        {H + "fb_and u (.a(a;", textOf<X_ExpectedRParen>()},
        {H + "fb_and u (.a(a) ;", textOf<X_ExpectedRParen>()},
        {H + "fb_and u (.a(a)) endmodule", textOf<X_ExpectedSemicolon>()},
        {H + "fb_and u (.a(~));", textOf<X_ExpectedSrcName>()},
        {H + "fb_and u (.a((a, a)));", textOf<X_MismatchedParens>()},
        {H + "fb_and u (.a({a, 2'b10}));", textOf<X_ExpectedBusClosure>()},
        {H + "fb_and u (.a(2{a));", textOf<X_ExpectedBusClosure>()},
        {H + "fb_and u (.a(3));", textOf<X_ExpectedBitConst>()},
        {H + "fb_and u (.a({4}));", textOf<X_ExpectedBitConst>()},
        {H + "fb_and u (.a(" + std::string(300, '{') + "a" + std::string(300, '}') + "));", textOf<X_NestingTooDeep>()},
        {H + "fb_and u (.a(2000000{a}));", textOf<X_ConnectionTooWide>()},
        {H + "fb_and u (.zz(a));", X_UnknownPortName("zz").what()},
        {H + "wire w;\nwire v;\nfb_and u (.a(a), .y({w, v}));", textOf<X_OutputDrivesMultipleWires>()},
        {H + "fb_and u (.a(a), .y(1'b0));", textOf<X_OutputAssignedLiteral>()},
        {H + "fb_and u (.a(a), .y(nowire));", textOf<X_OutputAssignedUnknown>()},
        {H + "fb_and u (.a(nosuch));", X_WireNameNotFound("nosuch").what()},
        {U + "defparam other.width = 1;", textOf<X_NonlocalDefparam>()},
        {U + "defparam ;", textOf<X_ExpectedNodeName>()},
        {U + "defparam u width = 1;", textOf<X_MalformedParamName>()},
        {U + "defparam u.1 = 1;", textOf<X_ExpectedParamName>()},
        {U + "defparam u.zz = 1;", X_UnknownParameter("zz").what()},
        {U + "defparam u.width 1;", textOf<X_ExpectedEquals>()},
        {U + "defparam u.width = -1;", textOf<X_ExpectedParamVal>()},
        {U + "defparam u.width = 1 endmodule", textOf<X_ExpectedSemicolon>()},
        {H + "assign y a;", textOf<X_ExpectedEquals>()},
        {H + "assign = a;", textOf<X_ExpectedModIoName>()},
        {H + "assign y = a endmodule", textOf<X_ExpectedSemicolon>()},
        {H + "wire w;\nassign w = {a, a};", textOf<X_WireAssignGather>()},
        {H + "wire w1;\nwire w2;\nwire w3;\nassign w2 = w1;\nassign w3 = w2;\nendmodule", X_PortNotFound("w2").what()},
        {H + "assign q = a;\nendmodule", X_OutputNotFound("q").what()},
    };
    for (const auto& row : rows)
        EXPECT_EQ(statusOf(row.first), row.second) << "netlist:\n" << row.first;
}

TEST(NetlistGrammarErrors, ComposedTextsKeepTheNameAndTheirLineEnds)
{
    EXPECT_EQ(std::string(Parser::X_UnknownNodeType("cell_x").what()),
              "The design contains a block of unsupported type 'cell_x'.\nThis was either instantiated directly, or "
              "inferred by the\nBrisal software.");
    EXPECT_EQ(std::string(Parser::X_Fault("Source of a connection had undefined type").what()),
              "[Internal Fault] Source of a connection had undefined type");
    EXPECT_EQ(std::string(Parser::X_Grammar().what()), "Generic parsing error");
    EXPECT_EQ(Parser::X_PortNotFound("p").Line(), -1);
}

TEST(NetlistGrammarErrors, AMissingOrEmptyNameMapFailsTheParse)
{
    nltest::TempDir dir;
    nltest::writeFile(dir.file("empty.xml"), "<CyclarCMap>\n</CyclarCMap>\n");
    for (const std::string& map : {dir.file("absent.xml"), dir.file("empty.xml")})
        EXPECT_EQ(statusOf(H + "endmodule\n", map), "Unable to load XML map file") << map;
}

}  // namespace
