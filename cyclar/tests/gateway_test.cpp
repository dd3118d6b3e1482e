// The simulator gateway: design names, message printing, the port
// formatter, set-up, runs, port values by index, feedthrough bits and the
// wide transfers of the exported class.
#include "cyclar/export_gateway.h"
#include "cyclar/formatport.h"
#include "cyclar/gateway.h"
#include "cyclar/vo_parser.h"
#include "mexhost/host.hpp"
#include "netlist_support.h"

#include <gtest/gtest.h>

#define SC_INCLUDE_FX
#include <systemc>

#include <cmath>

namespace {

TEST(NetlistGateway, DesignNameIsTheFileNameWithoutItsEnding)
{
    struct Row {
        const char* path;
        const char* name;
        const char* directory;
    };
    const std::vector<Row> rows = {
        {"C:\\designs\\filter.vo", "filter", "C:\\designs"},
        {"C:\\dev\\top", "top", "C:\\dev"},
        {"/work/dev/top.vo", "top", "/work/dev"},
        {"/work/vivo/core", "core", "/work/vivo"},
        {"rel/dir\\mixed.vo", "mixed", "rel/dir"},
    };
    for (const Row& row : rows) {
        CyclarC_Gateway g;
        g.SetDesignPath(row.path);
        EXPECT_EQ(g.DesignName(), row.name) << row.path;
        EXPECT_EQ(g.DesignDirectory(), row.directory) << row.path;
    }
    // Without a separator the directory keeps what it had.
    CyclarC_Gateway g;
    g.SetDesignPath("/a/b.vo");
    g.SetDesignPath("plain.vo");
    EXPECT_EQ(g.DesignName(), "plain");
    EXPECT_EQ(g.DesignDirectory(), "/a");
}

TEST(NetlistGateway, ReportsEachSeverityInItsOwnForm)
{
    mexhost::Host host;
    CyclarC_Gateway g;
    g.SetDesignPath("/d/top.vo");
    messageQueue().clear();
    postMessage(MessageSeverity::Trace, "hidden");
    postMessage(MessageSeverity::Info, "a 100% note");
    postMessage(MessageSeverity::Warning, "w");
    postMessage(MessageSeverity::InternalError, "not shown");
    postMessage(MessageSeverity::Warning, "w2");
    EXPECT_FALSE(g.ReportMessages(0));
    EXPECT_EQ(host.transcript(), " Fennick Info: top\n    a 100% noteFennick Warning: top: w\n A Fennick Internal "
                                 "Error has occurred. Please contact Norvane technical support for assistance."
                                 "Fennick Warning: top: w2\n");
    host.clearTranscript();
    postMessage(MessageSeverity::Error, "e");
    postMessage(MessageSeverity::Info, "stays");
    postMessage(MessageSeverity::FatalError, "f");
    EXPECT_TRUE(g.ReportMessages(3));
    EXPECT_EQ(host.transcript(), "Fennick Error: top: e\nFennick Fatal Error: top: f\n");
    ASSERT_EQ(messageQueue().size(), 1u);
    EXPECT_EQ(messageQueue().front().text, "stays");
    postMessage(MessageSeverity::Warning, "later");
    EXPECT_TRUE(g.ReportMessages(0));  // a warning does not clear the flag
    EXPECT_TRUE(messageQueue().empty());
}

TEST(NetlistGateway, FormatterConvertsByPortType)
{
    formatport f("sf", "sfub", {8, 4}, {0, 3}, {8, 4, 8, 1}, {0, 4, 0, 0});
    ASSERT_FALSE(f.IsOff());
    struct Row {
        bool input;
        int index;
        double raw;
        double value;
    };
    const std::vector<Row> rows = {
        {true, 1, 1.375, 11.0}, {true, 1, -0.6, -0.6 * 8}, {true, 0, -5.0, -5.0}, {true, 2, 1.5, 1.5},
        {false, 0, 200, -56},   {false, 0, 127, 127},      {false, 0, 128, -128}, {false, 1, 240, -1.0},
        {false, 1, 24, 1.5},    {false, 2, 200, 200},      {false, 3, 1, 1},      {false, 4, 200, 200},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(r.input ? f.formatInput(r.raw, r.index) : f.formatOutput(r.raw, r.index), r.value)
            << (r.input ? "input " : "output ") << r.index << " raw " << r.raw;
    // Mismatched lists or "off" pass everything unchanged.
    const std::vector<formatport> off = {
        formatport("off", "s", {}, {}, {8}, {0}),
        formatport("sf", "", {8}, {0, 3}, {}, {}),
        formatport("s", "sss", {8}, {0}, {8, 8, 8}, {0, 0}),
    };
    for (const formatport& o : off) {
        EXPECT_TRUE(o.IsOff());
        EXPECT_DOUBLE_EQ(o.formatOutput(200, 0), 200);
        EXPECT_DOUBLE_EQ(o.formatInput(1.375, 1), 1.375);
    }
}

// A parsed and saved netlist in a temporary directory.
struct Design {
    nltest::TempDir dir;
    std::string netlist;

    explicit Design(const std::string& text)
    {
        netlist = dir.file("design.vo");
        nltest::writeFile(netlist, text);
        CyclarC_Gateway g;
        bool ok = false;
        std::unique_ptr<VoParser> parser = g.ParseNetlist(netlist, nltest::exampleMap(), ok);
        EXPECT_TRUE(ok) << (parser ? parser->GetStatus() : "no parser");
        EXPECT_TRUE(nltest::exists(netlist + ".simdb"));
    }
};

const char* kFeed = R"(module ft(clk, b, a, wide, y, x);
input clk;
input b;
input a;
output y;
output [69:0] x;
input [69:0] wide;
wire r;
wire w;
fb_dff rg (.d(b), .clk(clk), .q(r));
fb_and g (.a({a, r}), .y(w));
defparam g.width = 2;
assign y = w, x = wide;
endmodule
)";

TEST(NetlistGateway, FeedthroughBitsFollowTheInputOrder)
{
    Design d(kFeed);
    mexhost::Host host;
    ExportCyclarC_Gateway g;
    std::vector<bool> bits;  // sized by the gateway
    g.ExportAddInputNames({"b", "a", "wide"});
    g.ExportAddOutputNames({"y", "x"});
    EXPECT_FALSE(g.ExportSetupModels(d.netlist, true, 3, {"b", "a", "wide"}, bits, true));
    EXPECT_EQ(bits, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(g.ExportGetTopLevelName(), "design");
    std::vector<bool> untouched = {true};
    ExportCyclarC_Gateway plain;
    EXPECT_FALSE(plain.ExportSetupModels(d.netlist, true, 3, {"b", "a", "wide"}, untouched, false));
    EXPECT_EQ(untouched, std::vector<bool>{true});
}

TEST(NetlistGateway, MissingPortsKeepTheirIndicesAndFailuresAreReported)
{
    Design d(kFeed);
    mexhost::Host host;
    ExportCyclarC_Gateway g;
    // Without a set-up there is nothing to run or write.
    EXPECT_TRUE(g.ExportRun(1));
    EXPECT_TRUE(g.ExportWriteInput(0, 1.0));
    EXPECT_DOUBLE_EQ(g.ExportReadOutput(0), 0.0);
    host.clearTranscript();

    g.ExportAddInputNames({"nope", "a"});
    g.ExportAddOutputNames({"y"});
    g.Exportcreate_port_formatter("off", "", {}, {}, {}, {}, 2, 1);
    std::vector<bool> bits;
    // Port resolution comes after the set-up's own result.
    EXPECT_FALSE(g.ExportSetupModels(d.netlist, true, 2, {"b", "a", "wide"}, bits, false));
    EXPECT_NE(host.transcript().find("Fennick Fatal Error: design: Unable to locate design input #0 named nope"),
              std::string::npos)
        << host.transcript();
    host.clearTranscript();
    EXPECT_TRUE(g.ExportWriteInput(0, 1.0));  // the placeholder
    EXPECT_FALSE(g.ExportWriteInput(1, 1.0));  // "a" keeps index 1
    EXPECT_TRUE(g.ExportWriteInput(2, 1.0));
    EXPECT_FALSE(g.ExportRun(0));
    EXPECT_NE(host.transcript().find("Passed an input index (2) that was out of bounds"), std::string::npos)
        << host.transcript();
    EXPECT_TRUE(std::isfinite(g.ExportReadOutput(0)));
    EXPECT_DOUBLE_EQ(g.ExportReadOutput(5), 0.0);
}

TEST(NetlistGateway, WideValuesMoveAsRawBits)
{
    Design d(kFeed);
    mexhost::Host host;
    ExportCyclarC_Gateway g;
    g.ExportAddInputNames({"b", "a", "wide"});
    g.ExportAddOutputNames({"y", "x"});
    std::vector<bool> bits;
    ASSERT_FALSE(g.ExportSetupModels(d.netlist, true, 3, {"b", "a", "wide"}, bits, false)) << host.transcript();
    // 70 bits of a pattern with its top bit set, as two's complement.
    sc_dt::sc_fix in(70, 70);
    for (int b = 0; b < 70; ++b)
        in[b] = (b % 3 == 0) || b == 69;
    EXPECT_FALSE(g.ExportWriteWideInput(2, in));
    EXPECT_FALSE(g.ExportRun(0));
    sc_dt::sc_fix out(80, 80);
    for (int b = 0; b < 80; ++b)
        out[b] = true;
    g.ExportReadWideOutput(out, 1);
    for (int b = 0; b < 80; ++b)
        EXPECT_EQ(bool(out[b]), b < 70 ? bool(in[b]) : true) << "bit " << b;

    sc_dt::sc_ufix small(5, 5);
    small = 21;
    EXPECT_FALSE(g.ExportWriteUnsignedWideInput(2, small));
    EXPECT_FALSE(g.ExportRun(0));
    sc_dt::sc_ufix back(70, 70);
    g.ExportReadUnsignedWideOutput(back, 1);
    EXPECT_EQ(back.to_uint64(), 21u);
}

TEST(NetlistGateway, ModelLibraryDirectoryFromTheSuiteRoot)
{
    ASSERT_EQ(setenv("BRISAL_ROOTDIR_OVERRIDE", "/opt/suite", 1), 0);
    EXPECT_EQ(moduleFilePath(), "/opt/suite/fennick/bin64/cyclarexport.so");
    EXPECT_EQ(modelDllDirectory(), "/opt/suite/bin64");
    // A relative root is taken from the working directory of the set-up.
    ASSERT_EQ(setenv("BRISAL_ROOTDIR_OVERRIDE", "./suite", 1), 0);
    EXPECT_EQ(modelDllDirectory(), (std::filesystem::current_path() / "suite/bin64").string());
    unsetenv("BRISAL_ROOTDIR_OVERRIDE");
    const std::string own = moduleFilePath();
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(modelDllDirectory().substr(modelDllDirectory().size() - 6), "/bin64");
}

}  // namespace

namespace {

// The bundled example as a model library drives it: parsed and saved by
// the netlist command's gateway, then loaded, run and read through the
// exported gateway with its port formatter.
TEST(NetlistGateway, BundledCounterThroughTheExportedGateway)
{
    nltest::TempDir dir;
    const std::string netlist = dir.file("counter.vo");
    nltest::writeFile(netlist, nltest::readFile(nltest::examplePath("counter.vo")));
    mexhost::Host host;
    {
        CyclarC_Gateway parse;
        bool ok = false;
        std::unique_ptr<VoParser> parser = parse.ParseNetlist(netlist, nltest::exampleMap(), ok);
        ASSERT_TRUE(ok);
    }
    ExportCyclarC_Gateway g;
    g.ExportAddInputNames({"ena", "load", "d"});
    g.ExportAddOutputNames({"q", "parity"});
    g.Exportcreate_port_formatter("bbu", "sb", {1, 1, 8}, {0, 0, 0}, {8, 1}, {0, 0}, 3, 2);
    std::vector<bool> bits;
    ASSERT_FALSE(g.ExportSetupModels(netlist, true, 3, {"ena", "load", "d"}, bits, true)) << host.transcript();
    EXPECT_EQ(bits, (std::vector<bool>{false, false, false}));
    // Load 120, then count: q is read as a signed 8-bit number. A clock edge
    // takes what the inputs of the step before made.
    g.ExportWriteInput(0, 1);
    g.ExportWriteInput(1, 1);
    g.ExportWriteInput(2, 120);
    ASSERT_FALSE(g.ExportRun(0));
    ASSERT_FALSE(g.ExportRun(1));
    g.ExportWriteInput(1, 0);
    for (int cycle = 0; cycle < 12; ++cycle) {
        ASSERT_FALSE(g.ExportRun(1));
        const int expected = (120 + cycle) & 0xFF;
        EXPECT_EQ(g.ExportReadOutput(0), expected < 128 ? expected : expected - 256) << "cycle " << cycle;
        EXPECT_EQ(g.ExportReadOutput(1), __builtin_popcount(unsigned(expected)) % 2) << "cycle " << cycle;
    }
    EXPECT_EQ(host.transcript(), "");
}

}  // namespace
