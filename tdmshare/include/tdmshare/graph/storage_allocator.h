// The storage allocator, in two stages.
//
// Storage kinds: every variable gets a kind from its write and read cycles
// in a schedule. Not read: none. Read in the next period (a read cycle
// before the write): DualMem, which holds it across the period boundary.
// Otherwise DelayChain when its last read is at most 15 cycles after the
// write, else DualMem. Variables of unscheduled operations (constants,
// registers) are Feedthrough. When the storage-aware schedule fails, one
// DualMem variable whose first read comes within 4 cycles of its write
// becomes DelayChain; a variable read in the next period never does (a
// delay chain cannot deliver it).
//
// Storage binding: the stored variables of scheduled operations are packed
// first fit into bins of one kind and word width (a delay chain takes at
// most one write per cycle, a register values whose lifetimes do not touch,
// a dual memory one write and one read per cycle); one storage is made per
// bin, after one feed-through per output port of every unscheduled unit.
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/schedule.h>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace folder {

StorageImplementationType chooseInitialStorageType(const Variable& var, const Schedule& schedule);
StorageTypeAllocation generateInitialStorageTypes(const InputDescription& description, const Schedule& schedule);
// Changes one variable's kind; false when no variable qualifies.
bool relaxStorageTypes(StorageTypeAllocation& storageTypes, const InputDescription& description,
                       const Schedule& schedule);
// The variables that relaxStorageTypes relaxes from these kinds, call after
// call, in that order.
std::vector<Variable> storageRelaxations(const StorageTypeAllocation& storageTypes, const InputDescription& description,
                                         const Schedule& schedule);

class StorageAllocator {
public:
    // Creates the storages through the factory, adds them to the database
    // and returns where every stored variable lives.
    static StorageAllocation generateAndAllocateStorage(boost::shared_ptr<MachineComponentFactory>& factory,
                                                        boost::shared_ptr<MachineComponentDatabase>& database,
                                                        const InputDescription& description, const FuAllocation& units,
                                                        const StorageTypeAllocation& storageTypes,
                                                        const Schedule& schedule);
};

}  // namespace folder
