// The graph stages of one folding, in the folding flow's order, for the
// tests and the benchmark: the unconstrained schedule, the unit search and
// the storage-kind search of the flow (tdmshare/graph/folding_search.h)
// and the storage binding.
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/graph/storage_allocator.h>

#include <memory>
#include <optional>

namespace folder {
namespace test {

struct FoldResult {
    std::unique_ptr<Schedule> unconstrained;
    FuResourceRequirements requirements;
    boost::shared_ptr<MachineComponentFactory> factory;
    boost::shared_ptr<MachineComponentDatabase> database;
    std::optional<FuAllocation> units;
    SchedulerResults unitSchedule = SchedulerResults::FailedSchedulerResults();
    std::optional<StorageTypeAllocation> storageTypes;
    SchedulerResults storageSchedule = SchedulerResults::FailedSchedulerResults();
    std::optional<StorageAllocation> storage;
    int unitAttempts = 0;
    int storageAttempts = 0;
    // No storage kinds the search tried let the schedule pass.
    bool storageRelaxationExhausted = false;
};

// Throws what the stages throw (ImpossibleScheduleException).
FoldResult foldGraph(const InputDescription& graph, int foldingFactor, int numChannels, int maxLatency);

}  // namespace test
}  // namespace folder
