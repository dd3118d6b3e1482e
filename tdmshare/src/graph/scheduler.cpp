// The schedulers: the integer program of Part rows, its solves and the
// schedules read back from them.
#include "scheduler_impl.h"

#include <tdmshare/graph/sample_delay_splitter.h>
#include <tdmshare/graph/storage_allocation.h>

#include <symphony.h>
#include <OsiSymSolverInterface.hpp>

#include <fileout/interrupt.h>
#include <fsdk/globals.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <tuple>

#include "../common/check.h"

namespace folder {

namespace {

// Finds start cycles for the operations of a folded design by writing the timing rules as
// differences of two starts. BasicSchedulerImpl turns the graph into a SchedulingProgram of
// precedence rows and upper bounds, and SchedulerImpl adds rows that keep operations on a shared
// unit apart. Both go through the same solve, which computes the earliest starts by longest paths
// and has SYMPHONY confirm the program, and both write the result with fillSchedule. An impossible
// program travels as ImpossibleScheduleException, which SchedulerImpl::run turns into a failed
// result and BasicAlgorithmScheduler lets through.
const char* const kSourceFile = "tdmshare/scheduler";

// Half away from zero.
double roundToCycle(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

}  // namespace

// ------------------------------------------------------------ latency information

InputVariableLatencyInfo InputVariableLatencyInfo::zeroFor(const InputDescription& description) {
    // Enters every variable explicitly with 0, because getVariableLatency rejects a variable that
    // is not in the map.
    InputVariableLatencyInfo info;
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables()) info.mVariableLatencyMap[var] = 0;
    return info;
}

int InputVariableLatencyInfo::getVariableLatency(const Variable& var) const {
    const auto it = mVariableLatencyMap.find(var);
    TDMSHARE_REQUIRE(it != mVariableLatencyMap.end(), "it != m_variableLatencyMap.end()");
    return it->second;
}

// ------------------------------------------------------------ the program

SchedulingProgram::SchedulingProgram(int numColumns)
    : mColumnUpper(numColumns, COIN_DBL_MAX), mObjective(numColumns, 0.0) {}

// Each row is kept twice: as given, for the solver, and as "later is at least earlier plus delay",
// for the path computations. For example, start(a) - start(b) <= -6 becomes later b, earlier a,
// delay 6. The return value is the row's index.
int SchedulingProgram::addRow(int a, double coefficientA, int b, double coefficientB, double lower, double upper) {
    const int row = numRows();
    // Coefficients must be +1 and -1 in either order; the longest-path reading of a row holds for
    // nothing else.
    const bool difference = coefficientA == -coefficientB && std::fabs(coefficientA) == 1.0;
    // Exactly one side may be finite. A row with two bounds would need two entries in mRows, and
    // one with none would say nothing.
    const bool oneBound = (lower > -COIN_DBL_MAX) != (upper < COIN_DBL_MAX);
    TDMSHARE_REQUIRE(difference && oneBound, "difference && oneBound");
    mGivenRows.push_back(GivenRow{a, b, coefficientA, coefficientB, lower, upper});
    // +a -b <= u: b >= a - u; +a -b >= l: a >= b + l (and the mirror images).
    const int plus = coefficientA > 0 ? a : b;
    const int minus = coefficientA > 0 ? b : a;
    if (upper < COIN_DBL_MAX)
        mRows.push_back(Row{minus, plus, -upper});
    else
        mRows.push_back(Row{plus, minus, lower});
    return row;
}

// Keeps the smaller of the old and the new bound, so a bound set earlier can shrink here but not
// grow.
void SchedulingProgram::tightenColumnUpper(int column, double upper) {
    if (upper < mColumnUpper[column]) setColumnUpper(column, upper);
}

// Compares without a tolerance, so a solver's values have to be rounded to whole cycles before
// they are passed in.
bool SchedulingProgram::satisfiedBy(const std::vector<double>& starts) const {
    for (std::size_t column = 0; column < starts.size(); ++column)
        if (starts[column] < 0 || starts[column] > mColumnUpper[column]) return false;
    for (const Row& row : mRows)
        if (starts[row.later] - starts[row.earlier] < row.delay) return false;
    return true;
}

// The longest paths over the rows from the initial values, in topological
// order: each row's far end at least its near end plus the delay, forward
// (far the later start) or backward (far the earlier, values negated).
// Rows in a cycle (none of positive weight when a solution exists) are
// relaxed until they settle; none when they do not.
std::optional<std::vector<double>> SchedulingProgram::longestPaths(std::vector<double> value, bool backward) const {
    // With rows a to b of 6, b to c of 6 and a to c of 3, zeros give 0, 6 and 12 going forward.
    // Going backward from an upper bound of 20 on c, the value -20 becomes -14 at b and -8 at a,
    // so their latest starts are 14 and 8.
    const std::size_t n = value.size();
    const auto nearOf = [backward](const Row& row) { return backward ? row.later : row.earlier; };
    const auto farOf = [backward](const Row& row) { return backward ? row.earlier : row.later; };
    std::vector<std::vector<const Row*>> outgoing(n);
    std::vector<int> pending(n, 0);
    // Two rows between the same pair count twice in pending and also appear twice in outgoing, so
    // the count still reaches zero.
    for (const Row& row : mRows) {
        outgoing[nearOf(row)].push_back(&row);
        ++pending[farOf(row)];
    }
    std::vector<int> ready;
    for (std::size_t c = 0; c < n; ++c)
        if (pending[c] == 0) ready.push_back(static_cast<int>(c));
    std::size_t settled = 0;
    while (!ready.empty()) {
        const int c = ready.back();
        ready.pop_back();
        ++settled;
        // A column is taken from ready after its last incoming row has been applied, so its value
        // is final and one visit to each outgoing row is enough.
        for (const Row* row : outgoing[c]) {
            const int far = farOf(*row);
            value[far] = std::max(value[far], value[c] + row->delay);
            if (--pending[far] == 0) ready.push_back(far);
        }
    }
    // Columns on a cycle, and those reached only through one, do not get to zero pending and are
    // left for the relaxation below.
    bool changed = settled < n;
    // A longest path without a repeated column has at most n - 1 rows, so values that still change
    // in the last of these n + 1 passes come from a cycle of positive weight, which no starts can
    // satisfy.
    for (std::size_t pass = 0; changed && pass <= n; ++pass) {
        changed = false;
        for (const Row& row : mRows)
            if (value[nearOf(row)] + row.delay > value[farOf(row)]) {
                value[farOf(row)] = value[nearOf(row)] + row.delay;
                changed = true;
            }
    }
    if (changed) return std::nullopt;
    return value;
}

// The least solution of the rows when starts may not be negative: no valid schedule starts any
// operation sooner. Column upper bounds play no part, so the caller has to test them with
// satisfiedBy.
std::optional<std::vector<int>> SchedulingProgram::earliestStarts() const {
    const std::optional<std::vector<double>> start = longestPaths(std::vector<double>(mColumnUpper.size(), 0.0), false);
    if (!start) return std::nullopt;
    return std::vector<int>(start->begin(), start->end());
}

// Expects the result of earliestStarts for this same program. Each column's range is narrowed to
// the span between its earliest and latest start before the solver sees it.
CoinModel SchedulingProgram::solverModel(const std::vector<int>& earliest) const {
    CoinModel model;
    const int columns = static_cast<int>(mColumnUpper.size());
    for (int column = 0; column < columns; ++column) {
        model.setColumnLower(column, 0.0);
        model.setColumnIsInteger(column, true);
    }
    // The solver gets the rows in the form they were added, with only the finite side set.
    for (int row = 0; row < numRows(); ++row) {
        const GivenRow& given = mGivenRows[row];
        model.setElement(row, given.a, given.coefficientA);
        model.setElement(row, given.b, given.coefficientB);
        if (given.lower > -COIN_DBL_MAX) model.setRowLower(row, given.lower);
        if (given.upper < COIN_DBL_MAX) model.setRowUpper(row, given.upper);
    }
    if (mMinimise) model.setOptimizationDirection(1.0);
    // The latest starts: the longest paths back from the upper bounds, as
    // negated values; a start that no bound reaches stays unbounded.
    std::vector<double> negatedUpper(mColumnUpper.size());
    for (std::size_t c = 0; c < negatedUpper.size(); ++c)
        negatedUpper[c] = mColumnUpper[c] < COIN_DBL_MAX ? -mColumnUpper[c] : -kUnbounded;
    const std::optional<std::vector<double>> negatedLatest = longestPaths(negatedUpper, true);
    // Going backward turns every cycle round but keeps its total weight, so this settles whenever
    // the forward pass that produced the earliest starts did.
    TDMSHARE_REQUIRE(negatedLatest, "negatedLatest");
    for (int column = 0; column < columns; ++column) {
        // A column without a weight of its own gets a small one, 0.25 each with four columns. With
        // every weight positive, any slack in a start costs something, and the minimum lies at the
        // earliest starts.
        model.setColumnObjective(column, mObjective[column] == 0 ? 1.0 / columns : mObjective[column]);
        // Replaces the lower bound of 0 set in the first loop.
        model.setColumnLower(column, earliest[column]);
        if ((*negatedLatest)[column] > -kUnbounded) model.setColumnUpper(column, -(*negatedLatest)[column]);
    }
    return model;
}

// ------------------------------------------------------------ one solve

namespace {

// The solver of one solve. Osi asks a solver for its warm start before it
// loads a program, to keep it; SYMPHONY answers one that has none with a
// line on standard output whatever its verbosity. A new solver has none.
class NewSolver final : public OsiSymSolverInterface {
public:
    using OsiSymSolverInterface::getWarmStart;
    CoinWarmStart* getWarmStart() const override { return nullptr; }
};

}  // namespace

// The solver loads from the member because loadFromCoinModel takes its model by non-const
// reference, which the parameter cannot give.
ILPSolve::ILPSolve(const CoinModel& model) : mModel(model), mSolver(std::make_unique<NewSolver>()) {
    mSolver->messageHandler()->setLogLevel(0);
    sym_environment* env = mSolver->getSymphonyEnvironment();
    // Has to come before the parameters below, since it would put them back to their default
    // values.
    sym_set_defaults(env);
    sym_set_int_param(env, "verbosity", -2);
    // Every row is a difference of two starts, so the relaxation's optimum is
    // integral and the first solution found is optimal: a local search around
    // it finds nothing better, at a cost that grew with the square of a long
    // program's size.
    sym_set_int_param(env, "ls_enabled", FALSE);
    // Each start comes bounded by the earliest and the latest its rows
    // allow (SchedulingProgram::solverModel), which leaves the presolve
    // nothing to find; its work grew with the square of the program's size,
    // a quarter of the console's on a filter of 1,429 taps at a factor of 64.
    sym_set_int_param(env, "prep_level", -1);
    // The return value counts the errors found in the model; one that does not load completely
    // must not be solved.
    const int errors = mSolver->loadFromCoinModel(mModel, false);
    TDMSHARE_REQUIRE(errors == 0, "errors == 0");
}

// Lets go of the solver in the body, hence before the model member is destroyed, whatever order
// the two are declared in.
ILPSolve::~ILPSolve() { mSolver.reset(); }

// ------------------------------------------------------------ the unconstrained scheduler

BasicSchedulerImpl::BasicSchedulerImpl(const InputDescription& description, const InputVariableLatencyInfo& latencyInfo,
                                       int numChannels, int programLength, int maxLatency, bool hasReadySignal)
    : mInputDescription(description),
      mLatencyInfo(latencyInfo),
      mNumChannels(numChannels),
      mLatencyBound(maxLatency < programLength - 1 ? maxLatency : programLength - 1),
      mProgramLength(programLength),
      mLastProgramCycle(lastProgramCycle(programLength, hasReadySignal)),
      mLatencyConstraintType(maxLatency < programLength - 1 ? USER_LATENCY_CONSTRAINT
                                                            : SAMPLE_PERIOD_LATENCY_CONSTRAINT) {}

// Insists on exactly one input block and one output block: a second one trips the check as it is
// met, a missing one after the loop. The results may be used without a null test.
void BasicSchedulerImpl::findInputAndOutput(const std::vector<const Operation*>& ops, const Operation*& inputOp,
                                            const Operation*& outputOp) {
    inputOp = nullptr;
    outputOp = nullptr;
    for (const Operation* op : ops) {
        const fsdk::PureValueRef& blockType = op->getOpType().getBlockTypeRef();
        if (blockType == fsdk::A_INPUT_BLOCK) {
            TDMSHARE_REQUIRE(inputOp == NULL, "inputOp == NULL");
            inputOp = op;
        } else if (blockType == fsdk::A_OUTPUT_BLOCK) {
            TDMSHARE_REQUIRE(outputOp == NULL, "outputOp == NULL");
            outputOp = op;
        }
    }
    TDMSHARE_REQUIRE(inputOp != NULL, "inputOp != NULL");
    TDMSHARE_REQUIRE(outputOp != NULL, "outputOp != NULL");
}

// An operation's column is its position in the list. solve maps column i back to ops[i], so the
// columns, the program and the solve must share one list in one order.
ColumnMap BasicSchedulerImpl::columnsOf(const std::vector<const Operation*>& ops) {
    ColumnMap columns;
    for (std::size_t i = 0; i < ops.size(); ++i) columns[ops[i]] = static_cast<int>(i);
    return columns;
}

void BasicSchedulerImpl::generateBasicSchedule(Schedule* schedule) const {
    const std::vector<const Operation*> ops = mInputDescription.getOperationsConst();
    const Operation* inputOp;
    const Operation* outputOp;
    findInputAndOutput(ops, inputOp, outputOp);
    const StartMap starts = generateSimpleSchedule(ops, inputOp, outputOp, mLatencyBound);
    // The latency recorded here is the cycle in which the output operation starts; that
    // operation's own latency is not added.
    schedule->setUnconstrainedLatency(starts.at(outputOp));
    schedule->setNumChannels(mNumChannels);
    fillSchedule(*schedule, ops, starts);
}

// Builds the whole program and returns its starts, or throws with a reason. The second solve runs
// only after a failure, so a design that fits pays for one.
StartMap BasicSchedulerImpl::generateSimpleSchedule(const std::vector<const Operation*>& ops, const Operation* inputOp,
                                                    const Operation* outputOp, int latencyBound) const {
    const ColumnMap columns = columnsOf(ops);
    SchedulingProgram program(static_cast<int>(ops.size()));
    const int numGeneratedConstraints =
        addPrecedenceConstraints(program, columns, ops, inputOp, outputOp, latencyBound);
    TDMSHARE_REQUIRE(numGeneratedConstraints != 0, "numGeneratedConstraints != 0");
    addProgramEndBounds(program, columns, ops);
    // Without the sample-write bounds, to tell the reasons apart.
    const SchedulingProgram diagnostic = program;
    addSampleWriteBounds(program, columns, ops, mProgramLength);
    StartMap starts;
    if (solve(program, ops, starts)) return starts;
    StartMap unused;
    // If the program succeeds once the write bounds are left out, those bounds are to blame;
    // otherwise the design does not fit even without them.
    throwImpossibleScheduleException(solve(diagnostic, ops, unused) ? UNSCHEDULABLE_SAMPLE_WRITE
                                                                    : UNSCHEDULABLE_WITHIN_LATENCY);
}

// Adds the rows that follow from the connections, together with the bounds on the input and output
// operations and the objective. The unit-constrained scheduler calls it too, so a change here
// reaches both.
int BasicSchedulerImpl::addPrecedenceConstraints(SchedulingProgram& program, const ColumnMap& columns,
                                                 const std::vector<const Operation*>& ops, const Operation* inputOp,
                                                 const Operation* outputOp, int latencyBound) const {
    const int firstRow = program.numRows();
    // With the lower limit of 0 this pins the input operation to cycle 0, from which all other
    // starts are counted.
    program.setColumnUpper(columns.at(inputOp), 0.0);
    std::vector<const Operation*> sampleReads, sampleWrites;
    for (const Operation* op : ops) {
        if (SampleDelaySplitter::isSampleReadOpType(op->getOpType())) {
            sampleReads.push_back(op);
            sampleWrites.push_back(op->getDriverList(0).front().getOpPortPair().first);
            // A read gets no ordinary row after its write. In an accumulator, write to read to
            // adder to write would then be a cycle of positive weight with no solution; the
            // reversed row added further down breaks it.
            continue;
        }
        for (int port = 0; port < op->numInputs(); ++port)
            for (const ConnectionSpecification& connection : op->getInputConnectionList(port)) {
                int w = 0;
                // A connection can carry several variables and the slowest decides; with no reads
                // on the connection the wait stays 0.
                for (const VariableRead& read : mInputDescription.getVariableReadsInConnection(connection)) {
                    const Variable var = read.getVariable();
                    w = std::max(w, mLatencyInfo.getVariableLatency(var) +
                                        (mLatencyInfo.mDualMemVariableSet.count(var) ? 1 : 0));
                }
                const TerminalSpecification out = connection.getOutputSpecification();
                const TerminalSpecification in = connection.getInputSpecification();
                const Operation* driver = out.getOpPortPair().first;
                // Take latency 6, w = 3, output base channel 2 and input base channel 0: the bound
                // is 0 - 6 - 3 - 2 = -11, so the operation starts at least 11 cycles after its
                // driver. Channel 2 leaves the driver two cycles after channel 0, and the reader
                // wants it as its first.
                const int driverLatency = driver->getOpType().getLatency();
                // start(op) >= start(driver) + latency + w + (outBase - inBase)
                program.addRow(columns.at(driver), 1.0, columns.at(op), -1.0, -COIN_DBL_MAX,
                               in.getBaseChannelNum() - driverLatency - w - out.getBaseChannelNum());
            }
    }
    for (const Operation* read : sampleReads) {
        const Operation* writer = read->getDriver(0, 0).getOpPortPair().first;
        // Says start(read) <= start(writer) - 1: the read begins at least one cycle before the
        // write that feeds it, and so takes the value stored a sample period earlier.
        program.addRow(columns.at(writer), -1.0, columns.at(read), 1.0, -COIN_DBL_MAX, -1.0);
    }
    program.setColumnUpper(columns.at(outputOp), latencyBound);
    program.setColumnObjective(columns.at(outputOp), 1.0);
    // All reads together weigh as much as the output operation, and so do all writes: four reads
    // get 0.25 each. Without sample delays the loops do not run and nothing is divided by zero.
    for (const Operation* read : sampleReads)
        program.setColumnObjective(columns.at(read), 1.0 / static_cast<double>(sampleReads.size()));
    for (const Operation* write : sampleWrites)
        program.setColumnObjective(columns.at(write), 1.0 / static_cast<double>(sampleWrites.size()));
    program.setMinimise();
    return program.numRows() - firstRow;
}

// Bounds the sample writes, which addProgramEndBounds leaves out. Keeping them apart is what lets
// generateSimpleSchedule name the sample writes as the reason for a failure.
void BasicSchedulerImpl::addSampleWriteBounds(SchedulingProgram& program, const ColumnMap& columns,
                                              const std::vector<const Operation*>& ops, int programLength) const {
    for (const Operation* op : ops) {
        const OperationType type = op->getOpType();
        if (!SampleDelaySplitter::isSampleWriteOpType(type)) continue;
        if (programLength < type.getLatency())
            throw ImpossibleScheduleException(
                "modulo length less than length of single write operation. This should never occur in sane designs");
        // With a program length of 64 and a latency of 6 the last start is 57. At a length of 6
        // the bound is -1, which no start meets, so the program fails in solve and not here.
        program.setColumnUpper(columns.at(op), programLength - type.getLatency() - 1);
        // The end of the program can be stricter. Without a ready signal the last cycle for 64 is
        // 62; a write whose last variable is on channel 3 with no storage latency extends 9
        // cycles, which lowers the bound to 53.
        program.tightenColumnUpper(columns.at(op), mLastProgramCycle - extentOf(*op));
    }
}

// The distance from an operation's start to the last cycle in which it writes a variable or reads
// one. It uses the same sums as fillSchedule, so a start bounded by it keeps every time written
// there within the program; change both together.
int BasicSchedulerImpl::extentOf(const Operation& op) const {
    int extent = 0;
    const int latency = op.getOpType().getLatency();
    for (const Variable& var : op.getVariables())
        extent = std::max(extent, latency + mLatencyInfo.getVariableLatency(var) + var.getChannelNum());
    for (int port = 0; port < op.numInputs(); ++port)
        for (const VariableRead& read : mInputDescription.getVariableReadsFromInPort(&op, port))
            extent = std::max(extent, read.getReadingChannelNum());
    return extent;
}

// Has to follow addPrecedenceConstraints, which sets the bounds of the input and output operations
// outright; tightening leaves whichever limit is smaller. Sample writes are skipped so that the
// diagnostic program stays free of their limits.
void BasicSchedulerImpl::addProgramEndBounds(SchedulingProgram& program, const ColumnMap& columns,
                                             const std::vector<const Operation*>& ops) const {
    for (const Operation* op : ops)
        if (!SampleDelaySplitter::isSampleWriteOpType(op->getOpType()))
            program.tightenColumnUpper(columns.at(op), mLastProgramCycle - extentOf(*op));
}

namespace {

// Unguarded, as the folder's other process-wide state: one thread folds.
double gSolverSeconds = 0;

// SYMPHONY takes SIGINT for a question of its own on standard input while it
// solves, and keeps it: the process's own disposition is put back after the
// solve, and an interrupt meanwhile waits for the solve's end, so that it
// ends the run as the process handles it (its clean-up included).
class SolverSignals {
public:
    SolverSignals() { ::sigaction(SIGINT, nullptr, &mSaved); }
    ~SolverSignals() { ::sigaction(SIGINT, &mSaved, nullptr); }
    SolverSignals(const SolverSignals&) = delete;
    SolverSignals& operator=(const SolverSignals&) = delete;

private:
    // As a member it is constructed before the constructor's body reads the disposition and
    // destroyed after the destructor's body has put it back. An interrupt that was held is
    // therefore let go only when the process's own handling is in place again.
    const fileout::InterruptsHeld mHeld;
    struct sigaction mSaved {};
};

}  // namespace

// The sum over all solves that reached the solver, including the building of their models and
// those that ended without an optimum. Programs refused by the earliest-start test add nothing.
double schedulerSolverSeconds() { return gSolverSeconds; }

// Gives false when the program has no solution and then leaves starts untouched. On success the
// starts handed back are the earliest ones; the solver's values serve to confirm the program.
bool BasicSchedulerImpl::solve(const SchedulingProgram& program, const std::vector<const Operation*>& ops,
                               StartMap& starts) {
    // The least solution of the rows: when it breaks a bound, or the rows
    // allow none, neither does the program.
    const std::optional<std::vector<int>> earliest = program.earliestStarts();
    // No solution can have a start below its earliest one, so an upper bound that the earliest
    // start breaks is broken by every other solution as well, and the solver need not run.
    if (!earliest || !program.satisfiedBy(std::vector<double>(earliest->begin(), earliest->end()))) return false;
    std::vector<double> solution;
    {
        const SolverSignals signals;
        const auto start = std::chrono::steady_clock::now();
        ILPSolve ilp(program.solverModel(*earliest));
        ilp.solver().initialSolve();
        // Added before the optimum is tested, so an unsuccessful solve counts as well.
        gSolverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ilp.solver().isProvenOptimal()) return false;
        // The array belongs to the solver and goes with it at the end of this block, hence the
        // copy.
        const double* values = ilp.solver().getColSolution();
        for (std::size_t i = 0; i < ops.size(); ++i) solution.push_back(roundToCycle(values[i]));
    }
    // Rounding takes the solver's noise; a solution that still breaks a row
    // or a bound is the solver's fault and is not moved into place.
    TDMSHARE_REQUIRE(program.satisfiedBy(solution), "program.satisfiedBy(solution)");
    for (std::size_t i = 0; i < ops.size(); ++i) starts[ops[i]] = (*earliest)[i];
    return true;
}

// Turns starts into the times of single events. An operation starting at 10 with latency 6 writes
// its channel 3 variable, stored with latency 2, at 10 + 6 + 2 + 3 = 21, and reads channel 3 at
// 13, since reads wait for neither latency.
void BasicSchedulerImpl::fillSchedule(Schedule& schedule, const std::vector<const Operation*>& ops,
                                      const StartMap& starts) const {
    for (const Operation* op : ops) {
        const int t = starts.at(op);
        const int latency = op->getOpType().getLatency();
        schedule.setScheduleTime(*op, t);
        for (const Variable& var : op->getVariables())
            schedule.setVariableWriteTime(var,
                                          t + latency + mLatencyInfo.getVariableLatency(var) + var.getChannelNum());
        for (int port = 0; port < op->numInputs(); ++port)
            for (const VariableRead& read : mInputDescription.getVariableReadsFromInPort(op, port))
                schedule.setVariableReadOpTime(read, t + read.getReadingChannelNum());
    }
}

// The constraint type matters only for the first reason. It records whether the latency bound came
// from the user's limit or from the program length less one, the smaller of the two being used;
// when they are equal it counts as the sample period.
std::string BasicSchedulerImpl::failureText(FailureReason reason, LatencyConstraintType constraintType) {
    switch (reason) {
        case UNSCHEDULABLE_WITHIN_LATENCY:
            if (constraintType == USER_LATENCY_CONSTRAINT)
                return "Unable to meet the latency constraint specified on the ALU Folding Block. To get the design "
                       "to schedule please increase the latency constraint.";
            TDMSHARE_REQUIRE(constraintType == SAMPLE_PERIOD_LATENCY_CONSTRAINT,
                             "m_latencyConstraintType == SAMPLE_PERIOD_LATENCY_CONSTRAINT");
            return "Unable to complete the schedule for the Tdmshare within one data sample period. Unless the "
                   "sample rate is lowered, the design will not schedule.";
        case UNSCHEDULABLE_SAMPLE_WRITE:
            return "Unable to complete the schedule for the Tdmshare within one data sample period. Specifically "
                   "the Tdmshare was unable to write a result into a sample delay within the data sample period, "
                   "even though it was able to calculate the overall output within this time. Unless the sample "
                   "rate is lowered, the design will not schedule.";
        case UNSCHEDULABLE_WITH_FU_CONSTRAINTS:
            return "Unable to schedule the design with the Tdmshare. It was possible to schedule the design "
                   "without any constraints on on functional unit allocation, but not with them. It may be "
                   "possible to schedule the design if the latency constraint is increased or the data sample "
                   "rate is lowered";
    }
    // Each case returns, so this is reached only by a value outside the three reasons.
    TDMSHARE_UNREACHABLE();
}

std::string BasicSchedulerImpl::slowestOperationText() const {
    // A sample delay's read and write take the storage's fixed time, which
    // the period's text covers; a unit's time grows with its inputs (a
    // multiplier's by a cycle for every multiplier block the wider spans).
    const Operation* slowest = nullptr;
    for (const Operation* op : mInputDescription.getOperationsConst()) {
        const OperationType& type = op->getOpType();
        if (SampleDelaySplitter::isSampleReadOpType(type) || SampleDelaySplitter::isSampleWriteOpType(type)) continue;
        // The comparison is strict, so among equally slow operations the first in the list is
        // named.
        if (!slowest || type.getLatency() > slowest->getOpType().getLatency()) slowest = op;
    }
    // Nothing is added when no single operation exceeds the bound, since the trouble then lies in
    // a path of several. A latency equal to the bound is not reported either.
    if (!slowest || slowest->getOpType().getLatency() <= mLatencyBound) return "";
    const OperationType& type = slowest->getOpType();
    std::string widths;
    // Three inputs read as "18, 18 and 48", two as "18 and 25", and one as its width alone.
    for (int input = 0; input < type.getNumInputs(); ++input)
        widths += (input == 0                         ? ""
                   : input + 1 == type.getNumInputs() ? " and "
                                                      : ", ") +
                  std::to_string(type.getInputBitWidth(input));
    return " The operation \"" + slowest->getName() + "\" (" + type.getBlockTypeRef()->toString() + ", inputs of " +
           widths + " bits) alone takes " + std::to_string(type.getLatency()) + " cycles, more than the " +
           std::to_string(mLatencyBound) + " cycles the constraint allows.";
}

void BasicSchedulerImpl::throwImpossibleScheduleException(FailureReason reason) const {
    std::string text = failureText(reason, mLatencyConstraintType);
    if (reason == UNSCHEDULABLE_WITHIN_LATENCY) text += slowestOperationText();
    throw ImpossibleScheduleException(text);
}

// A folding factor of 64 gives 62, or 61 with a ready signal. At a factor of 1 the result is
// negative, so not even a start at cycle 0 fits.
int lastProgramCycle(int foldingFactor, bool hasReadySignal) { return foldingFactor - 2 - (hasReadySignal ? 1 : 0); }

BasicAlgorithmScheduler::BasicAlgorithmScheduler(const InputDescription& description, int numChannels,
                                                 int foldingFactor, int maxLatency, bool hasReadySignal)
    : mImpl(std::make_unique<BasicSchedulerImpl>(description, InputVariableLatencyInfo::zeroFor(description),
                                                 numChannels, foldingFactor, maxLatency, hasReadySignal)) {}

BasicAlgorithmScheduler::~BasicAlgorithmScheduler() = default;

// Does not return a null schedule: a design that cannot be scheduled leaves as
// ImpossibleScheduleException, unlike the unit-constrained schedulers, which return a failed
// result.
std::unique_ptr<Schedule> BasicAlgorithmScheduler::generateSchedule() {
    auto schedule = std::make_unique<Schedule>();
    mImpl->generateBasicSchedule(schedule.get());
    return schedule;
}

// ------------------------------------------------------------ results

SchedulerResults SchedulerResults::FailedSchedulerResults() { return SchedulerResults(nullptr, false); }

// Takes over the schedule and holds it in a shared_ptr, so copies of the result refer to one and
// the same schedule.
SchedulerResults SchedulerResults::SuccessfulSchedulerResults(std::unique_ptr<Schedule> schedule) {
    TDMSHARE_REQUIRE(schedule != NULL, "schedule != NULL");
    return SchedulerResults(std::shared_ptr<Schedule>(std::move(schedule)), true);
}

// Asking a failed result for its schedule trips the check, so callers must test for success first.
// The pointer stays owned by the results and is valid as long as one of them holds the schedule.
Schedule* SchedulerResults::getSchedule() {
    TDMSHARE_REQUIRE(mHasPassed && mSchedule != NULL, "m_hasPassed && m_schedule != NULL");
    return mSchedule.get();
}

const Schedule* SchedulerResults::getSchedule() const {
    TDMSHARE_REQUIRE(mHasPassed && mSchedule != NULL, "m_hasPassed && m_schedule != NULL");
    return mSchedule.get();
}

// ------------------------------------------------------------ the unit-constrained schedulers

SchedulerImpl::SchedulerImpl(const InputDescription& description, const InputVariableLatencyInfo& latencyInfo,
                             int programLength, int numChannels, int maxLatency, bool hasReadySignal,
                             const Schedule* order)
    : mBase(description, latencyInfo, numChannels, programLength, maxLatency, hasReadySignal),
      mInputDescription(description),
      mNumChannels(numChannels),
      mOrder(order) {}

// Fixes the sequence on each unit by early start, then by identifier. Operations 9, 3 and 7 with
// early starts 4, 4 and 2 are taken as 7, 3, 9, the same in every run.
SchedulerImpl::OperationOrdering SchedulerImpl::generateOperationOrdering(
    const StartMap& earlyScheduleMap, const std::vector<const FuDescription*>& units,
    const FuAllocation& allocation) const {
    const FuAllocationReverse reverse(mInputDescription, allocation);
    OperationOrdering ordering;
    for (const FuDescription* unit : units) {
        std::vector<std::tuple<int, int, const Operation*>> keys;
        for (const Operation* op : reverse.getAllocatedOperations(unit)) {
            const auto timestepIt = earlyScheduleMap.find(op);
            TDMSHARE_REQUIRE(timestepIt != earlyScheduleMap.end(), "timestepIt != earlyScheduleMap.end()");
            keys.emplace_back(timestepIt->second, op->getUniqueIdentifier(), op);
        }
        // Identifiers are unique in a graph: the address never decides.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return std::make_pair(std::get<0>(a), std::get<1>(a)) < std::make_pair(std::get<0>(b), std::get<1>(b));
        });
        // A unit without operations gets an empty list, for which the row loop in generateSchedule
        // does nothing.
        std::vector<const Operation*>& ops = ordering[unit];
        for (const auto& key : keys) ops.push_back(std::get<2>(key));
    }
    return ordering;
}

// Built on the first call and kept, since nothing in it depends on the allocation; later runs add
// only their unit rows. If the building throws, nothing is kept and the next call starts again.
const SchedulerImpl::UnitFreeProgram& SchedulerImpl::unitFreeProgram() const {
    if (mUnitFree) return *mUnitFree;
    std::vector<const Operation*> ops = mInputDescription.getOperationsConst();
    const Operation* inputOp;
    const Operation* outputOp;
    BasicSchedulerImpl::findInputAndOutput(ops, inputOp, outputOp);
    ColumnMap columns = BasicSchedulerImpl::columnsOf(ops);
    SchedulingProgram program(static_cast<int>(ops.size()));
    mBase.addPrecedenceConstraints(program, columns, ops, inputOp, outputOp, mBase.getLatencyBound());
    // These two calls bound different operations, writes here and the rest below, so their order
    // does not matter; both need the columns and bounds set above.
    mBase.addSampleWriteBounds(program, columns, ops, mBase.getProgramLength());
    mBase.addProgramEndBounds(program, columns, ops);
    StartMap early;
    int unconstrainedLatency = 0;
    if (mOrder) {
        // The early program is this one without the unit rows; its solution
        // starts every operation at the earliest its rows allow.
        const std::optional<std::vector<int>> earliest = program.earliestStarts();
        TDMSHARE_REQUIRE(earliest, "earliestStartsSettle");
        // The given schedule supplies the sequence for the units, which saves a solve. Its times
        // only order the operations; they do not bind the new starts.
        for (const Operation* op : ops) early[op] = mOrder->getScheduleTime(*op);
        // The earliest starts ignore upper bounds, so the output may lie beyond the limit: an
        // earliest start of 45 with a bound of 40 is recorded as 40.
        unconstrainedLatency = std::min((*earliest)[columns.at(outputOp)], mBase.getLatencyBound());
    } else {
        early = mBase.generateSimpleSchedule(ops, inputOp, outputOp, mBase.getLatencyBound());
        unconstrainedLatency = early.at(outputOp);
    }
    // The locals are moved from here, so this has to stay the last use of them.
    mUnitFree.emplace(UnitFreeProgram{std::move(ops), std::move(columns), std::move(program), std::move(early),
                                      unconstrainedLatency});
    return *mUnitFree;
}

void SchedulerImpl::generateSchedule(Schedule* schedule, const std::vector<const FuDescription*>& units,
                                     const FuAllocation& allocation) const {
    const UnitFreeProgram& unitFree = unitFreeProgram();
    schedule->setUnconstrainedLatency(unitFree.unconstrainedLatency);
    const OperationOrdering ordering = generateOperationOrdering(unitFree.early, units, allocation);
    // A copy, because the rows added below belong to this allocation alone and must not get into
    // the cached program.
    SchedulingProgram program = unitFree.program;
    // A unit takes a new operation once the previous one has issued all its
    // channels.
    for (const FuDescription* unit : units) {
        const auto entry = ordering.find(unit);
        if (entry == ordering.end()) continue;
        const std::vector<const Operation*>& onUnit = entry->second;
        // Neighbours are enough: with 4 channels, B starts at least 4 after A and C at least 4
        // after B, which already puts C 8 after A. The sequence is settled beforehand, so a
        // failure means that this order does not fit, not that no order would.
        for (std::size_t k = 1; k < onUnit.size(); ++k)
            program.addRow(unitFree.columns.at(onUnit[k - 1]), -1.0, unitFree.columns.at(onUnit[k]), 1.0, mNumChannels,
                           COIN_DBL_MAX);
    }
    const int nextConstraintNum = program.numRows();
    TDMSHARE_REQUIRE(nextConstraintNum != 0, "nextConstraintNum != 0");
    StartMap starts;
    if (!BasicSchedulerImpl::solve(program, unitFree.ops, starts))
        mBase.throwImpossibleScheduleException(BasicSchedulerImpl::UNSCHEDULABLE_WITH_FU_CONSTRAINTS);
    schedule->setNumChannels(mNumChannels);
    mBase.fillSchedule(*schedule, unitFree.ops, starts);
}

// Only an impossible schedule becomes a failed result; other exceptions, such as those of failed
// checks, pass through. The partly filled schedule is discarded with its unique_ptr.
SchedulerResults SchedulerImpl::run(const std::vector<const FuDescription*>& units,
                                    const FuAllocation& allocation) const {
    auto schedule = std::make_unique<Schedule>();
    try {
        generateSchedule(schedule.get(), units, allocation);
    } catch (const ImpossibleScheduleException&) {
        return SchedulerResults::FailedSchedulerResults();
    }
    return SchedulerResults::SuccessfulSchedulerResults(std::move(schedule));
}

FuConstrainedScheduler::FuConstrainedScheduler(const InputDescription& description,
                                               const std::vector<const FuDescription*>& units,
                                               const FuAllocation& allocation, int foldingFactor, int numChannels,
                                               int maxLatency, bool hasReadySignal, const Schedule* order)
    : mImpl(std::make_unique<SchedulerImpl>(description, InputVariableLatencyInfo::zeroFor(description), foldingFactor,
                                            numChannels, maxLatency, hasReadySignal, order)),
      mUnits(units),
      mAllocation(allocation) {}

FuConstrainedScheduler::~FuConstrainedScheduler() = default;

// Repeated calls reuse the unit-free program held by mImpl. Variable latencies are all 0 in this
// scheduler; Scheduler below takes them from the storage types.
SchedulerResults FuConstrainedScheduler::runScheduler() { return mImpl->run(mUnits, mAllocation); }

namespace {

// Gives every variable the latency of its storage type, so that writes are timed for the storage
// chosen and the precedence rows wait for it.
InputVariableLatencyInfo storageLatencies(const InputDescription& description,
                                          const StorageTypeAllocation& storageTypes) {
    InputVariableLatencyInfo info;
    for (const Operation* op : description.getOperationsConst())
        for (const Variable& var : op->getVariables()) {
            const StorageImplementationType type = storageTypes.getStorageType(var);
            info.mVariableLatencyMap[var] = getSiTypeLatency(type);
            // Members of this set cost a reader one more cycle in addPrecedenceConstraints. The
            // write time in fillSchedule and the extent in extentOf do not include that cycle.
            if (type == STORAGE_DUAL_MEM) info.mDualMemVariableSet.insert(var);
        }
    return info;
}

}  // namespace

Scheduler::Scheduler(const InputDescription& description, const std::vector<const FuDescription*>& units,
                     const FuAllocation& allocation, const StorageTypeAllocation& storageTypes, int foldingFactor,
                     int numChannels, int maxLatency, bool hasReadySignal, const Schedule* order)
    : mImpl(std::make_unique<SchedulerImpl>(description, storageLatencies(description, storageTypes), foldingFactor,
                                            numChannels, maxLatency, hasReadySignal, order)),
      mUnits(units),
      mAllocation(allocation) {}

Scheduler::~Scheduler() = default;

SchedulerResults Scheduler::runScheduler() { return mImpl->run(mUnits, mAllocation); }

}  // namespace folder
