// Primitive blocks of the tree, made from a primitive S-function block's
// name and parameters as the table of primitive types (sfuncbase/primtypes.h)
// says.
#pragma once

#include "sfuncbase/params.h"
#include "sfuncbase/primtypes.h"
#include "sfuncbase/tblock.h"

#include <memory>
#include <string>
#include <vector>

// The settings of a FIFO block (a row per element, 3 or 4 columns): a
// value above 0 in the first row of the fourth column would have its queues
// hold entries before the first step, which neither the simulation nor the
// generated FIFO does; it ends the run with FIFO_PRESET_NOT_SUPPORTED.
// `settings` is column-major.
void refuseFifoPreset(const std::string& path, const double* settings, std::size_t rows, std::size_t columns);

// The leading-bit counter `block`'s mode from its text: 0 for "Count
// Leading Zeroes", 1 for "Count Leading Ones", 2 for "Count Leading Digits"
// (case ignored); any other is PARAMETER_NOT_A_CHOICE (choiceOf).
int countingModeOf(const std::string& block, const std::string& text);

class TPrimBlock : public TBlock {
public:
    // `typeName` is the block's primitive name (a member's, for a
    // multi-function block).
    TPrimBlock(std::string name, CControl* control, std::string path, PRIM_TYPE type, std::string typeName,
               TSubSystemBlock* parent);

    PRIM_TYPE getPrimType() const { return mType; }
    const std::string& getTypeName() const { return mTypeName; }
    const PrimTypeInfo& info() const { return *mInfo; }

    // The block's value parameter, for the kinds that keep it (adders and
    // multiplexers their "value", memories, tables and channel blocks their
    // "Value", delays and constants their "value").
    const MatrixParam& getValue() const { return mValue; }
    void setValue(MatrixParam value) { mValue = std::move(value); }
    bool hasPacketBegin() const { return mHasPacketBegin; }
    void SetHasPacketBegin(bool on) { mHasPacketBegin = on; }
    // Channel demultiplexers: the channel count and the shifts.
    void SetChannelSelectInfo(int channels, std::vector<double> shifts) {
        mChannels = channels;
        mShifts = std::move(shifts);
    }
    int getChannelCount() const { return mChannels; }
    const std::vector<double>& getShifts() const { return mShifts; }
    // Leading-bit counters: 0 zeroes, 1 ones, 2 copies of the sign bit.
    int getCountingMode() const { return mCountingMode; }
    void setCountingMode(int mode) { mCountingMode = mode; }
    // Selectors: the number of select and data pairs.
    int getPairCount() const { return mPairs; }
    void setPairCount(int pairs) { mPairs = pairs; }
    // Polynomials: the number of coefficient banks (groups of rows of the
    // value).
    int getBankCount() const { return mBanks; }
    void setBankCount(int banks) { mBanks = banks; }

    // The named float precisions that port types may use: a function that
    // gives a name's exponent and fraction widths, or false for a name it
    // does not know. Process-wide; none at first.
    using FloatPrecisionLookup = bool (*)(const std::string& name, int& exponentWidth, int& fractionWidth);
    static void setFloatPrecisionLookupFunction(FloatPrecisionLookup lookup);
    static bool lookupFloatPrecision(const std::string& name, int& exponentWidth, int& fractionWidth);

private:
    PRIM_TYPE mType;
    const PrimTypeInfo* mInfo;
    std::string mTypeName;
    MatrixParam mValue;
    bool mHasPacketBegin = false;
    int mChannels = 0;
    std::vector<double> mShifts;
    int mCountingMode = 0;
    int mPairs = 0;
    int mBanks = 1;
};

// A primitive that stands for a whole subsystem (the for-loop block), with
// the loop test: 0 "<", 1 "<=", 2 ">", 3 ">=".
class TPrimArrayBlock : public TPrimBlock {
public:
    TPrimArrayBlock(std::string name, CControl* control, std::string path, std::string typeName,
                    TSubSystemBlock* parent)
        : TPrimBlock(std::move(name), control, std::move(path), P_FORLOOP, std::move(typeName), parent) {}
    int getLoopTest() const { return mLoopTest; }
    void setLoopTest(int test) { mLoopTest = test; }

private:
    int mLoopTest = 0;
};

class TPrimCreator {
public:
    // The primitive block at `path` named `primitiveName`, with the ports the
    // table names and the parameters it keeps (read through get_param). A
    // settings primitive (SynthInfo) also sets its parent subsystem's
    // generation settings. A name that is no primitive raises
    // UNKNOWN_PRIMITIVE_TYPE ("block", "primitive"); a parameter that breaks
    // its kind's rules raises that kind's error.
    static std::unique_ptr<TPrimBlock> CreateTPrimBlock(const std::string& baseName, CControl* control,
                                                        const std::string& path, const std::string& primitiveName,
                                                        TSubSystemBlock* parent);
};
