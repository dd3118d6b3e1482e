// Factories of the blocks that carry design-wide settings or mark
// subsystems.
#include "check.h"
#include "factory.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>

#include <unitcore/device.h>
#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include <simulation/amath.h>

#include "mex.h"

#include <cstdio>
#include <string>

namespace {

// A double as "%.17g" writes it.
std::string fullPrecision(double value) {
    // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 is written as
    // 0.10000000000000001. The longest result, with sign, point and three-digit exponent, has 24
    // characters and fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Reads the design's clock, reset and bus settings, and checks the clocks before building the
// block.
std::unique_ptr<TBlock> signalsBlock(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const std::string clock = getStringParam(p, "clk");
    // The test that follows is written as !(freq > 0) and not as freq <= 0 so that it also catches
    // NaN, for which every comparison is false.
    const double freq = getDoubleParam(p, "freq");
    // The generated hardware is pipelined for this clock: a frequency that
    // is no positive number would leave it unpipelined.
    if (!(freq > 0))
        refuseParameter(f.path, "clock frequency (freq)", numberText(freq), "a number of MHz above 0 and at most 1000");
    // 1000 itself is accepted.
    if (freq > 1000) FENBA_showErrorMessage("CLOCK_RATE_TOO_HIGH");
    const double margin = getDoubleParam(p, "margin");
    const std::string reset = getStringParam(p, "rst");
    // Any value other than "Low", in whatever case, counts as active high.
    const bool activeHigh = !caseInsensitiveEquals(getStringParam(p, "rstactive"), "Low");
    const std::string bus = getStringParam(p, "bus");
    const bool ownBusClock = caseInsensitiveEquals(getStringParam(p, "enbusclock"), "on");
    // Without a clock of its own the bus runs at the system frequency, and busfreq is not read.
    const double busFreq = ownBusClock ? getDoubleParam(p, "busfreq") : freq;
    const bool busSync = caseInsensitiveEquals(getStringParam(p, "bussync"), "on");
    if (ownBusClock && busSync) {
        int numerator = 0;
        int denominator = 0;
        // A synchronous bus needs a system clock that is a whole multiple of the bus clock, that
        // is, a ratio with denominator 1. 200 over 100 gives 2/1 and passes; 300 over 200 gives
        // 3/2 and is refused, as is a faster bus such as 100 over 200, which gives 1/2.
        simulation::rational(freq / busFreq, &numerator, &denominator, 1e-8);
        if (denominator != 1)
            FENBA_showErrorMessage("BUS_CLOCK_NOT_SYNCHRONOUS",
                                   {{"sysfreq", fullPrecision(freq)}, {"busfreq", fullPrecision(busFreq)}});
    }
    if (g_debug)
        mexPrintf("Signals:%s clk=%s, rst=%s, bus=%s\n", f.path.c_str(), clock.c_str(), reset.c_str(), bus.c_str());
    // Counts the Signals blocks of the design in the shared context.
    ++f.context->signalsBlocks;
    return std::make_unique<TSignalsBlock>(f.baseName, f.control, f.path, clock, freq, margin, reset, activeHigh, bus,
                                           ownBusClock, busFreq, busSync, f.parent);
}

// The subsystem that holds the block at `path`: the path up to its last
// "/" that is not half of a "//" (a "/" inside a name).
std::string holdingSubsystem(const std::string& path) {
    // Scans from the end: "top/a//b/dev" gives "top/a//b", and "top/a//b" gives "top", because the
    // pair of slashes is stepped over as a whole. A path without a single slash has no holder and
    // fails the check below.
    std::size_t k = path.size();
    while (k > 0) {
        --k;
        if (path[k] != '/') continue;
        if (k > 0 && path[k - 1] == '/') {
            --k;  // a doubled slash: part of a name
            continue;
        }
        return path.substr(0, k);
    }
    HG_CHECK(false, "slashPos != std::string::npos");
    return "";
}

// Looks up the device, refuses unknown ones, and records the device together with the subsystem
// the block sits in.
std::unique_ptr<TBlock> deviceBlock(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    Device* device = DeviceFactory::GetDevice(getStringParam(p, "family"), getStringParam(p, "deviceMember"),
                                              getStringParam(p, "speed"), getStringParam(p, "device"), true);
    // The factory makes a device of any family asked for; one it does not
    // know cannot be generated for.
    if (!device || device->getFamilyId() == Device::kUnknownFamily)
        FENBA_showErrorMessage(
            "UNKNOWN_DEVICE",
            {{"block", f.path}, {"family", getStringParam(p, "family")}, {"device", getStringParam(p, "device")}});
    auto block = std::make_unique<TDeviceBlock>(f.baseName, f.control, f.path, device, f.parent);
    // The device is held here by plain pointer; DeviceFactory keeps it until ClearDevices(), which
    // the end of the run calls after the block tree is gone.
    f.context->devices.push_back(device);
    device->setFixcast(getStringParamDefault(p, "fixcastcompat", "off") == "on");
    // The parameter switches initialisation off, hence the inverted test: when it is absent the
    // default "off" leaves memories initialised. The line above tests for "on" directly, so an
    // absent fixcastcompat gives false.
    device->setInitialiseMemories(getStringParamDefault(p, "nimbo10nomeminit", "off") != "on");
    // This list and context.devices get one entry each per device block, so equal positions belong
    // together.
    f.context->deviceSubsystems.push_back(holdingSubsystem(f.path));
    return block;
}

// The margin stays a double, while the four thresholds are cut to whole numbers, so 20.9 becomes
// 20.
std::unique_ptr<TBlock> thresholdBlock(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    return std::make_unique<TThresholdBlock>(f.baseName, f.control, f.path, getDoubleParam(p, "margin"),
                                             static_cast<int>(getDoubleParam(p, "delayRegOrRAMThresholdBits")),
                                             static_cast<int>(getDoubleParam(p, "mediumDualMemThresholdBits")),
                                             static_cast<int>(getDoubleParam(p, "largeDualMemThresholdBits")),
                                             static_cast<int>(getDoubleParam(p, "hardMultiplierThresholdLuts")),
                                             f.parent);
}

std::unique_ptr<TBlock> testbenchBlock(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const bool exportOutput = getBoolParamNoEval(p, "exportDeviceOutput");
    const bool gpio = getBoolParamNoEval(p, "warnOnGPIOMismatch");
    const bool channels = getBoolParamNoEval(p, "warnOnChanMismatch");
    FENBA_showWarningMessage("RUN_ALL_ATBS_DEPRECATED", {{"blockname", f.baseName}});
    // The three flags are passed in the reverse of the order they are read in. All are bool, so
    // the compiler would not notice a swap.
    return std::make_unique<TTestbenchBlock>(f.baseName, f.control, f.path, channels, gpio, exportOutput, f.parent);
}

std::unique_ptr<TBlock> foldingBlock(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    // The comparison is exact and case-sensitive; any other text gives false.
    const bool dataRate = getStringParam(p, "simRate") == "Data rate";
    const std::string modelFile = getStringParam(p, "genModelFileName");
    const std::string outputFormat = getStringParam(p, "outputFormat");
    const std::string inputFormat = getStringParam(p, "inputFormat");
    const bool idle = getBoolParamNoEval(p, "hasIdleState");
    const bool originalRate = getBoolParamNoEval(p, "originalRate");
    const bool latch = getBoolParamNoEval(p, "latchOutputs");
    // The constructor takes the input format before the output format, and the flags as latch,
    // original rate, idle and data rate. Neighbours share a type, so a mix-up would still compile.
    return std::make_unique<TFoldingBlock>(f.baseName, f.control, f.path, f.parent, getDoubleParam(p, "sampleRate"),
                                           getDoubleParam(p, "numChannels"), getDoubleParam(p, "maxLatency"),
                                           inputFormat, outputFormat, latch, originalRate, modelFile, idle, dataRate);
}

// Turns the text of the loop test into the number the block stores, which is its position in the
// table below.
std::unique_ptr<TBlock> forLoop(TBlockFactory& f) {
    auto block = std::make_unique<TPrimArrayBlock>(f.baseName, f.control, f.path, f.typeName, f.parent);
    const mexhost::ArrayPtr test = getParam(f.params.get(), "looptest", false);
    HG_CHECK(test, "data != 0");
    const std::string text = getStringParam(f.params.get(), "looptest");
    // The order is part of the meaning: "<" is 0, "<=" is 1, ">" is 2 and ">=" is 3. Reordering
    // the entries would change what setLoopTest() is told.
    static const char* const tests[] = {"<", "<=", ">", ">="};
    for (int code = 0; code < 4; ++code)
        if (caseInsensitiveEquals(text, tests[code])) {
            block->setLoopTest(code);
            return block;
        }
    // Reached only when no entry matched. No block is returned after this call, so it must not
    // come back.
    FENBA_showErrorMessage("UNKNOWN_LOOP_TEST", {{"block", f.path}, {"testvalue", text}});
}

// Both streaming markers are ordinary subsystem blocks that differ only in their interface kind.
// They keep the enable flag and the description, unlike the ignored block in the table below.
std::unique_ptr<TBlock> streaming(TBlockFactory& f, int kind) {
    return std::make_unique<TSubSystemBlock>(f.baseName, f.control, f.path, f.parent, f.hasEnable, kind,
                                             getStringParam(f.params.get(), "Description"));
}

}  // namespace

// Connects the type names to the creators above. The creators that write to the shared context are
// those for signals and devices; the others here only read parameters and build their block.
std::map<std::string, BlockCreator> designFactories() {
    return {
        {"Signals Block", signalsBlock},
        {"Device Block", deviceBlock},
        {"Threshold Block", thresholdBlock},
        {"Run All Testbenches", testbenchBlock},
        {"Enhanced Precision Support",
         [](TBlockFactory& f) {
             return std::make_unique<TEnhPrecisionBlock>(f.baseName, f.control, f.path, f.parent);
         }},
        {"ALU Folding", foldingBlock},
        {"For Loop", forLoop},
        {"Ignored Block",
         [](TBlockFactory& f) {
             auto block = std::make_unique<TSubSystemBlock>(f.baseName, f.control, f.path, f.parent, false,
                                                            TSubSystemBlock::NO_INTERFACE, "");
             // The subsystem is still created, without enable or interface, and is then marked as
             // ignored.
             block->setIgnored(true);
             return block;
         }},
        {"Corridor Streaming Input", [](TBlockFactory& f) { return streaming(f, TSubSystemBlock::STREAMING_INPUT); }},
        {"Corridor Streaming Output", [](TBlockFactory& f) { return streaming(f, TSubSystemBlock::STREAMING_OUTPUT); }},
    };
}
