/*
 * Builds a graph together with its schedule, then binds units and storages to it and infers a
 * machine. Operations and connections come first, since op and connect write both the graph and
 * the schedule and the binding is computed from them as they stand. One of the two allocate
 * methods must then run, because it fills the units and storage that infer reads.
 */
#include "hand_fold.h"

#include <tdmshare/graph/storage_allocator.h>

namespace folder {
namespace test {

// Both times are set by hand, so the write time need not follow from the latency of 1 in the
// operation type. Without outputs the write time is ignored.
const Operation* HandFold::op(const std::string& block, int inputs, int outputs, int start, int write,
                              const OperationType::ParamMap& params) {
    const Operation* made =
        graph.addNewOperation(mTest.opType(block, 1, inputs, outputs, mTest.ufix(8), params), 1, block);
    schedule.setScheduleTime(*made, start);
    for (int port = 0; port < outputs; ++port) schedule.setVariableWriteTime(made->getPortVariable(port, 0), write);
    return made;
}

// The reader has no outputs, so the 0 passed as its write time has no effect.
const Operation* HandFold::reader(const std::string& block, const Operation* from, int time, int port) {
    const Operation* made = op(block, 1, 0, time, 0);
    connect(from, port, made, 0);
    return made;
}

// Requires that the reading operation already has its start time, since the read time is copied
// from it: an operation placed at 5 reads its input at 5.
void HandFold::connect(const Operation* from, int port, const Operation* to, int input) {
    graph.addConnection(from, port, to, input);
    // The variable may have other readers, and one operation may read it on several inputs, so
    // only the read matching both operation and input is given a time.
    for (const VariableRead& read : graph.getVariableReadOps(from->getPortVariable(port, 0)))
        if (read.getReadingOperation() == to && read.getReadingPortNum() == input)
            schedule.setVariableReadOpTime(read, schedule.getScheduleTime(*to));
}

StorageTypeAllocation HandFold::bind(const std::vector<std::pair<const Operation*, StorageImplementationType>>& kinds) {
    const FuResourceRequirements minimal = FuAllocation::calculateMinimalResourceRequirements(1000, 1024, 1, graph);
    units.emplace(FuAllocation::generateComponentsAndAllocation(&schedule, minimal, factory, database, graph));
    StorageTypeAllocation types;
    // Every variable gets an explicit kind first; the listed ones are overwritten afterwards. In
    // the opposite order the listed kinds would be lost.
    for (const Operation* op : graph.getOperationsConst())
        for (const Variable& var : op->getVariables()) types.setStorageType(var, STORAGE_NONE);
    for (const auto& entry : kinds)
        for (const Variable& var : entry.first->getVariables()) types.setStorageType(var, entry.second);
    return types;
}

void HandFold::allocate(const std::vector<std::pair<const Operation*, const SiDescription*>>& stored) {
    std::vector<std::pair<const Operation*, StorageImplementationType>> kinds;
    for (const auto& entry : stored) {
        kinds.emplace_back(entry.first, entry.second->getStorageImplementationType());
        // One description may be listed for several writers, so it is added to the database only
        // once. The order of the list is the order in which new storages enter the database.
        if (!database->storageImplementationExists(entry.second)) database->addStorageImplementation(entry.second);
    }
    storage.emplace(bind(kinds), database, graph);
    for (const auto& entry : stored)
        for (const Variable& var : entry.first->getVariables()) storage->setSiDescription(var, entry.second);
}

void HandFold::allocateByKind(const std::vector<std::pair<const Operation*, StorageImplementationType>>& kinds) {
    // This has to be a statement of its own. bind fills units, and C++ does not fix the order in
    // which arguments are evaluated, so a nested call could leave units still empty when it is
    // dereferenced.
    const StorageTypeAllocation types = bind(kinds);
    storage.emplace(StorageAllocator::generateAndAllocateStorage(factory, database, graph, *units, types, schedule));
}

// Needs a preceding allocate or allocateByKind, as units and storage are empty optionals until
// then. The caller owns the returned machine.
std::unique_ptr<MachineDescription> HandFold::infer(int modulo) {
    return MachineDescription::inferBasicMachineDescription(factory, database, graph, schedule, *units, *storage,
                                                            modulo, false);
}

}  // namespace test
}  // namespace folder
