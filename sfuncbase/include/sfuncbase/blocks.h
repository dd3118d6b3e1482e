// The kinds of blocks of the tree, made by the control block's factories
// from the rows of the model's block table. A constructor records what it
// is given and registers nothing: the factory adds the block to its parent
// and registers it where it belongs.
#pragma once

#include "sfuncbase/tblock.h"

#include <unitcore/modeloptions.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CModel;
class Device;

// ------------------------------------------------------------ plain kinds

// A block generation does not look inside; it keeps the text its factory
// matched (the Simulink block type, library reference or mask type).
class TBlackBox : public TBlock {
public:
    TBlackBox(std::string name, CControl* control, int blockType, TSubSystemBlock* parent, std::string path,
              std::string typeName)
        : TBlock(blockType, std::move(name), control, std::move(path), parent), mTypeName(std::move(typeName)) {}
    const std::string& getTypeName() const { return mTypeName; }

private:
    std::string mTypeName;
};

// A block that passes its input's type on unchanged.
class TTypeDup : public TBlock {
public:
    TTypeDup(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(BLACK_BOX, std::move(name), control, std::move(path), parent) {}
};

// An IP block of the block set: its unit model is built by its type name
// (the mask type without the product prefix; empty for a whole library).
class TModelBlock : public TBlock {
public:
    TModelBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                std::string libraryReference, std::string typeName)
        : TBlock(MODEL, std::move(name), control, std::move(path), parent),
          mLibraryReference(std::move(libraryReference)),
          mTypeName(std::move(typeName)) {}
    const std::string& getLibraryReference() const { return mLibraryReference; }
    const std::string& getTypeName() const { return mTypeName; }
    // The block's unit model (owned by the model cache) and whether
    // generation made it.
    CModel* getModel() const { return mModel; }
    void setModel(CModel* model) { mModel = model; }
    bool isModelGenerated() const { return mModelGenerated; }
    void setModelGenerated(bool on) { mModelGenerated = on; }

    // The block's model, when it has one, as TBlock says.
    void PreBuild() override;
    void Build() override;

private:
    std::string mLibraryReference;
    std::string mTypeName;
    CModel* mModel = nullptr;
    bool mModelGenerated = false;
};

class TControlBlock : public TBlock {
public:
    TControlBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, CModel* model)
        : TBlock(CONTROL, std::move(name), control, std::move(path), parent), mModel(model) {}
    CModel* getModel() const { return mModel; }

private:
    CModel* mModel;
};

// A design simulated from its design file.
class TKintarFromFileBlock : public TBlock {
public:
    TKintarFromFileBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                         std::string descriptionFile)
        : TBlock(DESIGN_FILE, std::move(name), control, std::move(path), parent),
          mDescriptionFile(std::move(descriptionFile)) {}
    const std::string& getDescriptionFile() const { return mDescriptionFile; }

private:
    std::string mDescriptionFile;
};

class TTerminatorBlock : public TBlock {
public:
    TTerminatorBlock(std::string name, CControl* control, int blockType, TSubSystemBlock* parent, std::string path)
        : TBlock(blockType, std::move(name), control, std::move(path), parent) {}
};

// ------------------------------------------------------------ routing

class TSimulinkBusCreatorBlock : public TBlock {
public:
    TSimulinkBusCreatorBlock(std::string name, CControl* control, int blockType, TSubSystemBlock* parent,
                             std::string path)
        : TBlock(blockType, std::move(name), control, std::move(path), parent) {}
};

class TSimulinkBusSelectorBlock : public TBlock {
public:
    TSimulinkBusSelectorBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(ROUTING, std::move(name), control, std::move(path), parent) {}
};

// Concatenates its inputs into one vector.
class TSimulinkMuxBlock : public TBlock {
public:
    TSimulinkMuxBlock(std::string name, CControl* control, int blockType, TSubSystemBlock* parent, std::string path)
        : TBlock(blockType, std::move(name), control, std::move(path), parent) {}
};

// Splits its input vector into its outputs, in their widths.
class TSimulinkDemuxBlock : public TBlock {
public:
    TSimulinkDemuxBlock(std::string name, CControl* control, int blockType, TSubSystemBlock* parent, std::string path)
        : TBlock(blockType, std::move(name), control, std::move(path), parent) {}
};

class TSimulinkRealImagToComplexBlock : public TBlock {
public:
    TSimulinkRealImagToComplexBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(ROUTING, std::move(name), control, std::move(path), parent) {}
};

class TSimulinkComplexToRealImagBlock : public TBlock {
public:
    TSimulinkComplexToRealImagBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(ROUTING, std::move(name), control, std::move(path), parent) {}
};

class TSelectorBlock : public TBlock {
public:
    TSelectorBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(ROUTING, std::move(name), control, std::move(path), parent) {}
};

// Goto, GotoTagVisibility and From blocks.
class TLinkBlock : public TBlock {
public:
    enum LinkType : int { GOTO = 0, TAG_VISIBILITY = 1, FROM = 2 };
    enum Visibility : int { LOCAL = 0, SCOPED = 1, GLOBAL = 2 };

    TLinkBlock(std::string name, CControl* control, int linkType, int visibility, std::string tag, std::string path,
               TSubSystemBlock* parent)
        : TBlock(LINK, std::move(name), control, std::move(path), parent),
          mLinkType(linkType),
          mVisibility(visibility),
          mTag(std::move(tag)) {}
    int getLinkType() const { return mLinkType; }
    int getVisibility() const { return mVisibility; }
    const std::string& getTag() const { return mTag; }

private:
    int mLinkType;
    int mVisibility;
    std::string mTag;
};

// The Inport or Outport of a subsystem's port `portNumber` (from 1).
class TPortBlock : public TBlock {
public:
    TPortBlock(std::string name, CControl* control, std::string kind, int portNumber, bool isInport, std::string path,
               TSubSystemBlock* parent)
        : TBlock(PORT, std::move(name), control, std::move(path), parent),
          mKind(std::move(kind)),
          mPortNumber(portNumber),
          mIsInport(isInport) {}
    const std::string& getKind() const { return mKind; }
    int getPortNumber() const { return mPortNumber; }
    bool isInport() const { return mIsInport; }
    // The output port outside the subsystem that feeds this Inport.
    TPort* getOutsideSource() const { return mOutsideSource; }
    void setOutsideSource(TPort* port) { mOutsideSource = port; }

private:
    std::string mKind;
    int mPortNumber;
    bool mIsInport;
    TPort* mOutsideSource = nullptr;
};

// The enable block of a subsystem; its port is the subsystem's enable input.
class TEnablePort : public TBlock {
public:
    TEnablePort(std::string name, CControl* control, std::string kind, int portNumber, std::string path,
                TSubSystemBlock* parent)
        : TBlock(PORT, std::move(name), control, std::move(path), parent),
          mKind(std::move(kind)),
          mPortNumber(portNumber) {}
    const std::string& getKind() const { return mKind; }
    int getPortNumber() const { return mPortNumber; }

private:
    std::string mKind;
    int mPortNumber;
};

// ------------------------------------------------------------ bus and memory

// A field of a bus register: bits msb down to lsb of the word at `address`.
class TRegisterFieldBlock : public TBlock {
public:
    const std::string& getRegisterName() const { return mRegisterName; }
    int getAddress() const { return mAddress; }
    int getMsb() const { return mMsb; }
    int getLsb() const { return mLsb; }
    const std::string& getMode() const { return mMode; }
    const std::string& getDescription() const { return mDescription; }
    double getInitialValue() const { return mInitial; }

protected:
    TRegisterFieldBlock(std::string name, CControl* control, std::string registerName, int address, int msb, int lsb,
                        std::string mode, std::string description, double initial, std::string path,
                        TSubSystemBlock* parent)
        : TBlock(REGISTER, std::move(name), control, std::move(path), parent),
          mRegisterName(std::move(registerName)),
          mAddress(address),
          mMsb(msb),
          mLsb(lsb),
          mMode(std::move(mode)),
          mDescription(std::move(description)),
          mInitial(initial) {}

private:
    std::string mRegisterName;
    int mAddress;
    int mMsb;
    int mLsb;
    std::string mMode;
    std::string mDescription;
    double mInitial;
};

// A field the bus writes and the design reads.
class TInputRegisterBlock : public TRegisterFieldBlock {
public:
    TInputRegisterBlock(std::string name, CControl* control, std::string registerName, int address, int msb, int lsb,
                        std::string mode, std::string description, double initial, std::string path,
                        TSubSystemBlock* parent)
        : TRegisterFieldBlock(std::move(name), control, std::move(registerName), address, msb, lsb, std::move(mode),
                              std::move(description), initial, std::move(path), parent) {}
};

// A field the design writes and the bus reads.
class TOutputRegisterBlock : public TRegisterFieldBlock {
public:
    TOutputRegisterBlock(std::string name, CControl* control, std::string registerName, int address, int msb, int lsb,
                         std::string mode, std::string description, double initial, std::string path,
                         TSubSystemBlock* parent)
        : TRegisterFieldBlock(std::move(name), control, std::move(registerName), address, msb, lsb, std::move(mode),
                              std::move(description), initial, std::move(path), parent) {}
};

// `length` words of the bus from `address`, served by the design.
class TBusSlaveBlock : public TBlock {
public:
    TBusSlaveBlock(std::string name, CControl* control, std::string memoryName, int address, int length,
                   std::string mode, std::string description, std::string path, TSubSystemBlock* parent)
        : TBlock(REGISTER, std::move(name), control, std::move(path), parent),
          mMemoryName(std::move(memoryName)),
          mAddress(address),
          mLength(length),
          mMode(std::move(mode)),
          mDescription(std::move(description)) {}
    const std::string& getMemoryName() const { return mMemoryName; }
    int getAddress() const { return mAddress; }
    int getLength() const { return mLength; }
    const std::string& getMode() const { return mMode; }
    const std::string& getDescription() const { return mDescription; }

private:
    std::string mMemoryName;
    int mAddress;
    int mLength;
    std::string mMode;
    std::string mDescription;
};

// A memory shared by the bus and the design: its bus addresses, the data
// bits msb down to lsb of each word, and its initial contents.
class TSharedMemBlock : public TBlock {
public:
    TSharedMemBlock(std::string name, CControl* control, std::vector<double> addresses, int msb, int lsb,
                    std::string mode, std::string description, std::vector<double> data, bool initialise,
                    std::string path, TSubSystemBlock* parent)
        : TBlock(REGISTER, std::move(name), control, std::move(path), parent),
          mAddresses(std::move(addresses)),
          mMsb(msb),
          mLsb(lsb),
          mMode(std::move(mode)),
          mDescription(std::move(description)),
          mData(std::move(data)),
          mInitialise(initialise) {}
    const std::vector<double>& getAddresses() const { return mAddresses; }
    int getMsb() const { return mMsb; }
    int getLsb() const { return mLsb; }
    const std::string& getMode() const { return mMode; }
    const std::string& getDescription() const { return mDescription; }
    const std::vector<double>& getData() const { return mData; }
    bool initialises() const { return mInitialise; }

private:
    std::vector<double> mAddresses;
    int mMsb;
    int mLsb;
    std::string mMode;
    std::string mDescription;
    std::vector<double> mData;
    bool mInitialise;
};

class TBusStimulusBlock : public TBlock {
public:
    TBusStimulusBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                      bool hasReadEnable)
        : TBlock(FIXED_PORTS, std::move(name), control, std::move(path), parent), mHasReadEnable(hasReadEnable) {}
    bool hasReadEnable() const { return mHasReadEnable; }

private:
    bool mHasReadEnable;
};

class TBusStimulusFileReaderBlock : public TBlock {
public:
    TBusStimulusFileReaderBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                                std::string fileName, std::string logFileName, bool enabled, bool hasReadEnable)
        : TBlock(FIXED_PORTS, std::move(name), control, std::move(path), parent),
          mFileName(std::move(fileName)),
          mLogFileName(std::move(logFileName)),
          mEnabled(enabled),
          mHasReadEnable(hasReadEnable) {}
    const std::string& getFileName() const { return mFileName; }
    const std::string& getLogFileName() const { return mLogFileName; }
    bool isEnabled() const { return mEnabled; }
    bool hasReadEnable() const { return mHasReadEnable; }

private:
    std::string mFileName;
    std::string mLogFileName;
    bool mEnabled;
    bool mHasReadEnable;
};

// An external memory: word sizes in bytes, its geometry, its initial
// contents, its busy time and an optional dump of its contents.
class TDDRMemBlock : public TBlock {
public:
    TDDRMemBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, int identifier,
                 int busWordBytes, int memoryWordBytes, int rows, int columns, int banks)
        : TBlock(EXTERNAL_MEMORY, std::move(name), control, std::move(path), parent),
          mIdentifier(identifier),
          mBusWordBytes(busWordBytes),
          mMemoryWordBytes(memoryWordBytes),
          mRows(rows),
          mColumns(columns),
          mBanks(banks) {}
    int getIdentifier() const { return mIdentifier; }
    int getBusWordBytes() const { return mBusWordBytes; }
    int getMemoryWordBytes() const { return mMemoryWordBytes; }
    int getRows() const { return mRows; }
    int getColumns() const { return mColumns; }
    int getBanks() const { return mBanks; }
    // The identifier of the next port joined to the memory: 0, 1, ...
    int GetNewID() { return mNextPortId++; }
    void SetContents(int startAddress, std::vector<double> data) {
        mStartAddress = startAddress;
        mContents = std::move(data);
    }
    int getStartAddress() const { return mStartAddress; }
    const std::vector<double>& getContents() const { return mContents; }
    // In tenths of the time unit of the memory model.
    void SetMaxBusyTime(int tenths) { mMaxBusyTime = tenths; }
    int getMaxBusyTime() const { return mMaxBusyTime; }
    void EnableDump(std::string file, int address, int size) {
        mDumpFile = std::move(file);
        mDumpAddress = address;
        mDumpSize = size;
        mDump = true;
    }
    bool dumps() const { return mDump; }
    const std::string& getDumpFile() const { return mDumpFile; }
    int getDumpAddress() const { return mDumpAddress; }
    int getDumpSize() const { return mDumpSize; }
    // Rows x columns x banks memory words, each of the memory word size.
    std::uint64_t sizeInBytes() const;

    // Hands the memory to the top block's model's external-memory
    // interface, under the block's path.
    void Build() override;

private:
    int mIdentifier;
    int mBusWordBytes;
    int mMemoryWordBytes;
    int mRows;
    int mColumns;
    int mBanks;
    int mNextPortId = 0;
    int mStartAddress = 0;
    std::vector<double> mContents;
    int mMaxBusyTime = 0;
    bool mDump = false;
    std::string mDumpFile;
    int mDumpAddress = 0;
    int mDumpSize = 0;
};

// A read or write port of an external memory, joined to it by identifier.
class TDDRMemPortBlock : public TBlock {
public:
    int getIdentifier() const { return mIdentifier; }
    int getMaxBurst() const { return mMaxBurst; }
    TDDRMemBlock* getMemory() const { return mMemory; }
    void setMemory(TDDRMemBlock* memory) { mMemory = memory; }
    int getPortId() const { return mPortId; }
    void setPortId(int id) { mPortId = id; }

protected:
    TDDRMemPortBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, int identifier,
                     int maxBurst)
        : TBlock(FIXED_PORTS, std::move(name), control, std::move(path), parent),
          mIdentifier(identifier),
          mMaxBurst(maxBurst) {}

private:
    int mIdentifier;
    int mMaxBurst;
    TDDRMemBlock* mMemory = nullptr;
    int mPortId = -1;
};

class TDDRMemReadBlock : public TDDRMemPortBlock {
public:
    TDDRMemReadBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, int identifier,
                     int maxBurst)
        : TDDRMemPortBlock(std::move(name), control, std::move(path), parent, identifier, maxBurst) {}
};

class TDDRMemWriteBlock : public TDDRMemPortBlock {
public:
    TDDRMemWriteBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, int identifier,
                      bool byteEnables, int maxBurst)
        : TDDRMemPortBlock(std::move(name), control, std::move(path), parent, identifier, maxBurst),
          mByteEnables(byteEnables) {}
    bool hasByteEnables() const { return mByteEnables; }

private:
    bool mByteEnables;
};

// ------------------------------------------------------------ design settings

// The design's clock, reset and bus clock. Frequencies in MHz.
class TSignalsBlock : public TBlock {
public:
    TSignalsBlock(std::string name, CControl* control, std::string path, std::string clock, double frequency,
                  double margin, std::string reset, int resetActiveHigh, std::string bus, bool separateBusClock,
                  double busFrequency, bool busSynchronous, TSubSystemBlock* parent)
        : TBlock(SIGNALS, std::move(name), control, std::move(path), parent),
          mClock(std::move(clock)),
          mFrequency(frequency),
          mMargin(margin),
          mReset(std::move(reset)),
          mResetActiveHigh(resetActiveHigh != 0),
          mBus(std::move(bus)),
          mSeparateBusClock(separateBusClock),
          mBusFrequency(busFrequency),
          mBusSynchronous(busSynchronous) {}
    const std::string& getClockName() const { return mClock; }
    double getFrequency() const { return mFrequency; }
    // The system clock in Hz.
    double getSystemClock() const { return mFrequency * 1e6; }
    double getMargin() const { return mMargin; }
    const std::string& getResetName() const { return mReset; }
    bool isResetActiveHigh() const { return mResetActiveHigh; }
    const std::string& getBusName() const { return mBus; }
    bool hasSeparateBusClock() const { return mSeparateBusClock; }
    double getBusFrequency() const { return mBusFrequency; }
    bool isBusSynchronous() const { return mBusSynchronous; }

private:
    std::string mClock;
    double mFrequency;
    double mMargin;
    std::string mReset;
    bool mResetActiveHigh;
    std::string mBus;
    bool mSeparateBusClock;
    double mBusFrequency;
    bool mBusSynchronous;
};

// The target device of the subsystem that holds it. Its subsystem and the
// blocks below are generated with model options of their own: a copy of
// the control's, for this device.
class TDeviceBlock : public TBlock {
public:
    TDeviceBlock(std::string name, CControl* control, std::string path, Device* device, TSubSystemBlock* parent);
    Device* getDevice() const { return mDevice; }
    CModelOptions* getModelOptions() const { return mOptions.get(); }

private:
    Device* mDevice;  // owned by the device factory
    std::unique_ptr<CModelOptions> mOptions;
};

// Thresholds (in bits or LUTs) that choose between implementations.
class TThresholdBlock : public TBlock {
public:
    TThresholdBlock(std::string name, CControl* control, std::string path, double margin, int delayRegOrRAM,
                    int mediumDualMem, int largeDualMem, int hardMultiplier, TSubSystemBlock* parent)
        : TBlock(SETTINGS, std::move(name), control, std::move(path), parent),
          mMargin(margin),
          mDelayRegOrRAM(delayRegOrRAM),
          mMediumDualMem(mediumDualMem),
          mLargeDualMem(largeDualMem),
          mHardMultiplier(hardMultiplier) {}
    double getMargin() const { return mMargin; }
    int getDelayRegOrRAMBits() const { return mDelayRegOrRAM; }
    int getMediumDualMemBits() const { return mMediumDualMem; }
    int getLargeDualMemBits() const { return mLargeDualMem; }
    int getHardMultiplierLuts() const { return mHardMultiplier; }

private:
    double mMargin;
    int mDelayRegOrRAM;
    int mMediumDualMem;
    int mLargeDualMem;
    int mHardMultiplier;
};

class TTestbenchBlock : public TBlock {
public:
    TTestbenchBlock(std::string name, CControl* control, std::string path, bool warnOnChannelMismatch,
                    bool warnOnGPIOMismatch, bool exportDeviceOutput, TSubSystemBlock* parent)
        : TBlock(SETTINGS, std::move(name), control, std::move(path), parent),
          mWarnOnChannelMismatch(warnOnChannelMismatch),
          mWarnOnGPIOMismatch(warnOnGPIOMismatch),
          mExportDeviceOutput(exportDeviceOutput) {}
    bool warnsOnChannelMismatch() const { return mWarnOnChannelMismatch; }
    bool warnsOnGPIOMismatch() const { return mWarnOnGPIOMismatch; }
    bool exportsDeviceOutput() const { return mExportDeviceOutput; }

private:
    bool mWarnOnChannelMismatch;
    bool mWarnOnGPIOMismatch;
    bool mExportDeviceOutput;
};

class TEnhPrecisionBlock : public TBlock {
public:
    TEnhPrecisionBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
        : TBlock(SETTINGS, std::move(name), control, std::move(path), parent) {}
};

// Marks its subsystem for folding onto a time-multiplexed machine. The
// sample rate is in MHz, as the Signals block's clock.
class TFoldingBlock : public TBlock {
public:
    TFoldingBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent, double sampleRate,
                  double numChannels, double maxLatency, std::string inputFormat, std::string outputFormat,
                  bool latchOutputs, bool originalRate, std::string genModelFileName, bool hasIdleState,
                  bool simulatesAtDataRate)
        : TBlock(FOLDING, std::move(name), control, std::move(path), parent),
          mSampleRate(sampleRate),
          mNumChannels(numChannels),
          mMaxLatency(maxLatency),
          mInputFormat(std::move(inputFormat)),
          mOutputFormat(std::move(outputFormat)),
          mLatchOutputs(latchOutputs),
          mOriginalRate(originalRate),
          mGenModelFileName(std::move(genModelFileName)),
          mHasIdleState(hasIdleState),
          mSimulatesAtDataRate(simulatesAtDataRate) {}
    double getSampleRate() const { return mSampleRate; }
    double getNumChannels() const { return mNumChannels; }
    double getMaxLatency() const { return mMaxLatency; }
    const std::string& getInputFormat() const { return mInputFormat; }
    const std::string& getOutputFormat() const { return mOutputFormat; }
    bool latchesOutputs() const { return mLatchOutputs; }
    bool usesOriginalRate() const { return mOriginalRate; }
    const std::string& getGenModelFileName() const { return mGenModelFileName; }
    bool hasIdleState() const { return mHasIdleState; }
    bool simulatesAtDataRate() const { return mSimulatesAtDataRate; }
    // Folded simulation: the subsystem is simulated at clock rate, one
    // channel per step, as the folded machine runs.
    bool isFoldingEnabled() const { return !mSimulatesAtDataRate; }

private:
    double mSampleRate;
    double mNumChannels;
    double mMaxLatency;
    std::string mInputFormat;
    std::string mOutputFormat;
    bool mLatchOutputs;
    bool mOriginalRate;
    std::string mGenModelFileName;
    bool mHasIdleState;
    bool mSimulatesAtDataRate;
};
