// The workers of the schedulers: the program of the unconstrained schedule
// (also the base of the constrained one), its solve and its read-back.
#pragma once

#include <tdmshare/graph/scheduler.h>

#include <CoinModel.hpp>

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class OsiSymSolverInterface;

namespace folder {

// Extra cycles between the write of a variable and its reads.
struct InputVariableLatencyInfo {
    // Every variable of the graph, 0 for none.
    static InputVariableLatencyInfo zeroFor(const InputDescription& description);

    // An absent variable is a failed check.
    int getVariableLatency(const Variable& var) const;

    std::map<Variable, int> mVariableLatencyMap;
    // Each read of these costs one cycle more.
    std::set<Variable> mDualMemVariableSet;
};

enum LatencyConstraintType { USER_LATENCY_CONSTRAINT = 0, SAMPLE_PERIOD_LATENCY_CONSTRAINT = 1 };

using StartMap = std::map<const Operation*, int, OperationPtrCompare>;
using ColumnMap = std::map<const Operation*, int>;

// The integer program of one schedule: one integer start column per
// operation and rows of two columns, each one start against another
// (coefficients +1 and -1, one finite bound). The rows are kept as
// "start(later) >= start(earlier) + delay", so that a solution can be
// checked against the program it solves, and as they were given, for the
// solver's model: that is built only for a solve, as most programs of a
// search show from their earliest starts alone that they have no solution.
class SchedulingProgram {
public:
    explicit SchedulingProgram(int numColumns);

    // coefficientA * column a + coefficientB * column b within [lower, upper].
    int addRow(int a, double coefficientA, int b, double coefficientB, double lower, double upper);
    int numRows() const { return static_cast<int>(mRows.size()); }
    void setColumnUpper(int column, double upper) { mColumnUpper[column] = upper; }
    // The column's upper bound lowered to `upper` where that is lower.
    void tightenColumnUpper(int column, double upper);
    void setColumnObjective(int column, double objective) { mObjective[column] = objective; }
    void setMinimise() { mMinimise = true; }
    // The model as the solver gets it, from the program's earliest starts:
    // every start the objective does not count costs 1 / columns, and each
    // start is bounded by the earliest and the latest that the rows and
    // bounds allow. Its one optimum is the earliest starts, an optimum of
    // the model itself (the earliest starts are each as early as a start can
    // be, and no objective term is negative), and its bounds cut off no
    // solution. The solver's presolve, which otherwise walks the chains of
    // rows from the bounds, a bound a step, paying for each step with the
    // whole program and recursing a level, finds no bound left to tighten:
    // on a long chain at its least latency that walk ran out of stack or
    // ended in a proof of infeasibility.
    CoinModel solverModel(const std::vector<int>& earliest) const;

    // Whether the starts meet every row and column bound.
    bool satisfiedBy(const std::vector<double>& starts) const;
    // Each start as early as the rows allow: no later than in any solution,
    // so within every upper bound whenever a solution exists. None when the
    // rows themselves allow no solution (a cycle of positive delay).
    std::optional<std::vector<int>> earliestStarts() const;

private:
    struct Row {
        int later;
        int earlier;
        double delay;
    };
    // A row as addRow takes it.
    struct GivenRow {
        int a, b;
        double coefficientA, coefficientB, lower, upper;
    };
    // A start that no bound reaches.
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    std::optional<std::vector<double>> longestPaths(std::vector<double> value, bool backward) const;

    std::vector<Row> mRows;
    std::vector<GivenRow> mGivenRows;
    std::vector<double> mColumnUpper;
    std::vector<double> mObjective;
    bool mMinimise = false;
};

// One solve of one program: its own copy of the model and a new solver,
// quiet; the solver goes first when it ends.
class ILPSolve {
public:
    explicit ILPSolve(const CoinModel& model);
    ~ILPSolve();
    ILPSolve(const ILPSolve&) = delete;
    ILPSolve& operator=(const ILPSolve&) = delete;

    OsiSymSolverInterface& solver() { return *mSolver; }

private:
    CoinModel mModel;
    std::unique_ptr<OsiSymSolverInterface> mSolver;
};

class BasicSchedulerImpl {
public:
    enum FailureReason {
        UNSCHEDULABLE_WITHIN_LATENCY = 0,
        UNSCHEDULABLE_SAMPLE_WRITE = 1,
        UNSCHEDULABLE_WITH_FU_CONSTRAINTS = 2,
    };

    BasicSchedulerImpl(const InputDescription& description, const InputVariableLatencyInfo& latencyInfo,
                       int numChannels, int programLength, int maxLatency, bool hasReadySignal);

    // The unconstrained schedule of the whole graph into `schedule`.
    void generateBasicSchedule(Schedule* schedule) const;
    // The starts of the program's optimum; throws ImpossibleScheduleException
    // with the reason a diagnostic solve finds.
    StartMap generateSimpleSchedule(const std::vector<const Operation*>& ops, const Operation* inputOp,
                                    const Operation* outputOp, int latencyBound) const;
    int addPrecedenceConstraints(SchedulingProgram& program, const ColumnMap& columns,
                                 const std::vector<const Operation*>& ops, const Operation* inputOp,
                                 const Operation* outputOp, int latencyBound) const;
    // Each sample write ends within the period and the program.
    void addSampleWriteBounds(SchedulingProgram& program, const ColumnMap& columns,
                              const std::vector<const Operation*>& ops, int programLength) const;
    // Every write (storage latency included) and read of every other
    // operation, all channels, no later than the program's last cycle.
    void addProgramEndBounds(SchedulingProgram& program, const ColumnMap& columns,
                             const std::vector<const Operation*>& ops) const;
    // The cycles from an operation's start to its last write or read.
    int extentOf(const Operation& op) const;
    // The reason's text; a latency that cannot be met because one
    // operation alone takes longer than the bound names that operation.
    [[noreturn]] void throwImpossibleScheduleException(FailureReason reason) const;
    static std::string failureText(FailureReason reason, LatencyConstraintType constraintType);

    // The one input and the one output operation of the operations.
    static void findInputAndOutput(const std::vector<const Operation*>& ops, const Operation*& inputOp,
                                   const Operation*& outputOp);
    static ColumnMap columnsOf(const std::vector<const Operation*>& ops);
    // Solves the program; false when it has no proven optimum, or when its
    // earliest starts show it has no solution at all. The solution
    // must meet every row and bound once rounded to whole cycles. A start
    // that no objective term pins may come back anywhere above its earliest
    // cycle (even at the solver's infinity): every start is read as the
    // earliest the rows allow, which keeps every row and bound and costs no
    // more than the solver's solution.
    static bool solve(const SchedulingProgram& program, const std::vector<const Operation*>& ops, StartMap& starts);
    // Start, write and read times of every operation, variable and read.
    void fillSchedule(Schedule& schedule, const std::vector<const Operation*>& ops, const StartMap& starts) const;

    int getLatencyBound() const { return mLatencyBound; }
    int getProgramLength() const { return mProgramLength; }

private:
    // The words for the operation of the graph with the longest latency
    // when that latency alone exceeds the bound; empty otherwise.
    std::string slowestOperationText() const;

    const InputDescription& mInputDescription;
    InputVariableLatencyInfo mLatencyInfo;
    int mNumChannels;
    int mLatencyBound;
    int mProgramLength;
    int mLastProgramCycle;
    LatencyConstraintType mLatencyConstraintType;
};

// The unit-constrained scheduler of one graph under one set of bounds and
// storage latencies. The rows that do not depend on the units, and the
// early schedule that orders each unit's operations, are built at its first
// run and kept: the unit search runs one scheduler for binding after
// binding.
class SchedulerImpl {
public:
    using OperationOrdering = std::map<const FuDescription*, std::vector<const Operation*>, FuDescriptionPtrCompare>;

    // `order`, when given, orders each unit's operations by its starts
    // instead of the early schedule of this scheduler's own program.
    SchedulerImpl(const InputDescription& description, const InputVariableLatencyInfo& latencyInfo, int programLength,
                  int numChannels, int maxLatency, bool hasReadySignal, const Schedule* order);

    // A new schedule with the units' rows, or a failed result when none
    // exists.
    SchedulerResults run(const std::vector<const FuDescription*>& units, const FuAllocation& allocation) const;

private:
    // What every run starts from.
    struct UnitFreeProgram {
        std::vector<const Operation*> ops;
        ColumnMap columns;
        SchedulingProgram program;
        StartMap early;
        int unconstrainedLatency;
    };

    const UnitFreeProgram& unitFreeProgram() const;
    void generateSchedule(Schedule* schedule, const std::vector<const FuDescription*>& units,
                          const FuAllocation& allocation) const;
    OperationOrdering generateOperationOrdering(const StartMap& earlyScheduleMap,
                                                const std::vector<const FuDescription*>& units,
                                                const FuAllocation& allocation) const;

    BasicSchedulerImpl mBase;
    const InputDescription& mInputDescription;
    int mNumChannels;
    const Schedule* mOrder;
    mutable std::optional<UnitFreeProgram> mUnitFree;
};

}  // namespace folder
