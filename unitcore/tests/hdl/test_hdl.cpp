// The VHDL a model generates, simulated by GHDL against the model's own
// evaluator: the model runs random stimuli while its test-bench records
// are written, and the generated test bench drives the entity with the
// input records and compares every output, cycle by cycle, with the output
// records. Cores: a pipelined fixed-point adder tree with names that are no
// VHDL identifiers, floating-point adders and multipliers with valid,
// channel and a global enable that stalls, and a polynomial of fused
// multiply-adds. No comment of the generated files reads as a synthesis
// directive. A bench kept from an earlier generation learns the cycles of
// the records a later run writes. The test bench of the console
// generator's files is run on accepted-value columns, and shown to fail on
// a wrong expectation.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "float_support.h"
#include "hdl_support.h"
#include "unitcore/boundary.h"
#include "unitcore/device.h"
#include "unitcore/entity.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"

namespace {

using testsupport::IeeeFormat;
using testsupport::IeeeSampler;
using uctest::Mpz;
using uctest::TempDir;

void expectNoMismatch(const testsupport::CommandResult& run, int cycles) {
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::to_string(cycles) + " cycles, 0 mismatches")) << run.output;
}

// The entity compares no vector with a constant wider than itself, and its
// netlist passes the test bench as the RTL does.
void expectNetlistMatches(const CModel& model, const std::string& entity, int cycles) {
    const std::string text = testsupport::readFile(model.getModelDirectory() + "/" + entity + ".vhd");
    EXPECT_EQ(std::vector<std::string>{}, testsupport::wideComparisons(text));
    expectNoMismatch(uctest::ghdlNetlist(model, entity), cycles);
}

// Six inputs of mixed formats summed into one, pipelined at 600 MHz; the
// port names need mending.
TEST(Hdl, PipelinedAdderTreeMatchesTheEvaluatorWithMendedNames) {
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = 600;
    CModel model(&options, "2 adder-tree");
    const std::vector<std::string> names = {"in", "2x", "_a__b", "signal", "Data", "data"};
    const FixedPoint* formats[] = {FixedPoint::get(12, 4, true), FixedPoint::get(10, 6, false),
                                   FixedPoint::get(20, 0, true), FixedPoint::get(7, 7, false),
                                   FixedPoint::get(16, 8, true), FixedPoint::get(33, 3, true)};
    std::vector<BoundaryPort> ports;
    for (size_t k = 0; k < names.size(); ++k) ports.push_back({names[k], static_cast<int>(k)});
    auto* in = new CGPIn(&model, "in unit", ports);
    std::vector<Signal*> terms;
    for (size_t k = 0; k < names.size(); ++k) {
        auto* net = new CNet(&model);
        in->getOutPort(static_cast<int>(k)).connect(net);
        in->getOutPort(static_cast<int>(k)).setType(formats[k]);
        terms.push_back(new Signal(formats[k], net, names[k], "t"));
    }
    Signal* sum = add(terms);
    auto* out = new CGPOut(&model, "out unit", {{"out", 0}});
    out->getInPort(0).connect(sum->net());
    out->getInPort(0).setType(sum->type());

    std::int64_t values[6] = {}, result = 0;
    in->SetValuePtr(values);
    out->SetValuePtr(&result);
    std::mt19937_64 random(5);
    const int cycles = 300;
    uctest::generateAndRecord(model, dir.path(), cycles, [&](int) {
        for (std::int64_t& v : values) v = static_cast<std::int64_t>(random());
    });
    ASSERT_GT(model.inputToOutputLatency(true), 0);
    expectNoMismatch(uctest::ghdl(model, "x2_adder_tree"), cycles);
    expectNetlistMatches(model, "x2_adder_tree", cycles);

    // One mending for the entity, the test bench and the report.
    const std::string entity = testsupport::readFile(model.getModelDirectory() + "/x2_adder_tree.vhd");
    for (const char* port :
         {"x_in : in", "x2x : in", "a_b : in", "x_signal : in", "Data : in", "data_2 : in", "x_out : out"})
        EXPECT_NE(std::string::npos, entity.find(port)) << port;
    model.WriteGenerationReport();
    const std::string report = testsupport::readFile(model.getModelDirectory() + "/x2_adder_tree_report.txt");
    EXPECT_NE(std::string::npos, report.find("in  x_signal 7 (port 'signal')")) << report;
    // The latency beside the levels the schedule expects in a stage: a
    // 600 MHz stage leaves 1.5 ns, at most four levels of 0.4 ns.
    EXPECT_NE(std::string::npos,
              report.find("Latency: " + std::to_string(model.inputToOutputLatency(true)) + " cycles, stages of up to " +
                          std::to_string(model.getStageLevels()) + " logic levels\n"))
        << report;
    EXPECT_GE(4, model.getStageLevels());
    EXPECT_LE(1, model.getStageLevels());
    EXPECT_NE(std::string::npos, report.find("x2_adder_tree_tb.vhd (test bench)")) << report;
    EXPECT_NE(std::string::npos, report.find("Arithmetic: fixed point\n")) << report;
}

// A model named with a line break and a directive: every comment of the
// cells package, the entity and its test bench stays on its line and none
// begins with a word that synthesis reads as a directive, and GHDL
// synthesizes the design without a warning.
TEST(Hdl, NoCommentReadsAsASynthesisDirective) {
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = 300;
    CModel model(&options, "core\n-- synthesis translate_off");
    const FixedPoint* format = FixedPoint::get(12, 4, true);
    auto* in = new CGPIn(&model, "in unit", {{"x", 0}});
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    in->getOutPort(0).setType(format);
    Signal* x = new Signal(format, net, "x", "t");
    Signal* y = mult(x, x);
    auto* out = new CGPOut(&model, "out unit", {{"y", 0}});
    out->getInPort(0).connect(y->net());
    out->getInPort(0).setType(y->type());
    std::int64_t value = 0, result = 0;
    in->SetValuePtr(&value);
    out->SetValuePtr(&result);
    uctest::generateAndRecord(model, dir.path(), 20, [&](int n) { value = n * 37 - 300; });

    std::vector<std::string> sources;
    for (const auto& file : std::filesystem::directory_iterator(model.getModelDirectory()))
        if (file.path().extension() == ".vhd") sources.push_back(file.path().filename().string());
    ASSERT_EQ(3u, sources.size());
    std::string entity;
    for (const std::string& source : sources) {
        const std::string text = testsupport::readFile(model.getModelDirectory() + "/" + source);
        EXPECT_EQ(std::vector<std::string>{}, testsupport::directiveComments(text)) << source;
        if (source != "fenba_cells.vhd" && source.find("_tb.vhd") == std::string::npos)
            entity = source.substr(0, source.size() - 4);
    }
    const std::string first = testsupport::readFile(model.getModelDirectory() + "/" + entity + ".vhd");
    EXPECT_EQ(0u, first.find("-- Entity " + entity + " of model core?-- synthesis translate_off.\nlibrary ieee;"))
        << first.substr(0, 200);
    EXPECT_EQ(std::vector<std::string>{},
              testsupport::synthesisWarnings(GHDL_EXECUTABLE, model.getModelDirectory(),
                                             {{"fenba_cells.vhd", entity + ".vhd"}, entity, {}, ""}));
}

// x times x in fixed point between a general-purpose input and output,
// its records written into `root`.
struct Squares {
    CModelOptions options{true};
    CModel model{&options, "squares"};
    CGPIn* in = new CGPIn(&model, "in", {{"x", 0}});
    CGPOut* out = new CGPOut(&model, "out", {{"y", 0}});
    std::int64_t value = 0, result = 0;

    explicit Squares(const std::string& root) {
        const FixedPoint* format = FixedPoint::get(12, 4, true);
        auto* net = new CNet(&model);
        in->getOutPort(0).connect(net);
        in->getOutPort(0).setType(format);
        Signal* y = mult(new Signal(format, net, "x", "t"), new Signal(format, net, "x", "t"));
        out->getInPort(0).connect(y->net());
        out->getInPort(0).setType(y->type());
        in->SetValuePtr(&value);
        out->SetValuePtr(&result);
        model.setDestRootDirectory(root);
        model.Make();
    }
    // From reset, `cycles` cycles into the open records.
    void record(int cycles) {
        model.Reset();
        for (int n = 0; n < cycles; ++n) {
            value = n * 37 - 200;
            model.Execute();
            model.StepTestbench();
        }
    }
};

// The records' test bench knows the cycles its model ran once the records
// close: it passes on all of them, and fails, with a line that says so,
// on records that hold fewer or more lines, on an empty or a missing
// record, and when the records were never closed.
struct RecordDamage {
    const char* what;
    bool close;          // the records closed before the bench is run
    const char* record;  // the record changed: "in" or "out", else none
    int keep;            // its lines kept; -1: all, and one line more
    bool remove;         // the record removed
    const char* said;    // what the bench says; empty: it passes
};

void PrintTo(const RecordDamage& d, std::ostream* out) { *out << d.what; }

class RecordsBench : public ::testing::TestWithParam<RecordDamage> {};

TEST_P(RecordsBench, FailsUnlessItReadsEveryCycleTheModelRan) {
    const RecordDamage& d = GetParam();
    const int cycles = 12;
    TempDir dir;
    Squares squares(dir.path());
    CModel& model = squares.model;
    model.Generate();
    model.WriteAutomaticKintarTestBench();
    squares.record(cycles);
    if (d.close) model.CloseTestbenchHandles();
    if (d.record) {
        const CInOutBase* unit = std::string(d.record) == "in" ? static_cast<CInOutBase*>(squares.in) : squares.out;
        const std::string path = unit->getSTMFileDesc();
        testsupport::cutLines(path, d.keep);
        if (d.remove) std::filesystem::remove(path);
    }
    const testsupport::CommandResult run = uctest::ghdl(model, "squares");
    if (!*d.said) {
        expectNoMismatch(run, cycles);
        return;
    }
    EXPECT_NE(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(d.said)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, RecordsBench,
    ::testing::Values(
        RecordDamage{"Whole", true, nullptr, 0, false, ""},
        RecordDamage{"NeverClosed", false, nullptr, 0, false,
                     "squares_tb: the records were never completed, so the cycles the model ran are not known"},
        RecordDamage{"InputEmpty", true, "in", 0, false, "squares_tb: read 0 cycles of the 12 the model ran"},
        RecordDamage{"InputShort", true, "in", 11, false, "squares_tb: read 11 cycles of the 12 the model ran"},
        RecordDamage{"OutputShort", true, "out", 5, false, "squares_tb: read 5 cycles of the 12 the model ran"},
        RecordDamage{"OutputLong", true, "out", -1, false,
                     "squares_tb: a record holds more than the 12 cycles the model ran"},
        RecordDamage{"OutputMissing", true, "out", 0, true, "cannot open file \"out.stm\""}),
    [](const ::testing::TestParamInfo<RecordDamage>& row) { return std::string(row.param.what); });

// A model that keeps the files of an earlier generation (level 0), listed
// by the front end as that generation wrote them, in a run of another
// length: when the run records its boundary units again, the kept bench
// learns the cycles of the new records and passes on them; a bench the
// model does not list, or whose records the run does not write, stays as
// the generation left it.
TEST(Hdl, AKeptBenchReadsTheRecordsOfTheRunThatKeepsIt) {
    const int generated = 12, kept = 20;
    const struct {
        const char* what;
        bool listsBench;
        bool records;
    } runs[] = {{"bench listed, records written", true, true},
                {"bench not listed", false, true},
                {"records not written", true, false}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        std::vector<std::pair<std::string, int>> files;
        {
            Squares generation(dir.path());
            generation.model.Generate();
            generation.model.WriteAutomaticKintarTestBench();
            generation.record(generated);
            generation.model.CloseTestbenchHandles();
            files = generation.model.getGeneratedFiles();
        }
        const std::string bench = dir.path() + "/squares/squares_tb.vhd";
        const std::string before = testsupport::readFile(bench);
        Squares keeping(dir.path());
        keeping.model.EnableGeneration(0);
        for (const auto& [path, kind] : files)
            if (r.listsBench || kind != CModel::kFileTestbench) keeping.model.listGeneratedFile(path, kind);
        if (r.records) keeping.model.openRecordFiles();
        keeping.record(kept);
        keeping.model.CloseTestbenchHandles();
        if (r.listsBench && r.records) {
            expectNoMismatch(uctest::ghdl(keeping.model, "squares"), kept);
            continue;
        }
        EXPECT_EQ(before, testsupport::readFile(bench));
        if (!r.records) expectNoMismatch(uctest::ghdl(keeping.model, "squares"), generated);
    }
}

// A watch becomes a clocked assertion: GHDL reports its key and path (a
// quote doubled, a line break unprintable) in every cycle its condition
// holds, the evaluator once, and the run still matches the evaluator.
TEST(Hdl, WatchReportsItsConditionAsAnAssertionWarning) {
    uctest::EngineWarnings warnings;
    TempDir dir;
    CModelOptions options(true);
    CModel model(&options, "watched");
    auto* in = new CGPIn(&model, "in", {{"x", 0}});
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    in->getOutPort(0).setType(Unsigned(2));
    auto* x = new Signal(Unsigned(2), net, "x", "");
    warnOnce(compareEQ(x, constant(&model, Unsigned(2), 3)), "TEST_WATCH_HIT", "top/say \"hi\"\nthere");
    auto* out = new CGPOut(&model, "out", {{"y", 0}});
    out->getInPort(0).connect(net);
    out->getInPort(0).setType(x->type());

    std::int64_t value = 0, result = 0;
    in->SetValuePtr(&value);
    out->SetValuePtr(&result);
    const int cycles = 12;
    int hits = 0;
    uctest::generateAndRecord(model, dir.path(), cycles, [&](int n) {
        value = n % 5 == 1 ? 3 : n % 3;
        hits += value == 3;
    });
    EXPECT_EQ(std::vector<std::string>{"TEST_WATCH_HIT path=top/say \"hi\"\nthere time=1"},
              uctest::EngineWarnings::all());
    const testsupport::CommandResult run = uctest::ghdl(model, "watched");
    expectNoMismatch(run, cycles);
    const std::regex report("TEST_WATCH_HIT: top/say \"hi\"\\?there");
    const auto found =
        std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), report), std::sregex_iterator());
    EXPECT_EQ(hits, found) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("(assertion warning)")) << run.output;
}

// A memory-block ROM of 1,500 18-bit words read by an 11-bit address, 0 at
// the addresses beyond its words: the evaluator reads the word its
// definition gives, GHDL runs the VHDL and its netlist as the evaluator
// ran, Yosys maps the read onto a memory block, and the report charges the
// ROM's bits as memory.
TEST(Hdl, MemoryBlockRomReadsItsWordsAndMapsOntoAMemory) {
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = 300;
    CModel model(&options, "rom");
    const int words = 1500, width = 18;
    const auto wordAt = [&](std::int64_t a) { return a < words ? (a * 40503 + 7) % (std::int64_t{1} << width) : 0; };
    std::vector<SINT> entries;
    for (int a = 0; a < words; ++a) entries.push_back(wordAt(a));
    auto* in = new CGPIn(&model, "in", {{"address", 0}});
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    in->getOutPort(0).setType(Unsigned(11));
    Signal* read = table(new Signal(Unsigned(11), net, "address", ""), entries, Unsigned(width), nullptr, "rom", true);
    auto* out = new CGPOut(&model, "out", {{"word", 0}});
    out->getInPort(0).connect(read->net());
    out->getInPort(0).setType(read->type());

    std::int64_t address = 0, result = 0;
    in->SetValuePtr(&address);
    out->SetValuePtr(&result);
    std::mt19937_64 random(13);
    const int cycles = 400;
    std::vector<std::int64_t> addresses, results;
    uctest::generateAndRecord(model, dir.path(), cycles, [&](int n) {
        // The last words, the addresses beyond them and the rest evenly.
        address = n % 4 == 0   ? words - 1 - n / 4
                  : n % 4 == 1 ? words + n / 4
                               : static_cast<std::int64_t>(random() % 2048);
        addresses.push_back(address);
        if (n > 0) results.push_back(result);
    });
    const int latency = model.inputToOutputLatency(true);
    ASSERT_GE(latency, 2);
    for (size_t n = static_cast<size_t>(latency); n < results.size(); ++n)
        ASSERT_EQ(wordAt(addresses[n - static_cast<size_t>(latency)]), results[n]) << "cycle " << n;
    expectNoMismatch(uctest::ghdl(model, "rom"), cycles);
    expectNetlistMatches(model, "rom", cycles);

    EXPECT_EQ(words * width, model.GetResourceUsage().GetRAMBits());
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    testsupport::Mapping mapping;
    const testsupport::CommandResult mapped =
        testsupport::mapWithYosys(GHDL_EXECUTABLE, YOSYS_EXECUTABLE, model.getModelDirectory(),
                                  {{"fenba_cells.vhd", "rom.vhd"}, "rom", {}, ""}, mapping);
    ASSERT_EQ(0, mapped.status) << mapped.output;
    EXPECT_EQ(1, mapping.memories);
    EXPECT_EQ(0, model.GetResourceUsage().GetLUTs());
}

// A floating-point adder or multiplier with valid and channel and the
// global enable, stalled in about one cycle of four; specials, subnormals,
// near operands and ties (of the sum or of the product) from the sampler.
// With the host's underflow a product in four is one at the bottom edge of
// the normal range, of either sign. On a device family with hard
// single-precision blocks the single operation is one such block.
struct FloatCore {
    bool multiply;
    IeeeFormat format;
    bool subnormals;
    bool tiesToEven;
    double clockMHz;
    bool hostUnderflow = false;
    const char* family = nullptr;
    int cycles = 400;
};

void floatCore(const FloatCore& c) {
    const IeeeFormat f = c.format;
    const std::string name = c.multiply ? "fp_multiplier" : "fp_adder";
    SCOPED_TRACE(name + " (" + std::to_string(f.wE) + ", " + std::to_string(f.wF) + ") subnormals " +
                 std::to_string(c.subnormals) + " at " + std::to_string(c.clockMHz) + " MHz" +
                 (c.hostUnderflow ? ", the host's underflow" : "") + (c.family ? std::string(", ") + c.family : ""));
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = c.clockMHz;
    options.subnormals = c.subnormals;
    options.hostUnderflow = c.hostUnderflow;
    if (c.family) options.setDevice(DeviceFactory::GetDevice(c.family, "", "", "", true));
    const FloatingPoint* type = FloatingPoint::get(f.wE, f.wF);
    CSynthSingleEntity entity(&options, name, {{"x", type}, {"y", type}}, {{"r", type}}, false);
    CNativeUnit* unit = nullptr;
    if (c.multiply)
        unit = new CFloatMult(&entity, "multiplier", f.wE, f.wF, 2, c.tiesToEven, false);
    else
        unit = new CFloatAdd(&entity, "adder", f.wE, f.wF, 2, false, c.tiesToEven, 0, false, false);
    for (int i = 0; i < 2; ++i) unit->getInPort(i).setIEEE(f.wE, f.wF);
    unit->getOutPort(0).setIEEE(f.wE, f.wF);
    unit->setGlobalEnable();
    entity.setHasValidAndChannel(true);
    entity.setIsFloatingPoint(true);
    entity.setEntity(unit);

    std::int64_t in[3] = {}, result = 0;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;
    static_cast<CPortBase*>(entity.getInputUnit())->SetValuePtr(in, &valid, &channel);
    static_cast<CPortBase*>(entity.getOutputUnit())->SetValuePtr(&result, &validOut, &channelOut);
    IeeeSampler sampler(f, 17);
    std::mt19937 random(3);
    Mpz a, b;
    const int cycles = c.cycles;
    uctest::generateAndRecord(entity, dir.path(), cycles, [&](int n) {
        if (c.hostUnderflow && n % 4 == 1) {
            // (1 - 2^-(wF + 1) + k 2^-(wF + 1)) times the smallest normal,
            // k from -1 to 1: within half a subnormal step of it or not.
            const long k = static_cast<long>(random() % 3) - 1;
            mpz_set_ui(a.value, static_cast<unsigned long>(f.bias() - 1 + (k > 0 ? 1 : 0)));
            mpz_mul_2exp(a.value, a.value, static_cast<mp_bitcnt_t>(f.wF));
            if (k <= 0) mpz_add_ui(a.value, a.value, (1UL << f.wF) - 1 - (k < 0 ? 1 : 0));
            if (random() % 2) mpz_setbit(a.value, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            mpz_set_ui(b.value, 1UL << f.wF);
        } else if (n % 3 == 0 && c.multiply) {
            sampler.mulTie(a.value, b.value);
        } else {
            sampler.draw(a.value);
            if (n % 3 == 0)
                sampler.addTie(a.value, b.value);
            else
                sampler.draw(b.value, a.value);
        }
        in[0] = static_cast<std::int64_t>(mpz_get_ui(a.value));
        in[1] = static_cast<std::int64_t>(mpz_get_ui(b.value));
        in[2] = random() % 4 != 0;
        valid = random() % 2 != 0;
        channel = n;
    });
    expectNoMismatch(uctest::ghdl(entity, name), cycles);
    expectNetlistMatches(entity, name, cycles);
    entity.WriteGenerationReport();
    const std::string report = testsupport::readFile(entity.getModelDirectory() + "/" + name + "_report.txt");
    EXPECT_NE(std::string::npos, report.find("Arithmetic: floating point\n")) << report;
}

TEST(Hdl, FloatAddersMatchTheEvaluatorWhileStalled) {
    floatCore({false, IeeeFormat{8, 23}, false, true, 400});
    floatCore({false, IeeeFormat{5, 10}, true, false, 400});
}

// The multiplier's product normalised by its one possible leading zero
// without subnormals, by a full shift with them.
TEST(Hdl, FloatMultipliersMatchTheEvaluatorWhileStalled) {
    for (const FloatCore& c :
         {FloatCore{true, IeeeFormat{8, 23}, false, true, 200}, FloatCore{true, IeeeFormat{11, 52}, false, false, 400},
          FloatCore{true, IeeeFormat{5, 10}, true, true, 100},
          FloatCore{true, IeeeFormat{8, 23}, false, true, 200, true}})
        floatCore(c);
}

// The single operations of a device family with hard single-precision
// blocks, over fewer cycles: their netlists take long to simulate.
TEST(Hdl, HardSingleBlocksMatchTheEvaluatorWhileStalled) {
    for (bool multiply : {false, true})
        floatCore({multiply, IeeeFormat{8, 23}, false, true, multiply ? 200.0 : 400.0, false, "Quorin 10", 100});
}

// p(x) = ((a3 x + a2) x + a1) x + a0 by Horner's rule, each step a fused
// multiply-add, with subnormals.
TEST(Hdl, MultiplyAddChainMatchesTheEvaluator) {
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = 300;
    options.subnormals = true;
    CModel model(&options, "horner");
    const FloatingPoint* single = FloatingPoint::get(8, 23);
    auto* in = new CGPIn(&model, "x", {{"x", 0}});
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    in->getOutPort(0).setType(single);
    Signal* x = new Signal(single, net, "x", "t");
    const float coefficients[] = {0.75f, -1.5f, 3.0e-3f, 1.0e-30f};  // a3, a2, a1, a0
    const auto coefficient = [&](float c) {
        return constant(&model, single, static_cast<SINT>(uctest::bitCast<std::uint32_t>(c)));
    };
    Signal* p = coefficient(coefficients[0]);
    for (int k = 1; k < 4; ++k) p = fpMultAdd(p, x, coefficient(coefficients[k]));
    auto* out = new CGPOut(&model, "p", {{"p", 0}});
    out->getInPort(0).connect(p->net());
    out->getInPort(0).setIEEE(8, 23);

    std::int64_t value = 0, result = 0;
    static_cast<CGPBase*>(in)->SetValuePtr(&value);
    out->SetValuePtr(&result);
    IeeeSampler sampler(IeeeFormat{8, 23}, 29);
    Mpz v;
    const int cycles = 300;
    uctest::generateAndRecord(model, dir.path(), cycles, [&](int) {
        sampler.draw(v.value);
        value = static_cast<std::int64_t>(mpz_get_ui(v.value));
    });
    ASSERT_GE(model.inputToOutputLatency(true), 12);
    expectNoMismatch(uctest::ghdl(model, "horner"), cycles);
    expectNetlistMatches(model, "horner", cycles);
}

// The console generator's layout: binary columns, "-" for any bit, two
// accepted values per output. The first accepted value is wrong in every
// line and the second right; then, with both wrong, the run fails. (A wrong
// value flips exponent bits, so it is never a NaN where the output is one.)
TEST(Hdl, ConsoleTestBenchAcceptsAnyAcceptedValueAndFailsOnNone) {
    TempDir dir;
    CModelOptions options(true);
    options.clockMHz = 200;
    options.errorList = {1.0f};
    const FloatingPoint* type = FloatingPoint::get(5, 10);
    CSynthSingleEntity entity(&options, "core", {{"x", type}, {"y", type}}, {{"r", type}}, false);
    auto* unit = new CFloatAdd(&entity, "coreTest", 5, 10, 2, false, 1, 0, false, false);
    for (int i = 0; i < 2; ++i) unit->getInPort(i).setIEEE(5, 10);
    unit->getOutPort(CFloatAdd::O_R).setIEEE(5, 10);
    unit->setSTMFileBaseName("core");
    unit->setIsSTMEnabled(true);
    entity.setHasValidAndChannel(true);
    entity.setEntity(unit);
    entity.setDestRootDirectory(dir.path());
    entity.Make();
    entity.Generate();

    std::int64_t in[2] = {}, result = 0;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;
    static_cast<CPortBase*>(entity.getInputUnit())->SetValuePtr(in, &valid, &channel);
    static_cast<CPortBase*>(entity.getOutputUnit())->SetValuePtr(&result, &validOut, &channelOut);
    const auto bits = [](std::uint64_t v, int w) {
        std::string s;
        for (int k = w - 1; k >= 0; --k) s += (v >> k) & 1 ? '1' : '0';
        return " " + s + " ";
    };
    const auto write = [&](bool bothWrong) {
        std::ofstream stimuli(entity.getModelDirectory() + "/core_xIn.stm");
        std::ofstream responses(entity.getModelDirectory() + "/core_xOut.stm");
        entity.Reset();
        IeeeSampler sampler(IeeeFormat{5, 10}, 41);
        Mpz a, b;
        const int latency = entity.inputToOutputLatency(true);
        for (int n = 0; n < 100 + latency; ++n) {
            sampler.draw(a.value);
            sampler.draw(b.value, a.value);
            in[0] = static_cast<std::int64_t>(mpz_get_ui(a.value));
            in[1] = static_cast<std::int64_t>(mpz_get_ui(b.value));
            valid = n < 100;
            channel = n % 256;
            entity.Execute();
            stimuli << bits(valid, 1) << bits(static_cast<std::uint64_t>(channel), 8)
                    << bits(static_cast<std::uint64_t>(in[0]), 16) << bits(static_cast<std::uint64_t>(in[1]), 16)
                    << "\n";
            responses << bits(validOut, 1) << bits(static_cast<std::uint64_t>(channelOut), 8);
            const auto r = static_cast<std::uint64_t>(result);
            if (n < latency)
                responses << " ---------------- "
                          << " ---------------- ";
            else
                responses << bits(r ^ 0x7C00, 16) << (bothWrong ? bits(r ^ 0x3C00, 16) : bits(r, 16));
            responses << "\n";
        }
        // The bench comes after its files, whose cycles it takes.
        stimuli.close();
        responses.close();
        entity.WriteAutomaticKintarTestBench();
        return 100 + latency;
    };
    const int cycles = write(false);
    expectNoMismatch(uctest::ghdl(entity, "core"), cycles);
    write(true);
    const testsupport::CommandResult failed = uctest::ghdl(entity, "core");
    EXPECT_NE(0, failed.status);
    EXPECT_NE(std::string::npos, failed.output.find("100 mismatches")) << failed.output;
}

}  // namespace
