// Unit requirements, their relaxation, unit creation and the binding of
// operations to units.
#include <tdmshare/graph/fu_allocation.h>

#include <tdmshare/graph/blockspecific_noop_query.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "../common/check.h"
#include "scheduler_impl.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/fu_allocation";

std::map<OperationType, int> countOperations(const InputDescription& description) {
    std::map<OperationType, int> count;
    for (const OperationType& type : description.getOperationTypes()) count[type] = 0;
    for (const Operation* op : description.getOperationsConst()) ++count[op->getOpType()];
    return count;
}

int ceilDiv(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

bool needsNoOpValue(const NoOpQuery& query, const OperationType& type) {
    for (int input = 0; input < type.getNumInputs(); ++input)
        if (query.inputRequiresNoOpValue(type, input)) return true;
    return false;
}

}  // namespace

int FuResourceRequirements::getNumFUsOfTypeRequired(const OperationType& opType) const {
    const auto it = mOpTypeToNumRequiredMap.find(opType);
    TDMSHARE_REQUIRE(it != mOpTypeToNumRequiredMap.end(), "it != m_opTypeToNumRequiredMap.end()");
    return it->second;
}

FuResourceRequirements FuAllocation::calculateMinimalResourceRequirements(int maxLatency, int foldingFactor,
                                                                          int numChannels,
                                                                          const InputDescription& description) {
    // A unit is busy numChannels cycles per operation, so it can start this
    // many operations in the cycles the schedule has.
    const int window = std::min(foldingFactor - 1, maxLatency) + 1;
    const int slots = ceilDiv(window, numChannels);
    const NoOpQuery query;
    FuResourceRequirements requirements;
    for (const auto& entry : countOperations(description))
        requirements.mOpTypeToNumRequiredMap[entry.first] =
            needsNoOpValue(query, entry.first) ? entry.second : ceilDiv(entry.second, slots);
    return requirements;
}

void FuAllocation::relaxResourceRequirements(FuResourceRequirements& requirements,
                                             const InputDescription& description) {
    const OperationType* winner = nullptr;
    double winnerRatio = 0.0;
    for (const auto& entry : countOperations(description)) {
        const int required = requirements.getNumFUsOfTypeRequired(entry.first);
        // A unit per operation is all a type can use.
        if (required >= entry.second) continue;
        const double ratio = static_cast<double>(entry.second) / static_cast<double>(required);
        if (!winner || ratio > winnerRatio) {
            winner = &requirements.mOpTypeToNumRequiredMap.find(entry.first)->first;
            winnerRatio = ratio;
        }
    }
    if (!winner)
        throw ImpossibleScheduleException(BasicSchedulerImpl::failureText(
            BasicSchedulerImpl::UNSCHEDULABLE_WITH_FU_CONSTRAINTS, SAMPLE_PERIOD_LATENCY_CONSTRAINT));
    ++requirements.mOpTypeToNumRequiredMap[*winner];
}

FuAllocation::FuAllocation(boost::shared_ptr<const MachineComponentDatabase> database,
                           const InputDescription& description)
    : mInputDescription(&description), mMachineComponentDatabaseRef(std::move(database)) {}

FuAllocation FuAllocation::generateComponentsAndAllocation(const Schedule* schedule,
                                                           const FuResourceRequirements& requirements,
                                                           boost::shared_ptr<MachineComponentFactory> factory,
                                                           boost::shared_ptr<MachineComponentDatabase> database,
                                                           const InputDescription& description) {
    FuAllocation fuAllocation(database, description);
    fuAllocation.generateAndAllocateFunctionalUnits(schedule, requirements, *factory, *database);
    TDMSHARE_REQUIRE(fuAllocation.checkValid(), "fuAllocation.checkValid()");
    TDMSHARE_REQUIRE(fuAllocation.checkComplete(), "fuAllocation.checkComplete()");
    return fuAllocation;
}

void FuAllocation::generateAndAllocateFunctionalUnits(const Schedule* schedule,
                                                      const FuResourceRequirements& requirements,
                                                      MachineComponentFactory& factory,
                                                      MachineComponentDatabase& database) {
    // Equal starts keep the graph's order.
    std::vector<const Operation*> sorted = mInputDescription->getOperationsConst();
    std::stable_sort(sorted.begin(), sorted.end(), [schedule](const Operation* a, const Operation* b) {
        return schedule->getScheduleTime(*a) < schedule->getScheduleTime(*b);
    });
    // Each type's operations in that order, found by the type's identity.
    std::unordered_map<const fsdk::Value*, std::vector<const Operation*>> byType;
    for (const Operation* op : sorted) byType[op->getOpType().identity()].push_back(op);
    for (const OperationType& type : mInputDescription->getOperationTypes()) {
        const int numFus = requirements.getNumFUsOfTypeRequired(type);
        std::vector<FuDescription*> units;
        for (int k = 0; k < numFus; ++k) {
            units.push_back(factory.createFuDescription(type));
            database.addFunctionalUnit(units.back());
        }
        const std::vector<const Operation*>& ops = byType[type.identity()];
        for (std::size_t k = 0; k < ops.size(); ++k) setFuDescription(ops[k], units[k % units.size()]);
        const int opsCount = static_cast<int>(ops.size());
        TDMSHARE_REQUIRE(opsCount >= numFus, "opsCount >= numFus");
    }
}

FuDescription* FuAllocation::getFuDescription(const Operation* op) const {
    const auto it = mOpToFudMap.find(op);
    TDMSHARE_REQUIRE(it != mOpToFudMap.end(), "it != m_opToFudMap.end()");
    return it->second;
}

void FuAllocation::setFuDescription(const Operation* op, FuDescription* fud) { mOpToFudMap[op] = fud; }

bool FuAllocation::checkValid() const {
    for (const auto& entry : mOpToFudMap)
        if (!mInputDescription->operationExists(entry.first) ||
            !mMachineComponentDatabaseRef->functionalUnitExists(entry.second))
            return false;
    return true;
}

bool FuAllocation::checkComplete() const {
    for (const Operation* op : mInputDescription->getOperationsConst())
        if (!mOpToFudMap.count(op)) return false;
    return true;
}

FuAllocationReverse::FuAllocationReverse(const InputDescription& description, const FuAllocation& allocation) {
    for (const Operation* op : description.getOperationsConst())
        mFudToOpSetMap[allocation.getFuDescription(op)].insert(op);
}

FuAllocationReverse::OperationSet FuAllocationReverse::getAllocatedOperations(const FuDescription* fud) const {
    const auto it = mFudToOpSetMap.find(fud);
    TDMSHARE_REQUIRE(it != mFudToOpSetMap.end(), "it != m_fudToOpSetMap.end()");
    return it->second;
}

}  // namespace folder
