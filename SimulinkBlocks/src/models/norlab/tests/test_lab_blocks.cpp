// The bus probe and the VCD sink in models, driven by the generic model
// S-function: what the probe writes back into its block, and the VCD sink's
// text file and its call of the waveform viewer.
#include "RecordedBlock.h"
#include "harness_fixture.h"

#include <mexhost/standins.hpp>
#include <testsupport/filesize.h>
#include <testsupport/tempdir.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using blocktest::Port;
using blocktest::RecordedBlock;
using blocktest::simulinkPort;
using modeltest::fixed_port;

std::string const kModels = MODEL_LIBRARY_DIR;

class LabBlocks : public Harness {
protected:
    static std::string text(mxArray const* a)
    {
        std::unique_ptr<char, decltype(&mxFree)> t(mxArrayToString(a), &mxFree);
        return t ? t.get() : "";
    }
};

// SystemC's decimal text of a value in a format.
std::string decimal(double value, bool is_signed, int wl, int iwl)
{
    if (is_signed) {
        sc_fix v(wl, iwl, sc_dt::SC_TRN, sc_dt::SC_WRAP);
        v = value;
        return v.to_string(sc_dt::SC_DEC, false, sc_dt::SC_F);
    }
    sc_ufix v(wl, iwl, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    v = value;
    return v.to_string(sc_dt::SC_DEC, false, sc_dt::SC_F);
}

TEST_F(LabBlocks, TheBusProbeWritesTheRangeItSaw)
{
    struct Case {
        char const* what;
        char const* type; // of the signal
        Port format; // of the probed value and of the two extra ports
        char const* stored;
        double min, max;
        char const* maxBits;
    };
    Case const cases[] = {
        {"signed -2 to 1", "sfix8", fixed_port(true, 8, 0), "[0 -2 1 -1]", -2, 1, "2"},
        {"signed -1 to 0", "sfix8", fixed_port(true, 8, 0), "[0 -1]", -1, 0, "1"},
        {"unsigned up to 5", "ufix8_En3", fixed_port(false, 5, 3), "[8 40 16]", 1, 5, "3"},
        {"a first sample of 0.5", "sfix8_En2", fixed_port(true, 6, 2), "[2]", 0.5, 0.5, "0"},
        {"no sample", "sfix8_En2", fixed_port(true, 6, 2), "", 0, 0, "0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        bool const steps = *c.stored != 0;
        RecordedBlock in("top/In", {}, {simulinkPort()}, {c.format});
        RecordedBlock probe("top/P", {"min_value", "max_value", "max_bits"}, {c.format}, {}, {c.format, c.format},
                            false);
        probe.model("NorvaneNorLab", "BusProbe", kModels);
        auto m = model("model top FixedStep=1 StopTime=3\n"
                       "block top/S Stimulus SampleTime=1 OutType='" +
                       std::string(c.type) + "' Stored=" + (steps ? c.stored : "[0]") + "\n" +
                       "block top/In S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                       "block top/P S-Function FunctionName='sAnyModel' min_value='' max_value='' max_bits='' "
                       "Parameters={'','',''}\n"
                       "line top/S:1 -> top/In:1\n"
                       "line top/In:1 -> top/P:1\n");
        if (!steps)
            m->options().runMode = slhost::RunMode::Start;
        m->run();
        int const wl = c.format.wl(), iwl = c.format.bwl;
        std::string const min = steps ? decimal(c.min, c.format.is_signed, wl, iwl) : "nan";
        std::string const max = steps ? decimal(c.max, c.format.is_signed, wl, iwl) : "nan";
        auto const& history = m->setParamHistory();
        ASSERT_EQ(history.size(), 3u);
        EXPECT_EQ(history[0].parameter, "min_value");
        EXPECT_EQ(history[0].value, min);
        EXPECT_EQ(history[1].parameter, "max_value");
        EXPECT_EQ(history[1].value, max);
        EXPECT_EQ(history[2].parameter, "max_bits");
        EXPECT_EQ(history[2].value, c.maxBits);
    }
}

TEST_F(LabBlocks, TheVcdSinkWritesItsFileAndLaunchesTheViewer)
{
    testsupport::TempDir dir;
    struct Case {
        char const* what;
        int inputs;
        bool steps;
        std::vector<std::string> lines;
        char const *codes, *widths;
    };
    Case const cases[] = {
        {"both inputs", 2, true, {"-24 1 ", "-24 1 "}, "1 2", "8 1"},
        {"the first input", 1, true, {"-24 ", "-24 "}, "1 2", "8 1"},
        {"no steps", 2, false, {}, "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mexhost::ScriptStandIn viewer(host, "nrv_fennick_internal_VCD_launch");
        // Quotes in the path and the names reach the viewer as they are.
        std::string const path = dir.file("it's.txt");
        RecordedBlock a("top/A", {}, {simulinkPort()}, {fixed_port(true, 4, 4)});
        RecordedBlock b("top/B", {}, {simulinkPort()}, {fixed_port(false, 1, 0)});
        RecordedBlock sink("top/V", {"Inputs", "TextFilePath", "inNames"},
                           {fixed_port(true, 4, 4), fixed_port(false, 1, 0)}, {}, {}, false);
        sink.model("NorvaneNorLab", "VCDSink", kModels);
        auto m = model("model top FixedStep=1 StopTime=1\n"
                       "block top/SA Stimulus SampleTime=1 OutType='sfix8_En4' Values=-1.5\n"
                       "block top/SB Stimulus SampleTime=1 OutType='ufix1' Values=1\n"
                       "block top/A S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                       "block top/B S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                       "block top/V S-Function FunctionName='sAnyModel' Parameters={" +
                       std::to_string(c.inputs) + ",'" + dir.file("it''s.txt") + "','x''y z'}\n" +
                       "line top/SA:1 -> top/A:1\n"
                       "line top/SB:1 -> top/B:1\n"
                       "line top/A:1 -> top/V:1\n"
                       "line top/B:1 -> top/V:2\n");
        if (!c.steps)
            m->options().runMode = slhost::RunMode::Start;
        m->run();
        std::vector<std::string> lines;
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        ASSERT_EQ(viewer.calls().size(), 1u);
        auto const& args = viewer.calls()[0];
        EXPECT_EQ(text(args[0].get()), "\"" + path + "\"");
        EXPECT_EQ(text(args[1].get()), c.codes);
        EXPECT_EQ(mxGetScalar(args[2].get()), c.inputs);
        EXPECT_EQ(text(args[3].get()), c.widths);
        EXPECT_EQ(text(args[4].get()), "x'y z");
    }
}

// A text file that cannot be written whole stops the simulation with the
// block, the file and the reason, leaves the earlier file as it was and
// shows no waveform: a missing folder fails the start, a full device the
// first step, a file-size limit the step that reaches it.
TEST_F(LabBlocks, TheVcdSinkNeverLeavesAFileCutShort)
{
    testsupport::TempDir dir;
    std::string const earlier = "the earlier run's text\n";
    struct Case {
        char const* what;
        std::string path;
        std::string reason;
        long limit; // bytes, 0 for none
    };
    std::filesystem::create_symlink("/dev/full", dir.file("full.txt"));
    Case const cases[] = {
        {"a missing folder", dir.file("missing/v.txt"), "No such file or directory", 0},
        {"a full device", dir.file("full.txt"), "No space left on device", 0},
        {"a size limit", dir.file("v.txt"), "File too large", 4096},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(dir.file("v.txt"), earlier);
        mexhost::ScriptStandIn viewer(host, "nrv_fennick_internal_VCD_launch");
        RecordedBlock a("top/A", {}, {simulinkPort()}, {fixed_port(true, 4, 4)});
        RecordedBlock sink("top/V", {"Inputs", "TextFilePath", "inNames"}, {fixed_port(true, 4, 4)}, {}, {}, false);
        sink.model("NorvaneNorLab", "VCDSink", kModels);
        auto m = model("model top FixedStep=1 StopTime=10000\n"
                       "block top/SA Stimulus SampleTime=1 OutType='sfix8_En4' Values=-1.5\n"
                       "block top/A S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                       "block top/V S-Function FunctionName='sAnyModel' Parameters={1,'" +
                       c.path + "','x'}\n" +
                       "line top/SA:1 -> top/A:1\n"
                       "line top/A:1 -> top/V:1\n");
        std::string error;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            error = errorOf([&] { m->run(); });
        }
        EXPECT_EQ(error, "top/V: VCD sink: cannot write the text file '" + c.path + "' (TextFilePath): " + c.reason);
        EXPECT_EQ(testsupport::readFile(dir.file("v.txt")), earlier);
        EXPECT_TRUE(viewer.calls().empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  2)
            << "nothing beside the files";
    }
}

} // namespace
