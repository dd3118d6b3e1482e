// hdlnamecheck through the MEX host: the forbidden substrings and reserved
// words, the proposal checked again until it passes, and the usage text for
// any call it cannot serve.
#include "mexhost/host.hpp"

#include <gtest/gtest.h>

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
        {"", {1, "", ""}},
        {"a_b", {1, "", "a_b"}},
        {"abc_", {1, "", "abc_"}}, // only the two checks decide the status
        {std::string(5000, 'q'), {1, "", std::string(5000, 'q')}},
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
        {"__x", {-1, item("__"), "x"}},
        {"__1", {-1, item("__"), "u1"}},
        {"_/_", {-1, item("/"), ""}},
        {"1abc", {1, "", "1abc"}},
        {"_abc", {1, "", "_abc"}},
        {"_", {1, "", "_"}},
        {"9", {1, "", "9"}},
    };
    for (const auto& [name, expected] : cases)
        expect(name, expected);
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
// read past the argument; the command raises no error (a caller that asked
// for results finds them unassigned).
TEST_F(HdlNameCheck, UsageForWhatItCannotServe)
{
    const mwSize dims3[] = {1, 2, 2};
    struct Case {
        const char* what;
        std::vector<ArrayPtr> args;
        int nargout;
    };
    std::vector<Case> cases;
    cases.push_back({"no argument", {}, 1});
    cases.push_back({"four results", {}, 4});
    cases.back().args.emplace_back(mxCreateString("abc"));
    cases.push_back({"two arguments", {}, 1});
    cases.back().args.emplace_back(mxCreateString("abc"));
    cases.back().args.emplace_back(mxCreateString("def"));
    cases.push_back({"a number", {}, 3});
    cases.back().args.emplace_back(mxCreateDoubleScalar(5));
    cases.push_back({"a cell", {}, 3});
    cases.back().args.emplace_back(mxCreateCellMatrix(1, 1));
    cases.push_back({"a logical", {}, 3});
    cases.back().args.emplace_back(mxCreateLogicalScalar(true));
    cases.push_back({"two rows of text", {}, 3});
    cases.back().args.push_back(host.value("['ab'; 'cd']"));
    cases.push_back({"text of three dimensions", {}, 3});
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
        if (c.nargout > 0) {
            EXPECT_EQ(r.error.value_or(""),
                      "One or more output arguments not assigned during call to \"hdlnamecheck\".");
        }
    }
}

} // namespace
