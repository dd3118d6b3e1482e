// The two searches of a folding between the unconstrained schedule and the
// storage binding, as the folding flow runs them.
//
// Units: from the minimal requirements, a new factory, database and
// binding per attempt, one unit more of the busiest type after each failed
// unit-constrained schedule, until one passes; once every operation has a
// unit, ImpossibleScheduleException. The requirements after k relaxations
// follow from the counts alone, and more units only make a schedule
// easier, so the search doubles k from 1 until a schedule passes and then
// halves between the last failure and that: twice log2 of the relaxations
// needed in attempts, where one after another took one per relaxation.
// The unit-constrained schedules order each unit's operations by their
// starts in the unconstrained schedule, which is the early schedule of
// their own program: it is not solved again for every attempt.
//
// Storage kinds: the initial kinds of the unit schedule, then DualMem
// variables made DelayChain in the order relaxStorageTypes relaxes them,
// one at a time, until the storage-aware schedule passes. The storage-aware
// schedules keep the units' operations in the unit schedule's order, so
// that a relaxation, which only shortens a variable's latency, can only
// loosen the program: the search bisects over how many relaxations to
// take, the first and the full set tried, then halves, about log2 of the
// candidates in all where relaxing one after another would solve once per
// candidate. (Ordered by an early schedule of their own, a relaxation could
// reorder a unit and turn a passing program into a failing one.)
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_component_desc.h>

#include <boost/shared_ptr.hpp>

#include <optional>

namespace folder {

// What the schedulers are given besides the graph.
struct FoldingBounds {
    int foldingFactor;
    int numChannels;
    int maxLatency;
    bool hasReadySignal;
};

struct UnitSearch {
    FuResourceRequirements requirements;
    boost::shared_ptr<MachineComponentFactory> factory;
    boost::shared_ptr<MachineComponentDatabase> database;
    std::optional<FuAllocation> units;
    SchedulerResults schedule = SchedulerResults::FailedSchedulerResults();
    int attempts = 0;
};

UnitSearch searchUnits(const InputDescription& graph, const Schedule& unconstrained, const FoldingBounds& bounds);

struct StorageSearch {
    std::optional<StorageTypeAllocation> storageTypes;
    // Failed when even every relaxation leaves no schedule.
    SchedulerResults schedule = SchedulerResults::FailedSchedulerResults();
    int attempts = 0;
};

StorageSearch searchStorageTypes(const InputDescription& graph, const UnitSearch& units, const FoldingBounds& bounds);

}  // namespace folder
