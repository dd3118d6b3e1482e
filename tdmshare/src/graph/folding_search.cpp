#include <tdmshare/graph/folding_search.h>

#include <tdmshare/graph/storage_allocator.h>

#include <algorithm>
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
    // The requirements after k relaxations, made as far as asked; the last
    // is where relaxing refuses.
    std::vector<FuResourceRequirements> requirements = {FuAllocation::calculateMinimalResourceRequirements(
        bounds.maxLatency, bounds.foldingFactor, bounds.numChannels, graph)};
    bool exhausted = false;
    const auto requirementsAfter = [&](std::size_t k) {
        while (requirements.size() <= k && !exhausted) {
            FuResourceRequirements next = requirements.back();
            try {
                FuAllocation::relaxResourceRequirements(next, graph);
            } catch (const ImpossibleScheduleException&) {
                exhausted = true;
                break;
            }
            requirements.push_back(next);
        }
        return std::min(k, requirements.size() - 1);
    };
    UnitSearch search;
    const auto attempt = [&](std::size_t k) {
        ++search.attempts;
        auto factory = MachineComponentFactory::createFactory();
        auto database = MachineComponentDatabase::createDatabase();
        FuAllocation units =
            FuAllocation::generateComponentsAndAllocation(&unconstrained, requirements[k], factory, database, graph);
        // The early schedule of the constrained program is the unconstrained
        // one: the same program without the unit rows.
        SchedulerResults result =
            FuConstrainedScheduler(graph, database->getAllFunctionalUnits(), units, bounds.foldingFactor,
                                   bounds.numChannels, bounds.maxLatency, bounds.hasReadySignal, &unconstrained)
                .runScheduler();
        if (!result.hasPassed()) return false;
        search.requirements = requirements[k];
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
