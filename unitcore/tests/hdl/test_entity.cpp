// Entities and the model's files: a single core wired between its boundary
// units from two port lists (valid and channel passed along with the data's
// latency, the global enable last, stalls holding everything), the checks
// on what setEntity is given, where the model's files go, how record files
// are named, the subsystem model's list of record files, and generation
// switched off or asked for another language; a system of models generated
// together with its top model; the VHDL writer's refusal of a comment that
// synthesis would read as a directive.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "float_support.h"
#include "hdl/hdl.h"
#include "unitcore/boundary.h"
#include "unitcore/entity.h"
#include "unitcore/messages.h"
#include "unitcore/units.h"

namespace {

using uctest::TempDir;

// A single-precision multiplier with valid, channel and the global enable,
// at 300 MHz.
struct MultiplierEntity {
    CModelOptions options{true};
    CSynthSingleEntity entity;
    CFloatMult* unit;
    std::int64_t in[3] = {0, 0, 1};
    std::int64_t result = 0;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;

    explicit MultiplierEntity(bool validAndChannel = true)
        : entity(&options, "fpmul", {{"a", FloatingPoint::get(8, 23)}, {"b", FloatingPoint::get(8, 23)}},
                 {{"p", FloatingPoint::get(8, 23)}}, false) {
        options.clockMHz = 300;
        unit = new CFloatMult(&entity, "fpmulTest", 8, 23, 2, true, false);
        for (int i = 0; i < 2; ++i) unit->getInPort(i).setIEEE(8, 23);
        unit->getOutPort(0).setIEEE(8, 23);
        unit->setGlobalEnable();
        entity.setHasValidAndChannel(validAndChannel);
        entity.setEntity(unit);
        entity.Make();
        if (validAndChannel) {
            static_cast<CPortBase*>(entity.getInputUnit())->SetValuePtr(in, &valid, &channel);
            static_cast<CPortBase*>(entity.getOutputUnit())->SetValuePtr(&result, &validOut, &channelOut);
        }
    }
};

TEST(Entity, ValidAndChannelFollowTheDataAndStallsHoldThePipeline) {
    MultiplierEntity m;
    const int latency = m.entity.inputToOutputLatency(true);
    ASSERT_GE(latency, 3);
    // Components: valid and channel first, the data, the enable last.
    const CInOutBase& in = *m.entity.getInputUnit();
    const struct {
        const char* port;
        int component;
    } rows[] = {{"valid_in", 0}, {"channel_in", 1}, {"a", 2}, {"b", 3}, {"enable", 4}};
    for (const auto& r : rows) EXPECT_EQ(r.component, in.lookupComponent(r.port)) << r.port;
    EXPECT_EQ(2, m.entity.getOutputUnit()->lookupComponent("p"));

    // What went in at each enabled cycle comes out `latency` enabled cycles
    // later; a stalled cycle changes nothing.
    m.entity.Reset();
    std::mt19937 random(9);
    struct Sent {
        bool valid;
        int channel;
        std::uint32_t product;
    };
    std::deque<Sent> sent(static_cast<size_t>(latency), Sent{false, 0, 0});
    for (int n = 0; n < 200; ++n) {
        const float a = static_cast<float>(random() % 1000) / 8.0f, b = static_cast<float>(random() % 1000) / 16.0f;
        m.in[0] = uctest::bitCast<std::uint32_t>(a);
        m.in[1] = uctest::bitCast<std::uint32_t>(b);
        m.in[2] = random() % 3 != 0;
        m.valid = random() % 2 != 0;
        m.channel = n % 256;
        m.entity.Execute();
        const Sent& due = sent.front();
        ASSERT_EQ(due.valid, m.validOut) << n;
        if (due.valid) {
            EXPECT_EQ(due.channel, m.channelOut) << n;
            EXPECT_EQ(due.product, static_cast<std::uint32_t>(m.result)) << n;
        }
        if (m.in[2]) {
            sent.pop_front();
            sent.push_back({m.valid, m.channel, uctest::bitCast<std::uint32_t>(a * b)});
        }
    }
}

TEST(Entity, SetEntityRefusesWhatDoesNotFit) {
    CModelOptions options(true);
    const FloatingPoint* single = FloatingPoint::get(8, 23);
    const struct {
        const char* title;
        PortSpecList inputs, outputs;
    } rows[] = {
        {"an output too many", {{"a", single}, {"b", single}}, {{"p", single}, {"q", single}}},
        {"an input too many", {{"a", single}, {"b", single}, {"c", single}, {"d", single}}, {{"p", single}}},
        {"a width apart", {{"a", FloatingPoint::get(11, 52)}, {"b", single}}, {{"p", single}}},
    };
    for (const auto& r : rows) {
        CSynthSingleEntity entity(&options, "e", r.inputs, r.outputs, false);
        auto* unit = new CFloatMult(&entity, "m", 8, 23, 2, true, false);
        for (int i = 0; i < 2; ++i) unit->getInPort(i).setIEEE(8, 23);
        EXPECT_THROW(entity.setEntity(unit), unitcore::AssertionFailure) << r.title;
    }
    CSynthSingleEntity entity(&options, "e", {{"a", single}, {"b", single}}, {{"p", single}}, false);
    CModel other(&options, "other");
    EXPECT_THROW(entity.setEntity(new CFloatMult(&other, "m", 8, 23, 2, true, false)), unitcore::AssertionFailure);
    entity.setEntity(new CFloatMult(&entity, "m", 8, 23, 2, true, false));
    EXPECT_THROW(entity.setHasValidAndChannel(true), unitcore::AssertionFailure);
    EXPECT_THROW(entity.setEntity(new CFloatMult(&entity, "n", 8, 23, 2, true, false)), unitcore::AssertionFailure);
}

TEST(Entity, FilesGoToTheModelsDirectoryOrTheRoot) {
    TempDir dir;
    MultiplierEntity m(false);
    m.entity.setDestRootDirectory(dir.path() + "/rtl");
    EXPECT_TRUE(m.entity.CreateDestRootDirectory());
    const std::string model = dir.path() + "/rtl/fpmul";
    EXPECT_TRUE(std::filesystem::is_directory(model));
    const struct {
        const char* name;
        const char* ext;
        bool inRoot, sanitise;
        std::string path;
    } rows[] = {
        {"a/b c", "_mmap.h", false, true, model + "/a_b_c_mmap.h"},
        {"a/b c", ".x", true, true, dir.path() + "/rtl/a_b_c.x"},
        {"raw", ".vhd", false, false, model + "/raw.vhd"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.path, m.entity.GetFileInModelDir(r.name, r.ext, CModel::kFileHeader, r.inRoot, r.sanitise))
            << r.name;
    m.entity.GetFileInModelDir("a/b c", "_mmap.h", CModel::kFileHeader);  // listed once
    ASSERT_EQ(3u, m.entity.getGeneratedFiles().size());
    EXPECT_EQ(CModel::kFileHeader, m.entity.getGeneratedFiles()[0].second);
    // Record files are named by the record base, else the unit's unique
    // path or name.
    EXPECT_EQ(model + "/inputs.stm", m.entity.getInputUnit()->getSTMFileDesc());
    m.unit->setSTMFileBaseName("fpmul");
    EXPECT_EQ(model + "/fpmul.stm", m.unit->getSTMFileDesc());

    std::string path, directory;
    std::FILE* file = m.entity.OpenFile("top/probe", ".vcd", "w", &path, &directory);
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    EXPECT_EQ(model + "/top_probe.vcd", path);
    EXPECT_EQ(model, directory);

    m.options.setCreateFlatFileStructure(true);
    EXPECT_EQ(dir.path() + "/rtl/inputs.stm", m.entity.getInputUnit()->getSTMFileDesc());

    // A file that cannot be opened is a warning and no file.
    uctest::RecordingHandler shown;
    testsupport::writeFile(dir.file("plain"), "");
    EXPECT_EQ(nullptr, m.entity.OpenFileDesc(dir.file("plain") + "/x.txt", "w"));
    ASSERT_EQ(1u, shown.shown.size());
    EXPECT_NE(std::string::npos, shown.shown[0].second.find("Cannot open the file")) << shown.shown[0].second;
    m.entity.setDestRootDirectory(dir.file("plain"));
    EXPECT_FALSE(m.entity.CreateDestRootDirectory());
}

TEST(Entity, SubsystemsListTheirRecordFilesAndGenerationObeysItsLevelAndLanguage) {
    TempDir dir;
    CModelOptions options(true);
    CSynth subsystem(&options, "sub");
    auto* in = new CGPIn(&subsystem, "in", {{"x", 0}}, "top/sub/In1");
    auto* out = new CGPOut(&subsystem, "out", {{"y", 0}}, "top/sub/Out1");
    auto* net = new CNet(&subsystem);
    in->getOutPort(0).connect(net);
    out->getInPort(0).connect(net);
    new Signal(Unsigned(5), net, "x", "t");
    subsystem.setDestRootDirectory(dir.path());
    subsystem.Make();

    subsystem.EnableGeneration(0);
    subsystem.Generate();
    subsystem.WriteAutomaticKintarTestBench();
    subsystem.WriteGenerationReport();
    EXPECT_FALSE(std::filesystem::exists(subsystem.getModelDirectory() + "/sub.vhd"));
    std::string path;
    bool isOutput = true;
    EXPECT_FALSE(subsystem.popSimOutputPath(&path, &isOutput));

    subsystem.EnableGeneration(4);
    options.setLanguage(1);
    uctest::RecordingHandler shown;
    subsystem.Generate();
    ASSERT_EQ(1u, shown.shown.size());
    EXPECT_NE(std::string::npos, shown.shown[0].second.find("VHDL is written instead"));
    EXPECT_TRUE(std::filesystem::exists(subsystem.getModelDirectory() + "/sub.vhd"));
    subsystem.WriteAutomaticKintarTestBench();
    subsystem.CloseTestbenchHandles();
    const struct {
        const char* file;
        bool isOutput;
    } rows[] = {{"/top_sub_In1.stm", false}, {"/top_sub_Out1.stm", true}};
    for (const auto& r : rows) {
        ASSERT_TRUE(subsystem.popSimOutputPath(&path, &isOutput));
        EXPECT_EQ(subsystem.getModelDirectory() + r.file, path);
        EXPECT_EQ(r.isOutput, isOutput);
    }
    EXPECT_FALSE(subsystem.popSimOutputPath(&path, &isOutput));
}

// A subsystem model passing a 5-bit input to its output.
void passThrough(CSynth& model, const std::string& path) {
    auto* in = new CGPIn(&model, "in", {{"x", 0}}, path + "/In1");
    auto* out = new CGPOut(&model, "out", {{"y", 0}}, path + "/Out1");
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    out->getInPort(0).connect(net);
    new Signal(Unsigned(5), net, "x", "t");
}

TEST(Entity, TheTopModelGeneratesItsSystem) {
    TempDir dir;
    CModelOptions options(true);
    CSynth top(&options, "top");
    CSynth a(&options, "a"), kept(&options, "kept"), empty(&options, "empty");
    passThrough(a, "top/a");
    passThrough(kept, "top/kept");
    kept.EnableGeneration(0);  // its files stay as they are
    for (CSynth* model : {&top, &a, &kept, &empty}) {
        model->setDestRootDirectory(dir.path());
        if (model != &top) {
            top.AddSystemModel(model);
            top.AddSystemModel(model);  // kept once
        }
    }
    top.AddSystemModel(&top);  // never a member of its own system
    ASSERT_EQ((std::vector<CModel*>{&a, &kept, &empty}), top.getSystemModels());
    EXPECT_EQ((std::vector<CModel*>{&a, &kept}), top.hardwareSystemModels());
    EXPECT_EQ((std::vector<CModel*>{&a}), top.generatedSystemModels());

    top.Make();
    kept.Make();  // the front end makes every model it simulates
    top.GenerateWholeSystem();
    EXPECT_TRUE(a.isMade());
    EXPECT_TRUE(std::filesystem::exists(a.getModelDirectory() + "/a.vhd"));
    EXPECT_FALSE(std::filesystem::exists(kept.getModelDirectory() + "/kept.vhd"));
    EXPECT_FALSE(std::filesystem::exists(empty.getModelDirectory() + "/empty.vhd"));

    top.WriteAutomaticTestBenches();
    a.CloseTestbenchHandles();
    EXPECT_TRUE(std::filesystem::exists(a.getModelDirectory() + "/a_tb.vhd"));
    EXPECT_FALSE(std::filesystem::exists(kept.getModelDirectory() + "/kept_tb.vhd"));
    // The records of every bench of the system, the one the kept model's
    // earlier generation wrote among them.
    std::string path;
    bool isOutput = true;
    const struct {
        const CSynth& model;
        const char* file;
        bool isOutput;
    } listed[] = {{a, "/top_a_In1.stm", false},
                  {a, "/top_a_Out1.stm", true},
                  {kept, "/top_kept_In1.stm", false},
                  {kept, "/top_kept_Out1.stm", true}};
    for (const auto& l : listed) {
        ASSERT_TRUE(top.popSimOutputPath(&path, &isOutput)) << l.file;
        EXPECT_EQ(l.model.getModelDirectory() + l.file, path);
        EXPECT_EQ(l.isOutput, isOutput) << l.file;
    }
    EXPECT_FALSE(top.popSimOutputPath(&path, &isOutput));

    // External memories of 100, 300 and 64 bytes: each at the next multiple
    // of its size rounded up to a power of two.
    top.AddExternalMemory("m0", 100, 4);
    top.AddExternalMemory("m1", 300, 8);
    top.AddExternalMemory("m2", 64, 1);
    top.BuildExternalMemoryInterface();
    const std::uint64_t bases[] = {0, 512, 832};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(bases[k], top.getExternalMemories()[k].base) << k;

    top.WriteGenerationReport();
    std::ifstream report(top.getModelDirectory() + "/top_report.txt");
    const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    // The system is the kept model too; its own report stays as it was.
    EXPECT_NE(std::string::npos,
              text.find("System:\n  a in " + a.getModelDirectory() + ", latency 0 cycles\n  kept in " +
                        kept.getModelDirectory() + ", latency 0 cycles\nExternal"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("  empty in ")) << text;
    EXPECT_NE(std::string::npos, text.find("  m1 at byte 512, 300 bytes in words of 8\n")) << text;
    EXPECT_TRUE(std::filesystem::exists(a.getModelDirectory() + "/a_report.txt"));
    EXPECT_FALSE(std::filesystem::exists(kept.getModelDirectory() + "/kept_report.txt"));
}

// The VHDL writer's own guard: a comment whose first word is a directive
// is a fault of the system, wherever the comment starts and in any letter
// case; the words inside a string literal or later in a comment are text.
TEST(Entity, TheVhdlWriterRefusesACommentThatReadsAsADirective) {
    const struct {
        const char* text;
        bool refused;
    } rows[] = {
        {"-- synthesis translate_off\n", true}, {"entity e is end entity;\n  --  Pragma translate_on\n", true},
        {"  a <= b; --translate_off\n", true},  {"  -- which synthesis reads as it stands\n", false},
        {"  a <= \"-- synthesis\";\n", false},  {"  when '-' => b <= '1'; -- a don't-care bit\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        TempDir dir;
        CModelOptions options(true);
        CModel model(&options, "guarded");
        model.setDestRootDirectory(dir.path());
        bool refused = false;
        try {
            unitcore::writeVhdlFile(model, "guarded", CModel::kFileHDL, row.text);
        } catch (const unitcore::AssertionFailure&) {
            refused = true;
        }
        EXPECT_EQ(row.refused, refused);
    }
}

}  // namespace
