// The scheduler behind CModel::Make (unitcore/schedule.h): the timing of
// every net, stage by stage, then the registers that pipeline and balance
// the netlist.
//
// Every net gets a base stage (the stage at which its driver computes it),
// a number of cycles its readers must wait on top (a fixed-latency driver's
// latency) and its arrival time within its stage. A cell computes at the
// latest stage its inputs are ready at, or one stage later when its delay
// would overrun the stage's share of the period (or the slowest cell's
// delay, where that is longer: no register splits a cell, so shorter
// stages would shorten no path); a reader at stage t of a net of base b reads it
// through t - b registers, one chain per net and clock enable. Constants
// and what is computed from them alone are free of any stage. Loops (the
// strongly connected parts of the netlist, which always hold a register)
// are scheduled whole at one stage.
#pragma once

#include <climits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class CCell;
class CFuncUnit;
class CFuncUnitPort;
class CInOutBase;
class CModel;
class CNet;

namespace unitcore {

class Scheduler {
public:
    explicit Scheduler(CModel& model);
    void run();

private:
    static constexpr int kFree = INT_MIN;

    struct Timing {
        int base = kFree;
        int wait = 0;
        double arrival = 0;
        int ready() const { return base == kFree ? kFree : base + wait; }
    };
    // A port that reads a net at a stage.
    struct Read {
        CFuncUnitPort* port;
        int stage;
    };
    // A loop, or a single cell outside loops.
    struct Group {
        std::vector<CCell*> cells;
        bool loop = false;
    };

    void collect();
    void findLoops();
    void findEnables();
    void scheduleCell(CCell* cell);
    void scheduleLoop(const std::vector<CCell*>& loop);
    void scheduleOutputs();
    void insertRegisters();
    // The design's registers at a stage s > 0 keep their reset value until
    // the stages in front of them have filled, s cycles after reset: until
    // then their inputs come from the pipeline's own reset state, not from
    // the model's first samples.
    void holdStateUntilFilled();
    void record();
    // The slack of a scheduled model's flexible delays (schedule/slack.cpp),
    // and the registers that lengthen each delay by its group's slack.
    void recordSlack();
    void lengthenFlexibleDelays();
    // The cycles that pipelining needs around `loop` from the output of the
    // register `last` back to the input of `first`.
    int loopLatency(const Group& loop, const CCell* first, const CCell* last) const;

    double delay(const CCell& cell) const;
    int latency(const CCell& cell) const;
    // The output timing of a cell other than a register that computes at
    // `stage`, its latest input there arriving at `arrival`.
    Timing computed(const CCell& cell, int stage, double arrival) const;
    Timing& timing(const CNet* net);
    // The latest ready stage among the cell's inputs, kFree when all are free.
    int readyStage(const CCell& cell);
    // The latest arrival at stage t among the inputs ready then.
    double arrivalAt(const CCell& cell, int stage);
    CNet* enableFor(const CNet* net, const CFuncUnit* reader) const;
    void constrain(std::map<const CInOutBase*, int>& latency, int shortest);

    CModel& mModel;
    bool mPipelined;
    double mBudget;  // ns per stage: the period's share, or the slowest cell where that takes longer
    int mInputStages = 0;
    int mOutputStages = 0;

    std::vector<CCell*> mCells;
    std::vector<CInOutBase*> mInputs;
    std::vector<CInOutBase*> mOutputs;
    std::unordered_map<const CNet*, std::vector<CCell*>> mCellReaders;
    std::vector<Group> mOrder;  // drivers first
    std::unordered_map<const CCell*, CNet*> mEnables;
    CNet* mCommonEnable = nullptr;
    std::unordered_map<const CCell*, int> mStages;
    std::unordered_map<const CNet*, Timing> mTimings;
    std::vector<Read> mReads;
    std::map<const CInOutBase*, int> mOutputLatency;
};

}  // namespace unitcore
