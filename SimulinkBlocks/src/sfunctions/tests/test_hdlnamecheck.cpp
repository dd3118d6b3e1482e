// hdlnamecheck through the MEX host: the forbidden substrings and reserved
// words, the proposal checked again until it passes, and the usage text for
// any call it cannot serve.
#include "mexhost/host.hpp"
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;

namespace {

// The tables as the command's documentation gives them.
const std::vector<std::string> kForbidden = {"\n", "\t", "/",  "__", "#", " ", "~", "@", "$", "%", "^",
                                             "&",  "*",  "(",  ")",  "-", "=", "{", "}", "[", "]", "|",
                                             "\\", ":",  "\"", "'",  "`", "?", ">", "<", ".", ","};
const std::vector<std::string> kReserved = {
    "abs",          "access",     "after",   "alias",     "all",       "and",
    "architecture", "array",      "assert",  "attribute", "begin",     "block",
    "body",         "buffer",     "bus",     "case",      "component", "configuration",
    "constant",     "disconnect", "downto",  "else",      "elsif",     "end",
    "entity",       "exit",       "file",    "for",       "function",  "generate",
    "generic",      "group",      "guarded", "if",        "impure",    "in",
    "inertial",     "inout",      "is",      "label",     "library",   "linkage",
    "literal",      "loop",       "map",     "mod",       "nand",      "new",
    "next",         "nor",        "not",     "null",      "of",        "on",
    "open",         "or",         "others",  "out",       "package",   "port",
    "postponed",    "procedure",  "process", "pure",      "range",     "record",
    "register",     "rem",        "report",  "rol",       "ror",       "return",
    "select",       "severity",   "signal",  "shared",    "sla",       "sll",
    "sra",          "srl",        "subtype", "then",      "to",        "transport",
    "type",         "unaffected", "units",   "until",     "use",       "variable",
    "wait",         "when",       "while",   "with",      "xnor",      "xor"};

const char* const kUsage =
    " hdlnamecheck\n\n"
    "    Usage [Status,ErrorMessage,VHDLName] = hdlnamecheck(<instance name>)\n\n"
    "       check if the instance name input argument is compliant with VHDL instance names\n"
    "       <instance name> : input instance name\n"
    "       Status   : 1 -> Compliant with VHDL \n"
    "                 -1 -> Non compliant with VHDL \n"
    "       Error message : Error message with non compliant character\n"
    "       VHDLName : modified input instance name in order to be compliant with with VHDL instance names\n";

std::string item(const std::string& s) { return " '" + s + "'"; }

std::string textOf(const mxArray* a)
{
    std::string s;
    const mxChar* c = mxGetChars(a);
    for (size_t k = 0; c && k < mxGetNumberOfElements(a); ++k)
        s += static_cast<char>(c[k]);
    return s;
}

std::string lowerCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Each name as the label of a block statement of one architecture.
std::string vhdlLabels(const std::vector<std::string>& names)
{
    std::string text = "entity e is\nend entity;\narchitecture a of e is\nbegin\n";
    for (const std::string& name : names)
        text += name + ": block\nbegin\nend block;\n";
    return text + "end architecture;\n";
}

// Each name as a wire of one module.
std::string verilogWires(const std::vector<std::string>& names)
{
    std::string text = "module m;\n";
    for (const std::string& name : names)
        text += "wire " + name + ";\n";
    return text + "endmodule\n";
}

bool ghdlTakes(const testsupport::TempDir& dir, const std::string& file)
{
    return testsupport::runProgram({"ghdl", "-a", "--std=08", "--workdir=" + dir.path(), dir.file(file)},
                                   dir.file("ghdl.txt")) == 0;
}

bool icarusTakes(const testsupport::TempDir& dir, const std::string& file)
{
    return testsupport::runProgram({"iverilog", "-g2005", "-o", dir.file("m.vvp"), dir.file(file)},
                                   dir.file("iverilog.txt")) == 0;
}

struct Check {
    double status;
    std::string message;
    std::string proposal;
};

class HdlNameCheck : public ::testing::Test {
protected:
    void SetUp() override { host.load(HDLNAMECHECK_MODULE); }

    Check check(const std::string& name)
    {
        ArrayPtr argument(mxCreateString(name.c_str()));
        CallResult r = host.call("hdlnamecheck", 3, {argument.get()});
        EXPECT_TRUE(r.ok()) << *r.error;
        EXPECT_EQ(r.outputs.size(), 3u);
        if (r.outputs.size() != 3)
            return {};
        for (size_t k = 1; k < 3; ++k) {
            EXPECT_TRUE(mxIsChar(r.outputs[k].get()));
            EXPECT_LE(mxGetM(r.outputs[k].get()), 1u);
        }
        return {mxGetScalar(r.outputs[0].get()), textOf(r.outputs[1].get()), textOf(r.outputs[2].get())};
    }

    void expect(const std::string& name, const Check& expected)
    {
        SCOPED_TRACE("name '" + name + "'");
        const Check got = check(name);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.message, expected.message);
        EXPECT_EQ(got.proposal, expected.proposal);
        // A legal name is the name to use; one that must change is not legal.
        EXPECT_EQ(got.status == 1, got.proposal == name);
    }

    Host host;
};

TEST_F(HdlNameCheck, NamesAndWhatStandsInTheirWay)
{
    const std::pair<std::string, Check> cases[] = {
        {"abc", {1, "", "abc"}},
        {"a b", {-1, item(" "), "ab"}},
        {"x__y", {-1, item("__"), "xy"}},
        {"x___y", {-1, item("__"), "x_y"}}, // the pair goes once, the third stays
        {"x____y", {-1, item("__"), "xy"}},
        {"a.b,c", {-1, item(".") + item(","), "abc"}},
        {"End", {-1, item("end"), "Endu"}},
        {"END", {-1, item("end"), "ENDu"}},
        {"ends", {1, "", "ends"}},
        {"of", {-1, item("of"), "ofu"}},
        {"on", {-1, item("on"), "onu"}},
        {"a_b", {1, "", "a_b"}},
        {"A9_z", {1, "", "A9_z"}},
        {std::string(5000, 'q'), {1, "", std::string(5000, 'q')}},
        // Legal only where both languages take it: a letter first, no
        // underscore last, ASCII only, and the proposal never empty.
        {"", {-1, " '' (no name)", "u"}},
        {"abc_", {-1, " '_' at the end", "abc"}},
        {"a_", {-1, " '_' at the end", "a"}},
        {"end_", {-1, " '_' at the end", "endu"}},
        {"_", {-1, " '_' at the start '_' at the end", "u"}},
        {"9", {-1, " '9' at the start", "u9"}},
        {"bl\xc3\xb6"
         "ck",
         {-1, " '\xc3\xb6'", "blck"}},
        {"a!b+c;d!", {-1, " '!' '+' ';'", "abcd"}},
        {"///", {-1, item("/"), "u"}},
        {"__", {-1, item("__") + " '_' at the start '_' at the end", "u"}},
    };
    for (const auto& [name, expected] : cases)
        expect(name, expected);
}

TEST_F(HdlNameCheck, EveryForbiddenSubstringInTableOrder)
{
    ASSERT_EQ(kForbidden.size(), 32u);
    std::string all = "k";
    std::string message;
    for (auto f = kForbidden.rbegin(); f != kForbidden.rend(); ++f)
        all += *f + "k";
    for (const std::string& f : kForbidden) {
        expect("a" + f + "b", {-1, item(f), "ab"});
        message += item(f);
    }
    // Given in reverse order, they are still reported in table order.
    expect(all, {-1, message, std::string(33, 'k')});
}

TEST_F(HdlNameCheck, EveryReservedWordInAnyCase)
{
    ASSERT_EQ(kReserved.size(), 96u);
    for (const std::string& w : kReserved) {
        std::string upper = w, mixed = w;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        mixed[0] = upper[0];
        expect(w, {-1, item(w), w + "u"});
        expect(upper, {-1, item(w), upper + "u"});
        expect(mixed, {-1, item(w), mixed + "u"});
        expect(w + "1", {1, "", w + "1"});
    }
}

// The proposal for an illegal name is checked again until it passes, so it
// never is a reserved word, never holds a forbidden substring and never
// starts with a digit or an underscore; status and message describe the name
// as given, and a name the two checks pass is proposed as it is.
TEST_F(HdlNameCheck, TheProposalIsMendedUntilItPasses)
{
    const std::pair<std::string, Check> cases[] = {
        {"e.nd", {-1, item("."), "endu"}},
        {"e-n.d", {-1, item("-") + item("."), "endu"}},
        {"O.F", {-1, item("."), "OFu"}},
        {"a_/_b", {-1, item("/"), "ab"}}, // cleaning joined two underscores
        {".9x", {-1, item("."), "u9x"}},
        {"__x", {-1, item("__") + " '_' at the start", "x"}},
        {"__1", {-1, item("__") + " '_' at the start", "u1"}},
        {"_/_", {-1, item("/") + " '_' at the start '_' at the end", "u"}},
        {"1abc", {-1, " '1' at the start", "u1abc"}},
        {"_abc", {-1, " '_' at the start", "u_abc"}},
        {"a_.", {-1, item("."), "a"}},
        {"w.ire", {-1, item("."), "wireu"}},
    };
    for (const auto& [name, expected] : cases)
        expect(name, expected);
}

// The reserved words of VHDL's later revisions, compared without case, and
// Verilog's keywords, which keep their case.
TEST_F(HdlNameCheck, ReservedWordsOfEitherLanguage)
{
    const std::pair<std::string, Check> cases[] = {
        {"reject", {-1, item("reject"), "rejectu"}},
        {"VUnit", {-1, item("vunit"), "VUnitu"}},
        {"protected", {-1, item("protected"), "protectedu"}},
        {"wire", {-1, item("wire"), "wireu"}},
        {"endmodule", {-1, item("endmodule"), "endmoduleu"}},
        {"tri1", {-1, item("tri1"), "tri1u"}},
        {"Wire", {1, "", "Wire"}},
        {"BEGIN", {-1, item("begin"), "BEGINu"}},
    };
    for (const auto& [name, expected] : cases)
        expect(name, expected);
}

// GHDL and Icarus Verilog are the reference for what an identifier is:
// every name called legal, and every proposal, analyses as a label in VHDL
// and as a wire name in Verilog; each name called illegal is refused by one
// of them at least.
TEST_F(HdlNameCheck, LegalNamesAndProposalsAnalyseInBothLanguages)
{
    std::vector<std::string> names = {"",
                                      "_",
                                      "9",
                                      "a_",
                                      "end_",
                                      "bl\xc3\xb6"
                                      "ck",
                                      "///",
                                      "__",
                                      "abc",
                                      "a b",
                                      "x__y",
                                      "x___y",
                                      "a.b,c",
                                      "End",
                                      "of",
                                      "e.nd",
                                      ".9x",
                                      "__1",
                                      "_/_",
                                      "1abc",
                                      "_abc",
                                      "Wire",
                                      "wire",
                                      "reject",
                                      "a!b",
                                      "ab$c",
                                      "tri1",
                                      "q_9_r",
                                      "Z",
                                      "a_/_b",
                                      "w.ire"};
    names.insert(names.end(), kReserved.begin(), kReserved.end());
    testsupport::TempDir dir;
    std::vector<std::string> labels;
    for (const std::string& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        const Check got = check(name);
        ASSERT_FALSE(got.proposal.empty());
        labels.push_back(got.proposal);
        if (got.status == 1)
            continue;
        // Alone, so that each tool judges this name and nothing else.
        testsupport::writeFile(dir.file("one.vhd"), vhdlLabels({name}));
        testsupport::writeFile(dir.file("one.v"), verilogWires({name}));
        EXPECT_FALSE(ghdlTakes(dir, "one.vhd") && icarusTakes(dir, "one.v")) << "both languages take it";
    }
    // One file of all of them: VHDL does not tell names apart by case.
    std::vector<std::string> distinct;
    for (const std::string& label : labels) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const std::string& d) { return lowerCase(d) == lowerCase(label); });
        if (!seen)
            distinct.push_back(label);
    }
    testsupport::writeFile(dir.file("labels.vhd"), vhdlLabels(distinct));
    testsupport::writeFile(dir.file("wires.v"), verilogWires(distinct));
    EXPECT_TRUE(ghdlTakes(dir, "labels.vhd"));
    EXPECT_TRUE(icarusTakes(dir, "wires.v"));
}

// Long names are read in one pass: ten megabytes of pairs to remove, each
// removal joining what is left, and a run of underscores whose pairs go one
// after another until one is left.
TEST_F(HdlNameCheck, LongNamesInOnePass)
{
    const size_t units = 1500000, run = 1000001;
    std::string name, proposal;
    for (size_t k = 0; k < units; ++k) {
        name += "x___y.";
        proposal += "x_y";
    }
    name += std::string(run, '_') + "b";
    proposal += "_b";
    expect(name, {-1, item("__") + item("."), proposal});
}

TEST_F(HdlNameCheck, ResultsAsManyAsAskedAndAlwaysTheFirst)
{
    ArrayPtr name(mxCreateString("a b"));
    for (int nargout = 0; nargout <= 3; ++nargout) {
        CallResult r = host.call("hdlnamecheck", nargout, {name.get()});
        ASSERT_TRUE(r.ok()) << *r.error;
        EXPECT_EQ(r.outputs.size(), static_cast<size_t>(std::max(nargout, 1)));
        EXPECT_EQ(mxGetScalar(r.outputs[0].get()), -1.0);
    }
    EXPECT_TRUE(host.transcript().empty());
}

// Wrong counts, classes or shapes get the usage text and no result, never a
// read past the argument, and the error "hdlnamecheck:usage" saying what the
// command takes; called bare, it shows the usage and nothing more.
TEST_F(HdlNameCheck, UsageForWhatItCannotServe)
{
    const mwSize dims3[] = {1, 2, 2};
    const std::string counts = "takes 1 argument, the instance name, and up to 3 results; it was called with ";
    const std::string text = "takes the instance name as a character row; argument 1 is a ";
    struct Case {
        const char* what;
        std::vector<ArrayPtr> args;
        int nargout;
        std::string message; // empty: no error
    };
    std::vector<Case> cases;
    cases.push_back({"bare", {}, 0, ""});
    cases.push_back({"no argument", {}, 1, counts + "0 arguments and 1 result."});
    cases.push_back({"four results", {}, 4, counts + "1 argument and 4 results."});
    cases.back().args.emplace_back(mxCreateString("abc"));
    cases.push_back({"two arguments", {}, 0, counts + "2 arguments and 0 results."});
    cases.back().args.emplace_back(mxCreateString("abc"));
    cases.back().args.emplace_back(mxCreateString("def"));
    cases.push_back({"a number", {}, 3, text + "double."});
    cases.back().args.emplace_back(mxCreateDoubleScalar(5));
    cases.push_back({"a cell", {}, 3, text + "cell."});
    cases.back().args.emplace_back(mxCreateCellMatrix(1, 1));
    cases.push_back({"a logical", {}, 3, text + "logical."});
    cases.back().args.emplace_back(mxCreateLogicalScalar(true));
    cases.push_back({"two rows of text", {}, 3, text + "character array that is not one row."});
    cases.back().args.push_back(host.value("['ab'; 'cd']"));
    cases.push_back({"text of three dimensions", {}, 3, text + "character array that is not one row."});
    cases.back().args.emplace_back(mxCreateCharArray(3, dims3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearTranscript();
        mexhost::Args args;
        for (const ArrayPtr& a : c.args)
            args.push_back(a.get());
        CallResult r = host.call("hdlnamecheck", c.nargout, args);
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(host.transcript(), kUsage);
        EXPECT_EQ(r.error.value_or(""), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(r.identifier, "hdlnamecheck:usage");
        }
    }
}

} // namespace
