// The hardware-in-the-loop model over the JTAG stand-in: a design's outputs
// come back as its own simulation gives them, in single frames and bursts,
// and every failure of the link, the design or the block's parameters is
// reported.
#include "HilBench.h"
#include "ModelBlock.h"

#include <blockdossier/ModelRegistry.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <random>
#include <string>
#include <vector>

using namespace modeltest;

namespace {

using hiltest::BenchSettings;
using hiltest::Datapath;

std::string const kModels = MODEL_LIBRARY_DIR;

// The block's parameters, in the order the model reads them.
struct Params {
    std::string inputWidths = "7 5 1", outputWidths = "8 6 1";
    std::string inputExports = "0 0 0", outputExports = "0 0 0";
    std::string cable = "JTAG-1", device = "FPGA0";
    bool burstMode = false;
    int burstLength = 0;
    bool frameMode = false;
    int sop = 1, outValid = 1;
    int drLength = 24;
    bool assertClear = false;
    int designId = 0xC0FFEE;
};

class Hil : public ::testing::Test {
protected:
    ~Hil() override { scanclient::Board::instance().reset(); }

    std::unique_ptr<ModelBlock> block(Params const& p, std::vector<int> const& in, std::vector<int> const& out)
    {
        std::vector<Port> ins, outs;
        for (std::size_t k = 0; k < in.size(); ++k)
            ins.push_back(fixed_port(k == 0, in[k], 0));
        for (std::size_t k = 0; k < out.size(); ++k)
            outs.push_back(fixed_port(k == 0, out[k], 0));
        auto b = std::make_unique<ModelBlock>("NorvaneNorLab", kModels, "HardwareInTheLoop", ins, outs,
                                              std::vector<Port>{}, "top/HIL");
        b->text("InputNames", "a b c")
            .text("InputWidth", p.inputWidths)
            .text("InputRepresentation", "")
            .text("OutputNames", "x y z")
            .text("OutputWidth", p.outputWidths)
            .text("OutputRepresentation", "")
            .text("InputExport", p.inputExports)
            .text("OutputExport", p.outputExports)
            .text("JtagCableName", p.cable)
            .text("JtagDeviceName", p.device)
            .flag("BurstMode", p.burstMode)
            .number("BurstLength", p.burstLength)
            .flag("FrameMode", p.frameMode)
            .number("SOP", p.sop)
            .number("OutValid", p.outValid)
            .number("DR_length", p.drLength)
            .flag("AssertSclrBeforeSimulation", p.assertClear)
            .text("InputFPP", "")
            .text("OutputFPP", "")
            .number("HDX_NODE_INFO", p.designId);
        return b;
    }

    mexhost::Host host;
};

TEST_F(Hil, TheDesignsOutputsComeBackAsItsSimulationGivesThem)
{
    struct Case {
        char const* what;
        std::vector<int> in, out;
        Params params;
        int frameBytes;
        int lag; // steps from an input to its outputs
    };
    Params burst;
    burst.burstMode = true;
    burst.burstLength = 3;
    Params ignoredBurst;
    ignoredBurst.burstLength = 3; // without burst mode: single frames
    Params marker;
    marker.inputWidths = "8 7";
    marker.outputWidths = "9 6";
    marker.inputExports = marker.outputExports = "0 0";
    marker.drLength = 16; // fifteen bits right below the marker bit
    Params exported;
    exported.inputWidths = "7 5 3 1";
    exported.inputExports = "0 0 1 0"; // the third port does not travel
    Case const cases[] = {
        {"single frames", {7, 5, 1}, {8, 6, 1}, Params{}, 3, 0},
        {"burst of four", {7, 5, 1}, {8, 6, 1}, burst, 3, 3},
        {"burst length without burst mode", {7, 5, 1}, {8, 6, 1}, ignoredBurst, 3, 0},
        {"up to the marker bit", {8, 7}, {9, 6}, marker, 2, 0},
        {"an exported port", {7, 5, 1}, {8, 6, 1}, exported, 3, 0},
    };
    std::mt19937 random(5);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto design = std::make_shared<Datapath>(c.in, c.out);
        hiltest::setUpBoard(design, BenchSettings{c.frameBytes});
        Datapath reference(c.in, c.out);
        auto b = block(c.params, c.in, c.out);
        Model& m = b->start();
        std::vector<std::vector<std::int64_t>> expected;
        for (int step = 0; step < 24; ++step) {
            std::vector<std::int64_t> values;
            for (std::size_t k = 0; k < c.in.size(); ++k) {
                std::int64_t const v = Datapath::wrap(static_cast<std::int64_t>(random()), c.in[k], k == 0);
                *b->inputs[k] = static_cast<double>(v);
                values.push_back(v);
            }
            expected.push_back(reference.step(values));
            PortValues const& out = m.outputs(b->inputs, b->outputs);
            for (std::size_t j = 0; j < c.out.size(); ++j) {
                double const want = step < c.lag ? 0.0 : static_cast<double>(expected[step - c.lag][j]);
                EXPECT_EQ(out[j]->toDouble(), want) << "step " << step << " output " << j;
            }
            m.update(b->inputs);
        }
    }
}

TEST_F(Hil, AssertingTheClearRestartsTheDesign)
{
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        auto design = std::make_shared<Datapath>(std::vector<int>{7, 5, 1}, std::vector<int>{8, 6, 1});
        design->count = 40; // left over from an earlier run
        hiltest::setUpBoard(design);
        Params p;
        p.assertClear = clear;
        auto b = block(p, {7, 5, 1}, {8, 6, 1});
        Model& m = b->start();
        EXPECT_EQ(design->clears, clear ? 1 : 0);
        EXPECT_EQ(m.outputs(b->inputs, b->outputs)[1]->toDouble(), clear ? 0.0 : 40.0);
    }
}

TEST_F(Hil, FailuresAreReported)
{
    struct Case {
        char const* what;
        BenchSettings bench;
        Params params;
        std::string error;
    };
    BenchSettings twoNodes, notFirst, noDesign, wrongRom, farDelay, lostPattern, otherId;
    twoNodes.extraHilNodes = 1;
    notFirst.hilNodeFirst = false;
    noDesign.configured = false;
    wrongRom.romManufacturer = kHilManufacturerId + 1;
    farDelay.scanDelay = 32; // frames of up to 24 bits: a 5-bit offset
    lostPattern.scanDelay = 500;
    otherId.nodeManufacturer = kHilManufacturerId + 1;
    Params noCable, noDevice, wrongId, shortFrame, shortExports, outputSize, inputSize, sync, valid, noSyncCheck;
    noCable.cable = "JTAG-2";
    noDevice.device = "FPGA1";
    wrongId.designId = 7;
    shortFrame.drLength = 7;
    shortExports.inputExports = "0 0";
    outputSize.outputWidths = "8 6 2";
    inputSize.inputWidths = "7 5 2";
    sync.frameMode = true;
    sync.sop = 0;
    valid.frameMode = true;
    valid.outValid = 4;
    noSyncCheck.sop = 0;
    noSyncCheck.outValid = 9;
    std::string const cable = "JTAG-1";
    Case const cases[] = {
        {"no cable", {}, noCable, "HIL ERROR JTAG cable JTAG-2 not found\nIs the selected JTAG cable connected?\n"},
        {"no device",
         {},
         noDevice,
         "HIL ERROR Selected device FPGA1 not found from Jtag cable " + cable + "\nDid you select the right device?\n"},
        {"no design",
         noDesign,
         {},
         "HIL ERROR hdx_hub_open failed on " + cable +
             "\nDid you configure the FPGA or select the right device in the JTAG chain?\n"},
        {"two nodes", twoNodes, {}, "HIL ERROR found more than one HIL node"},
        {"not node 0", notFirst, {}, "HIL ERROR - The design on " + cable + "is not a HIL design\n"},
        {"no node", otherId, {}, "HIL ERROR cannot find HIL node - the design on " + cable + " is not a HIL design\n"},
        {"wrong ROM", wrongRom, {}, "HIL ERROR: device not valid"},
        {"offset too large", farDelay, {}, "HIL ERROR: offset is too large"},
        {"offset not found", lostPattern, {}, "HIL ERROR: offset not found"},
        {"wrong design", {}, wrongId, "The design in the FPGA has the wrong ID"},
        {"frame below a byte",
         {},
         shortFrame,
         "Block 'top/HIL': parameter 'DR_length' is 7; it must be 8 to 11184815."},
        {"short export list", {}, shortExports, "HIL ERROR: InputExport lists 2 ports, InputWidth 3"},
        {"output size", {}, outputSize, "Expected output size does not match output size in hardware"},
        {"input size", {}, inputSize, "Expected input size does not match output size in hardware"},
        {"sync port", {}, sync, "Input sync port is out of range"},
        {"valid port", {}, valid, "Input sync port is out of range"},
        {"no check outside frame mode", {}, noSyncCheck, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto design = std::make_shared<Datapath>(std::vector<int>{7, 5, 1}, std::vector<int>{8, 6, 1});
        hiltest::setUpBoard(design, c.bench);
        auto b = block(c.params, {7, 5, 1}, {8, 6, 1});
        EXPECT_EQ(error_of([&] { b->start(); }), c.error);
    }
    // The wrong design is also named; every link was closed without a complaint.
    EXPECT_EQ(host.transcript(), "The design in the FPGA has the wrong ID (got 12648430, expected 7) - simulation "
                                 "results may be incorrect\n");
}

TEST_F(Hil, ValuesWiderThanAFrameAreRefused)
{
    // A design of 24 input bits cannot travel in frames of three bytes.
    auto design = std::make_shared<Datapath>(std::vector<int>{17, 6, 1}, std::vector<int>{8, 6, 1});
    hiltest::setUpBoard(design);
    Params p;
    p.inputWidths = "17 6 1";
    auto b = block(p, {17, 6, 1}, {8, 6, 1});
    EXPECT_EQ(error_of([&] { b->start(); }), "HIL ERROR: the ports need 24 bits, more than the 23 bits of a frame "
                                             "below its marker");
}

TEST_F(Hil, InjectedFaultsAreReported)
{
    struct Case {
        char const* what;
        int failAccess; // the data-register access that fails
        bool refuseLocks; // before start
        int loseLocksAt; // the step before which the locks are lost, or -1
        std::string startError, stepError;
    };
    Case const cases[] = {
        {"ROM read", 0, false, -1, "HIL ERROR: failed to read config rom", ""},
        {"calibration scan", 1, false, -1, "HIL ERROR: failed to read config rom", ""},
        {"offset write", 2, false, -1, "HIL ERROR: failed to read config rom", ""},
        {"exchange", 4, false, -1, "", "HIL ERROR: zji_access_dr failed. Error code:5"},
        {"lock refused", -1, true, -1, "HIL ERROR: zji_node_lock failed", ""},
        {"lock lost before the first exchange", -1, false, 0, "", "HIL ERROR: zji_access_overlay failed"},
        {"lock lost between exchanges", -1, false, 1, "", "HIL ERROR: zji_access_dr failed. Error code:3"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto design = std::make_shared<Datapath>(std::vector<int>{7, 5, 1}, std::vector<int>{8, 6, 1});
        hiltest::setUpBoard(design);
        scanclient::Board::instance().failDataAccess(c.failAccess);
        scanclient::Board::instance().refuseLocks(c.refuseLocks);
        auto b = block(Params{}, {7, 5, 1}, {8, 6, 1});
        EXPECT_EQ(error_of([&] { b->start(); }), c.startError);
        if (!c.startError.empty())
            continue;
        std::string error;
        for (int step = 0; step < 3 && error.empty(); ++step) {
            if (step == c.loseLocksAt)
                scanclient::Board::instance().loseLocks();
            error = error_of([&] { b->model().outputs(b->inputs, b->outputs); });
        }
        EXPECT_EQ(error, c.stepError);
    }
}

TEST_F(Hil, TheLibraryRegistersItsModelsInOrder)
{
    set_dll_path(kModels.c_str());
    ASSERT_NE(create_model_factory("NorvaneNorLab", "VCDSink"), nullptr);
    void* module = dlopen((kModels + "/NorvaneNorLab.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    host.clearTranscript();
    reinterpret_cast<void (*)()>(dlsym(module, "initialise_library"))();
    EXPECT_EQ(host.transcript(), "Library NorvaneNorLab already exists!\n"
                                 "ModelFactory NorvaneNorLab/BusProbe already exists!\n"
                                 "ModelFactory NorvaneNorLab/HardwareInTheLoop already exists!\n"
                                 "ModelFactory NorvaneNorLab/VCDSink already exists!\n");
    dlclose(module);
}

} // namespace
