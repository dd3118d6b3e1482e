// The parts of a folded machine before any hardware exists: numbered
// functional units, each executing one operation type; numbered storages of
// four kinds that hold values between units; the ROMs of the control
// program; and ports of units and storages.
//
// Only the component factory creates units and storages, and it owns them
// until it is destroyed; every other holder keeps constant pointers. Units
// and storages are compared and ordered by identifier, never by address, so
// every walk over a machine's parts is in identifier order. The database
// records which of the factory's parts currently belong to the machine.
#pragma once

#include <tdmshare/graph/operation_type.h>

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace folder {

class MachineComponentFactory;

enum StorageImplementationType {
    STORAGE_NONE = 0,
    STORAGE_DUAL_MEM = 1,
    STORAGE_FEEDTHROUGH = 2,
    STORAGE_DELAY_CHAIN = 3,
    STORAGE_REGISTER = 4,
};

// The cycles before a value held in that kind of storage can be read: 3 for
// a dual-port memory, 0 for the others.
int getSiTypeLatency(StorageImplementationType type);

class FuDescription {
public:
    virtual ~FuDescription();
    FuDescription(const FuDescription&) = delete;
    FuDescription& operator=(const FuDescription&) = delete;

    int getIdentifier() const { return mIdentifier; }
    OperationType getOpType() const { return mOpType; }
    int numInputs() const { return mOpType.getNumInputs(); }
    int numOutputs() const { return mOpType.getNumOutputs(); }
    // The tuple ("fu", the operation type's name), the same for every unit
    // of one type; the unit generators name their blocks with it.
    fsdk::PureValueRef getName() const;
    // The name's text and "_<identifier>", as the data-path graph shows it.
    std::string getDebugName() const;

    // By identifier; equal identifiers with different types are a failed check.
    bool operator==(const FuDescription& other) const;
    bool operator<(const FuDescription& other) const { return mIdentifier < other.mIdentifier; }

protected:
    FuDescription(int identifier, const OperationType& opType) : mIdentifier(identifier), mOpType(opType) {}

private:
    int mIdentifier;
    OperationType mOpType;

    friend class MachineComponentFactory;
};

class RomDescription;

// A unit that outputs constants read from a ROM, which the machine
// description owns.
class ConstRomFuDescription : public FuDescription {
public:
    ~ConstRomFuDescription() override;

    const RomDescription* getRomDescription() const { return mRomDescription; }

private:
    ConstRomFuDescription(int identifier, const OperationType& opType, const RomDescription* rom)
        : FuDescription(identifier, opType), mRomDescription(rom) {}

    const RomDescription* mRomDescription;

    friend class MachineComponentFactory;
};

struct FuDescriptionPtrCompare {
    bool operator()(const FuDescription* a, const FuDescription* b) const {
        return a->getIdentifier() < b->getIdentifier();
    }
};

class SiDescription {
public:
    virtual StorageImplementationType getStorageImplementationType() const { return mStorageImplementationType; }
    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;
    // Whether a control ROM drives the input directly.
    virtual bool isControlPort(int input) const = 0;
    virtual ~SiDescription();
    // By identifier; equal identifiers with different kinds are a failed check.
    virtual bool operator==(const SiDescription& other) const;
    virtual bool operator<(const SiDescription& other) const { return mIdentifier < other.mIdentifier; }

    SiDescription(const SiDescription&) = delete;
    SiDescription& operator=(const SiDescription&) = delete;

    int getIdentifier() const { return mIdentifier; }
    // The kind's word and "_<identifier>": "DualMem_3", "Feedthrough_0",
    // "DelayChain_1", "Register_2".
    std::string getDebugName() const;

protected:
    SiDescription(int identifier, StorageImplementationType type)
        : mStorageImplementationType(type), mIdentifier(identifier) {}

private:
    StorageImplementationType mStorageImplementationType;
    int mIdentifier;
};

struct SiDescriptionPtrCompare {
    bool operator()(const SiDescription* a, const SiDescription* b) const { return *a < *b; }
};

// Inputs: 0 write data, 1 write enable, 2 address of the read-write port,
// 3 address of the read port; outputs: 0 read through the read-write port,
// 1 read through the read port.
class DualMemDescription : public SiDescription {
public:
    static const int NUM_INPUTS = 4;
    static const int NUM_OUTPUTS = 2;
    static const int DATA_INPUT = 0;

    int numInputs() const override { return NUM_INPUTS; }
    int numOutputs() const override { return NUM_OUTPUTS; }
    bool isControlPort(int input) const override;
    int getMemorySize() const { return mMemorySize; }
    int getWordSize() const { return mWordSize; }

private:
    DualMemDescription(int identifier, int wordSize, int memorySize)
        : SiDescription(identifier, STORAGE_DUAL_MEM), mMemorySize(memorySize), mWordSize(wordSize) {}

    int mMemorySize;
    int mWordSize;

    friend class MachineComponentFactory;
};

class SiFeedthroughDescription : public SiDescription {
public:
    SiFeedthroughDescription(int identifier, int wordSize)
        : SiDescription(identifier, STORAGE_FEEDTHROUGH), mWordSize(wordSize) {}

    int numInputs() const override { return 1; }
    int numOutputs() const override { return 1; }
    bool isControlPort(int input) const override;
    int getWordSize() const { return mWordSize; }

private:
    int mWordSize;
};

// One output per tap, numbered in the order the taps were first added.
class DelayChainDescription : public SiDescription {
public:
    DelayChainDescription(int identifier, int wordSize)
        : SiDescription(identifier, STORAGE_DELAY_CHAIN), mWordSize(wordSize) {}

    int numInputs() const override { return 1; }
    int numOutputs() const override { return static_cast<int>(mTapOffsetToPortNumMap.size()); }
    bool isControlPort(int input) const override;
    int getWordSize() const { return mWordSize; }
    // A tap at that delay on the next output, unless the chain has one.
    void addTap(int offset);
    int getPortNum(int offset) const;
    // Entry p is the offset of output p.
    std::vector<int> getTapOffsets() const;

private:
    std::map<int, int> mTapOffsetToPortNumMap;
    int mWordSize;
};

// Input 0 selects the data input written this cycle (0 keeps the value);
// inputs 1 to the number of data inputs carry the data.
class RegisterDescription : public SiDescription {
public:
    static const int WRITE_SELECT_INPUT = 0;
    static const int DATA0_INPUT = 1;

    RegisterDescription(int identifier, int wordSize, int numDataInputs)
        : SiDescription(identifier, STORAGE_REGISTER), mWordSize(wordSize), mNumDataInputs(numDataInputs) {}

    int numInputs() const override { return mNumDataInputs + 1; }
    int numOutputs() const override { return 1; }
    bool isControlPort(int input) const override;
    int getWordSize() const { return mWordSize; }
    int numDataInputs() const { return mNumDataInputs; }

private:
    int mWordSize;
    int mNumDataInputs;
};

// One ROM of the control program, addressed by the program counter.
class RomDescription {
public:
    // DEFAULT_ZERO: unwritten words, and every address past the last, read 0.
    enum DefaultValue { DEFAULT_DONT_CARE = 0, DEFAULT_ZERO = 1 };

    RomDescription(int romSize, int outputBitWidth, DefaultValue defaultValue)
        : mRomSize(romSize), mOutputBitWidth(outputBitWidth), mDefaultValue(defaultValue) {}

    int getRomSize() const { return mRomSize; }
    int getOutputBitWidth() const { return mOutputBitWidth; }
    DefaultValue getDefaultValue() const { return mDefaultValue; }
    // "ROM(Size: 12, OutputBitWidth: 3, DEFAULT_ZERO)".
    std::string getLogDescription() const;

private:
    int mRomSize;
    int mOutputBitWidth;
    DefaultValue mDefaultValue;
};

// A port of a unit or storage; input or output by where it is used.
template <class T>
class MachineComponentPort {
public:
    MachineComponentPort(const T* description, int portNum) : mDescription(description), mPortNum(portNum) {}

    const T* getDescription() const { return mDescription; }
    int getPortNum() const { return mPortNum; }

    bool operator==(const MachineComponentPort& other) const {
        return *mDescription == *other.mDescription && mPortNum == other.mPortNum;
    }
    bool operator!=(const MachineComponentPort& other) const { return !(*this == other); }
    bool operator<(const MachineComponentPort& other) const {
        if (*mDescription < *other.mDescription) return true;
        if (*other.mDescription < *mDescription) return false;
        return mPortNum < other.mPortNum;
    }

private:
    const T* mDescription;
    int mPortNum;
};

using FuPort = MachineComponentPort<FuDescription>;
using SiPort = MachineComponentPort<SiDescription>;

// Creates and numbers every unit and storage of a run (units and storages
// each from 0) and owns them until it is destroyed.
class MachineComponentFactory {
public:
    static boost::shared_ptr<MachineComponentFactory> createFactory();
    ~MachineComponentFactory();
    MachineComponentFactory(const MachineComponentFactory&) = delete;
    MachineComponentFactory& operator=(const MachineComponentFactory&) = delete;

    FuDescription* createFuDescription(const OperationType& type);
    // The ROM stays the caller's; neither the unit nor the factory frees it.
    ConstRomFuDescription* createConstRomFuDescription(const OperationType& type, const RomDescription* rom);
    DualMemDescription* createDualMemDescription(int wordSize, int memorySize);
    RegisterDescription* createRegisterDescription(int wordSize, int numDataInputs);
    SiFeedthroughDescription* createFeedthroughDescription(int wordSize);
    DelayChainDescription* createDelayChainDescription(int wordSize);

private:
    MachineComponentFactory() = default;
    template <class U>
    U* keepUnit(std::unique_ptr<U> unit);
    template <class S>
    S* keepStorage(std::unique_ptr<S> storage);

    int mNextFuIdentifier = 0;
    int mNextSiIdentifier = 0;
    std::vector<std::unique_ptr<FuDescription>> mFuDescriptions;
    std::vector<std::unique_ptr<SiDescription>> mSiDescriptions;
};

// The units and storages that belong to the machine, by identifier; it owns
// none of them.
class MachineComponentDatabase {
public:
    static boost::shared_ptr<MachineComponentDatabase> createDatabase();
    MachineComponentDatabase(const MachineComponentDatabase&) = delete;
    MachineComponentDatabase& operator=(const MachineComponentDatabase&) = delete;

    void addFunctionalUnit(const FuDescription* fud);
    void addStorageImplementation(const SiDescription* sid);
    // The part must belong to the machine; the factory still owns it.
    void removeFunctionalUnit(const FuDescription* fud);
    void removeStorageImplementation(const SiDescription* sid);
    bool functionalUnitExists(const FuDescription* fud) const;
    bool storageImplementationExists(const SiDescription* sid) const;
    // Snapshots in increasing identifier order.
    std::vector<const FuDescription*> getAllFunctionalUnits() const;
    std::vector<const SiDescription*> getAllStorageImplementations() const;

private:
    MachineComponentDatabase() = default;

    std::set<const FuDescription*, FuDescriptionPtrCompare> mFuDescriptionSet;
    std::set<const SiDescription*, SiDescriptionPtrCompare> mSiDescriptionSet;
};

}  // namespace folder
