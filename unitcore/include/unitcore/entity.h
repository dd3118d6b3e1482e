// Entities: the models front ends generate.
//
// CSynth is the model of a design subsystem: its synthesis style, whether
// it is bit accurate (only then does it offer its execution model), and the
// list of its test bench's record files.
//
// CSynthSingleEntity is one core generated on its own (the console
// generator): a unit between boundary units built from two port lists.
// setEntity wires the unit in: input k of the list drives the unit's input
// port k and output k reads its output port k, each net of the width of the
// port's format. The unit's input ports beyond the list (its enable) take
// the constant one, or, when the unit has the global enable
// (CFuncUnit::setGlobalEnable), a one-bit input "enable" after the data.
// With valid and channel, the boundary units are port units whose valid (one
// bit) and channel (eight bits) pass from the input to the output unit, so
// that scheduling delays them as the data; else general-purpose units. The
// ports' components count from 0 on each side: valid and channel first,
// then the data in list order, the enable last.
//
// The test bench of an entity whose unit has records enabled and a record
// base name of its own reads the console generator's files instead of the
// boundary units' records: "<base>_xIn.stm" (a line per cycle: valid and
// channel when the entity has them, one column per input port, the enable
// when there is one) and "<base>_xOut.stm" (valid and channel, then per
// output port its accepted values: acceptedValueColumns of the port's
// accepted error in the options' error list), or with
// split output ports one "<base>_xOut<k>.stm" per output port k. Columns are
// the port's bits, most significant first, "-" for a bit of any value. An
// output matches when it equals one of its accepted values; a NaN of an
// IEEE port matches any NaN. With the options' vsimToFile, the outputs are
// also written to "<base>_xOut.stm.sim" in the same layout.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "unitcore/model.h"
#include "unitcore/types.h"

class CGPIn;
class CInOutBase;

// The accepted values of an output with accepted error e (in ulps) per line
// of "<base>_xOut.stm": for e >= 1 a pair (lower, upper) per started ulp,
// 2 ceil(e) columns, so that every result within e has its column; else the
// one chosen result.
int acceptedValueColumns(float e);

class CSynth : public CModel {
public:
    CSynth(CModelOptions* options, const std::string& name);

    // As the design gives it; 0 when none.
    void setSynthesisStyle(int style) { mSynthesisStyle = style; }
    int getSynthesisStyle() const { return mSynthesisStyle; }

    // The record files the last test bench (or the system's test benches)
    // written read, one at a time in the order they were opened, each with true for an output's (the
    // values the test bench expects) and false for an input's; false when
    // none is left.
    bool popSimOutputPath(std::string* path, bool* isOutput);

    void WriteAutomaticKintarTestBench() override;
    // The test benches of the system; popSimOutputPath then gives the
    // record files of all of them, model by model in system order, with the
    // benches a model kept from an earlier generation (level 0), which read
    // their records as the new ones do.
    void WriteAutomaticTestBenches() override;

private:
    int mSynthesisStyle = 0;
    std::vector<std::pair<std::string, bool>> mSimOutputPaths;
    size_t mNextSimOutputPath = 0;
};

class CSynthSingleEntity : public CModel {
public:
    // `wrapper` has no effect on the generated files.
    CSynthSingleEntity(CModelOptions* options, const std::string& name, const PortSpecList& inputs,
                       const PortSpecList& outputs, bool wrapper);

    // Before setEntity.
    void setHasValidAndChannel(bool on);
    bool hasValidAndChannel() const { return mValidAndChannel; }
    // Before setEntity: replaces the output list given at construction.
    void setOutputs(const PortSpecList& outputs);
    // Once. A unit of another model, with fewer input or another number of
    // output ports than the lists, or a typed port whose width differs from
    // its list entry's, is a failed check.
    void setEntity(CFuncUnit* unit);
    CFuncUnit* getEntity() const { return mEntity; }
    const PortSpecList& getInputs() const { return mInputs; }
    const PortSpecList& getOutputs() const { return mOutputs; }
    CInOutBase* getInputUnit() const { return mInputUnit; }
    CInOutBase* getOutputUnit() const { return mOutputUnit; }

    void WriteAutomaticKintarTestBench() override;

private:
    PortSpecList mInputs;
    PortSpecList mOutputs;
    bool mValidAndChannel = false;
    CFuncUnit* mEntity = nullptr;
    CInOutBase* mInputUnit = nullptr;
    CInOutBase* mOutputUnit = nullptr;
};
