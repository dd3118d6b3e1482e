// Scheduling of an operation graph within one sample period of P cycles, as
// an integer linear program (one integer start column per operation).
//
// Timing model: an operation that starts at cycle t handles channel c at
// t + c and writes its result for channel c at t + latency + c (plus the
// latency of the result's storage, for Scheduler). Rows: every consumer
// starts after its drivers' results are written; every sample write starts
// at least one cycle after its sample read; the input starts at 0, the
// output no later than the latency bound, every sample write ends within
// the period, and no operation reads or writes after the program's last
// cycle (lastProgramCycle; hasReadySignal for a machine with a ready
// signal). The objective is the output's start plus the mean
// starts of the sample reads and of the sample writes.
//
//   BasicAlgorithmScheduler  no unit limits; throws ImpossibleScheduleException
//                            with the reason's text when no schedule exists.
//   FuConstrainedScheduler   adds, per unit, start(b) >= start(a) + channels
//                            for neighbouring operations a, b on the unit.
//   Scheduler                as FuConstrainedScheduler, with the storage
//                            kinds' latencies on every variable.
// The constrained schedulers report failure in their result, so that the
// folding flow can relax the units or the storage kinds and try again.
//
// Every solve uses a new solver. A solution is read back rounded to whole
// cycles and checked against every row and bound of its program; one that
// breaks any is a failed check, never moved into place.
#pragma once

#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_component_desc.h>
#include <tdmshare/machine/schedule.h>

#include <memory>
#include <string>
#include <vector>

namespace folder {

class BasicSchedulerImpl;
class SchedulerImpl;
class StorageTypeAllocation;

class ImpossibleScheduleException : public TdmshareException {
public:
    explicit ImpossibleScheduleException(std::string message) : TdmshareException(std::move(message)) {}
    ImpossibleScheduleException(const ImpossibleScheduleException&) = default;
    ImpossibleScheduleException& operator=(const ImpossibleScheduleException&) = default;
};

// The last cycle at which a machine program of folding factor P may read
// or write: the program counter idles at the program's length between
// packets, and a machine with a ready signal needs one cycle more without
// enable before its ready rises. Every scheduler keeps each operation's
// reads and writes, all channels and storage latencies included, within it,
// so that what it schedules the machine programmer can program.
int lastProgramCycle(int foldingFactor, bool hasReadySignal);

// The seconds the schedulers of the process have spent in the integer
// program solver, for measurements of where folding spends its time.
double schedulerSolverSeconds();

class BasicAlgorithmScheduler {
public:
    // The bound is maxLatency when it is below P - 1, else the end of the
    // period (P - 1).
    BasicAlgorithmScheduler(const InputDescription& description, int numChannels, int foldingFactor, int maxLatency,
                            bool hasReadySignal = false);
    ~BasicAlgorithmScheduler();
    BasicAlgorithmScheduler(const BasicAlgorithmScheduler&) = delete;
    BasicAlgorithmScheduler& operator=(const BasicAlgorithmScheduler&) = delete;

    // A new schedule of every operation; throws ImpossibleScheduleException.
    std::unique_ptr<Schedule> generateSchedule();

private:
    std::unique_ptr<BasicSchedulerImpl> mImpl;
};

// A passed run with its schedule, or a failed run without one. Copies
// share the schedule, which lives as long as any of them.
class SchedulerResults {
public:
    static SchedulerResults FailedSchedulerResults();
    // A null schedule is a failed check.
    static SchedulerResults SuccessfulSchedulerResults(std::unique_ptr<Schedule> schedule);

    bool hasPassed() const { return mHasPassed; }
    // The schedule of a passed run; asking a failed one is a failed check.
    Schedule* getSchedule();
    const Schedule* getSchedule() const;

private:
    SchedulerResults(std::shared_ptr<Schedule> schedule, bool hasPassed)
        : mSchedule(std::move(schedule)), mHasPassed(hasPassed) {}

    std::shared_ptr<Schedule> mSchedule;
    bool mHasPassed;
};

class FuConstrainedScheduler {
public:
    // `order`: a schedule by whose starts each unit's operations are ordered
    // (it must outlive the scheduler); without one, the early schedule of
    // the scheduler's own program, solved first.
    FuConstrainedScheduler(const InputDescription& description, const std::vector<const FuDescription*>& units,
                           const FuAllocation& allocation, int foldingFactor, int numChannels, int maxLatency,
                           bool hasReadySignal = false, const Schedule* order = nullptr);
    ~FuConstrainedScheduler();
    FuConstrainedScheduler(const FuConstrainedScheduler&) = delete;
    FuConstrainedScheduler& operator=(const FuConstrainedScheduler&) = delete;

    SchedulerResults runScheduler();

private:
    std::unique_ptr<SchedulerImpl> mImpl;
    std::vector<const FuDescription*> mUnits;
    const FuAllocation& mAllocation;
};

class Scheduler {
public:
    Scheduler(const InputDescription& description, const std::vector<const FuDescription*>& units,
              const FuAllocation& allocation, const StorageTypeAllocation& storageTypes, int foldingFactor,
              int numChannels, int maxLatency, bool hasReadySignal = false, const Schedule* order = nullptr);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    SchedulerResults runScheduler();

private:
    std::unique_ptr<SchedulerImpl> mImpl;
    std::vector<const FuDescription*> mUnits;
    const FuAllocation& mAllocation;
};

}  // namespace folder
