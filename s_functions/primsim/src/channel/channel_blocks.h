// The data of the blocks at the boundary of a generated subsystem: the
// channel input and output blocks (36, 37), which carry time-multiplexed
// data, the plain in/out blocks (42, 47) and the demultiplexer (54).
//
// A buffer exchanges values with the subsystem's execution model (once the
// set-up after compilation has bound it) and delays them by the
// subsystem's latency correction: a delay line of depth latency + 1. The
// channel blocks talk to the model in the order the generated hardware
// uses: their signals in port order, except that a packet-begin port (port
// 0) comes last.
#pragma once

#include "../block_info.h"
#include "../work/owned_wide.h"
#include "../work/pwork.h"

#include <simulation/amath.h>
#include <simulation/execution_model.h>

#include <cstdint>
#include <vector>

class PInOutBuffer {
public:
    PInOutBuffer() = default;
    PInOutBuffer(const PInOutBuffer&) = delete;
    PInOutBuffer& operator=(const PInOutBuffer&) = delete;
    virtual ~PInOutBuffer();

    // Each wire takes the value it had depth - 1 calls ago (0 before); the
    // wire count is fixed by the first call.
    void bufferedRewrite(simulation::WideTypedFormat* wires, int count);
    // With a bound model whose cycle accuracy is `cycleAccurate`: the wires
    // written to the block's input locations and the model run; or the
    // model run and its locations read into the wires. Each wire goes to
    // the location bound to it.
    void writeToModel(const simulation::WideTypedFormat* wires, int count, bool cycleAccurate);
    void readFromModel(simulation::WideTypedFormat* wires, int count, bool cycleAccurate);

    bool hasData() const { return !mData.empty(); }
    int depth() const { return mDepth; }
    // Before the first rewrite only.
    void setDepth(int depth);
    // Wire s of the block is location k of the group when signalOfLocation[k]
    // is s; empty: wire k is location k.
    void bindModel(simulation::ExecutionModel* model, simulation::InOutLocations* locations,
                   const std::vector<int>& signalOfLocation = {});
    void setStorageSelector(int selector) { mStorageSelector = selector; }
    int storageSelector() const { return mStorageSelector; }

private:
    bool modelTakes(bool cycleAccurate) const;

    std::vector<OwnedWide> mData;
    int mSlot = 0;
    int mDepth = 1;
    int m_nData = 0;
    // The group location of each wire, past the end: its own index.
    std::uint32_t locationOf(int wire) const;

    simulation::ExecutionModel* mModel = nullptr;
    simulation::InOutLocations* mLocations = nullptr;
    std::vector<std::uint32_t> mLocationOfWire;
    int mStorageSelector = 0;
};

class PChannelIn : public PInOutBuffer {};

// The channel output block's buffer: the data a sample hit of its input
// loads, emitted at the sample hits of its output.
class PChannelOut : public PInOutBuffer {
public:
    PChannelOut(int numDataOutputs, const std::vector<int>& vecWidths, const std::vector<int>& complexities);

    // Data output d's values from `source`; the number of wires taken.
    virtual int loadOutputs(int d, bool packetBegin, bool valid, int channel,
                            const simulation::WideTypedFormat* source) = 0;
    // The output wires (control outputs, then the data); the number written.
    virtual int emitOutputs(const ChannelBlockDossier& dossier, simulation::WideTypedFormat* out) = 0;

protected:
    int storeSlot(int d, const simulation::WideTypedFormat* source);
    int emitSlots(simulation::WideTypedFormat* out) const;
    // Every data value 0.
    int emitZeroSlots(simulation::WideTypedFormat* out) const;

    struct Slot {
        int vecWidth;
        bool complex;
        std::vector<simulation::MPZ> values;
    };
    int mNumDataOutputs;
    std::vector<Slot> mSlots;
};

// Emits what was loaded last.
class PChannelOutFlat : public PChannelOut {
public:
    using PChannelOut::PChannelOut;
    int loadOutputs(int d, bool packetBegin, bool valid, int channel,
                    const simulation::WideTypedFormat* source) override;
    int emitOutputs(const ChannelBlockDossier& dossier, simulation::WideTypedFormat* out) override;

private:
    bool mPacketBegin = false;
    bool mValid = false;
    int mChannel = 0;
};

// A folded subsystem's output: a packet begin starts a frame of `channels`
// emissions; outside a frame the outputs are 0 unless they hold.
class PChannelOutAluFold : public PChannelOut {
public:
    PChannelOutAluFold(int channels, int numDataOutputs, const std::vector<int>& vecWidths,
                       const std::vector<int>& complexities, bool holdWhenIdle);
    int loadOutputs(int d, bool packetBegin, bool valid, int channel,
                    const simulation::WideTypedFormat* source) override;
    int emitOutputs(const ChannelBlockDossier& dossier, simulation::WideTypedFormat* out) override;

private:
    bool mHoldWhenIdle;
    bool mValid = false;
    int mChannel = 0;
    int mChannels;
    int mPosition = 0;
    bool mActive = false;
};

// The signals of a channel block's ports in hardware order: flat order,
// with a packet-begin port's one wire moved to the end.
class SignalsInHardwareOrder {
public:
    static SignalsInHardwareOrder transformChannelBlockDataIfRequired(const PPortList& ports,
                                                                      const ChannelBlockDossier& dossier,
                                                                      const simulation::WideTypedFormat* wires);
    // The signals of every port in flat order, as the blocks other than the
    // channel blocks give them to the hardware.
    SignalsInHardwareOrder(const PPortList& ports, const simulation::WideTypedFormat* wires);
    // Writes the signals back into the wires in port order.
    void untransform(simulation::WideTypedFormat* wires) const;

    int size() const { return static_cast<int>(mSignals.size()); }
    simulation::WideTypedFormat* data() { return mSignals.data(); }
    const simulation::WideTypedFormat& signal(int index) const;

private:
    SignalsInHardwareOrder() = default;
    // The signals in the order of `wireOf`, the wire each one is.
    void take(const PPortList& ports, const simulation::WideTypedFormat* wires, std::vector<int> wireOf);

    std::vector<OwnedWide> mSignals;
    std::vector<int> mWireOf;  // the wire of each signal
};

// The demultiplexer: input 0 carries the channels (each element
// channels-per-element of them in turn), the valid and channel inputs say
// which one arrives; every output keeps the last value of its channel.
class PDemuxData {
public:
    PDemuxData(SimStruct* S, int inputWidth, bool inputComplex);
    virtual ~PDemuxData();

    // One step of the block: held outputs, then what arrived.
    void step(const PWork& work, const PWork::StepParam& p);

private:
    unsigned mInputChannels;
    unsigned mOutputChannels;
    int mComplexity;
    int mWidth;
    unsigned mChannelsPerElement;
    std::vector<std::vector<unsigned>> mOutputsOfChannel;
    std::vector<simulation::MPZ> mHeld;
};

// DEMUX_VECTOR_INDEX_BELOW_ZERO {block, outchan, index},
// DEMUX_VECTOR_INDEX_TOOBIG {block, outchan, index}.
void validateDemux(SimStruct* S, PBlockPortInfo& blkParam);
