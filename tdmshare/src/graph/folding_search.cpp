#include <tdmshare/graph/folding_search.h>

#include <tdmshare/graph/storage_allocator.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "scheduler_impl.h"

namespace folder {

namespace {

// Between a count that fails and one that passes, the fewest that passes;
// the last passing attempt made is the one at that count.
template <class Attempt>
std::size_t bisect(std::size_t fails, std::size_t passes, Attempt attempt) {
    while (passes - fails > 1) {
        const std::size_t middle = fails + (passes - fails) / 2;
        if (attempt(middle))
            passes = middle;
        else
            fails = middle;
    }
    return passes;
}

}  // namespace

UnitSearch searchUnits(const InputDescription& graph, const Schedule& unconstrained, const FoldingBounds& bounds) {
    // The requirements after k relaxations, kept for the counts attempted
    // (a search may relax thousands of times, each copy as long as the
    // types are many); a later count relaxes on from the nearest kept
    // before it, with the operations counted once.
    const OperationCounts counts = FuAllocation::countOperations(graph);
    std::map<std::size_t, FuResourceRequirements> requirements = {
        {0, FuAllocation::calculateMinimalResourceRequirements(bounds.maxLatency, bounds.foldingFactor,
                                                               bounds.numChannels, graph)}};
    // The most relaxations there are, once relaxing has refused.
    std::size_t exhausted = std::numeric_limits<std::size_t>::max();
    // The requirements after k relaxations, or after as many as there are.
    const auto requirementsAfter = [&](std::size_t k) {
        auto kept = std::prev(requirements.upper_bound(k));
        std::size_t reached = kept->first;
        if (reached == k) return reached;
        FuResourceRequirements next = kept->second;
        const std::size_t wanted = std::min(k, exhausted) - reached;
        const std::size_t made = FuAllocation::relaxResourceRequirements(next, counts, wanted);
        reached += made;
        if (made < wanted) exhausted = reached;
        requirements.emplace(reached, std::move(next));
        return reached;
    };
    UnitSearch search;
    // The early schedule of the constrained program is the unconstrained
    // one: the same program without the unit rows, which every attempt
    // shares.
    const SchedulerImpl scheduler(graph, InputVariableLatencyInfo::zeroFor(graph), bounds.foldingFactor,
                                  bounds.numChannels, bounds.maxLatency, bounds.hasReadySignal, &unconstrained);
    const auto attempt = [&](std::size_t k) {
        ++search.attempts;
        const FuResourceRequirements& required = requirements.at(requirementsAfter(k));
        auto factory = MachineComponentFactory::createFactory();
        auto database = MachineComponentDatabase::createDatabase();
        FuAllocation units =
            FuAllocation::generateComponentsAndAllocation(&unconstrained, required, factory, database, graph);
        SchedulerResults result = scheduler.run(database->getAllFunctionalUnits(), units);
        if (!result.hasPassed()) return false;
        search.requirements = required;
        search.factory = factory;
        search.database = database;
        search.units.emplace(units);
        search.schedule = result;
        return true;
    };
    if (attempt(0)) return search;
    // Double the relaxations until a schedule passes, then halve between
    // the last that failed and the first that passed.
    std::size_t fails = 0, passes = 0;
    for (std::size_t k = 1;; k *= 2) {
        const std::size_t reached = requirementsAfter(k);
        if (reached == fails)
            throw ImpossibleScheduleException(BasicSchedulerImpl::failureText(
                BasicSchedulerImpl::UNSCHEDULABLE_WITH_FU_CONSTRAINTS, SAMPLE_PERIOD_LATENCY_CONSTRAINT));
        if (attempt(reached)) {
            passes = reached;
            break;
        }
        fails = reached;
    }
    bisect(fails, passes, attempt);
    return search;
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
        SchedulerResults result =
            Scheduler(graph, units.database->getAllFunctionalUnits(), *units.units, kinds, bounds.foldingFactor,
                      bounds.numChannels, bounds.maxLatency, bounds.hasReadySignal, &unitSchedule)
                .runScheduler();
        if (result.hasPassed()) {
            search.storageTypes.emplace(kinds);
            search.schedule = result;
        }
        return result.hasPassed();
    };
    if (attempt(0) || relaxations.empty() || !attempt(relaxations.size())) return search;
    bisect(0, relaxations.size(), attempt);
    return search;
}

}  // namespace folder
