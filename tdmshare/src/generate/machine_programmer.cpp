// The machine programmer.
#include <tdmshare/generate/machine_programmer.h>

#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <fsdk/context.h>
#include <fsdk/primblocks_names.h>

#include <boost/format.hpp>

#include <algorithm>

#include "../common/check.h"

namespace folder {

namespace {

// Turns a schedule and its allocations into the ROM contents that steer the machine at each
// timestep. programMachine walks the scheduled operations: a read of a stored variable programs
// multiplexer selects and memory addresses, a write programs selects and the storage's write
// controls. The values go through specify, which rejects a timestep past the end of a ROM and a
// second, different value. Only when all operations are done are the ROMs written to their blocks
// and the program length set. Transfers and the chosen memory outputs are kept for the
// register-transfer log.
const char* const kSourceFile = "tdmshare/machine_programmer";

[[noreturn]] void romTooShort() {
    throw ImpossibleToProgramException("Rom length is not large enough for timestep of operations.",
                                       ImpossibleToProgramException::ROM_TOO_SHORT);
}

int registerNumberOf(const StorageAllocation& storage, const Variable& var) {
    return storage.getDualMemRegisterAllocation().getRegisterNum(var);
}

}  // namespace

MachineProgrammerInternal::MachineProgrammerInternal(const Schedule& schedule, const FuAllocation& fuAllocation,
                                                     const StorageAllocation& storageAllocation,
                                                     MachineImplementation& machine)
    : mSchedule(schedule), mFuAllocation(fuAllocation), mStorageAllocation(storageAllocation), mMachine(machine) {}

// Repeating the same value at a timestep is accepted, so two transfers may share a select or an
// address; only a different value is a conflict. The size is tested first, so that a timestep past
// the end is reported as ROM_TOO_SHORT instead of failing the range check in specifyRomValue.
void MachineProgrammerInternal::specify(Rom& rom, int timestep, const fsdk::ValueRefBase<fsdk::NumberValue>& value) {
    if (timestep >= rom.getRomDescription().getRomSize()) romTooShort();
    if (rom.isRomValueSpecified(timestep) && rom.getRomValueRef(timestep) != value)
        throw ImpossibleToProgramException(
            (boost::format("Two different values (%s and %s) are needed at timestep %d of one ROM.") %
             rom.getRomValueRef(timestep)->toString() % value->toString() % timestep)
                .str(),
            ImpossibleToProgramException::CONFLICTING_ROM_VALUES);
    rom.specifyRomValue(timestep, value);
}

void MachineProgrammerInternal::specify(Rom& rom, int timestep, int value) {
    specify(rom, timestep, fsdk::NumberValue::get(value, fsdk::ContextMgr::get()));
}

Rom& MachineProgrammerInternal::romOf(const RomDescription* description) const {
    return *mMachine.getRom(*description);
}

// Picks which driver of the unit's input carries the variable, then programs the input's select
// and, for a dual memory, the address of the chosen port. One storage may drive the same input by
// several outputs, and how to choose among them depends on the kind of storage.
void MachineProgrammerInternal::programVariableRead(int timestep, const Variable& var, const SiDescription* sid,
                                                    const FuDescription& fud, int fuInput) {
    const FuStorageInterconnect& interconnect = mMachine.getMachineDescription().interconnect;
    const std::vector<SiPort>& drivers = interconnect.getDrivingPorts(&fud, fuInput);
    // (multiplexer position, storage output) of every driver on the storage.
    std::vector<std::pair<int, int>> valid;
    // Position and output number are kept side by side because they serve different ends: the
    // position goes into the select ROM, the output number decides which port is used. If outputs
    // 0 and 1 of the storage sit at positions 2 and 3 of the list, valid holds (2, 0) and (3, 1).
    for (size_t k = 0; k < drivers.size(); ++k)
        if (*drivers[k].getDescription() == *sid) valid.emplace_back(static_cast<int>(k), drivers[k].getPortNum());
    TDMSHARE_REQUIRE(!valid.empty(), "validEntries.size() > 0");

    const StorageImplementationType kind = sid->getStorageImplementationType();
    // The read port delivers one variable per timestep, so its owner is tracked for each pair of
    // storage and timestep.
    const std::pair<const SiDescription*, int> slot(sid, timestep);
    // The first match stands unless a branch below replaces it, so a feedthrough or register with
    // several matching drivers uses the first.
    std::pair<int, int> chosen = valid.front();
    if (valid.size() == 1) {
        // Even without a choice, the output is recorded for the log, and output 1 is claimed so
        // that a later reader that does have a choice finds it taken. An owner already entered
        // stays, since emplace does not overwrite.
        if (kind == STORAGE_DUAL_MEM) {
            mVariableReadOutputs[{var, timestep}] = chosen.second;
            if (chosen.second == 1) mReadOutputOwners.emplace(slot, var);
        }
    } else if (kind == STORAGE_DUAL_MEM) {
        // The read port when it is free at the timestep or already this
        // variable's, the read-write port otherwise.
        const auto owner = mReadOutputOwners.find(slot);
        // Output 1 is the read port and output 0 the read-write port. If variable A owns the read
        // port at timestep 5, another read of A at that timestep uses output 1 again, while a read
        // of variable B is sent to output 0.
        const bool readPortTaken = owner != mReadOutputOwners.end() && owner->second != var;
        const auto fits = std::find_if(valid.begin(), valid.end(), [&](const std::pair<int, int>& entry) {
            return (entry.second == 1 && !readPortTaken) || (entry.second == 0 && readPortTaken);
        });
        // Reached when the port that the rule calls for does not drive this input.
        if (fits == valid.end()) TDMSHARE_UNREACHABLE();
        chosen = *fits;
        if (chosen.second == 1) mReadOutputOwners.emplace(slot, var);
        mVariableReadOutputs[{var, timestep}] = chosen.second;
    } else if (kind == STORAGE_DELAY_CHAIN) {
        // The tap follows from the variable's age in cycles: written at 3 and read at 7, it has
        // age 4, and getPortNum gives the output for that age. That output must be among the
        // drivers of this input.
        const int age = timestep - mSchedule.getVariableWriteTime(var);
        const int tap = static_cast<const DelayChainDescription*>(sid)->getPortNum(age);
        const auto found = std::find_if(valid.begin(), valid.end(),
                                        [tap](const std::pair<int, int>& entry) { return entry.second == tap; });
        TDMSHARE_REQUIRE(found != valid.end(), "requiredPortFound");
        chosen = *found;
    }

    // An input with a single driver needs no select. Otherwise the value written is the position
    // in the driver list, not the storage's port number.
    if (drivers.size() >= 2) specify(romOf(interconnect.getDrivingRom(&fud, fuInput)), timestep, chosen.first);

    switch (kind) {
        case STORAGE_FEEDTHROUGH:
        case STORAGE_DELAY_CHAIN:
        case STORAGE_REGISTER:
            return;
        case STORAGE_DUAL_MEM:
            // Output 1 takes its address from input 3, output 0 from input 2. A write uses input 2
            // for its address as well, so a read on output 0 and a write at the same timestep
            // conflict in specify unless both name the same register.
            specify(romOf(interconnect.getDrivingRom(sid, chosen.second == 1 ? 3 : 2)), timestep,
                    registerNumberOf(mStorageAllocation, var));
            return;
        case STORAGE_NONE:
            break;
    }
    TDMSHARE_UNREACHABLE();
}

// The timestep passed in is the variable's write time less the storage's latency. The input select
// is programmed at that timestep, while the enable and address of a dual memory follow at the
// write time itself.
void MachineProgrammerInternal::programVariableWrite(int timestep, const Variable& var, const SiDescription* sid,
                                                     const FuDescription& fud, int fuOutput) {
    mLogOperations.push_back({sid, SiLogOperation::WRITE, timestep, var.getOperation(), var.getPortNum(), var});
    const FuStorageInterconnect& interconnect = mMachine.getMachineDescription().interconnect;
    const StorageImplementationType kind = sid->getStorageImplementationType();
    int input = 0;
    switch (kind) {
        case STORAGE_FEEDTHROUGH:
        case STORAGE_DELAY_CHAIN:
        case STORAGE_DUAL_MEM:
            break;
        case STORAGE_REGISTER: {
            // A register may have several data inputs. The one driven by this unit output is
            // looked up and must be unique, because its number also becomes the write select
            // further down.
            std::vector<int> onThisStorage;
            for (const SiPort& port : interconnect.getDrivenPorts(&fud, fuOutput))
                if (*port.getDescription() == *sid) onThisStorage.push_back(port.getPortNum());
            TDMSHARE_REQUIRE(onThisStorage.size() == 1, "drivenPortsOnThisSid.size() == 1");
            input = onThisStorage.front();
            TDMSHARE_REQUIRE(input >= RegisterDescription::DATA0_INPUT,
                             "sidPortNum >= RegisterDescription::DATA0_INPUT");
            break;
        }
        case STORAGE_NONE:
            TDMSHARE_UNREACHABLE();
    }
    const std::vector<FuPort>& drivers = interconnect.getDrivingPorts(sid, input);
    // Writers of a register are told apart by its write select, so each data input has just one
    // driver and needs no multiplexer of its own.
    if (kind == STORAGE_REGISTER) TDMSHARE_REQUIRE(drivers.size() == 1, "drivingFudPortList.size() == 1");
    const auto position = std::find(drivers.begin(), drivers.end(), FuPort(&fud, fuOutput));
    TDMSHARE_REQUIRE(position != drivers.end(), "connectionFound");
    if (drivers.size() >= 2)
        specify(romOf(interconnect.getDrivingRom(sid, input)), timestep, static_cast<int>(position - drivers.begin()));

    if (kind == STORAGE_DUAL_MEM) {
        // Adds back the latency that programMachine subtracted. With a write time of 9 and a
        // latency of 1, say, the select is programmed at 8 and the enable and address at 9.
        const int writeTime = timestep + getSiTypeLatency(STORAGE_DUAL_MEM);
        Rom& enable = romOf(interconnect.getDrivingRom(sid, 1));
        Rom& address = romOf(interconnect.getDrivingRom(sid, 2));
        // Both ROMs are measured before either is written, so a failure here does not leave an
        // enable without its address.
        if (writeTime >= enable.getRomDescription().getRomSize() ||
            writeTime >= address.getRomDescription().getRomSize())
            romTooShort();
        specify(enable, writeTime, 1);
        specify(address, writeTime, registerNumberOf(mStorageAllocation, var));
    } else if (kind == STORAGE_REGISTER) {
        // The select value is the input's own port number, not its distance from DATA0_INPUT.
        specify(romOf(interconnect.getDrivingRom(sid, RegisterDescription::WRITE_SELECT_INPUT)), timestep, input);
    }
}

// Does nothing unless the variable comes from a constant ROM unit. Then the constant is placed at
// the timestep of the read, so two different constants read from one unit at the same timestep
// conflict in specify.
void MachineProgrammerInternal::programConstRomValue(int timestep, const Variable& var) {
    const auto* unit = dynamic_cast<const ConstRomFuDescription*>(mFuAllocation.getFuDescription(var.getOperation()));
    if (!unit) return;
    const fsdk::PureValueRef value =
        var.getOperation()->getOpType().getParamValue(fsdk::A_CONST_VALUE.get(fsdk::ContextMgr::get()));
    const fsdk::ValueRefBase<fsdk::NumberValue> number = fsdk::valueAs<fsdk::NumberValue>(value);
    TDMSHARE_REQUIRE(number.valid(), "constValue is a number");
    specify(romOf(unit->getRomDescription()), timestep, number);
}

// Storages are matched by address, and the records keep the order in which they were made.
std::vector<SiLogOperation> MachineProgrammerInternal::getSiLogOperations(const SiDescription* sid) const {
    std::vector<SiLogOperation> records;
    for (const SiLogOperation& record : mLogOperations)
        if (record.storage == sid) records.push_back(record);
    return records;
}

// Only reads from a dual memory are entered, so asking for another storage's read fails the check.
int MachineProgrammerInternal::getVariableReadOutput(const Variable& var, int timestep) const {
    const auto it = mVariableReadOutputs.find({var, timestep});
    TDMSHARE_REQUIRE(it != mVariableReadOutputs.end(), "entryFound");
    return it->second;
}

int MachineProgrammerInternal::getRomValue(const RomDescription* rom, int timestep) const {
    return romOf(rom).getRomValue(timestep);
}

// ------------------------------------------------------------ programmer

MachineProgrammer::MachineProgrammer(const InputDescription& inputDescription, const Schedule& schedule,
                                     const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation,
                                     MachineImplementation& machine)
    : mInputDescription(inputDescription),
      mSchedule(schedule),
      mFuAllocation(fuAllocation),
      mStorageAllocation(storageAllocation),
      mMachine(machine),
      mInternal(std::make_unique<MachineProgrammerInternal>(schedule, fuAllocation, storageAllocation, machine)) {}

MachineProgrammer::~MachineProgrammer() = default;

void MachineProgrammer::programMachine() {
    for (const Operation& op : mSchedule) {
        const FuDescription& unit = *mFuAllocation.getFuDescription(&op);
        for (int input = 0; input < op.numInputs(); ++input)
            for (const VariableRead& read : mInputDescription.getVariableReadsFromInPort(&op, input)) {
                // Variables the allocation does not store have no storage to program; they still
                // count towards the program length below.
                const Variable var = read.getVariable();
                if (!mStorageAllocation.isStoredVariable(var)) continue;
                const SiDescription* sid = mStorageAllocation.getSiDescription(var);
                const int timestep = mSchedule.getVariableReadOpTime(read);
                mInternal->recordLogOperation({sid, SiLogOperation::READ, timestep, &op, input, var});
                mInternal->programVariableRead(timestep, var, sid, unit, input);
                mInternal->programConstRomValue(timestep, var);
            }
        for (const Variable& var : op.getVariables()) {
            if (!mStorageAllocation.isStoredVariable(var)) continue;
            const SiDescription* sid = mStorageAllocation.getSiDescription(var);
            const int timestep =
                mSchedule.getVariableWriteTime(var) - getSiTypeLatency(sid->getStorageImplementationType());
            mInternal->programVariableWrite(timestep, var, sid, unit, var.getPortNum());
        }
    }

    // Finds the last write or read of all variables, stored or not. Timesteps count from 0, so a
    // last event at 11 means a program of 12 cycles.
    int last = 0;
    for (const Operation& op : mSchedule)
        for (const Variable& var : op.getVariables()) {
            last = std::max(last, mSchedule.getVariableWriteTime(var));
            for (const int read : mSchedule.getVariableReadTimesSet(var)) last = std::max(last, read);
        }
    // The schedulers keep every event within the program's last cycle.
    const MachineDescription& md = mMachine.getMachineDescription();
    // One is added here too, to turn the number of the last permitted cycle into a count that
    // compares with last + 1.
    const int longest = lastProgramCycle(md.modulo, md.hasReadySignal) + 1;
    if (last + 1 > longest)
        throw ImpossibleToProgramException(
            (boost::format("The program of the folded machine takes %d cycles, but a sample period of %d cycles "
                           "leaves room for at most %d.") %
             (last + 1) % md.modulo % longest)
                .str(),
            ImpossibleToProgramException::PROGRAM_TOO_LONG);

    // The blocks are written only after the length has passed its check, so a program that is too
    // long leaves them as they were. Every described ROM must have been added to the machine by
    // now. The length comes last, so its callbacks run when the ROMs are complete.
    for (const auto& rom : md.romDescriptions) mMachine.getRom(*rom)->program();
    mMachine.getProgramLengthUnit().setProgramLength(last + 1);
}

// Call it after programMachine, which fills the records, read outputs and ROM values that the log
// prints.
void MachineProgrammer::logRegisterTransfers(const FuNumbering& fuNumbering, const SiNumbering& siNumbering) const {
    folder::logRegisterTransfers(*mInternal, mMachine.getMachineDescription(), mFuAllocation, mStorageAllocation,
                                 fuNumbering, siNumbering);
}

}  // namespace folder
