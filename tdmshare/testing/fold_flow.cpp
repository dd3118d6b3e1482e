/*
 * Runs the stages in sequence and gathers their results, each stage reading what the ones before
 * it produced. The unit search starts from the unconstrained schedule, and the storage search from
 * the units it found. Binding comes last because it needs a passed storage schedule.
 */
#include "fold_flow.h"

#include <tdmshare/graph/folding_search.h>

namespace folder {
namespace test {

FoldResult foldGraph(const InputDescription& graph, int foldingFactor, int numChannels, int maxLatency) {
    FoldResult r;
    const FoldingBounds bounds{foldingFactor, numChannels, maxLatency, false};
    r.unconstrained = BasicAlgorithmScheduler(graph, numChannels, foldingFactor, maxLatency).generateSchedule();
    UnitSearch units = searchUnits(graph, *r.unconstrained, bounds);
    r.requirements = units.requirements;
    r.factory = units.factory;
    r.database = units.database;
    r.units = units.units;
    r.unitSchedule = units.schedule;
    r.unitAttempts = units.attempts;
    StorageSearch storage = searchStorageTypes(graph, units, bounds);
    r.storageAttempts = storage.attempts;
    r.storageSchedule = storage.schedule;
    // On this early return storageTypes and storage stay empty, while the attempt counts and the
    // failed schedule are already filled in.
    if (!storage.schedule.hasPassed()) {
        r.storageRelaxationExhausted = true;
        return r;
    }
    r.storageTypes = storage.storageTypes;
    r.storage.emplace(StorageAllocator::generateAndAllocateStorage(r.factory, r.database, graph, *r.units,
                                                                   *r.storageTypes, *r.storageSchedule.getSchedule()));
    return r;
}

}  // namespace test
}  // namespace folder
