// The boundary block in models: Simulink signals of every storage category
// in and out through block values, its port types, its value files and its
// errors.
#include "Formats.h"
#include "RecordedBlock.h"
#include "harness_fixture.h"

#include <testsupport/filesize.h>
#include <testsupport/tempdir.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using blocktest::decimal;
using blocktest::Mpz;
using blocktest::operands;
using blocktest::Port;
using blocktest::quantise;
using blocktest::RecordedBlock;
using blocktest::simulinkPort;
using blocktest::storedCell;
using modeltest::fixed_port;

class Perimeter : public Harness {};

// A signal from a stimulus into a boundary block (In) that makes it a block
// value of `format`, and out through a second one (Out) whose Simulink side
// follows that format (or is double).
std::string chain(std::string const& inType, std::string const& samples, std::string const& outExternal,
                  std::string const& option, int steps)
{
    return "model top FixedStep=1 StopTime=" + std::to_string(steps - 1) + "\n" + option +
           "block top/S Stimulus SampleTime=1 OutType='" + inType + "' " + samples + "\n" +
           "block top/In S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
           "block top/Out S-Function FunctionName='sPerimeter' externalType='" +
           outExternal +
           "' iofile=''\n"
           "block top/R Recorder\n"
           "line top/S:1 -> top/In:1\n"
           "line top/In:1 -> top/Out:1\n"
           "line top/Out:1 -> top/R:1\n";
}

TEST_F(Perimeter, ConvertsEveryStorageCategoryBothWays)
{
    using modeltest::RND;
    using modeltest::SAT;
    using modeltest::TRN;
    using modeltest::WRAP;
    struct Case {
        char const* inType;
        bool is_signed;
        int wl, fraction;
        char const* option;
        Port format; // of the block value between the two blocks
        char const* outType; // the Simulink type Out takes from that format
    };
    std::string const chunk = "option WideStorage='chunk'\n", single = "option WideStorage='single'\n";
    Case const cases[] = {
        {"boolean", false, 1, 0, "", fixed_port(false, 1, 0), "ufix1"},
        {"ufix5", false, 5, 0, "", fixed_port(false, 4, 1), "ufix5_En1"},
        {"sfix7_En3", true, 7, 3, "", fixed_port(true, 3, 4), "sfix7_En4"},
        {"ufix12_En4", false, 12, 4, "", fixed_port(false, 6, 2), "ufix8_En2"},
        {"sfix12_En4", true, 12, 4, "", fixed_port(true, 6, 3), "sfix9_En3"},
        {"ufix32_En8", false, 32, 8, "", fixed_port(false, 20, 10), "ufix30_En10"},
        {"sfix20_En10", true, 20, 10, "", fixed_port(true, 12, 8, SAT, RND), "sfix20_En8"},
        {"int16", true, 16, 0, "", fixed_port(true, 16, 0), "int16"},
        {"sfix70_En6", true, 70, 6, chunk.c_str(), fixed_port(true, 60, 10), "sfix70_En10"},
        {"ufix100", false, 100, 0, chunk.c_str(), fixed_port(false, 100, 0), "ufix100"},
        {"ufix40_En3", false, 40, 3, chunk.c_str(), fixed_port(false, 33, 2), "ufix35_En2"},
        {"sfix40_En8", true, 40, 8, single.c_str(), fixed_port(true, 30, 14), "sfix44_En14"},
        {"ufix64", false, 64, 0, single.c_str(), fixed_port(false, 60, 4, SAT, TRN), "ufix64_En4"},
        {"sfix90_En30", true, 90, 30, "", fixed_port(true, 50, 20), "sfix70_En20"},
        {"ufix128", false, 128, 0, "", fixed_port(false, 100, 28, WRAP, RND), "ufix128_En28"},
        {"sfix33_En1", true, 33, 1, "", fixed_port(true, 40, 1), "sfix41_En1"},
    };
    testsupport::RandomOperands random(29);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.inType);
        std::vector<Mpz> const in = operands(random, c.is_signed, c.wl, 24);
        RecordedBlock inBlock("top/In", {}, {simulinkPort()}, {c.format});
        RecordedBlock outBlock("top/Out", {}, {c.format}, {simulinkPort()});
        auto m = model(chain(c.inType, storedCell(in), "Simulink Fixed Point Type", c.option, 24));
        m->run();
        SimStruct* S = m->simStruct("top/Out");
        EXPECT_STREQ(ssGetDataTypeName(S, ssGetOutputPortDataType(S, 0)), c.outType);
        auto const& recorded = m->recorded("top/R");
        ASSERT_EQ(recorded.size(), in.size());
        for (std::size_t k = 0; k < in.size(); ++k) {
            Mpz const expected = quantise(in[k], c.fraction, c.format);
            EXPECT_EQ(recorded[k].stored.at(0), decimal(expected)) << "step " << k;
        }
    }
}

TEST_F(Perimeter, DoublesInAndOut)
{
    // Values k * 2^-8 go into a signed 10.6 block value and come out as doubles.
    Port const format = fixed_port(true, 10, 6);
    testsupport::RandomOperands random(7);
    std::vector<Mpz> const k = operands(random, true, 20, 16);
    std::ostringstream samples;
    samples.precision(17);
    samples << "Values=[";
    for (Mpz const& v : k)
        samples << (&v == &k[0] ? "" : ",") << static_cast<double>(mpz_get_si(v)) / 256.0;
    samples << "]";
    RecordedBlock inBlock("top/In", {}, {simulinkPort()}, {format});
    RecordedBlock outBlock("top/Out", {}, {format}, {simulinkPort()});
    auto m = model(chain("double", samples.str(), "Double", "", 16));
    m->run();
    auto const rows = values(*m, "top/R");
    ASSERT_EQ(rows.size(), k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
        Mpz const expected = quantise(k[i], 8, format);
        EXPECT_EQ(rows[i].at(0), static_cast<double>(mpz_get_si(expected)) / 64.0) << "step " << i;
    }
}

TEST_F(Perimeter, TheSimulinkSideFollowsExternalType)
{
    struct Case {
        char const* external;
        char const* stimulus;
        std::string error;
    };
    Case const cases[] = {
        {"Double", "double", ""},
        // The input is double, whatever comes in.
        {"Double", "sfix12_En4", "top/In: input port 1 is double[1], but the signal from 'top/S' is sfix12_En4[1]"},
        {"Inherited please", "sfix12_En4", ""},
        {"", "single", "top/In: This data type is not currently supported."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.external) + " " + c.stimulus);
        RecordedBlock in("top/In", {}, {simulinkPort()}, {fixed_port(true, 8, 4)});
        auto m = model("model top FixedStep=1 StopTime=1\n"
                       "block top/S Stimulus SampleTime=1 OutType='" +
                       std::string(c.stimulus) +
                       "' Values=[1]\n"
                       "block top/In S-Function FunctionName='sPerimeter' externalType='" +
                       c.external +
                       "' iofile=''\n"
                       "block top/T Terminator\n"
                       "line top/S:1 -> top/In:1\n"
                       "line top/In:1 -> top/T:1\n");
        std::string const error = errorOf([&] { m->run(); });
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(Perimeter, RecordsThePassedValuesOnePairPerFile)
{
    testsupport::TempDir dir(true);
    for (int inputs : {3, 4}) {
        SCOPED_TRACE(inputs);
        std::vector<Port> ins(inputs, simulinkPort()), outs(inputs, fixed_port(false, 6, 2));
        std::string text = "model top FixedStep=1 StopTime=1\n"
                           "block top/In S-Function FunctionName='sPerimeter' externalType='' iofile='a" +
                           std::to_string(inputs) + ".txt,,c" + std::to_string(inputs) + ".txt'\n";
        for (int i = 1; i <= inputs; ++i) {
            std::string const n = std::to_string(i);
            text += "block top/S" + n + " Stimulus SampleTime=1 OutType='ufix8_En2' Stored=[" + n + " " +
                    std::to_string(10 * i) + "]\nline top/S" + n + ":1 -> top/In:" + n + "\n" + "block top/T" + n +
                    " Terminator\nline top/In:" + n + " -> top/T" + n + ":1\n";
        }
        for (int run = 0; run < 2; ++run) { // the second run appends
            RecordedBlock in("top/In", {}, ins, outs);
            model(text)->run();
        }
        auto lines = [](std::string const& file) {
            std::ifstream in(file);
            std::vector<std::string> read;
            for (std::string line; std::getline(in, line);)
                read.push_back(line);
            return read;
        };
        auto binary = [](int stored) {
            FENB_Unsigned v(8, 6, modeltest::WRAP, modeltest::TRN);
            v = stored / 4.0;
            return v.toBinaryString();
        };
        std::string const n = std::to_string(inputs);
        EXPECT_EQ(lines(dir.file("a" + n + ".txt")),
                  (std::vector<std::string>{binary(1), binary(10), binary(1), binary(10)}));
        EXPECT_EQ(lines(dir.file("c" + n + ".txt")),
                  (std::vector<std::string>{binary(3), binary(30), binary(3), binary(30)}));
    }
    // Index 1 and, with four pairs, index 3 have no file.
    int files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4);
}

// A record file that cannot be appended to whole ends the run with the
// block, the file, its parameter and the reason, and keeps its earlier
// text as it was: a missing folder as the block starts, a full device as
// the records are closed, a size limit as a step reaches it.
TEST_F(Perimeter, ARecordFileIsAppendedToWholeOrNotAtAll)
{
    testsupport::TempDir dir(true);
    std::filesystem::create_symlink("/dev/full", dir.file("full.txt"));
    struct Case {
        char const* what;
        std::string file;
        char const* reason;
        long limit; // bytes, 0 for none
    };
    Case const cases[] = {
        {"a missing folder", "missing/a.txt", "No such file or directory", 0},
        {"a full device", "full.txt", "No space left on device", 0},
        {"a size limit", "a.txt", "File too large", 8192},
    };
    std::string const earlier = "the earlier records\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(dir.file("a.txt"), earlier);
        RecordedBlock in("top/In", {}, {simulinkPort()}, {fixed_port(false, 6, 2)});
        auto m = model("model top FixedStep=1 StopTime=100000\n"
                       "block top/S Stimulus SampleTime=1 OutType='ufix8_En2' Stored=[1 2]\n"
                       "block top/In S-Function FunctionName='sPerimeter' externalType='' iofile='" +
                       c.file +
                       "'\n"
                       "block top/T Terminator\n"
                       "line top/S:1 -> top/In:1\n"
                       "line top/In:1 -> top/T:1\n");
        std::string error;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            error = errorOf([&] { m->run(); });
        }
        EXPECT_EQ(error, "top/In: Cannot write the file '" + c.file + "' (iofile): " + c.reason);
        EXPECT_EQ(testsupport::readFile(dir.file("a.txt")), earlier);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  2)
            << "nothing beside the files";
    }
}

TEST_F(Perimeter, ReportsTheRecordsErrorsAndMissingClocks)
{
    std::string const text = "model top FixedStep=1 StopTime=1\n"
                             "block top/S Stimulus SampleTime=1 OutType='ufix8' Stored=[1]\n"
                             "block top/In S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                             "block top/T Terminator\n"
                             "line top/S:1 -> top/In:1\n"
                             "line top/In:1 -> top/T:1\n";
    {
        RecordedBlock in("top/In", {}, {simulinkPort()}, {fixed_port(false, 8, 0)});
        in.record->set_error("the block's Java peer failed");
        EXPECT_EQ(errorOf([&] { model(text)->run(); }), "top/In: the block's Java peer failed");
    }
    {
        // The peer fails while it describes the ports for the simulation.
        RecordedBlock in("top/In", {}, {simulinkPort()}, {fixed_port(false, 8, 0)});
        in.peer.complete = [&](BlockDossier& d) { d.set_error("no format for port 1"); };
        EXPECT_EQ(errorOf([&] { model(text)->run(); }), "top/In: no format for port 1");
    }
    {
        RecordedBlock in("top/In", {}, {simulinkPort()}, {fixed_port(false, 8, 0)});
        in.peer.has_clocks = false;
        EXPECT_EQ(errorOf([&] { model(text)->run(); }),
                  "top/In: This design has no clocks and yet has inputs that are being fed different sample "
                  "times.\nTo fix this, either make your sample times match or add multiple clocks to your system.");
    }
    {
        // Both sides of a pair carry block values.
        RecordedBlock in("top/In", {}, {fixed_port(false, 8, 0)}, {fixed_port(false, 8, 0)});
        EXPECT_EQ(errorOf([&] { model(text)->run(); }),
                  "top/In: Internal error: port pair 1 of the boundary block must join a Simulink type and a block "
                  "value");
    }
}

TEST_F(Perimeter, AnUnconnectedBlockValueReadsZero)
{
    RecordedBlock out("top/Out", {}, {fixed_port(true, 4, 4)}, {simulinkPort()});
    auto m = model("model top FixedStep=1 StopTime=2\n"
                   "block top/Out S-Function FunctionName='sPerimeter' externalType='Simulink Fixed Point Type' "
                   "iofile=''\n"
                   "block top/R Recorder\n"
                   "line top/Out:1 -> top/R:1\n");
    m->run();
    EXPECT_EQ(values(*m, "top/R"), (std::vector<std::vector<double>>{{0}, {0}, {0}}));
}

} // namespace
