// The set-up of the boundary blocks after the control block has compiled
// the model: a buffer binds to the execution model of its generated
// subsystem and takes the subsystem's latency correction as its depth; the
// channel output block gets its buffer (flat, or folded in a folding
// context); a channel block in a folding context of several channels must
// have a packet-begin port.
#pragma once

#include "channel_blocks.h"

#include <sfuncbase/control.h>

#include <memory>
#include <string>
#include <vector>

class CInOutBase;
class CModel;

// The generated model a block at a model's boundary exchanges its values
// with, and the boundary unit of it that the block stands for or passes
// the signals of: the nearest model above the block that has such a
// unit (a folded subsystem's machine is generated into the model around
// it), else the nearest model, without a unit.
struct BlockBoundary {
    CModel* model = nullptr;
    CInOutBase* unit = nullptr;
};
BlockBoundary boundaryOfBlock(SimStruct* S, CControl& control);

class PacketBeginChecker : public PostCompileCommand {
public:
    explicit PacketBeginChecker(SimStruct* S) : mS(S) {}
    void execute(CControl& control) override;

private:
    SimStruct* mS;
};

class InOutBufferSetup : public PostCompileCommand {
public:
    InOutBufferSetup(SimStruct* S, PInOutBuffer* buffer) : mS(S), mBuffer(buffer) {}
    void execute(CControl& control) override;

protected:
    // The cycles the block's values lag the model's, and what the block is
    // annotated with.
    virtual int latencyCorrection(CControl& control);
    virtual int annotatedLatency(CControl& control) { return latencyCorrection(control); }
    // The generated model the block exchanges its values with, or null;
    // the same when it is made (has its latencies), else null.
    CModel* blockModel(CControl& control) const;
    const CModel* madeModel(CControl& control) const;

    SimStruct* mS;
    PInOutBuffer* mBuffer;
};

// The channel output block reports its latency as the block's "latency".
class ChannelOutSetup : public InOutBufferSetup {
public:
    using InOutBufferSetup::InOutBufferSetup;
    void execute(CControl& control) override;
};

class ChannelOutSetupAluFold : public ChannelOutSetup {
public:
    using ChannelOutSetup::ChannelOutSetup;

protected:
    int latencyCorrection(CControl& control) override;
    int annotatedLatency(CControl& control) override;
};

// Builds the channel output block's buffer into the legacy work's cell.
class ChannelOutFactory : public PostCompileCommand {
public:
    ChannelOutFactory(int nOutputs, int numDataOutputs, const PPortList& outputs, SimStruct* S,
                      std::unique_ptr<PChannelOut>* cell);
    void execute(CControl& control) override;

private:
    int mOutputs;
    int mDataOutputs;
    std::vector<int> mVecWidths;
    SimStruct* mS;
    std::unique_ptr<PChannelOut>* mCell;
};
