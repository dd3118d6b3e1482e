// How many functional units of each operation type the machine gets, how
// that number grows when a schedule fails, and which unit executes each
// operation.
//
// The requirements start from a lower bound set by the folding factor. A
// failed unit-constrained schedule adds one unit to the type with the most
// operations per unit; a type never gets more units than operations, and
// when every type has one unit per operation the design cannot be
// scheduled with unit limits (ImpossibleScheduleException). The binding
// spreads a type's operations over its units round robin, in the order of
// their starts in the unconstrained schedule.
#pragma once

#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_component_desc.h>
#include <tdmshare/machine/schedule.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace folder {

class FuResourceRequirements {
public:
    // A type without an entry is a failed check.
    int getNumFUsOfTypeRequired(const OperationType& opType) const;

private:
    std::map<OperationType, int> mOpTypeToNumRequiredMap;

    friend class FuAllocation;
};

// The operations of each type, in the types' order.
using OperationCounts = std::vector<std::pair<OperationType, int>>;

class FuAllocation {
public:
    static FuResourceRequirements calculateMinimalResourceRequirements(int maxLatency, int foldingFactor,
                                                                       int numChannels,
                                                                       const InputDescription& description);
    static OperationCounts countOperations(const InputDescription& description);
    // Adds one unit to one type; throws ImpossibleScheduleException when
    // every type already has a unit per operation.
    static void relaxResourceRequirements(FuResourceRequirements& requirements, const InputDescription& description);
    // Up to `times` relaxations at once with the graph's counts, for a
    // search that relaxes many times: the same as as many single ones. How
    // many were made: fewer once every type has a unit per operation.
    static std::size_t relaxResourceRequirements(FuResourceRequirements& requirements, const OperationCounts& counts,
                                                 std::size_t times);
    // Creates the units through the factory, adds them to the database and
    // binds every operation to one of them.
    static FuAllocation generateComponentsAndAllocation(const Schedule* schedule,
                                                        const FuResourceRequirements& requirements,
                                                        boost::shared_ptr<MachineComponentFactory> factory,
                                                        boost::shared_ptr<MachineComponentDatabase> database,
                                                        const InputDescription& description);

    // The unit of the operation; an unbound operation is a failed check.
    FuDescription* getFuDescription(const Operation* op) const;
    void setFuDescription(const Operation* op, FuDescription* fud);
    // Every bound operation is in the graph and every unit in the database.
    bool checkValid() const;
    // Every operation of the graph is bound.
    bool checkComplete() const;

private:
    FuAllocation(boost::shared_ptr<const MachineComponentDatabase> database, const InputDescription& description);
    void generateAndAllocateFunctionalUnits(const Schedule* schedule, const FuResourceRequirements& requirements,
                                            MachineComponentFactory& factory, MachineComponentDatabase& database);

    const InputDescription* mInputDescription;
    boost::shared_ptr<const MachineComponentDatabase> mMachineComponentDatabaseRef;
    std::map<const Operation*, FuDescription*, OperationPtrCompare> mOpToFudMap;
};

// The operations of every unit that has any, as bound when it was built.
class FuAllocationReverse {
public:
    using OperationSet = std::set<const Operation*, OperationPtrCompare>;

    FuAllocationReverse(const InputDescription& description, const FuAllocation& allocation);
    // A unit without operations is a failed check.
    OperationSet getAllocatedOperations(const FuDescription* fud) const;

private:
    std::map<const FuDescription*, OperationSet, FuDescriptionPtrCompare> mFudToOpSetMap;
};

}  // namespace folder
