// The netlist MATLAB commands as the host loads them: arguments, results,
// usage texts, the files they write (the entity-import file checked by
// xmllint) and the port type lists.
#include "cyclar/entity_import.h"
#include "cyclar/vo_parser.h"
#include "mexhost/host.hpp"
#include "netlist_support.h"
#include "test_arrays.hpp"

#include <gtest/gtest.h>
#include <testsupport/filesize.h>

#include <filesystem>

namespace {

using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;

class NetlistCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.load(STILLWIRE_MODULE, "stillwire");
        host.load(STILLPORT_MODULE, "stillport");
        host.load(STILLPORT_IP_MODULE, "stillport_ip");
        netlist = dir.file("counter.vo");
        nltest::writeFile(netlist, nltest::readFile(nltest::examplePath("counter.vo")));
    }

    CallResult call(const std::string& name, int nargout, const std::vector<std::string>& texts)
    {
        std::vector<ArrayPtr> values;
        mexhost::Args args;
        for (const std::string& t : texts) {
            values.emplace_back(mxCreateString(t.c_str()));
            args.push_back(values.back().get());
        }
        host.clearTranscript();
        return host.call(name, nargout, args);
    }

    std::vector<std::string> stillwireArgs(const std::string& analyse = "true")
    {
        return {netlist, nltest::exampleMap(), dir.path(), "-", "-", "lib", "true", analyse};
    }

    Host host;
    nltest::TempDir dir;
    std::string netlist;
};

TEST_F(NetlistCommands, StillwireParsesSavesAndDescribesTheDesign)
{
    CallResult r = call("stillwire", 4, stillwireArgs());
    ASSERT_TRUE(r.ok()) << *r.error;
    ASSERT_EQ(r.outputs.size(), 4u) << host.transcript();
    EXPECT_EQ(textOf(r.outputs[0].get()), "1 1 1");  // every input is registered
    EXPECT_EQ(textOf(r.outputs[1].get()), "b b s ");
    EXPECT_EQ(textOf(r.outputs[2].get()), "s b ");
    EXPECT_EQ(textOf(r.outputs[3].get()), "counter");
    EXPECT_TRUE(nltest::exists(netlist + ".simdb"));
    const std::string entity = dir.file("counter_import.entityimport");
    ASSERT_TRUE(nltest::exists(entity));
    EXPECT_EQ(testsupport::runProgram({"xmllint", "--noout", entity}), 0);
    const std::string xml = nltest::readFile(entity);
    for (const char* part :
         {"<entity name=\"counter_import\">", "name=\"d\"", "vhdl-type=\"STD_LOGIC_VECTOR\"", "width=\"8\"",
          "direction=\"start\"", "clock=\"clk\"", "<native hdl-name=\"counter\" language=\"VHDL\"/>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    // Only "true" or "TRUE" asks for the analysis.
    r = call("stillwire", 4, stillwireArgs("True"));
    ASSERT_EQ(r.outputs.size(), 4u);
    EXPECT_EQ(textOf(r.outputs[0].get()), "0 0 0");
}

// A wrong call or a file that cannot be read is a MATLAB error with an
// identifier, naming what is wrong; nothing is written. A call without
// arguments and results only shows the usage.
TEST_F(NetlistCommands, WrongCallsAndUnreadableFilesAreMatlabErrors)
{
    const std::string absent = dir.file("absent.vo");
    std::vector<std::string> noNetlist = stillwireArgs();
    noNetlist[0] = absent;
    std::vector<std::string> noMap = stillwireArgs();
    noMap[1] = dir.file("absent.xml");
    // The first and the last line of each usage text.
    const std::pair<std::string, std::string> wireUsage = {
        " stillwire\n\nUsage: [Feedthrough_data",
        "\tperform feedthrough analysis - if true, will try to identify feedthrough paths\n"};
    const std::pair<std::string, std::string> portUsage = {
        " stillport\n\n    Usage [ninput",
        "       outptbwl          : Output port bit-widths ['width 0' ' ' 'width n']\n\n"};
    struct Case {
        const char* command;
        int nargout;
        std::vector<std::string> args;
        bool showsUsage;  // as the transcript's start, else nothing is printed
        std::string identifier;  // empty: no error
        std::string message;
    };
    const Case cases[] = {
        {"stillwire", 3, stillwireArgs(), true, "stillwire:usage",
         "takes 8 arguments and 4 results; it was called with 8 arguments and 3 results."},
        {"stillwire",
         0,
         {netlist},
         true,
         "stillwire:usage",
         "takes 8 arguments and 4 results; it was called with 1 argument and 0 results."},
        {"stillwire", 0, {}, true, "", ""},
        {"stillwire", 4, noNetlist, false, "stillwire:cannotOpenFile",
         "cannot open the netlist '" + absent + "': No such file or directory."},
        {"stillwire", 4, noMap, false, "stillwire:cannotOpenFile",
         "cannot open the name map '" + noMap[1] + "': No such file or directory."},
        {"stillport",
         11,
         {netlist, nltest::exampleMap()},
         true,
         "stillport:usage",
         "takes 2 arguments and up to 10 results; it was called with 2 arguments and 11 results."},
        {"stillport_ip",
         1,
         {netlist},
         true,
         "stillport:usage",
         "takes 2 arguments and up to 10 results; it was called with 1 argument and 1 result."},
        {"stillport_ip", 0, {}, true, "", ""},
        {"stillport",
         10,
         {absent, nltest::exampleMap()},
         false,
         "stillport:cannotOpenFile",
         "cannot open the netlist '" + absent + "': No such file or directory."},
        {"stillport_ip",
         10,
         {netlist, noMap[1]},
         false,
         "stillport:cannotOpenFile",
         "cannot open the name map '" + noMap[1] + "': No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.args.size()) + " arguments " +
                     std::to_string(c.nargout) + " results: " + c.message);
        const CallResult r = call(c.command, c.nargout, c.args);
        EXPECT_TRUE(r.outputs.empty());
        if (c.identifier.empty()) {
            EXPECT_TRUE(r.ok()) << *r.error;
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(*r.error, c.message);
            EXPECT_EQ(r.identifier, c.identifier);
        }
        const auto& usage = std::string(c.command) == "stillwire" ? wireUsage : portUsage;
        const std::string& printed = host.transcript();
        if (c.showsUsage) {
            EXPECT_EQ(printed.rfind(usage.first, 0), 0u) << printed;
            ASSERT_GE(printed.size(), usage.second.size());
            EXPECT_EQ(printed.substr(printed.size() - usage.second.size()), usage.second) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
    }
    EXPECT_FALSE(nltest::exists(absent + ".simdb"));
    EXPECT_FALSE(nltest::exists(netlist + ".simdb"));
}

TEST_F(NetlistCommands, StillwireReportsAFailedParse)
{
    nltest::writeFile(netlist, "module broken(");
    const CallResult r = call("stillwire", 4, stillwireArgs());
    EXPECT_NE(host.transcript().find("Fennick Fatal Error: counter: Expected module port name identifier\n"),
              std::string::npos)
        << host.transcript();
    EXPECT_NE(host.transcript().find("\n there was a problem with parsing the encrypted files\n"), std::string::npos);
    EXPECT_FALSE(nltest::exists(netlist + ".simdb"));
}

// A file the command cannot write whole fails the command with the file and
// the reason: the netlist's database or the entity-import file on a full
// device, the parser's working copy of the netlist cut short by a file-size
// limit (the temporary folder full).
TEST_F(NetlistCommands, StillwireFailsOnAFileItCannotWriteWhole)
{
    const struct {
        std::string what;
        std::string link;  // made a link to the full device
        std::string said;
    } cases[] = {
        {"the database", netlist + ".simdb", "SimDB Save Error: Unable to open/write netlist DB file."},
        {"the entity import", dir.file("counter_import.entityimport"),
         "Cannot write the entity-import file '" + dir.file("counter_import.entityimport") +
             "': No space left on device\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(netlist + ".simdb");
        std::filesystem::create_symlink("/dev/full", c.link);
        const CallResult r = call("stillwire", 4, stillwireArgs());
        EXPECT_TRUE(r.outputs.empty() || !r.outputs[0]) << c.what;
        EXPECT_NE(host.transcript().find(c.said), std::string::npos) << c.what << "\n" << host.transcript();
        std::filesystem::remove(c.link);
    }
    std::filesystem::remove(netlist + ".simdb");
    CallResult cut;
    {
        const testsupport::FileSizeLimit limit(100);
        cut = call("stillwire", 4, stillwireArgs());
    }
    EXPECT_TRUE(cut.outputs.empty() || !cut.outputs[0]);
    EXPECT_NE(host.transcript().find("' of the netlist '" + netlist + "': File too large"), std::string::npos)
        << host.transcript();
    EXPECT_FALSE(nltest::exists(netlist + ".simdb"));
}

TEST_F(NetlistCommands, StillportReportsPortsAndBothModulesAgree)
{
    const std::vector<std::string> expected = {"3",    "2",       "1",   "ena load d ", "q parity ",
                                               "clk ", "counter", "clk", "1 1 8 ",      "8 1 "};
    std::string transcript;
    for (const char* command : {"stillport", "stillport_ip"}) {
        CallResult r = call(command, 10, {netlist, nltest::exampleMap()});
        ASSERT_TRUE(r.ok()) << *r.error;
        ASSERT_EQ(r.outputs.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {
            const std::string got =
                i < 3 ? std::to_string(int(mxGetScalar(r.outputs[i].get()))) : textOf(r.outputs[i].get());
            EXPECT_EQ(got, expected[i]) << command << " result " << i + 1;
        }
        if (transcript.empty())
            transcript = host.transcript();
        EXPECT_EQ(host.transcript(), transcript) << command;
    }
    // Fewer results give the leading ones; at least the first is made.
    CallResult r = call("stillport", 0, {netlist, nltest::exampleMap()});
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 3.0);
}

TEST_F(NetlistCommands, StillportFailuresKeepTheInitialResults)
{
    nltest::writeFile(netlist, "module m(a);\ninout a;\nendmodule\n");
    CallResult r = call("stillport", 10, {netlist, nltest::exampleMap()});
    ASSERT_EQ(r.outputs.size(), 10u);
    EXPECT_EQ(mxGetScalar(r.outputs[1].get()), 0.0);
    EXPECT_EQ(textOf(r.outputs[3].get()), " ");
    EXPECT_EQ(textOf(r.outputs[4].get()), " ");
    EXPECT_EQ(textOf(r.outputs[6].get()), "");
    EXPECT_NE(host.transcript().find("Bidirectional ports are not currently supported"), std::string::npos);
}

// ---- Entity-import writer --------------------------------------------------------

struct EntityCase {
    std::string inputTypes;
    std::string outputTypes;
    std::string inputList;
    std::string outputList;
};

TEST(NetlistEntityImport, TypeLettersVhdlTypesAndClocks)
{
    mexhost::Host host;
    nltest::TempDir dir;
    nltest::writeFile(dir.file("t.vo"),
                      "module t(k1, k2, a, b, c, y, v);\ninput k1;\ninput k2;\ninput [7:0] a;\ninput b;\n"
                      "input [0:0] c;\noutput [0:0] y;\noutput [3:0] v;\nwire w;\nwire u;\n"
                      "fb_dff r1 (.d(b), .clk(k1), .q(w));\nfb_dff r2 (.d(w), .clk(k2), .q(u));\n"
                      "assign y = u, v = a[3:0];\nendmodule\n");
    QZC::SimDB db;
    bool proceed = false;
    VoParser parser(dir.file("t.vo"), nltest::exampleMap(), &db, proceed);
    ASSERT_EQ(parser.Parse(), 1) << parser.GetStatus();
    messageQueue().clear();
    const std::vector<EntityCase> rows = {
        {"-", "-", "s b u ", "u s "},
        {"fsu", "bf", "f s u ", "u f "},
        {"xsu", "xx", "s s u ", "u s "},
        {"ff", "fff", "s b u ", "u s "},
    };
    for (const EntityCase& row : rows) {
        std::string in, out;
        EXPECT_EQ(writeEntityImport(parser, 3, 2, parser.CountClocks(), parser.ClockNames(), "t", dir.path(),
                                    row.inputTypes, row.outputTypes, in, out),
                  0);
        EXPECT_EQ(in, row.inputList) << row.inputTypes;
        EXPECT_EQ(out, row.outputList) << row.outputTypes;
    }
    const std::string file = dir.file("t_import.entityimport");
    ASSERT_EQ(testsupport::runProgram({"xmllint", "--noout", file}), 0);
    // Per port in order: its clock and VHDL type (two clocks: the first two
    // ports take one each, the rest the first clock).
    const std::string xml = nltest::readFile(file);
    std::vector<std::string> seen;
    for (size_t at = xml.find("<interface"); at != std::string::npos; at = xml.find("<interface", at + 1)) {
        const size_t c = xml.find("clock=\"", at) + 7;
        const size_t t = xml.find("vhdl-type=\"", at) + 11;
        seen.push_back(xml.substr(c, xml.find('"', c) - c) + " " + xml.substr(t, xml.find('"', t) - t));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"k1 STD_LOGIC_VECTOR", "k2 STD_LOGIC", "k1 STD_LOGIC_VECTOR",
                                              "k1 STD_LOGIC_VECTOR", "k1 STD_LOGIC_VECTOR"}));

    // A folder that cannot be written: the message, and the lists as far as
    // they got.
    std::string in, out;
    host.clearTranscript();
    EXPECT_NE(writeEntityImport(parser, 3, 2, 2, "k1 k2 ", "t", dir.file("none/deeper"), "-", "-", in, out), 0);
    EXPECT_EQ(host.transcript(), "Cannot write the entity-import file '" +
                                     dir.file("none/deeper/t_import.entityimport") + "': No such file or directory\n");
    EXPECT_EQ(in, "s b u ");
}

}  // namespace
