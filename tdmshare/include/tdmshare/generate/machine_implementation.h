// A folded machine once its hardware exists: the model that holds its
// blocks, one ROM per ROM description of the machine (each written into a
// look-up-table block of the model), the program length with the limits the
// hardware puts on it, and the name of the ready port.
//
// The system generator builds it; the machine programmer specifies the ROM
// values per timestep, settles the program length (which rewrites the
// program counter's parameters through the callbacks) and writes every
// ROM's contents into its block. Values and tuples are interned in the
// current design-kit context, which must be current throughout.
#pragma once

#include <fsdk/corevalues.h>
#include <fsdk/value.h>

#include <map>
#include <memory>
#include <vector>

namespace fsdk {
class Block;
class Model;
}  // namespace fsdk

namespace folder {

class RomDescription;
struct MachineDescription;

// Told the new length after every ProgramLengthUnit::setProgramLength.
class ProgramLengthChangeCallback {
public:
    virtual void operator()(int programLength) = 0;
    virtual ~ProgramLengthChangeCallback();
};

// The invariant lowerLimit <= length <= upperLimit holds after every
// operation (a failed check otherwise); the limits only tighten and never
// move the length.
class ProgramLengthUnit {
public:
    explicit ProgramLengthUnit(int programLength);
    ~ProgramLengthUnit();
    ProgramLengthUnit(const ProgramLengthUnit&) = delete;
    ProgramLengthUnit& operator=(const ProgramLengthUnit&) = delete;

    int getProgramLength() const { return mProgramLength; }
    int getLowerLimit() const { return mLowerLimit; }
    int getUpperLimit() const { return mUpperLimit; }
    // Stores the length, then runs every callback in the order added, also
    // when the length stays.
    void setProgramLength(int length);
    void requireProgramLengthLowerLimit(int limit);
    void requireProgramLengthUpperLimit(int limit);
    void requireProgramLengthRange(int lowerLimit, int upperLimit);
    // The unit owns the callback from now on.
    void addProgramLengthChangeCallback(ProgramLengthChangeCallback* callback);

private:
    int mLowerLimit;
    int mUpperLimit;
    int mProgramLength;
    std::vector<std::unique_ptr<ProgramLengthChangeCallback>> mCallbacks;
};

// One ROM: the number per timestep of the program and the "lutBlock" that
// holds them in the design.
class Rom {
public:
    // Sets the block's "lutData" to (0).
    Rom(const RomDescription& romDescription, fsdk::Block& lutBlock);

    const RomDescription& getRomDescription() const { return *mRomDescription; }
    fsdk::Block& getLutBlock() const { return *mLutBlock; }
    // 0 <= timestep < ROM size (a failed check otherwise); replaces the
    // value stored there before.
    void specifyRomValue(int timestep, int value);
    void specifyRomValue(int timestep, const fsdk::ValueRefBase<fsdk::NumberValue>& value);
    bool isRomValueSpecified(int timestep) const { return mRomValues.count(timestep) != 0; }
    // The stored number (truncated to int), 0 where none is stored.
    int getRomValue(int timestep) const;
    fsdk::ValueRefBase<fsdk::NumberValue> getRomValueRef(int timestep) const;
    // Writes "lutAddresses" and "lutData": only the stored timesteps for a
    // don't-care ROM, every address with 0 where nothing is stored for a
    // zero-default ROM.
    void program();

private:
    std::map<int, fsdk::ValueRefBase<fsdk::NumberValue>> mRomValues;
    const RomDescription* mRomDescription;
    fsdk::Block* mLutBlock;
};

// Owns its ROMs and its program-length unit; the model and the machine
// description stay their owners'.
class MachineImplementation {
public:
    MachineImplementation(const MachineDescription& machineDescription, fsdk::Model& model);
    ~MachineImplementation();
    MachineImplementation(const MachineImplementation&) = delete;
    MachineImplementation& operator=(const MachineImplementation&) = delete;

    const MachineDescription& getMachineDescription() const { return *mMachineDescription; }
    fsdk::Model& getModel() { return *mModel; }
    const fsdk::Model& getModel() const { return *mModel; }

    // Takes the ROM; it is found by the address of its description, and a
    // later ROM of the same description takes the entry.
    void addRom(Rom* rom);
    // A description without a ROM is a failed check.
    Rom* getRom(const RomDescription& romDescription);
    const Rom* getRom(const RomDescription& romDescription) const;
    // In the order added.
    const std::vector<std::unique_ptr<Rom>>& getRoms() const { return mRoms; }

    // Set once; the implementation takes the unit.
    void setProgramLengthUnit(ProgramLengthUnit* unit);
    // A failed check before it is set.
    ProgramLengthUnit& getProgramLengthUnit();
    const ProgramLengthUnit& getProgramLengthUnit() const;

    // Empty when the machine has no ready signal.
    fsdk::PureValueRef getReadySignalPortName() const { return mReadySignalPortName; }
    void setReadySignalPortName(fsdk::PureValueRef name) { mReadySignalPortName = std::move(name); }

private:
    const MachineDescription* mMachineDescription;
    fsdk::Model* mModel;
    std::vector<std::unique_ptr<Rom>> mRoms;
    std::map<const RomDescription*, Rom*> mDescriptionToRomMap;
    std::unique_ptr<ProgramLengthUnit> mProgramLengthUnit;
    fsdk::PureValueRef mReadySignalPortName;
};

}  // namespace folder
