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
    void Layout(const ReaderLists& readers);
    void Compile();
    bool ReachesOutput(Node_Base* from, const ReaderLists& readers);

    void Mark(uint32_t place);
    // Marks the readers of the node at place; in the compiled form the
    // earliest of them lowers cursor.
    void MarkReaders(uint32_t place, uint32_t& cursor)
    {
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
};

}  // namespace Sim
