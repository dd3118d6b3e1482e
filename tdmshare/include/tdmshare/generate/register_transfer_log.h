// The register-transfer log: every storage read and write that the machine
// programmer programmed, written to the folder log twice, grouped by
// storage and then ordered by time, with the timestep, the operation, the
// unit and port, the memory address and, in full detail, the multiplexer
// input the path enters by and the one its ROM selects. Units and storages
// carry the numbers the machine log gave them.
#pragma once

#include <tdmshare/graph/operation.h>
#include <tdmshare/machine/machine_description.h>

#include <vector>

namespace folder {

class FuAllocation;
class StorageAllocation;

// One programmed transfer.
struct SiLogOperation {
    enum Kind { READ = 0, WRITE = 1 };

    const SiDescription* storage;
    int kind;
    // A read's time; for a write, the step its storage input's multiplexer
    // selects the value (the write time less the kind's latency).
    int timestep;
    // The reading operation, or the producing one.
    const Operation* operation;
    // The reading operation's input, or the variable's output.
    int port;
    Variable variable;

    bool operator<(const SiLogOperation& other) const { return timestep < other.timestep; }
};

// What the log asks of the programmed machine.
class ProgrammedTransfers {
public:
    virtual ~ProgrammedTransfers();
    // The records in programming order.
    virtual const std::vector<SiLogOperation>& getAllSiLogOperations() const = 0;
    // The memory output (0 read-write, 1 read) a read of the variable at
    // the timestep was programmed on.
    virtual int getVariableReadOutput(const Variable& var, int timestep) const = 0;
    // The value the ROM holds at the timestep.
    virtual int getRomValue(const RomDescription* rom, int timestep) const = 0;
};

// Every record's storage must have a number in siNumbering and every
// recorded operation's unit one in fuNumbering (failed checks otherwise).
void logRegisterTransfers(const ProgrammedTransfers& program, const MachineDescription& md,
                          const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation,
                          const FuNumbering& fuNumbering, const SiNumbering& siNumbering);

}  // namespace folder
