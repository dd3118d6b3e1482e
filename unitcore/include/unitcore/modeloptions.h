// The options a model is generated with. The switches are plain members:
// front ends set them from their command lines, dialogs and design settings,
// and generators read them directly.
#pragma once

#include <string>
#include <vector>

class Device;

class CModelOptions {
public:
    // `standalone`: the options of one core generated on its own (the
    // console generator) rather than of the models of a Simulink design.
    explicit CModelOptions(bool standalone) : mStandalone(standalone) {}

    // The system clock in MHz (the options' first setting).
    double clockMHz = 0.0;

    // Arithmetic.
    bool subnormals = false;  // IEEE subnormal operands and results
    // Without subnormals, single and double results round onto the subnormal
    // grid before they flush, as the simulation's host arithmetic does (the
    // models generated from designs); else they flush after a rounding with
    // the exponent unbounded.
    bool hostUnderflow = false;
    bool hardFP = true;                   // hard single-precision blocks may be used where the device has them
    bool simulateHardFP = false;          // model the hard floating-point blocks in simulation
    bool faithful = false;                // faithful (not correct) rounding is acceptable
    std::vector<float> errorList;         // accepted error in ulps, per output port
    bool truncatedMultipliers = true;     // multipliers may drop product bits they do not need
    bool noTruncatedMultipliers = false;  // overrides truncatedMultipliers (command-line switch)
    bool fuseCoefTables = false;          // coefficient tables share one memory word per interval
    bool softDotProduct = false;          // dot products from separate multipliers and adders

    // Scheduling.
    bool combinatorial = false;         // no pipelining at all
    int forcedRegisterMask = 0;         // a register per set bit; the top bit is the input stage
    bool splitOutputPorts = false;      // each output port keeps its own latency
    bool registerIO = true;             // registers at the entity's inputs and outputs
    int romLogicThresholdBits = 2048;   // smaller ROMs are built from logic
    int delayLogicThresholdBits = 100;  // smaller delay lines are built from registers

    // Generated entities.
    bool globalEnable = false;     // a clock enable input for the whole entity
    bool dontCareOnReset = false;  // registers without a reset value

    // Test benches.
    bool automaticTestbenches = false;      // write the automatic test benches
    bool recordTestbenchStimuli = false;    // models open their stimulus files while simulating
    bool base2Stimuli = false;              // stimulus values are written in base 2
    bool vsimToFile = false;                // the simulator writes the results to a file
    bool testbenchReportMismatches = true;  // the test bench reports each mismatch on the console
    bool testbenchReportAll = false;        // ... and each checked output as well
    bool testbenchOutputList = true;        // list the test benches' output files (".atbout")
    int verbosity = 0;

    bool isStandalone() const { return mStandalone; }

    void setDevice(Device* device) { mDevice = device; }
    Device* getDevice() const { return mDevice; }
    // As GetLanguageFromName numbers them.
    void setLanguage(int language) { mLanguage = language; }
    int getLanguage() const { return mLanguage; }
    // All generated files in one directory rather than one per entity.
    void setCreateFlatFileStructure(bool on) { mFlatFileStructure = on; }
    bool getCreateFlatFileStructure() const { return mFlatFileStructure; }
    // The name of the design's top level.
    void setTopLevelName(const std::string& name) { mTopLevelName = name; }
    const std::string& getTopLevelName() const { return mTopLevelName; }
    // The name of the memory-mapped bus.
    void setBusName(const std::string& name) { mBusName = name; }
    const std::string& getBusName() const { return mBusName; }

private:
    bool mStandalone;
    Device* mDevice = nullptr;  // owned by DeviceFactory
    int mLanguage = 0;
    bool mFlatFileStructure = false;
    std::string mTopLevelName;
    std::string mBusName;
};
