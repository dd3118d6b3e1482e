// The scheduler of one manager's graph: sequential nodes are clocked before
// each settle; a settle evaluates, always first, the pending node that comes
// earliest in the priority order, and only nodes whose inputs may have
// changed.
//
// Preparation fixes the priority order once per scheduler and lays the
// nodes out in it: the steps (sim_program.h) and the reader lists are arrays
// indexed by a node's place in that order, and the pending nodes a bit set
// over the same places. A settle walks the set upwards from the earliest
// pending place; marking a reader that comes earlier than the node just
// evaluated (a loop, or an order the priorities leave open) moves the walk
// back to it, so a settle evaluates exactly what and in which order a
// priority queue would. The event-driven form keeps that queue and calls
// every node itself; it is there to check the compiled form against.
//
// When nothing a settle can change feeds back into itself (no
// combinational loop), preparation puts every node after the nodes whose
// changes it reads, level by level, and the settle never has to go back. The
// compiled form then sweeps the levels once: the narrow primitive nodes are
// run every settle, without pending bits, by kind over side-by-side frames
// (a pure step with unchanged inputs changes nothing, so running it is the
// same as skipping it), and their registers are clocked at every edge (with
// nothing pending a narrow register keeps its value). Only the other nodes
// (wide values with unknown bits, models running through their own calls)
// keep pending bits, set by whatever changed what they read. A relink or a
// new setting after preparation ends the sweep for that scheduler: it goes
// back to the walk, with every swept node pending once.
#pragma once

#include "sim_program.h"

#include "cyclar/sim_manager.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace Sim {

class Scheduler {
public:
    Scheduler(Manager& manager, const std::map<std::string, int>& inputOrder, Scheduling scheduling);

    void Prepare();
    void ClockPhase();
    void Settle();
    void Feedthrough(FeedthroughResult& result);
    // The pending report of a sequential node, by its position.
    void SetPending(int position, bool pending);
    // The node's step goes back to its own calls: its links or settings have
    // changed since preparation.
    void Recompile(const Node_Base& node);

    bool prepared = false;
    int cycles = 0;

private:
    using ReaderLists = std::vector<std::vector<Node_Base*>>;

    ReaderLists FindReaders() const;
    void OrderPriorities(const ReaderLists& readers);
    void Compile();
    bool OrderByLevel(const ReaderLists& readers);
    void Layout(const ReaderLists& readers);
    void BuildSweep();
    // Whether a change of the node at place marks walked nodes; whether it
    // runs in a batch.
    bool MarksWalked(uint32_t place) const;
    bool Batched(uint32_t place) const;
    // By place of a step: the follower (sim_program.h) that runs behind it, or
    // kNoPlace.
    std::vector<uint32_t> FindFollowers(const std::vector<bool>& swept,
                                        const std::vector<std::vector<uint32_t>>& sources) const;
    void SweepSettle(FrameIo& io);
    void SweepClock(FrameIo& io);
    void EndSweep();
    bool ReachesOutput(Node_Base* from, const ReaderLists& readers);

    void Mark(uint32_t place);
    // Marks the readers of the node at place (while sweeping, those that are
    // not swept); in the compiled form the earliest of them lowers cursor.
    void MarkReaders(uint32_t place, uint32_t& cursor)
    {
        if (sweeping_) {
            Changed(place);
            return;
        }
        const uint32_t* reader = readers_.data() + places_[place].readers;
        const uint32_t* end = readers_.data() + places_[place + 1].readers;
        if (scheduling_ == Scheduling::EventDriven) {
            for (; reader != end; ++reader)
                Mark(*reader);
            return;
        }
        uint64_t* pending = pending_.data();
        for (; reader != end; ++reader) {
            pending[*reader / 64] |= uint64_t(1) << (*reader % 64);
            cursor = std::min(cursor, *reader);
        }
    }
    // While sweeping: the node at place changed an output now.
    void Changed(uint32_t place)
    {
        changed_[place] = tick_;
        uint64_t* pending = pending_.data();
        for (uint32_t i = walkedReaderAt_[place], end = walkedReaderAt_[place + 1]; i < end; ++i)
            pending[walkedReaders_[i] / 64] |= uint64_t(1) << (walkedReaders_[i] % 64);
    }
    void Unmark(uint32_t place) { pending_[place / 64] &= ~(uint64_t(1) << (place % 64)); }
    bool Run(FrameIo& io, uint32_t place)
    {
        const uint64_t* step = &frames_[places_[place].step];
        return ProgramBuilder::HeadOf(step).evaluate(io, ProgramBuilder::FrameOf(step));
    }
    void ReportUnstableLoop();

    Manager& manager_;
    Scheduling scheduling_;
    bool warned_ = false;
    std::vector<Node_Base*> nodes_;  // by position
    std::vector<uint64_t> clocked_;  // by position
    std::vector<Node_Perimeter_In*> designInputs_;
    int64_t settleLimit_ = 0;

    // By place in the priority order.
    std::vector<Node_Base*> ordered_;
    std::vector<uint32_t> placeOf_;  // by position
    // Where a place's step begins in frames_, and its readers in readers_
    // (up to where the next place's begin); one entry more than places.
    struct Place {
        uint32_t step;
        uint32_t readers;
    };
    std::vector<Place> places_;
    std::vector<uint32_t> readers_;
    std::vector<uint64_t> frames_;
    std::vector<uint64_t> pending_;
    // No place before the cursor is pending.
    uint32_t cursor_ = 0;
    // The event-driven form's queue of places.
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> heap_;

    // By position: where the node's step begins in frames_, and what it is.
    std::vector<uint32_t> stepOf_;
    std::vector<StepInfo> infos_;
    // The order is by level: no reader comes before a node whose change it
    // reads.
    bool levelled_ = false;

    // The sweep. An operation runs a kind over the frames of places in a
    // row side by side (a batch), a walked node when it is pending, or a
    // swept node on its own (its change marks walked nodes, or its frame has
    // items).
    struct Op {
        enum Kind : uint32_t { kBatch, kWalked, kSwept };
        Kind kind;
        uint32_t at;  // the (first) place
        uint32_t count;  // kBatch: places
        uint32_t frames;  // kBatch: the first frame's word in its array
        BatchFn batch;
    };
    SweepState Sweep() { return {changed_.data(), guards_.data(), guardOf_.data(), tick_, sweptTick_}; }

    bool sweeping_ = false;
    std::vector<Op> settleOps_, clockOps_;
    std::vector<uint64_t> settleFrames_, clockFrames_;
    // By place (SweepState).
    std::vector<uint64_t> changed_;
    std::vector<uint32_t> guards_;
    std::vector<uint32_t> guardOf_;  // by place: the places it reads
    uint64_t tick_ = 1;
    // The tick of the last settle that ran to its end (0: none yet), and the
    // place a settle running now has reached.
    uint64_t sweptTick_ = 0;
    static constexpr uint32_t kNoPlace = UINT32_MAX;
    uint32_t sweepAt_ = kNoPlace;
    // By position: swept (its pending reports are not needed).
    std::vector<uint64_t> swept_;
    // The readers of each place that are walked, as readers_ and places_.
    std::vector<uint32_t> walkedReaders_;
    std::vector<uint32_t> walkedReaderAt_;
};

}  // namespace Sim
