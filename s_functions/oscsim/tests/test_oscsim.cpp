// The NCO block's S-function in models the harness runs: each check of its
// dialog, the ports it shapes, and its steps against the NCO model (CNCO)
// stepped directly with the same inputs.
#include "aux_fixture.h"
#include "hosted_ports.h"

#include <testsupport/tempdir.h>
#include <unitcore/ipmodels.h>
#include <unitcore/modeloptions.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// With the rate of 80 used in most tests, this clock gives 3 cycles between two outputs.
const std::string kSignals =
    "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' freq='240'\n";

// Text of one NCO block with its six dialog values in order; the scale is left empty, since the
// type names carry it. The settable line names the latency parameter that the block writes during
// a run.
std::string nco(const std::string& type, int accumulator, double rate, const std::string& increments,
                const std::string& expose) {
    // std::to_string writes an int without a decimal point, so an accumulator of 20 appears as
    // "[],20,", which EachDialogCheck searches for.
    return "block top/N S-Function FunctionName='oscsim' Parameters={'" + type + "',[]," + std::to_string(accumulator) +
           "," + std::to_string(rate) + "," + increments + ",'" + expose + "'}\nsettable top/N latency\n";
}

// Compiling is enough to run the dialog checks and shape the ports. Such models need no control
// block, unlike those that step.
std::string compileOnly(const std::string& blocks) {
    return "model top FixedStep=1\noption RunMode='compile'\n" + blocks;
}

// Returns a std::string so that EXPECT_EQ compares the text; two C strings would be compared by
// address.
std::string typeName(SimStruct* S, DTypeId id) { return ssGetDataTypeName(S, id); }

// An empty fixture that gives these tests a suite name of their own.
class Oscsim : public AuxHarness {};

// ---------------------------------------------------------------- the dialog

// The checks in their order; the count of frequencies is the matrix's by
// construction, so no dialog reaches its check.
TEST_F(Oscsim, EachDialogCheck) {
    // A single row: one bank of eight channels.
    const std::string eight = "[1 2 3 4 5 6 7 8]";
    // Each failing row breaks one check and is valid otherwise, so the message can't come from a
    // neighbouring check. An empty error means that the block must compile.
    const struct {
        std::string type;
        int accumulator;
        double rate;
        std::string increments, error;
    } rows[] = {
        {"sfix12_En10", 20, 80, "[]", "The number of banks must be greater than 0.\n"},
        {"sfix12_En10", 20, 0, eight, "The output rate (0.000000) must be greater than zero."},
        {"sfix12_En10", 20, 500, eight,
         "The NCO 'top/N' has a output sample rate (500.000000)that is greater than the clock rate (240.000000).\n"
         "Only sample rates less than the clock rate are supported."},
        {"sfix12_En10", 20, 100, eight,
         "The NCO 'top/N' has a non-integer number of clock cycles (2.4) between outputs.\nOnly an integer ratio of "
         "(Clock Frequency) / (Output Sample Rate) is supported. Please check that these two parameters are defined "
         "to sufficient precision such that this ratio is an integer."},
        {"sfix12_En10", 64, 80, eight,
         "The NCO 'top/N' has an accumulator bitwidth set greater than 64. (The memory interface supports up to "
         "32-bits and there are maximum of 2 bus-words per accumulator register)."},
        {"nonsense", 20, 80, eight,
         "The NCO 'top/N' has an error the in output data format: Block 'top/N': its output type is 'nonsense'; it "
         "takes a number type: fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', 'sfix8_E2', "
         "'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', 'double' or a float precision "
         "('float24_m16').\n"},
        {"double", 20, 80, eight,
         "The NCO 'top/N' has an error the in output data format: Block 'top/N': its output type is 'double'; it "
         "takes a fixed-point type, such as 'sfix16_En8'.\n"},
        {"ufix12_En10", 20, 80, eight, "The NCO 'top/N' has an unsigned output type. Output must be a signed type.\n"},
        {"sfix2_En1", 20, 80, eight,
         "The NCO 'top/N' has output type width (2) which is out of the supported range [3..28].\n"},
        {"sfix29_En10", 20, 80, eight,
         "The NCO 'top/N' has output type width (29) which is out of the supported range [3..28].\n"},
        {"sfix12_En10", 41, 80, eight,
         "The NCO 'top/N' Accumumator Bit Width (41) is out of the supported range [15..40].\n"},
        {"sfix12_En10", 14, 80, eight,
         "The NCO 'top/N' Accumumator Bit Width (14) is out of the supported range [15..40].\n"},
        // A width that no port can have is refused before a port takes it.
        {"sfix12_En10", 0, 80, eight,
         "The NCO 'top/N' Accumumator Bit Width (0) is out of the supported range [15..40].\n"},
        {"sfix12_En10", -2147483647 - 1, 80, eight,
         "The NCO 'top/N' Accumumator Bit Width (-2147483648) is out of the supported range [15..40].\n"},
        // The edges of the ranges pass.
        {"sfix3_En1", 15, 80, eight, ""},
        {"sfix28_En10", 40, 80, eight, ""},
    };
    // The harness puts the block's path before the message, and errorOf returns an empty text when
    // nothing failed.
    for (const auto& row : rows) {
        auto m = build(compileOnly(kSignals + nco(row.type, row.accumulator, row.rate, row.increments, "off")));
        EXPECT_EQ(row.error.empty() ? "" : "top/N: " + row.error, errorOf([&] { m->run(); }))
            << row.type << " " << row.accumulator << " " << row.rate;
    }
    // An accumulator width of no number is refused with its range, beyond
    // any width with the first check, never typed as a port.
    const std::pair<const char*, std::string> widths[] = {
        {"NaN", "The NCO 'top/N' Accumumator Bit Width (nan) is out of the supported range [15..40].\n"},
        {"1e30",
         "The NCO 'top/N' has an accumulator bitwidth set greater than 64. (The memory interface supports up "
         "to 32-bits and there are maximum of 2 bus-words per accumulator register)."}};
    // nco() takes the width as an int, which can hold neither value, so the text of a valid block
    // is edited instead.
    for (const auto& [width, error] : widths) {
        std::string block = nco("sfix12_En10", 20, 80, eight, "off");
        // The six characters "[],20," are matched with the empty scale before them, so that no
        // other 20 in the text can be hit.
        block.replace(block.find("[],20,"), 6, std::string("[],") + width + ",");
        auto m = build(compileOnly(kSignals + block));
        EXPECT_EQ("top/N: " + error, errorOf([&] { m->run(); })) << width;
    }
}

// Traced: 240 / 80 = 3 cycles, so 8 channels need ceil(8 / 3) = 3 lanes and 3 channels need 1.
// Without the Signals block the clock is taken as the rate, which leaves 1 cycle and 8 lanes.
TEST_F(Oscsim, TheClockSetsTheLanes) {
    const struct {
        bool signals;
        std::string increments;
        int lanes;
    } rows[] = {{true, "[1 2 3 4 5 6 7 8]", 3}, {true, "[1 2 3]", 1}, {false, "[1 2 3 4 5 6 7 8]", 8}};
    for (const auto& row : rows) {
        auto m = build(compileOnly((row.signals ? kSignals : "") + nco("sfix12_En10", 20, 80, row.increments, "off")));
        m->run();
        SimStruct* S = m->simStruct("top/N");
        // One bank and no bus: the four fixed ports on each side.
        ASSERT_EQ(4, ssGetNumInputPorts(S));
        ASSERT_EQ(4, ssGetNumOutputPorts(S));
        for (const int p : {2, 3}) EXPECT_EQ(row.lanes, ssGetInputPortWidth(S, p)) << row.increments;
        for (const int p : {0, 1}) EXPECT_EQ(row.lanes, ssGetOutputPortWidth(S, p)) << row.increments;
        // The phase port is as wide as the accumulator and has no fraction bits.
        EXPECT_EQ("ufix20", typeName(S, ssGetInputPortDataType(S, 2)));
        EXPECT_EQ("sfix12_En10", typeName(S, ssGetOutputPortDataType(S, 0)));
    }
}

// Two banks add the bank ports, the bus five more; its address has the
// control block's width, else 16 bits.
TEST_F(Oscsim, BanksAndTheBusAddPorts) {
    // Two rows are two banks, and four columns are four channels.
    const std::string bank = "[1 2 3 4;5 6 7 8]";
    for (const bool control : {false, true}) {
        const std::string controlBlock =
            control ? "block top/Control SubSystem MaskType='Fennick Advanced Blockset Control Block' addrwidth='12'\n"
                    : "";
        auto m = build(compileOnly(kSignals + controlBlock + nco("sfix12_En10", 20, 80, bank, "on")));
        m->run();
        SimStruct* S = m->simStruct("top/N");
        // Inputs: 4 fixed + 1 bank + 3 bus. Outputs: 4 fixed + 1 bank + 2 bus.
        ASSERT_EQ(8, ssGetNumInputPorts(S));
        ASSERT_EQ(7, ssGetNumOutputPorts(S));
        EXPECT_EQ("uint8", typeName(S, ssGetInputPortDataType(S, 4)));
        // The bus data has the accumulator's 20 bits and two more.
        EXPECT_EQ("ufix22", typeName(S, ssGetInputPortDataType(S, 5)));
        EXPECT_EQ(control ? "ufix12" : "uint16", typeName(S, ssGetInputPortDataType(S, 6)));
        EXPECT_EQ("boolean", typeName(S, ssGetInputPortDataType(S, 7)));
        EXPECT_EQ("uint8", typeName(S, ssGetOutputPortDataType(S, 4)));
        EXPECT_EQ("boolean", typeName(S, ssGetOutputPortDataType(S, 5)));
        EXPECT_EQ("ufix22", typeName(S, ssGetOutputPortDataType(S, 6)));
        EXPECT_EQ(2, ssGetInputPortWidth(S, 2));  // 4 channels in 3 cycles
    }
}

// ---------------------------------------------------------------- steps

constexpr int kChannels = 8, kBanks = 2, kLanes = 3, kAccumulator = 20, kSteps = 80;
constexpr long kBase = 0x8000;  // addresses at and above it are negative as 16-bit signed numbers

// The NCO model as its host binds it, stepped directly.
struct DirectNco {
    // The order of the members matters: the model takes the address of options, and ports binds to
    // the model, so each must be built after the one it uses and destroyed before it.
    CModelOptions options{false};
    CNCO model;
    HostedPorts ports;

    // The numbers must match the 'nco' row given to the control block in
    // StepsAsTheNcoModelSteppedDirectly, where kBase appears as 32768. Changing one side alone
    // would compare two different oscillators.
    explicit DirectNco(const std::vector<double>& words)
        : model(&options, "nco", kChannels, kBanks, kLanes, kAccumulator, 256, 12, true, words.data(), true, false,
                kBase, "bus"),
          ports(model) {}
};

// One step's inputs, by port.
using Row = std::vector<std::vector<long>>;

// Draws with the raw generator and the remainder operator. The standard fixes the sequence of
// mt19937_64 but not the results of its distributions, so a seed gives the same stimuli with every
// library.
std::vector<Row> stimuli(std::mt19937_64& random) {
    std::vector<Row> rows;
    for (int n = 0; n < kSteps; ++n) {
        // One entry per input port, in the block's port order: channel, valid, phases, inversions,
        // bank, then the three of the bus.
        Row row(8);
        row[0] = {static_cast<long>(random() % 4)};  // channel: the slots and one beyond
        // Valid in about three steps out of four, so gaps occur too.
        row[1] = {static_cast<long>(random() % 4 != 0)};
        for (int l = 0; l < kLanes; ++l) {
            // About a quarter of the phases span all 20 bits; the rest stay below 16, so large and
            // small offsets mix.
            row[2].push_back(static_cast<long>(random() % 4 == 0 ? random() % (1 << kAccumulator) : random() % 16));
            row[3].push_back(static_cast<long>(random() % 8 == 0));
        }
        row[4] = {static_cast<long>(random() % 3)};  // bank 2 is beyond the banks
        row[5] = {static_cast<long>(random() % (1 << (kAccumulator + 2)))};
        // 18 addresses from the base on: the 2 * 8 = 16 words of the increments and two beyond
        // them.
        row[6] = {kBase + static_cast<long>(random() % (kBanks * kChannels + 2))};
        row[7] = {static_cast<long>(random() % 4 == 0)};
        rows.push_back(row);
    }
    return rows;
}

// A model with a stimulus block on each of the eight inputs, a recorder on each of the seven
// outputs and a control block. The control text comes last, and WithoutAControlBlockTheBlockFails
// relies on this to cut it off.
std::string ncoModel(const std::vector<Row>& rows, const std::string& words, const std::string& controlRows) {
    // In port order, and equal to the types the block sets for a 20-bit accumulator with banks and
    // bus; the address is uint16 because the control block gives no width.
    const char* types[] = {"uint8", "boolean", "ufix20", "boolean", "uint8", "ufix22", "uint16", "boolean"};
    // Both ends of the run are stepped, so a stop time of 79 at a step of 1 gives 80 steps.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(kSteps - 1) + "\n" + kSignals +
                       nco("sfix12_En10", kAccumulator, 80, words, "on");
    for (size_t p = 0; p < 8; ++p) {
        std::string stored;
        // Steps are separated by semicolons and the elements of one step by spaces, so two steps
        // of three lanes read "5 0 12;7 1 3".
        for (const Row& row : rows) {
            stored += stored.empty() ? "" : ";";
            for (size_t k = 0; k < row[p].size(); ++k) stored += (k ? " " : "") + std::to_string(row[p][k]);
        }
        const std::string source = "top/S" + std::to_string(p);
        // Ports count from 1 in the model text and from 0 here.
        text += "block " + source + " Stimulus OutType='" + types[p] + "' Dims=[" + std::to_string(rows[0][p].size()) +
                "] SampleTime=1 Stored=[" + stored + "]\nline " + source + ":1 -> top/N:" + std::to_string(p + 1) +
                "\n";
    }
    for (int p = 0; p < 7; ++p)
        text += "block top/R" + std::to_string(p) + " Recorder\nline top/N:" + std::to_string(p + 1) + " -> top/R" +
                std::to_string(p) + ":1\n";
    return text + AuxHarness::control(controlRows);
}

TEST_F(Oscsim, StepsAsTheNcoModelSteppedDirectly) {
    // The words and the stimuli come from one generator in turn, so a change to the number of
    // words changes the stimuli as well.
    std::mt19937_64 random(29);
    std::vector<double> words;
    std::string matrix = "[";
    for (int c = 0; c < kChannels; ++c)
        for (int b = 0; b < kBanks; ++b) words.push_back(static_cast<double>(random() % (1 << (kAccumulator + 2))));
    // The model takes the words with the bank running fastest, while the matrix text is written
    // row by row, a row per bank. Bank 1 of channel 3 is therefore words[1 + 3 * 2] = words[7].
    for (int b = 0; b < kBanks; ++b) {
        matrix += b ? ";" : "";
        for (int c = 0; c < kChannels; ++c)
            matrix += (c ? " " : "") + std::to_string(static_cast<long>(words[static_cast<size_t>(b + c * kBanks)]));
    }
    matrix += "]";
    const std::vector<Row> rows = stimuli(random);
    // The increments go both to the block's dialog and to the control block's row, which builds
    // the model that the block runs.
    auto m = build(ncoModel(rows, matrix, "{'nco','top/N',8,2,3,20,256,12,1," + matrix + ",1,32768}"));
    m->run();

    // Built from the same words as the hosted model and stepped alongside its recording, so both
    // start from the same state.
    DirectNco direct(words);
    int reads = 0;
    for (int n = 0; n < kSteps; ++n) {
        const Row& in = rows[static_cast<size_t>(n)];
        direct.ports.channel = static_cast<int>(in[0][0]);
        direct.ports.valid = in[1][0] != 0;
        // The same layout as the block's input buffer: phases from 0, inversions from kLanes, the
        // bank at 2 * kLanes.
        for (int l = 0; l < kLanes; ++l) {
            direct.ports.x[static_cast<size_t>(l)] = in[2][static_cast<size_t>(l)];
            direct.ports.x[static_cast<size_t>(kLanes + l)] = in[3][static_cast<size_t>(l)];
        }
        direct.ports.x[2 * kLanes] = in[4][0];
        // Set before Execute and read back after it, in the order the block uses.
        direct.model.setCorridorInputValues(in[5][0], in[6][0], in[7][0] != 0);
        direct.model.Execute();
        bool readValid = false;
        std::int64_t readData = 0;
        direct.model.readCorridorValues(readValid, readData);
        // Counts the valid reads. The comparison of port 5 in each cycle carries the count over to
        // the block.
        reads += readValid;
        // What output port p recorded in this cycle.
        const auto at = [&](int p) { return m->recorded("top/R" + std::to_string(p)).at(static_cast<size_t>(n)); };
        // The stored integers are compared as text, not the scaled values, so every bit of the
        // 12-bit output counts. ASSERT ends the test at the first difference, because the model
        // carries state from cycle to cycle and later ones would only repeat it.
        for (int l = 0; l < kLanes; ++l) {
            ASSERT_EQ(std::to_string(direct.ports.q[static_cast<size_t>(l)]), at(0).stored.at(static_cast<size_t>(l)))
                << "sine " << l << ", cycle " << n;
            ASSERT_EQ(std::to_string(direct.ports.q[static_cast<size_t>(kLanes + l)]),
                      at(1).stored.at(static_cast<size_t>(l)))
                << "cosine " << l << ", cycle " << n;
        }
        ASSERT_EQ(direct.ports.validOut ? 1.0 : 0.0, at(2).values.at(0)) << "cycle " << n;
        ASSERT_EQ(static_cast<double>(direct.ports.channelOut), at(3).values.at(0)) << "cycle " << n;
        ASSERT_EQ(static_cast<double>(direct.ports.q[2 * kLanes]), at(4).values.at(0)) << "cycle " << n;
        ASSERT_EQ(readValid ? 1.0 : 0.0, at(5).values.at(0)) << "cycle " << n;
        ASSERT_EQ(std::to_string(readData), at(6).stored.at(0)) << "cycle " << n;
    }
    // Without this the test could pass with a bus that never answers, for instance if 0x8000
    // arrived as -32768 on both sides.
    EXPECT_GT(reads, 0);  // the addresses at the base and above reached the words
    // A single write in 80 steps shows that the latency is set on the first sample hit and not on
    // each one.
    ASSERT_EQ(1u, m->setParamHistory().size());
    EXPECT_EQ(std::to_string(direct.model.inputToOutputLatency(true, nullptr)), m->setParamHistory()[0].value);
}

// The second test-bench switch records the model's stimuli step by step.
TEST_F(Oscsim, RecordedStimuliGoToTheModelsFiles) {
    testsupport::TempDir dir;
    std::mt19937_64 random(3);
    const std::string matrix = "[1 2 3 4 5 6 7 8;8 7 6 5 4 3 2 1]";
    // The options row names the temporary directory as the place for the records and sets the
    // second switch alone.
    auto m = build(
        ncoModel(stimuli(random), matrix,
                 "{'options',240,'" + dir.path() + "',0,1},{'nco','top/N',8,2,3,20,256,12,1," + matrix + ",1,32768}"));
    m->run();
    // The file is named after the model's input port unit, xIn.
    const std::string records = testsupport::readFile(dir.file("xIn.stm"));
    // One line per step, hence as many line ends as steps.
    EXPECT_EQ(kSteps, std::count(records.begin(), records.end(), '\n'));
}

TEST_F(Oscsim, WithoutAControlBlockTheBlockFails) {
    std::mt19937_64 random(3);
    // A full model, cut where the control block begins. Stimuli and recorders stay, so the missing
    // control block is the one difference from a model that runs.
    std::string text = ncoModel(stimuli(random), "[1 2 3 4 5 6 7 8;8 7 6 5 4 3 2 1]", "");
    auto m = build(text.substr(0, text.find("block top/Control")));
    // The dialog accepts such a block, as the compile tests show, so this error belongs to the
    // search for the model and not to the dialog checks.
    EXPECT_EQ("top/N: The block 'top/N' needs a control block in its model.", errorOf([&] { m->run(); }));
}

}  // namespace
