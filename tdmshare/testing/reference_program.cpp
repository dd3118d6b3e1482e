/*
 * States the scheduling problem as an integer program and checks schedules against it. The
 * constructor turns the graph into rows of the form later start minus earlier start is at least a
 * delay, with upper bounds on the starts and objective weights. That one model serves both
 * violations(), which tests a given schedule directly, and writeMps(), whose file the two solver
 * functions pass to CBC or GLPK. To fix the sharing of units, take the sequences from unitOrders()
 * and give them to addUnitOrder() before checking or writing.
 */
#include "reference_program.h"

#include <tdmshare/common/names.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace folder {
namespace test {

namespace {

// The parameter exists only on the halves of a split delay, so its presence is tested before its
// value is read.
bool hasSplitKind(const Operation* op, const fsdk::StaticString& kind) {
    const OperationType t = op->getOpType();
    const fsdk::PureValueRef key(A_SPLIT_DELAY_OPERATION.get(fsdk::ContextMgr::get()));
    return t.isParam(key) && t.getParamValue(key) == fsdk::PureValueRef(kind.get(fsdk::ContextMgr::get()));
}
bool isSampleRead(const Operation* op) { return hasSplitKind(op, A_SPLIT_DELAY_READ); }
bool isSampleWrite(const Operation* op) { return hasSplitKind(op, A_SPLIT_DELAY_WRITE); }
bool isBlock(const Operation* op, const fsdk::StaticString& type) {
    return op->getOpType().getBlockTypeRef() == fsdk::PureValueRef(type.get(fsdk::ContextMgr::get()));
}
std::string label(const Operation* op) { return "op " + std::to_string(op->getUniqueIdentifier()); }

// Storage latencies as the storage kinds define them: a dual-port memory
// delivers three cycles after the write, every other kind at once.
int storageLatency(StorageImplementationType type) { return type == STORAGE_DUAL_MEM ? 3 : 0; }

}  // namespace

// The program's cycles count from 0: a folding factor of 8 makes 6 the last one, or 5 with a ready
// signal. The graph must outlive this object, which keeps pointers to it and to its operations.
ReferenceProgram::ReferenceProgram(const InputDescription& graph, int foldingFactor, int maxLatency,
                                   const StorageTypeAllocation* storageTypes, bool hasReadySignal)
    : mGraph(&graph),
      mOps(graph.getOperationsConst()),
      mLatencyBound(std::min(maxLatency, foldingFactor - 1)),
      // A program of n cycles ends with the counter idle for a cycle before
      // the next packet, P cycles after the last; a ready signal needs a
      // further cycle without enable: n <= P - 1, or P - 2 with it.
      mLastCycle(foldingFactor - 2 - (hasReadySignal ? 1 : 0)) {
    // The position in mOps is the column number that writeMps uses in the names c0, c1 and so on.
    for (std::size_t i = 0; i < mOps.size(); ++i) mColumn[mOps[i]] = static_cast<int>(i);
    std::set<Variable> dualMem;
    for (const Operation* op : mOps)
        for (const Variable& v : op->getVariables()) {
            // Without storage types every variable counts as unstored, with latency 0.
            const StorageImplementationType kind = storageTypes ? storageTypes->getStorageType(v) : STORAGE_NONE;
            mVariableLatency[v] = storageLatency(kind);
            if (kind == STORAGE_DUAL_MEM) dualMem.insert(v);
        }
    std::vector<const Operation*> reads;
    std::vector<const Operation*> writers;
    for (const Operation* op : mOps) {
        // Together with the lower bound of 0 this pins every input to cycle 0.
        if (isBlock(op, fsdk::A_INPUT_BLOCK)) mUpper[op] = 0;
        if (isBlock(op, fsdk::A_OUTPUT_BLOCK)) mUpper[op] = mLatencyBound;
        if (isSampleWrite(op)) {
            const int latency = op->getOpType().getLatency();
            if (foldingFactor < latency) mWriteLongerThanPeriod = true;
            // The write must finish within the period: factor 8 and latency 2 allow a start up to
            // 5. When the latency reaches the factor the bound is negative, and no start satisfies
            // it.
            mUpper[op] = foldingFactor - latency - 1;
        }
        if (isSampleRead(op)) {
            // Its input is the sample write's store, read a period later.
            reads.push_back(op);
            // Kept in step with reads: writers[k] is the sample write that feeds reads[k]. The
            // continue below skips the ordinary precedence row, which would make the read wait for
            // a write of its own period.
            writers.push_back(op->getDriver(0, 0).getOpPortPair().first);
            continue;
        }
        for (int port = 0; port < op->numInputs(); ++port)
            for (const ConnectionSpecification& c : op->getInputConnectionList(port)) {
                const TerminalSpecification out = c.getOutputSpecification();
                const TerminalSpecification in = c.getInputSpecification();
                const Operation* driver = out.getOpPortPair().first;
                int storage = 0;
                for (int k = 0; k < c.getNumChannels(); ++k) {
                    const Variable v = driver->getPortVariable(out.getOpPortPair().second, out.getBaseChannelNum() + k);
                    // Takes the slowest channel of the connection. A dual-port memory costs the
                    // reader 4 cycles, its latency of 3 and one more, so the read comes strictly
                    // after the write time; other kinds allow a read in the same cycle.
                    storage = std::max(storage, mVariableLatency.at(v) + (dualMem.count(v) ? 1 : 0));
                }
                // Channel k is written k cycles after the first and read k cycles after the
                // reader's start, so all channels of a connection shift alike and one row covers
                // them. Operation latency 3, storage 4, output base channel 2 and input base
                // channel 0 give 9. The delay can be negative when the input's base channel is the
                // larger.
                mRows.push_back(
                    {op, driver,
                     driver->getOpType().getLatency() + storage + out.getBaseChannelNum() - in.getBaseChannelNum(),
                     "precedence " + label(driver) + " -> " + label(op) + " port " + std::to_string(port)});
            }
    }
    // The reverse of the data's direction: the write starts at least one cycle after the read, so
    // the read still gets the sample of the period before.
    for (std::size_t k = 0; k < reads.size(); ++k)
        mRows.push_back({writers[k], reads[k], 1, "sample " + label(reads[k]) + " before " + label(writers[k])});
    // The last write and the last read of every operation in the program.
    for (const Operation* op : mOps) {
        // Offset from the start to the operation's last access. Latency 3 without storage on
        // channels 0 to 3 gives 6, so with a last cycle of 10 the start is at most 4.
        int last = 0;
        for (const Variable& v : op->getVariables())
            last = std::max(last, op->getOpType().getLatency() + mVariableLatency.at(v) + v.getChannelNum());
        for (int port = 0; port < op->numInputs(); ++port)
            for (const VariableRead& read : graph.getVariableReadsFromInPort(op, port))
                last = std::max(last, read.getReadingChannelNum());
        const auto upper = mUpper.find(op);
        // Keeps the tighter of this bound and one set above. After this loop every operation has
        // an upper bound.
        mUpper[op] = upper == mUpper.end() ? mLastCycle - last : std::min(upper->second, mLastCycle - last);
    }
    for (const Operation* op : mOps)
        if (isBlock(op, fsdk::A_OUTPUT_BLOCK)) mObjective[op] = 1.0;
    // The objective adds up the output starts, the mean start of the sample reads and a share for
    // the writes. A write that feeds several reads is assigned its weight once, not once per read.
    // Without reads neither loop runs, so nothing is divided by 0.
    for (const Operation* r : reads) mObjective[r] = 1.0 / static_cast<double>(reads.size());
    for (const Operation* w : writers) mObjective[w] = 1.0 / static_cast<double>(writers.size());
}

// An operation holds its unit for one cycle per channel. Rows between neighbours are enough,
// because their delays add up: with 4 channels, three operations starting from 0 can begin at 0, 4
// and 8 at the earliest. Rows are appended, so a second call adds to the first.
void ReferenceProgram::addUnitOrder(const std::vector<std::vector<const Operation*>>& sequences, int numChannels) {
    for (const auto& sequence : sequences)
        for (std::size_t k = 1; k < sequence.size(); ++k)
            mRows.push_back({sequence[k], sequence[k - 1], numChannels,
                             "unit order " + label(sequence[k - 1]) + " then " + label(sequence[k])});
}

// Works on a copy and leaves this program as it was. The rows stay, including those that order a
// sample read before its write, and so do the checks of violations() against the last cycle.
ReferenceProgram ReferenceProgram::withoutSampleWriteBounds() const {
    ReferenceProgram copy = *this;
    // The end of the program too: a sample write's bounds are what the
    // sample-write text is about.
    for (const Operation* op : mOps)
        if (isSampleWrite(op)) copy.mUpper.erase(op);
    copy.mWriteLongerThanPeriod = false;
    return copy;
}

// Returns one text for each broken rule, and an empty list when the schedule meets the program.
// Besides bounds and rows it compares the schedule's own write and read times with those that
// follow from the start times, so an inconsistent schedule is reported even if its starts are
// fine.
std::vector<std::string> ReferenceProgram::violations(const Schedule& schedule, int numChannels) const {
    std::vector<std::string> found;
    auto start = [&](const Operation* op) { return schedule.getScheduleTime(*op); };
    for (const Operation* op : mOps) {
        const int t = start(op);
        if (t < 0) found.push_back(label(op) + " starts before 0");
        const auto upper = mUpper.find(op);
        if (upper != mUpper.end() && t > upper->second)
            found.push_back(label(op) + " starts at " + std::to_string(t) + " after its bound " +
                            std::to_string(upper->second));
        for (const Variable& v : op->getVariables()) {
            const int written = schedule.getVariableWriteTime(v);
            // The same sum as in the constructor's bound: start, operation latency, storage
            // latency and channel number.
            if (written != t + op->getOpType().getLatency() + mVariableLatency.at(v) + v.getChannelNum())
                found.push_back(label(op) + " writes channel " + std::to_string(v.getChannelNum()) + " at " +
                                std::to_string(written));
            if (written > mLastCycle)
                found.push_back(label(op) + " writes at " + std::to_string(written) + ", after the program's end " +
                                std::to_string(mLastCycle));
        }
        for (int port = 0; port < op->numInputs(); ++port)
            for (const VariableRead& read : mGraph->getVariableReadsFromInPort(op, port)) {
                const int readAt = schedule.getVariableReadOpTime(read);
                if (readAt != t + read.getReadingChannelNum())
                    found.push_back(label(op) + " reads port " + std::to_string(port) + " at the wrong time");
                if (readAt > mLastCycle)
                    found.push_back(label(op) + " reads at " + std::to_string(readAt) + ", after the program's end " +
                                    std::to_string(mLastCycle));
            }
        // Checked for each output, so several outputs must all start at the schedule's latency.
        if (isBlock(op, fsdk::A_OUTPUT_BLOCK) && schedule.getScheduleLatency() != t)
            found.push_back("the schedule latency is not the output's start");
    }
    // A row that names one operation twice compares 0 with its delay, so a positive delay fails
    // whatever the start.
    for (const Row& row : mRows)
        if (start(row.later) - start(row.earlier) < row.delay)
            found.push_back(row.what + ": " + std::to_string(start(row.earlier)) + " then " +
                            std::to_string(start(row.later)) + ", needs " + std::to_string(row.delay));
    if (schedule.getNumChannels() != numChannels) found.push_back("the schedule's channel count");
    return found;
}

// Uses the weights that writeMps writes, so the result can be compared with a solver's objective.
// Weights such as 1/3 are rounded, so compare with a tolerance.
double ReferenceProgram::objective(const Schedule& schedule) const {
    double sum = 0;
    for (const auto& entry : mObjective) sum += entry.second * schedule.getScheduleTime(*entry.first);
    return sum;
}

// Free MPS, which both CBC (told by the name line) and GLPK (--freemps) read.
void ReferenceProgram::writeMps(const std::string& path) const {
    std::ofstream mps(path);
    // Seventeen digits carry a double through text unchanged, which matters for the fractional
    // weights.
    mps.precision(17);
    mps << "NAME schedule FREE\nROWS\n N obj\n";
    for (std::size_t r = 0; r < mRows.size(); ++r) mps << " G r" << r << "\n";
    // MPS lists coefficients by column while mRows is kept by row, so the entries are regrouped
    // first: 1 for the later operation, -1 for the earlier.
    std::map<int, std::vector<std::pair<int, double>>> columnEntries;  // column -> (row, coefficient)
    for (std::size_t r = 0; r < mRows.size(); ++r) {
        columnEntries[mColumn.at(mRows[r].later)].emplace_back(static_cast<int>(r), 1.0);
        columnEntries[mColumn.at(mRows[r].earlier)].emplace_back(static_cast<int>(r), -1.0);
    }
    // Columns between the INTORG and INTEND markers are integer.
    mps << "COLUMNS\n MARKER 'MARKER' 'INTORG'\n";
    for (const Operation* op : mOps) {
        const int c = mColumn.at(op);
        const auto objective = mObjective.find(op);
        if (objective != mObjective.end()) mps << " c" << c << " obj " << objective->second << "\n";
        // A row that names a column twice (a self-loop) adds the two entries.
        std::map<int, double> merged;
        for (const auto& entry : columnEntries[c]) merged[entry.first] += entry.second;
        for (const auto& entry : merged) mps << " c" << c << " r" << entry.first << " " << entry.second << "\n";
        // A column without any entry must still be declared here, because the bounds section names
        // it.
        if (objective == mObjective.end() && merged.empty()) mps << " c" << c << " obj 0\n";
    }
    mps << " MARKER 'MARKER' 'INTEND'\nRHS\n";
    // A row left out of this section has a right-hand side of 0.
    for (std::size_t r = 0; r < mRows.size(); ++r)
        if (mRows[r].delay != 0) mps << " rhs r" << r << " " << mRows[r].delay << "\n";
    mps << "BOUNDS\n";
    // An upper bound below 0 would make some readers drop the lower bound:
    // every column states both.
    for (const Operation* op : mOps) {
        const int c = mColumn.at(op);
        const auto upper = mUpper.find(op);
        // An integer column without an upper bound would be read as binary.
        if (upper != mUpper.end())
            mps << " UP bnd c" << c << " " << upper->second << "\n";
        else
            mps << " PL bnd c" << c << "\n";
        mps << " LO bnd c" << c << " 0\n";
    }
    mps << "ENDATA\n";
}

// Compares each pair of operations once. With 4 channels, starts 3 and 6 on one unit overlap,
// while 3 and 7 just fit.
std::vector<std::string> unitClashes(const InputDescription& graph, const Schedule& schedule,
                                     const FuAllocation& allocation, int numChannels) {
    std::vector<std::string> found;
    const std::vector<const Operation*> ops = graph.getOperationsConst();
    for (std::size_t i = 0; i < ops.size(); ++i)
        for (std::size_t j = i + 1; j < ops.size(); ++j)
            if (allocation.getFuDescription(ops[i]) == allocation.getFuDescription(ops[j]) &&
                std::abs(schedule.getScheduleTime(*ops[i]) - schedule.getScheduleTime(*ops[j])) < numChannels)
                found.push_back(label(ops[i]) + " and " + label(ops[j]) + " overlap on one unit");
    return found;
}

// Gives one sequence per entry of units, in the same order, sorted by start in the early schedule.
// A unit without operations yields an empty sequence, for which addUnitOrder adds nothing.
std::vector<std::vector<const Operation*>> unitOrders(const InputDescription& graph, const Schedule& early,
                                                      const FuAllocation& allocation,
                                                      const std::vector<const FuDescription*>& units) {
    std::vector<std::vector<const Operation*>> orders;
    for (const FuDescription* unit : units) {
        std::vector<const Operation*> onUnit;
        for (const Operation* op : graph.getOperationsConst())
            if (allocation.getFuDescription(op) == unit) onUnit.push_back(op);
        std::sort(onUnit.begin(), onUnit.end(), [&](const Operation* a, const Operation* b) {
            // The identifier settles equal starts, so the order doesn't depend on pointers or on
            // how the sort treats ties.
            return std::make_pair(early.getScheduleTime(*a), a->getUniqueIdentifier()) <
                   std::make_pair(early.getScheduleTime(*b), b->getUniqueIdentifier());
        });
        orders.push_back(onUnit);
    }
    return orders;
}

namespace {

// The path must contain a slash; without one the whole path comes back.
std::string directoryOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

// Reads the verdict from the first line of the solution file. Anything other than a line starting
// with Optimal leaves feasible false and the objective 0; the log keeps the solver's output and
// that line for the test's message.
ReferenceSolution solveWithCbc(const std::string& mpsPath) {
    const std::string solution = mpsPath + ".cbc";
    const testsupport::CommandResult run =
        testsupport::runIn(directoryOf(mpsPath), std::string(FENBA_CBC) + " " + mpsPath + " -solve -solu " + solution);
    std::istringstream text(testsupport::readFile(solution));
    std::string first;
    std::getline(text, first);
    ReferenceSolution result{false, 0, run.output + first};
    // "Optimal - objective value 12.50000000", "Infeasible - ...".
    if (first.compare(0, 7, "Optimal") == 0) {
        result.feasible = true;
        result.objective = std::stod(first.substr(first.find("value") + 5));
    }
    return result;
}

// Scans the solution file for its status line, for example "s mip 12 9 o 7.5". The objective is
// copied whatever the status, so it has meaning only when feasible is true. Without such a line
// the result stays infeasible.
ReferenceSolution solveWithGlpk(const std::string& mpsPath) {
    const std::string solution = mpsPath + ".glpk";
    const testsupport::CommandResult run = testsupport::runIn(
        directoryOf(mpsPath), std::string(FENBA_GLPSOL) + " --freemps " + mpsPath + " -w " + solution);
    // "s mip <rows> <columns> <status> <objective>", status o for optimal.
    std::istringstream text(testsupport::readFile(solution));
    ReferenceSolution result{false, 0, run.output};
    for (std::string line; std::getline(text, line);) {
        if (line.compare(0, 5, "s mip") != 0) continue;
        std::istringstream fields(line.substr(5));
        int rows, columns;
        std::string status;
        double objective;
        fields >> rows >> columns >> status >> objective;
        result.feasible = status == "o";
        result.objective = objective;
    }
    return result;
}

}  // namespace test
}  // namespace folder
