// What the callbacks read of a primitive block: its primitive type, its
// dialog parameters as numbers, and the port layouts of the channel and
// dual-memory blocks.
//
// Dialog parameters are numbered from 0: 0 the block type name, 1 and 2 the
// numbers of inputs and outputs, 3 to 5 the output type, 6 to 9 settings of
// the kind, 10 the block's value (constants, delay lengths, bit positions,
// FIFO settings, channel timing, ...).
#pragma once

#include "simstruc.h"

#include <sfuncbase/params.h>
#include <sfuncbase/primtypes.h>
#include <mexhost/host.hpp>

#include <cstddef>
#include <string>

constexpr int kNumDialogParams = 11;
constexpr int kValueParam = 10;

// The block's primitive type: dialog parameter 0 names it, or for a
// multi-function block its block parameter "functionExpr".
PRIM_TYPE getPrimBlockType(SimStruct* S);

// A dialog parameter as a matrix of doubles. A fixed-point object or
// another numeric class is converted with the MATLAB function "double"; a
// parameter that holds no numbers (or whose conversion fails) is the error
// TYPE_UNSUPPORTED_ARRAY_INITIALIZE {block}.
class DialogDoubles {
public:
    DialogDoubles(SimStruct* S, int index);

    const mxArray* array() const { return mArray; }
    std::size_t count() const { return mxGetNumberOfElements(mArray); }
    std::size_t rows() const { return mxGetM(mArray); }
    std::size_t columns() const { return count() == 0 ? 0 : count() / rows(); }
    bool isComplex() const { return mxIsComplex(mArray); }
    // Column-major; imag() is null for a real value.
    const double* real() const { return mxGetPr(mArray); }
    const double* imag() const { return mxGetPi(mArray); }

private:
    mexhost::ArrayPtr mConverted;
    const mxArray* mArray;
};

// The ports of a channel block (P_CHANNELIN, P_CHANNELOUT), the same on
// the input and the output side: packet begin at 0 when present, then the
// valid and channel ports, then the data ports.
class ChannelBlockDossier {
public:
    explicit ChannelBlockDossier(SimStruct* S);

    PRIM_TYPE type() const { return mType; }
    bool hasPacketBegin() const { return mPacketBegin; }
    int getPacketBeginIndex() const;
    int getValidIndex() const { return mPacketBegin ? 1 : 0; }
    int getChannelIndex() const { return mPacketBegin ? 2 : 1; }
    int getFirstDataIndex() const { return mPacketBegin ? 3 : 2; }
    int inputs() const { return mInputs; }
    int outputs() const { return mOutputs; }
    bool hasChannelOutput() const { return mOutputs > getChannelIndex(); }
    // A control port: packet begin, valid or channel.
    bool isControlPort(int port) const { return port < getFirstDataIndex(); }

private:
    PRIM_TYPE mType;
    bool mPacketBegin;
    int mInputs;
    int mOutputs;
};

// The ports of a dual memory: its second write port exists exactly when the
// block has 6 inputs.
class DualMemPortInfo {
public:
    explicit DualMemPortInfo(SimStruct* S);
    bool hasSecondWritePort() const { return mInputs == 6; }

private:
    int mInputs;
};

// The numbers of inputs and outputs of dialog parameters 1 and 2, checked:
// present, finite, not negative, and at most as many as a step can carry.
int readInputCount(SimStruct* S);
int readOutputCount(SimStruct* S);
