// The machine programmer: fills the ROMs of a generated machine from the
// schedule. For every stored value an operation reads it selects the
// storage output and the unit input's multiplexer input at the read time
// (and a memory's address); for every stored value an operation writes it
// selects the storage input's multiplexer input when the value arrives and
// applies the write (enable and address of a memory three cycles later, the
// write select of a register); a constant-ROM unit gets its constant at
// every read of it. Then every ROM's contents go into its block and the
// program length becomes 1 + the latest write or read time.
//
// Refused with ImpossibleToProgramException: a timestep beyond the ROM that
// must hold it (ROM_TOO_SHORT), and a second, different value for one ROM
// word (CONFLICTING_ROM_VALUES). Values specified before stay in the ROMs
// then, but nothing is written into the blocks.
#pragma once

#include <tdmshare/generate/register_transfer_log.h>
#include <tdmshare/graph/operation.h>

#include <fsdk/corevalues.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace folder {

class FuAllocation;
class InputDescription;
class MachineImplementation;
class Rom;
class Schedule;
class StorageAllocation;

class MachineProgrammerInternal : public ProgrammedTransfers {
public:
    MachineProgrammerInternal(const Schedule& schedule, const FuAllocation& fuAllocation,
                              const StorageAllocation& storageAllocation, MachineImplementation& machine);

    void programVariableRead(int timestep, const Variable& var, const SiDescription* sid, const FuDescription& fud,
                             int fuInput);
    void programVariableWrite(int timestep, const Variable& var, const SiDescription* sid, const FuDescription& fud,
                              int fuOutput);
    void programConstRomValue(int timestep, const Variable& var);
    void recordLogOperation(const SiLogOperation& operation) { mLogOperations.push_back(operation); }

    // The records of one storage, in recording order.
    std::vector<SiLogOperation> getSiLogOperations(const SiDescription* sid) const;
    const std::vector<SiLogOperation>& getAllSiLogOperations() const override { return mLogOperations; }
    int getVariableReadOutput(const Variable& var, int timestep) const override;
    int getRomValue(const RomDescription* rom, int timestep) const override;

private:
    // Specifies the value unless the ROM is too short or holds another
    // value there.
    static void specify(Rom& rom, int timestep, const fsdk::ValueRefBase<fsdk::NumberValue>& value);
    static void specify(Rom& rom, int timestep, int value);
    Rom& romOf(const RomDescription* description) const;

    // Which variable uses a dual-port memory's read port at a timestep.
    std::map<std::pair<const SiDescription*, int>, Variable> mReadOutputOwners;
    // The memory output each memory read of a variable at a timestep uses.
    std::map<std::pair<Variable, int>, int> mVariableReadOutputs;
    const Schedule& mSchedule;
    const FuAllocation& mFuAllocation;
    const StorageAllocation& mStorageAllocation;
    MachineImplementation& mMachine;
    std::vector<SiLogOperation> mLogOperations;
};

class MachineProgrammer {
public:
    // Everything must outlive the programmer.
    MachineProgrammer(const InputDescription& inputDescription, const Schedule& schedule,
                      const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation,
                      MachineImplementation& machine);
    ~MachineProgrammer();
    MachineProgrammer(const MachineProgrammer&) = delete;
    MachineProgrammer& operator=(const MachineProgrammer&) = delete;

    // Once.
    void programMachine();
    MachineImplementation& getProgrammedMachine() { return mMachine; }
    const MachineImplementation& getProgrammedMachine() const { return mMachine; }
    const MachineProgrammerInternal& getInternal() const { return *mInternal; }

    // Both listings of the register-transfer log, with the machine log's
    // numbers.
    void logRegisterTransfers(const FuNumbering& fuNumbering, const SiNumbering& siNumbering) const;

private:
    const InputDescription& mInputDescription;
    const Schedule& mSchedule;
    const FuAllocation& mFuAllocation;
    const StorageAllocation& mStorageAllocation;
    MachineImplementation& mMachine;
    std::unique_ptr<MachineProgrammerInternal> mInternal;
};

}  // namespace folder
