// The hardware of a folded machine's parts, built from the kit's primitive
// blocks in the machine's model, and the short-lived wrappers through which
// the system generator wires them together.
//
// Kit conventions throughout: a primitive block's input is the parameter
// keyed by its number (or its port name), connected by assigning it the
// wire's node value; its output is the wire created under "primWireOut".
// Blocks carry fixed names ("castInBlock", "regSiMuxBlock", ...); the kit
// keeps repeated names apart. Wrappers never own blocks or wires: the model
// does.
//
// Units: a generator per unit description builds the unit block (named by
// the description, carrying every parameter of its operation type), a
// reinterpreting cast in front of each input, and a cast and a delay of the
// operation's latency behind each output. The input unit is built that way
// too; the output unit can latch its outputs between packets; a
// constant-ROM unit reads its constants from a ROM addressed by the program
// counter.
//
// Storages: words are carried as raw unsigned bits of the storage's word
// size. A feed-through passes its input on; a delay chain has one tap per
// offset; a register file holds its value through a one-cycle delay unless
// its write select picks a data input; a dual-port memory writes through a
// three-cycle delay on its read-write port and reads on both ports.
#pragma once

#include <tdmshare/graph/operation_type.h>
#include <tdmshare/machine/machine_component_desc.h>

#include <fsdk/block.h>
#include <fsdk/value.h>
#include <fsdk/wire.h>

#include <string>
#include <vector>

namespace fsdk {
class Model;
}

namespace folder {

class Rom;

// The hardware of one ROM addressed by `address`, driving input `port` of
// `destination`: a "romBlock" look-up table, and for a zero-default ROM a
// comparison with the last address that gives 0 beyond it. The ROM is the
// caller's until it goes to MachineImplementation::addRom; `romBlock`
// receives the table when given.
Rom* createRom(const RomDescription& romDescription, fsdk::Model& model, fsdk::Wire& address, fsdk::Block& destination,
               fsdk::PureValueRef port, fsdk::Block** romBlock = nullptr);

// A "reinterp" cast of the wire to the type, in the model of its block.
fsdk::Wire* createReinterpretCast(fsdk::Wire* driving, fsdk::PureValueRef outputType);

// ------------------------------------------------------------------ units

class Fu {
public:
    // The output-wire count must be the operation type's.
    Fu(const FuDescription& fud, std::string name, fsdk::Block& block, std::vector<fsdk::Wire*> outputWires,
       std::vector<fsdk::PureValueRef> inputPortNames, std::vector<fsdk::Block*> inputBlocks);
    virtual fsdk::Block& getBlock() const { return *mBlock; }
    // Connects the wire to the input's connection point.
    virtual void setDriving(int input, fsdk::Wire& driving);
    virtual fsdk::Wire& getWire(int output) const;
    virtual ~Fu();
    Fu(const Fu&) = delete;
    Fu& operator=(const Fu&) = delete;

    const FuDescription& getFuDescription() const { return *mFud; }
    const std::string& getName() const { return mName; }

private:
    const FuDescription* mFud;
    std::string mName;
    fsdk::Block* mBlock;
    std::vector<fsdk::PureValueRef> mInputPortNames;
    std::vector<fsdk::Block*> mInputBlocks;
    std::vector<fsdk::Wire*> mOutputWires;
};

class InputFu : public Fu {
public:
    using Fu::Fu;
    ~InputFu() override;
    // The packet-begin output, or the valid output without one.
    fsdk::Wire& getPacketBeginWire() const;
};

class OutputFu : public Fu {
public:
    OutputFu(const FuDescription& fud, std::string name, fsdk::Block& block, std::vector<fsdk::Wire*> outputWires,
             std::vector<fsdk::PureValueRef> inputPortNames, std::vector<fsdk::Block*> inputBlocks);
    ~OutputFu() override;
    bool hasReadyPort() const { return mHasReadyPort; }
    // Both require the ready port.
    fsdk::PureValueRef getReadySignalPortName() const;
    void setReadySignalDriving(fsdk::Wire& driving);

private:
    bool mHasReadyPort;
    fsdk::PureValueRef mReadySignalPortName;
};

class FuGenerator {
public:
    explicit FuGenerator(const FuDescription& fud) : mFud(&fud) {}
    // A new wrapper, the caller's.
    virtual Fu* generate(fsdk::Model* model) = 0;
    virtual ~FuGenerator();
    FuGenerator(const FuGenerator&) = delete;
    FuGenerator& operator=(const FuGenerator&) = delete;

protected:
    const FuDescription* mFud;
};

class DefaultFuGenerator : public FuGenerator {
public:
    explicit DefaultFuGenerator(const FuDescription& fud);
    Fu* generate(fsdk::Model* model) override;
    ~DefaultFuGenerator() override;

private:
    std::vector<fsdk::PureValueRef> mOutputNames;
    std::vector<fsdk::PureValueRef> mInputNames;
    OperationType mOpType;
};

class ConstRomFuGenerator : public FuGenerator {
public:
    explicit ConstRomFuGenerator(const ConstRomFuDescription& fud);
    Fu* generate(fsdk::Model* model) override;
    ~ConstRomFuGenerator() override;

    // Set before generate.
    void setProgramCounterWire(fsdk::Wire* wire) { mProgramCounterWire = wire; }
    // The ROM generate built, not owned; null before.
    Rom* getRom() const { return mRom; }

private:
    fsdk::Wire* mProgramCounterWire = nullptr;
    const ConstRomFuDescription* mRomFuDescription;
    Rom* mRom = nullptr;
    std::vector<fsdk::PureValueRef> mOutputNames;
    std::vector<fsdk::PureValueRef> mInputNames;
    OperationType mOpType;
};

class OutputFuGenerator : public FuGenerator {
public:
    OutputFuGenerator(const FuDescription& fud, int numChannels, bool latchOutputs);
    Fu* generate(fsdk::Model* model) override;
    ~OutputFuGenerator() override;

private:
    std::vector<fsdk::PureValueRef> mInputNames;
    OperationType mOpType;
    int mNumChannels;
    bool mLatchOutputs;
};

struct FuGeneratorFactory {
    // The output unit's generator, a constant-ROM unit's, or the default.
    static FuGenerator* newFuGenerator(const FuDescription& fud, int numChannels, bool latchOutputs);
};

// --------------------------------------------------------------- storages

class Si {
public:
    explicit Si(const SiDescription& sid) : mSiDescription(&sid) {}
    virtual void setDriving(int input, fsdk::Wire* driving) = 0;
    virtual void addDriving(int input, fsdk::Wire* driving) = 0;
    // The multiplexer in front of a data input with two or more drivers.
    virtual fsdk::Block* getInputMuxBlock(int input) = 0;
    virtual fsdk::Wire* getWire(int output) = 0;
    // Where a control input's ROM connects.
    virtual fsdk::Block& getInputBlock(int input) = 0;
    virtual fsdk::PureValueRef getInputPortName(int input) = 0;
    virtual ~Si();
    Si(const Si&) = delete;
    Si& operator=(const Si&) = delete;

protected:
    const SiDescription* mSiDescription;
};

class FeedthroughSi : public Si {
public:
    FeedthroughSi(const SiFeedthroughDescription& sid, fsdk::Block& inputBlock, fsdk::Wire* outputWire);
    void setDriving(int input, fsdk::Wire* driving) override;
    void addDriving(int input, fsdk::Wire* driving) override;
    fsdk::Block* getInputMuxBlock(int input) override;
    fsdk::Wire* getWire(int output) override;
    fsdk::Block& getInputBlock(int input) override;
    fsdk::PureValueRef getInputPortName(int input) override;

private:
    fsdk::Block* mInputBlock;
    fsdk::Wire* mOutputWire;
    bool mDrivingWireSet = false;
};

class DelayChainSi : public Si {
public:
    DelayChainSi(const DelayChainDescription& sid, fsdk::Block& inputBlock, std::vector<fsdk::Wire*> tapOuts);
    void setDriving(int input, fsdk::Wire* driving) override;
    void addDriving(int input, fsdk::Wire* driving) override;
    fsdk::Block* getInputMuxBlock(int input) override;
    fsdk::Wire* getWire(int output) override;
    fsdk::Block& getInputBlock(int input) override;
    fsdk::PureValueRef getInputPortName(int input) override;

private:
    const DelayChainDescription* mDelayChainDescription;
    fsdk::Block* mInputBlock;
    std::vector<fsdk::Wire*> mTapOuts;
    bool mDrivingWireSet = false;
    fsdk::Block* mDrivingMux = nullptr;
    std::vector<fsdk::Wire*> mDrivingWires;
};

class RegisterSi : public Si {
public:
    RegisterSi(const RegisterDescription& sid, fsdk::Block& boundaryBlock, fsdk::Wire* outputWire);
    void setDriving(int input, fsdk::Wire* driving) override;
    void addDriving(int input, fsdk::Wire* driving) override;
    fsdk::Block* getInputMuxBlock(int input) override;
    fsdk::Wire* getWire(int output) override;
    fsdk::Block& getInputBlock(int input) override;
    fsdk::PureValueRef getInputPortName(int input) override;

private:
    const RegisterDescription* mRegisterDescription;
    fsdk::Block* mBoundaryBlock;
    fsdk::Wire* mOutputWire;
    std::vector<bool> mDrivingWiresSpecified;
};

class DualMemSi : public Si {
public:
    DualMemSi(const DualMemDescription& sid, fsdk::Block& memoryBlock, const fsdk::MaybePort& dataInput,
              fsdk::Wire* output0, fsdk::Wire* output1);
    void setDriving(int input, fsdk::Wire* driving) override;
    void addDriving(int input, fsdk::Wire* driving) override;
    fsdk::Block* getInputMuxBlock(int input) override;
    fsdk::Wire* getWire(int output) override;
    fsdk::Block& getInputBlock(int input) override;
    fsdk::PureValueRef getInputPortName(int input) override;

private:
    fsdk::Block* mMemoryBlock;
    fsdk::MaybePort mInputPorts[DualMemDescription::NUM_INPUTS];
    std::vector<fsdk::Wire*> mDrivingWires;
    fsdk::Block* mDrivingDataMux = nullptr;
    fsdk::Wire* mOutputWires[DualMemDescription::NUM_OUTPUTS];
};

class SiGenerator {
public:
    explicit SiGenerator(const SiDescription& sid) : mSiDescription(&sid) {}
    // The storage's hardware, inputs unconnected; a new wrapper, the caller's.
    virtual Si* generate(fsdk::Model& model) = 0;
    virtual ~SiGenerator();
    SiGenerator(const SiGenerator&) = delete;
    SiGenerator& operator=(const SiGenerator&) = delete;

protected:
    const SiDescription* mSiDescription;
};

class SiFeedthroughGenerator : public SiGenerator {
public:
    explicit SiFeedthroughGenerator(const SiFeedthroughDescription& sid)
        : SiGenerator(sid), mStorageDescription(&sid) {}
    Si* generate(fsdk::Model& model) override;

private:
    const SiFeedthroughDescription* mStorageDescription;
};

class DelayChainSiGenerator : public SiGenerator {
public:
    explicit DelayChainSiGenerator(const DelayChainDescription& sid) : SiGenerator(sid), mStorageDescription(&sid) {}
    Si* generate(fsdk::Model& model) override;

private:
    const DelayChainDescription* mStorageDescription;
};

class RegisterGenerator : public SiGenerator {
public:
    explicit RegisterGenerator(const RegisterDescription& sid) : SiGenerator(sid), mStorageDescription(&sid) {}
    Si* generate(fsdk::Model& model) override;

private:
    const RegisterDescription* mStorageDescription;
};

class DualMemSiGenerator : public SiGenerator {
public:
    explicit DualMemSiGenerator(const DualMemDescription& sid) : SiGenerator(sid), mStorageDescription(&sid) {}
    Si* generate(fsdk::Model& model) override;

private:
    const DualMemDescription* mStorageDescription;
};

struct SiGeneratorFactory {
    // By the storage's kind; no storage kind is a failed check.
    static SiGenerator* newSiGenerator(const SiDescription& sid);
};

}  // namespace folder
