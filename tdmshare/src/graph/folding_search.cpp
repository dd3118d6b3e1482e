#include <tdmshare/graph/folding_search.h>

#include <tdmshare/graph/storage_allocator.h>

#include <vector>

namespace folder {

UnitSearch searchUnits(const InputDescription& graph, const Schedule& unconstrained, const FoldingBounds& bounds) {
    UnitSearch search;
    search.requirements = FuAllocation::calculateMinimalResourceRequirements(bounds.maxLatency, bounds.foldingFactor,
                                                                             bounds.numChannels, graph);
    // Every attempt adds a unit and relaxing refuses once every operation
    // has one, so the attempts are at most the operations.
    for (;;) {
        ++search.attempts;
        search.factory = MachineComponentFactory::createFactory();
        search.database = MachineComponentDatabase::createDatabase();
        search.units.emplace(FuAllocation::generateComponentsAndAllocation(&unconstrained, search.requirements,
                                                                           search.factory, search.database, graph));
        // The early schedule of the constrained program is the unconstrained
        // one: the same program without the unit rows.
        search.schedule = FuConstrainedScheduler(graph, search.database->getAllFunctionalUnits(), *search.units,
                                                 bounds.foldingFactor, bounds.numChannels, bounds.maxLatency,
                                                 bounds.hasReadySignal, &unconstrained)
                              .runScheduler();
        if (search.schedule.hasPassed()) return search;
        FuAllocation::relaxResourceRequirements(search.requirements, graph);
    }
}

StorageSearch searchStorageTypes(const InputDescription& graph, const UnitSearch& units, const FoldingBounds& bounds) {
    const Schedule& unitSchedule = *units.schedule.getSchedule();
    const StorageTypeAllocation initial = generateInitialStorageTypes(graph, unitSchedule);
    const std::vector<Variable> relaxations = storageRelaxations(initial, graph, unitSchedule);
    StorageSearch search;
    // The initial kinds with the first `count` relaxations.
    const auto attempt = [&](std::size_t count) {
        ++search.attempts;
        StorageTypeAllocation kinds = initial;
        for (std::size_t k = 0; k < count; ++k) kinds.setStorageType(relaxations[k], STORAGE_DELAY_CHAIN);
        SchedulerResults result = Scheduler(graph, units.database->getAllFunctionalUnits(), *units.units, kinds,
                                            bounds.foldingFactor, bounds.numChannels, bounds.maxLatency,
                                            bounds.hasReadySignal, &unitSchedule)
                                      .runScheduler();
        if (result.hasPassed()) {
            search.storageTypes.emplace(kinds);
            search.schedule = result;
        }
        return result.hasPassed();
    };
    if (attempt(0) || relaxations.empty() || !attempt(relaxations.size())) return search;
    // `fails` relaxations fail, `passes` pass; the fewest that pass, whose
    // attempt is the last that passed.
    std::size_t fails = 0, passes = relaxations.size();
    while (passes - fails > 1) {
        const std::size_t middle = fails + (passes - fails) / 2;
        if (attempt(middle))
            passes = middle;
        else
            fails = middle;
    }
    return search;
}

}  // namespace folder
