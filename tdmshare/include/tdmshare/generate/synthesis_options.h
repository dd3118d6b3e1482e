// The folder's snapshot of a design's generation settings: clock and reset,
// the memory-mapped bus, the target device, memory and DSP thresholds,
// latency constraint, automatic test bench settings and entity prefix, one
// counted value reference per setting key (empty when unset). The record
// interprets no value; the values belong to the kit Context that interned
// them, which must outlive the record.
//
// The folding flow reads the record from the model it folds and hands it to
// the hardware generator; after folding, propagation gives every model
// below a folding's hierarchical top level the top level's settings.
#pragma once

#include <fsdk/value.h>

#include <memory>

namespace fsdk {
class Design;
class Model;
}  // namespace fsdk

namespace folder {

struct SynthesisOptions {
    using Option = fsdk::ValueRefBase<fsdk::Value>;

    // Each field under its key, in this order.
    Option outputMode;                // "synthOutputMode"
    Option clockName;                 // "synthClockName"
    Option clockFreq;                 // "synthClockFreq"
    Option resetName;                 // "synthResetName"
    Option resetActiveMode;           // "synthResetActiveMode"
    Option mmSlaveInterfaceName;      // "corridorMMInterfaceName"
    Option busAddrWidth;              // "synthBusAddrWidth"
    Option busDataWidth;              // "synthBusDataWidth"
    Option busEndianMode;             // "synthBusEndianMode"
    Option busClockMode;              // "synthBusClockMode"
    Option busFreq;                   // "synthBusFreq"
    Option delayRamThreshold;         // "synthDelayRamThreshold"
    Option memMediumThreshold;        // "synthMemMediumThreshold"
    Option memLargeThreshold;         // "synthMemLargeThreshold"
    Option dspHardwareThreshold;      // "synthDSPHardwareThreshold"
    Option deviceFamily;              // "synthDeviceFamily"
    Option deviceSubFamily;           // "synthDeviceSubFamily"
    Option devicePart;                // "synthDevicePart"
    Option deviceSpeedGrade;          // "synthDeviceSpeedGrade"
    Option deviceInitialiseMemories;  // "synthDeviceInitialiseMemories"
    Option circuitTimed;              // "synthCircuitTimed"
    Option latencyConstraintValue;    // "synthLConstraintValue"
    Option latencyConstraintMode;     // "synthLConstraintMode"
    Option generateATB;               // "synthGenerateATB"
    Option atbChannelMismatch;        // "synthATBChannelMismatch"
    Option atbGPIOMismatch;           // "synthATBGPIOMismatch"
    Option atbExportDeviceOutput;     // "synthATBExportDeviceOutput"
    Option atbFloatThreshold;         // "synthATBFloatThreshold"
    Option atbFloatZeroThreshold;     // "synthATBFloatZeroThreshold"
    Option entityPrefix;              // "synthEntityPrefix"
    Option stExtraParams;             // "corridorSTExtraParams"

    // Clock, reset, bus, device and test-bench defaults (fields 0 to 9, 15
    // to 18 and 23), interned in the current Context; the others empty.
    static std::unique_ptr<SynthesisOptions> createDefaultSynthesisOptions();
    // The model's values of the keys; a missing key leaves its field empty.
    static std::unique_ptr<SynthesisOptions> createSynthesisOptionsFromExistingModel(const fsdk::Model& model);
    // Sets the record's set fields on the model; empty fields leave the
    // model's parameter as it is.
    static void setSynthesisOptionsOnModel(fsdk::Model& model, const SynthesisOptions& options);
    // For every model marked "foldingIsHierToplevel", every model below it,
    // breadth first, gets the top model's clock, reset, bus (but not its
    // data width), device, threshold, latency-constraint, test-bench and
    // entity-prefix settings and its "synthClockMargin"; a setting the top
    // model lacks is removed below it. The output mode is never touched.
    // Each model below a top is written once per top, so with two tops the
    // one later in the design's order wins.
    static void propogateSynthesisOptions(fsdk::Design& design);

private:
    static void conditionallySetOption(fsdk::Model& model, const fsdk::PureValueRef& key, const Option& value);
};

}  // namespace folder
