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
    // "false" (or "FALSE") asks for no analysis: every input is given as
    // reaching an output.
    r = call("stillwire", 4, stillwireArgs("FALSE"));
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
         "stillport_ip:usage",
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
         "stillport_ip:cannotOpenFile",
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

// A path argument that is no text is a wrong call: read as text it would be
// empty. An empty Path is the current folder, never the root.
TEST_F(NetlistCommands, PathArgumentsAreTextsAndAnEmptyPathIsTheCurrentFolder)
{
    const testsupport::TempDir cwd(true);
    nltest::writeFile(netlist, "module emptypath_probe(a, y);\ninput a;\noutput y;\nassign y = a;\nendmodule\n");
    const std::string q = "'";
    const std::string vo = q + netlist + q, map = q + nltest::exampleMap() + q;
    const struct {
        const char* command;
        int nargout;
        std::vector<std::string> args;  // as expressions
        std::string message;
    } wrong[] = {
        {"stillwire",
         4,
         {vo, map, "3", "'-'", "'-'", "'lib'", "'false'", "'true'"},
         "argument 3 (Path) must be a character row naming a path; it is a double."},
        {"stillwire",
         4,
         {"7", map, "'.'", "'-'", "'-'", "'lib'", "'false'", "'true'"},
         "argument 1 (VO) must be a character row naming a path; it is a double."},
        {"stillwire",
         4,
         {vo, "['ab'; 'cd']", "'.'", "'-'", "'-'", "'lib'", "'false'", "'true'"},
         "argument 2 (XML) must be a character row naming a path; it is a character matrix."},
        {"stillport", 10, {"{1}", map}, "argument 1 (netlist) must be a character row naming a path; it is a cell."},
        {"stillport_ip",
         10,
         {vo, "true"},
         "argument 2 (name map) must be a character row naming a path; it is a logical."},
        // The flags are the texts the usage names, not logical values.
        {"stillwire",
         4,
         {vo, map, "'.'", "'-'", "'-'", "'lib'", "true", "true"},
         "argument 7 (is_vastcore) must be the text 'true' or 'false'; it is a logical."},
        {"stillwire",
         4,
         {vo, map, "'.'", "'-'", "'-'", "'lib'", "'false'", "'True'"},
         "argument 8 (calculate_feedthrough) must be the text 'true' or 'false'; it is 'True'."},
        {"stillwire",
         4,
         {vo, map, "'.'", "'-'", "'-'", "'lib'", "1", "'true'"},
         "argument 7 (is_vastcore) must be the text 'true' or 'false'; it is a double."},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.message);
        host.clearTranscript();
        const CallResult r = callWith(host, c.command, c.nargout, c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.identifier, std::string(c.command) + ":usage");
        EXPECT_EQ(*r.error, c.message);
        EXPECT_TRUE(r.outputs.empty());
    }
    EXPECT_FALSE(nltest::exists(netlist + ".simdb"));

    const CallResult r = callWith(host, "stillwire", 4, {vo, map, "''", "'-'", "'-'", "'lib'", "'false'", "'true'"});
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(textOf(r.outputs[3].get()), "emptypath_probe");
    EXPECT_TRUE(nltest::exists(cwd.file("emptypath_probe_import.entityimport")));
    EXPECT_FALSE(nltest::exists("/emptypath_probe_import.entityimport"));
}

// A netlist the commands cannot read or parse is a MATLAB error naming the
// netlist and what is wrong, in each command alike; nothing is written.
TEST_F(NetlistCommands, ANetlistThatDoesNotParseIsAnError)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string constant = "module k(a, y);\ninput [7:0] a;\noutput [7:0] y;\nwire [7:0] s;\n"
                                 "fb_add ad (.a(a), .b(8'h01), .s(s));\nassign y = s;\nendmodule\n";
    const struct {
        std::string content;  // empty with folder: a folder of that name
        bool folder;
        std::string identifier;  // after "<command>:"
        std::string reason;
    } rows[] = {
        {"", false, "cannotParse", "No 'module' keyword found in design"},
        {png, false, "cannotParse", "No 'module' keyword found in design"},
        {"module m(a);\ninout a;\nendmodule\n", false, "cannotParse",
         "Bidirectional ports are not currently supported"},
        {constant, false, "cannotParse",
         "Constant 8'h01 is not supported; a connection takes N'b0 or N'b1, N from 1 to 1048576 (line 5)"},
        {"", true, "cannotOpenFile", "Is a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        const std::string path = dir.file(row.folder ? "folder.vo" : "bad.vo");
        if (row.folder)
            std::filesystem::create_directory(path);
        else
            nltest::writeFile(path, row.content);
        const std::string expected = row.identifier == "cannotParse"
                                         ? "cannot parse the netlist '" + path + "': " + row.reason + "."
                                         : "cannot open the netlist '" + path + "': " + row.reason + ".";
        std::vector<std::string> wire = stillwireArgs();
        wire[0] = path;
        const struct {
            const char* command;
            const char* prefix;
            int nargout;
            std::vector<std::string> args;
        } calls[] = {
            {"stillwire", "stillwire:", 4, wire},
            {"stillport", "stillport:", 10, {path, nltest::exampleMap()}},
            {"stillport_ip", "stillport_ip:", 3, {path, nltest::exampleMap()}},
        };
        for (const auto& c : calls) {
            SCOPED_TRACE(c.command);
            const CallResult r = call(c.command, c.nargout, c.args);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.identifier, c.prefix + row.identifier);
            EXPECT_EQ(*r.error, expected);
            EXPECT_TRUE(r.outputs.empty() || !r.outputs[0]);
            EXPECT_EQ(host.transcript().find("encrypted"), std::string::npos) << host.transcript();
            EXPECT_FALSE(nltest::exists(path + ".simdb"));
        }
    }
    EXPECT_FALSE(nltest::exists(dir.file("counter_import.entityimport")));
}

// A file that is no name map (a design XML, say) is reported as a bad name
// map, naming it, in each command alike.
TEST_F(NetlistCommands, AFileThatIsNoNameMapIsNamedAsTheNameMap)
{
    const std::string design = dir.file("design.xml");
    nltest::writeFile(design, "<?xml version=\"1.0\"?>\n<design name=\"top\">\n  <model name=\"top\"/>\n</design>\n");
    const std::string expected = "the name map '" + design + "' is no name map of cell types: Incorrect CyclarC XML " +
                                 "Mapping file format : " + design + ".";
    std::vector<std::string> wire = stillwireArgs();
    wire[1] = design;
    const struct {
        const char* command;
        int nargout;
        std::vector<std::string> args;
    } calls[] = {
        {"stillwire", 4, wire},
        {"stillport", 10, {netlist, design}},
        {"stillport_ip", 10, {netlist, design}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.command);
        const CallResult r = call(c.command, c.nargout, c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.identifier, std::string(c.command) + ":cannotParse");
        EXPECT_EQ(*r.error, expected);
        EXPECT_FALSE(nltest::exists(netlist + ".simdb"));
    }
}

// An undriven wire is the netlist's fault, told as a warning on its own
// line that names the wire and the line it is read on, and nothing else.
TEST_F(NetlistCommands, AnUndrivenWireIsOneWarningOnItsOwnLine)
{
    nltest::writeFile(netlist, "module u(a, y);\ninput a;\noutput y;\nwire w;\nwire o;\nfb_and g (.a({a, w}), "
                               ".y(o));\ndefparam g.width = 2;\nassign y = o;\nendmodule\n");
    std::vector<std::string> args = stillwireArgs("false");
    const CallResult r = call("stillwire", 4, args);
    ASSERT_TRUE(r.ok()) << *r.error;
    const std::string& printed = host.transcript();
    const std::string warning =
        "Fennick Warning: counter: Wire 'w' read at line 6 has no driver; the bits it feeds stay unconnected\n";
    EXPECT_NE(printed.find(warning), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Internal Error"), std::string::npos) << printed;
}

// A file the command cannot write whole fails the command with an error
// naming the file and the reason: the netlist's database or the
// entity-import file on a full device, the entity-import file in a folder
// that does not exist, the parser's working copy of the netlist cut short by
// a file-size limit (the temporary folder full).
TEST_F(NetlistCommands, StillwireFailsOnAFileItCannotWriteWhole)
{
    const std::string entity = dir.file("counter_import.entityimport");
    const struct {
        std::string what;
        std::string link;  // made a link to the full device, when given
        std::string path;  // the Path argument, when not the test folder
        std::string message;
    } cases[] = {
        {"the database", netlist + ".simdb", "",
         "SimDB Save Error: Unable to open/write netlist DB file '" + netlist + ".simdb': No space left on device."},
        {"the entity import", entity, "",
         "Cannot write the entity-import file '" + entity + "': No space left on device."},
        {"a missing folder", "", dir.file("none"),
         "Cannot write the entity-import file '" + dir.file("none/counter_import.entityimport") +
             "': No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(netlist + ".simdb");
        if (!c.link.empty())
            std::filesystem::create_symlink("/dev/full", c.link);
        std::vector<std::string> args = stillwireArgs();
        if (!c.path.empty())
            args[2] = c.path;
        const CallResult r = call("stillwire", 4, args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.identifier, "stillwire:cannotWriteFile");
        EXPECT_EQ(*r.error, c.message);
        EXPECT_TRUE(r.outputs.empty() || !r.outputs[0]);
        if (!c.link.empty())
            std::filesystem::remove(c.link);
    }
    std::filesystem::remove(netlist + ".simdb");
    CallResult cut;
    {
        const testsupport::FileSizeLimit limit(100);
        cut = call("stillwire", 4, stillwireArgs());
    }
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.identifier, "stillwire:cannotWriteFile");
    EXPECT_EQ(cut.error->rfind("Cannot write the working copy '", 0), 0u) << *cut.error;
    EXPECT_NE(cut.error->find("' of the netlist '" + netlist + "': File too large."), std::string::npos) << *cut.error;
    EXPECT_TRUE(cut.outputs.empty() || !cut.outputs[0]);
    EXPECT_FALSE(nltest::exists(netlist + ".simdb"));
}

// A command that fails, whichever of its files it could not write whole,
// leaves the database and the entity import of the last good command as
// they were, byte for byte, and nothing beside them.
TEST_F(NetlistCommands, StillwireFailingLeavesTheEarlierFilesWhole)
{
    const std::string database = netlist + ".simdb";
    const std::string entity = dir.file("counter_import.entityimport");
    const struct {
        std::string what;
        rlim_t limit;  // the file-size limit during the call, when not 0
        std::string link;  // made a link to the full device, when given
        std::string error;  // what the message holds
    } cases[] = {
        {"the database cut short", 1024, "", "'" + database + "': File too large."},
        {"the entity import on a full device", 0, entity, "'" + entity + "': No space left on device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(call("stillwire", 4, stillwireArgs()).ok());
        // Earlier files a new command's would be told from.
        nltest::writeFile(database, "earlier database");
        std::filesystem::remove(entity);
        if (c.link.empty())
            nltest::writeFile(entity, "earlier entity import");
        else
            std::filesystem::create_symlink("/dev/full", c.link);
        CallResult r;
        {
            const testsupport::FileSizeLimit limit(c.limit ? c.limit : RLIM_INFINITY);
            r = call("stillwire", 4, stillwireArgs());
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.identifier, "stillwire:cannotWriteFile");
        EXPECT_NE(r.error->find(c.error), std::string::npos) << *r.error;
        EXPECT_EQ(nltest::readFile(database), "earlier database");
        if (c.link.empty()) {
            EXPECT_EQ(nltest::readFile(entity), "earlier entity import");
        }
        for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        std::filesystem::remove(entity);
    }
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

// ---- Entity-import writer --------------------------------------------------------

struct EntityCase {
    std::string inputTypes;
    std::string outputTypes;
    std::string inputList;
    std::string outputList;
};

TEST(NetlistEntityImport, TypeLettersVhdlTypesAndClocks)
{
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
        const fileout::Failure failure = writeEntityImport(parser, 3, 2, parser.CountClocks(), parser.ClockNames(), "t",
                                                           dir.path(), row.inputTypes, row.outputTypes, in, out);
        EXPECT_FALSE(failure) << *failure;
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

    // A folder that cannot be written: the reason, and the lists as far as
    // they got.
    std::string in, out;
    EXPECT_EQ(writeEntityImport(parser, 3, 2, 2, "k1 k2 ", "t", dir.file("none/deeper"), "-", "-", in, out),
              "Cannot write the entity-import file '" + dir.file("none/deeper/t_import.entityimport") +
                  "': No such file or directory");
    EXPECT_EQ(in, "s b u ");
}

}  // namespace
