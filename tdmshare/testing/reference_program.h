// The scheduling program written in the test from its rows, apart from the
// scheduler: a checker of schedules against every row and bound, its
// objective, and the same program as an MPS file solved by CBC and GLPK.
//
// Rows, each "start(later) - start(earlier) >= delay":
//   precedence   a consumer after each driver's result: the driver's
//                latency, the variable's storage latency (plus one for a
//                dual-memory variable) and the channel offset outBase - inBase
//                of the connection;
//   sample       a sample write at least one cycle after its sample read;
//   unit order   the next operation on a unit at least numChannels after the
//                one before it.
// Bounds: every start >= 0, the input at 0, the output at most the latency
// bound (maxLatency below P - 1, else P - 1), a sample write of latency L at
// most P - L - 1, and every write and read of an operation, all channels,
// within the machine's program: at most P - 2 (P - 3 with a ready signal).
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/schedule.h>

#include <map>
#include <string>
#include <vector>

namespace folder {
namespace test {

class ReferenceProgram {
public:
    // Without storage kinds every variable has latency 0.
    ReferenceProgram(const InputDescription& graph, int foldingFactor, int maxLatency,
                     const StorageTypeAllocation* storageTypes = nullptr, bool hasReadySignal = false);

    // Unit-order rows for operations in the given order on each unit.
    void addUnitOrder(const std::vector<std::vector<const Operation*>>& sequences, int numChannels);
    // The same program without the sample-write bounds.
    ReferenceProgram withoutSampleWriteBounds() const;

    // A sample write longer than the period: no program at all.
    bool writeLongerThanPeriod() const { return mWriteLongerThanPeriod; }
    int latencyBound() const { return mLatencyBound; }
    int numRows() const { return static_cast<int>(mRows.size()); }

    // Every row, bound, write and read time the schedule breaks, in words.
    std::vector<std::string> violations(const Schedule& schedule, int numChannels) const;
    double objective(const Schedule& schedule) const;
    void writeMps(const std::string& path) const;

private:
    struct Row {
        const Operation* later;
        const Operation* earlier;
        int delay;
        std::string what;
    };

    const InputDescription* mGraph;
    std::vector<const Operation*> mOps;
    std::map<const Operation*, int> mColumn;
    std::map<const Operation*, int> mUpper;
    std::map<const Operation*, double> mObjective;
    std::vector<Row> mRows;
    std::map<Variable, int> mVariableLatency;
    int mLatencyBound;
    int mLastCycle;
    bool mWriteLongerThanPeriod = false;
};

// Pairs of operations on one unit whose channel windows overlap.
std::vector<std::string> unitClashes(const InputDescription& graph, const Schedule& schedule,
                                     const FuAllocation& allocation, int numChannels);

// The unit orders the constrained scheduler uses: a unit's operations by
// their start in the early schedule, then by identifier.
std::vector<std::vector<const Operation*>> unitOrders(const InputDescription& graph, const Schedule& early,
                                                      const FuAllocation& allocation,
                                                      const std::vector<const FuDescription*>& units);

struct ReferenceSolution {
    bool feasible;
    double objective;
    std::string output;  // what the solver said, for failures
};

ReferenceSolution solveWithCbc(const std::string& mpsPath);
ReferenceSolution solveWithGlpk(const std::string& mpsPath);

}  // namespace test
}  // namespace folder
