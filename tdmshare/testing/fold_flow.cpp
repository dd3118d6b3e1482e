#include "fold_flow.h"

namespace folder {
namespace test {

FoldResult foldGraph(const InputDescription& graph, int foldingFactor, int numChannels, int maxLatency) {
    FoldResult r;
    r.unconstrained = BasicAlgorithmScheduler(graph, numChannels, foldingFactor, maxLatency).generateSchedule();
    r.requirements = FuAllocation::calculateMinimalResourceRequirements(maxLatency, foldingFactor, numChannels, graph);
    for (;;) {
        ++r.unitAttempts;
        r.factory = MachineComponentFactory::createFactory();
        r.database = MachineComponentDatabase::createDatabase();
        r.units.emplace(FuAllocation::generateComponentsAndAllocation(r.unconstrained.get(), r.requirements, r.factory,
                                                                      r.database, graph));
        r.unitSchedule = FuConstrainedScheduler(graph, r.database->getAllFunctionalUnits(), *r.units, foldingFactor,
                                                numChannels, maxLatency)
                             .runScheduler();
        if (r.unitSchedule.hasPassed()) break;
        FuAllocation::relaxResourceRequirements(r.requirements, graph);
    }
    const Schedule& unitSchedule = *r.unitSchedule.getSchedule();
    r.storageTypes.emplace(generateInitialStorageTypes(graph, unitSchedule));
    for (;;) {
        ++r.storageAttempts;
        r.storageSchedule = Scheduler(graph, r.database->getAllFunctionalUnits(), *r.units, *r.storageTypes,
                                      foldingFactor, numChannels, maxLatency)
                                .runScheduler();
        if (r.storageSchedule.hasPassed()) break;
        if (!relaxStorageTypes(*r.storageTypes, graph, unitSchedule)) {
            r.storageRelaxationExhausted = true;
            return r;
        }
    }
    r.storage.emplace(StorageAllocator::generateAndAllocateStorage(r.factory, r.database, graph, *r.units,
                                                                   *r.storageTypes, *r.storageSchedule.getSchedule()));
    return r;
}

}  // namespace test
}  // namespace folder
