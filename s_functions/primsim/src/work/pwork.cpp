// The work base, port descriptions, flat wire indices and channel rotation.
#include "pwork.h"

#include "dialog_types.h"

#include "../block_info.h"
#include "../primsim_check.h"

#include <algorithm>

namespace {

// Gathers a block's ports, lays them out as flat wire indices and picks the channel a folded block
// steps. A PBlockPortInfo is filled from the SimStruct, then a PWork moves its port lists out and
// computes where each port's wires start. A channel vector holds one work per channel, selected
// with the number channelAt returns.
const char kSource[] = "s_functions/primsim_helper";

}  // namespace

PBlockPortInfo::PBlockPortInfo(SimStruct* S) : primType(getPrimBlockType(S)) {
    for (int k = 0; k < ssGetNumInputPorts(S); ++k) inputs.emplace_back(S, k, true);
    for (int k = 0; k < ssGetNumOutputPorts(S); ++k) outputs.emplace_back(S, k, false);
    inputFlags.assign(inputs.size(), 0);
}

void PBlockPortInfo::setAllInputFlags() { std::fill(inputFlags.begin(), inputFlags.end(), 1); }

bool PBlockPortInfo::hasFloatPort() const {
    auto isFloat = [](const PPortInfo& p) { return p.dataType.isFloat(); };
    return std::any_of(inputs.begin(), inputs.end(), isFloat) || std::any_of(outputs.begin(), outputs.end(), isFloat);
}

// With 3 channels, calls at times 0, 0, 1, 2, 3 give 0, 0, 1, 2, 0. Any different time advances by
// one, even an earlier one.
int channelAt(PWorkRateInfo& rate, double t) {
    if (!rate.started) {
        rate.started = true;
        rate.currentChannel = 0;
    } else if (t != rate.lastTime) {
        rate.currentChannel = (rate.currentChannel + 1) % rate.numChannels;
    }
    rate.lastTime = t;
    return rate.currentChannel;
}

// The counts are declared before the port lists and so are read before the move. Afterwards the
// description has no ports and cannot supply a second work.
PWork::PWork(SimStruct* S, PBlockPortInfo& blkParam)
    : primType(blkParam.primType),
      nInputs(static_cast<int>(blkParam.inputs.size())),
      nOutputs(static_cast<int>(blkParam.outputs.size())),
      blockPath(ssGetPath(S)),
      inputs(std::move(blkParam.inputs)),
      outputs(std::move(blkParam.outputs)),
      dialogType(std::make_unique<PDialogDataTypeInfo>(S)) {
    blkParam.inputs.clear();
    blkParam.outputs.clear();
    int offset = 0;
    for (const PPortInfo& in : inputs) {
        inputOffsets.push_back(offset);
        // Complexity is 2 for complex ports: a complex port of width 3 followed by a real one
        // gives offsets 0 and 6.
        offset += in.vecWidth * in.complexity;
    }
    offset = 0;
    for (const PPortInfo& out : outputs) {
        outputOffsets.push_back(offset);
        offset += out.vecWidth * out.complexity;
    }
}

// Defined here because the header only forward-declares PDialogDataTypeInfo, and its unique_ptr
// needs the full type to delete it.
PWork::~PWork() = default;

PWorkChannelVector::PWorkChannelVector(SimStruct* S, PBlockPortInfo& blkParam, int numChannels) : PWork(S, blkParam) {
    mRate.channelised = true;
    mRate.numChannels = numChannels;
}

PWorkChannelVector::~PWorkChannelVector() = default;

// The bound is the declared channel count, so addChannel must have been called that many times, in
// channel order.
PWork* PWorkChannelVector::getPWork(int chanNum) const {
    PRIMSIM_CHECK_IN(kSource, chanNum >= 0);
    PRIMSIM_CHECK_IN(kSource, chanNum < mRate.numChannels);
    return mChannels[static_cast<size_t>(chanNum)].get();
}

bool hasPerChannelState(PRIM_TYPE type) {
    switch (type) {
        case P_SAMPLEDELAY:
        case P_DUALMEM:
        case P_DELAY:
        case P_COUNTER:
        case P_ADDSLOADVALID:
        case P_ADDSLOAD:
        case P_FIFO:
        case P_NESTEDLOOPS:
        case P_FORLOOPA:
        case P_FORLOOPB:
        case P_FORLOOP:
        case P_LOADABLECOUNTER:
        case P_ACCUMULATOR:
        case P_FLOATMULTACC:
        case P_FLOATACC:
            return true;
        default:
            return false;
    }
}
