// Unit requirements, their relaxation, unit creation and the binding of
// operations to units.
#include <tdmshare/graph/fu_allocation.h>

#include <tdmshare/graph/blockspecific_noop_query.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../common/check.h"
#include "scheduler_impl.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/fu_allocation";

int ceilDiv(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

bool needsNoOpValue(const NoOpQuery& query, const OperationType& type) {
    for (int input = 0; input < type.getNumInputs(); ++input)
        if (query.inputRequiresNoOpValue(type, input)) return true;
    return false;
}

}  // namespace

// Counted by identity.
OperationCounts FuAllocation::countOperations(const InputDescription& description) {
    std::unordered_map<const fsdk::Value*, int> byIdentity;
    for (const Operation* op : description.getOperationsConst()) ++byIdentity[op->getOpType().identity()];
    OperationCounts count;
    for (const OperationType& type : description.getOperationTypes())
        count.emplace_back(type, byIdentity[type.identity()]);
    return count;
}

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
    // In order: each goes at the end.
    for (const auto& entry : countOperations(description))
        requirements.mOpTypeToNumRequiredMap.emplace_hint(
            requirements.mOpTypeToNumRequiredMap.end(), entry.first,
            needsNoOpValue(query, entry.first) ? entry.second : ceilDiv(entry.second, slots));
    return requirements;
}

void FuAllocation::relaxResourceRequirements(FuResourceRequirements& requirements,
                                             const InputDescription& description) {
    if (relaxResourceRequirements(requirements, countOperations(description), 1) == 0)
        throw ImpossibleScheduleException(BasicSchedulerImpl::failureText(
            BasicSchedulerImpl::UNSCHEDULABLE_WITH_FU_CONSTRAINTS, SAMPLE_PERIOD_LATENCY_CONSTRAINT));
}

std::size_t FuAllocation::relaxResourceRequirements(FuResourceRequirements& requirements, const OperationCounts& counts,
                                                    std::size_t times) {
    // Both in the types' order: each type's requirement beside its count.
    TDMSHARE_REQUIRE(counts.size() == requirements.mOpTypeToNumRequiredMap.size(),
                     "counts.size() == requirements.size()");
    // A heap of the types that can take a unit more (a unit per operation
    // is all a type can use): the most operations per unit on top and, of
    // equal ratios, the first in the types' order. A relaxation takes the
    // top one and puts it back with its new ratio; a scan of every type for
    // each relaxation made a search of thousands of them cost as many times
    // the types.
    struct Candidate {
        double ratio;
        std::size_t order;
        int* units;
        int operations;
    };
    const auto below = [](const Candidate& a, const Candidate& b) {
        return a.ratio < b.ratio || (a.ratio == b.ratio && a.order > b.order);
    };
    const auto candidate = [](std::size_t order, int& units, int operations) {
        return Candidate{static_cast<double>(operations) / static_cast<double>(units), order, &units, operations};
    };
    std::vector<Candidate> heap;
    auto required = requirements.mOpTypeToNumRequiredMap.begin();
    for (std::size_t k = 0; k < counts.size(); ++k) {
        TDMSHARE_REQUIRE(required->first == counts[k].first, "required->first == entry.first");
        int& units = (required++)->second;
        if (units < counts[k].second) heap.push_back(candidate(k, units, counts[k].second));
    }
    std::make_heap(heap.begin(), heap.end(), below);
    std::size_t made = 0;
    for (; made < times && !heap.empty(); ++made) {
        std::pop_heap(heap.begin(), heap.end(), below);
        Candidate& top = heap.back();
        if (++*top.units < top.operations) {
            top = candidate(top.order, *top.units, top.operations);
            std::push_heap(heap.begin(), heap.end(), below);
        } else {
            heap.pop_back();
        }
    }
    return made;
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
    // By start, each looked up once; equal starts keep the graph's order.
    std::vector<std::pair<int, const Operation*>> sorted;
    for (const Operation* op : mInputDescription->getOperationsConst())
        sorted.emplace_back(schedule->getScheduleTime(*op), op);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each type's operations in that order, found by the type's identity.
    std::unordered_map<const fsdk::Value*, std::vector<const Operation*>> byType;
    for (const auto& entry : sorted) byType[entry.second->getOpType().identity()].push_back(entry.second);
    // The requirements hold the graph's types in the types' order: a search
    // that builds a binding per attempt does not sort the types again for
    // each. A type of the graph without requirements leaves its operations
    // unbound (checkComplete).
    for (const auto& [type, numFus] : requirements.mOpTypeToNumRequiredMap) {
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
