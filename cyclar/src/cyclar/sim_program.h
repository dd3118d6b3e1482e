// Compiled steps of a settle.
//
// When a scheduler is prepared it asks every node, in evaluation order, for a
// step: a function and a small frame of cell indices that does what the
// node's Evaluate (and ClockUpdate) does, reading and writing the manager's
// cells directly. A node that has no step, or whose ports a step cannot
// reach (another manager's source, a port of width 0, a value beyond 64 bits
// where the step needs the whole value), is run through its own virtual
// calls instead.
//
// The IOs the steps run on are in step_io.h; the registers' steps, which a
// batch can run behind the step a register reads, in register_steps.h.
#pragma once

#include "register_steps.h"
#include "step_io.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace Sim {

class Scheduler;

using StepFn = bool (*)(FrameIo& io, const void* frame);

// What a sweep (sim_scheduler.h) knows of each place: when the walk would
// last have seen its step answer a change. A node must run in the walk when
// one of the places it reads changed after the last settle that ran to its
// end (or when no settle has): every earlier change it has seen. Times are
// ticks, one per clock phase and per settle.
struct SweepState {
    uint64_t* changed;
    // A guard: the number of places a node reads, then those places; or one
    // place, marked with kOnePlace.
    const uint32_t* guards;
    const uint32_t* guardOf;  // by place
    uint64_t tick;
    uint64_t settled;  // the tick of the last settle that ran to its end, 0 for none

    static constexpr uint32_t kOnePlace = 0x80000000u;

    // Whether one of the places of a guard changed after a time.
    bool ChangedSince(uint32_t guard, uint64_t since) const
    {
        if (guard & kOnePlace)
            return changed[guard & ~kOnePlace] > since;
        for (uint32_t k = 1, n = guards[guard]; k <= n; ++k)
            if (changed[guards[guard + k]] > since)
                return true;
        return false;
    }
    // Whether the walk would run the node at place now.
    bool Due(uint32_t place) const { return settled == 0 || ChangedSince(guardOf[place], settled); }
    // What the walk would have seen of a step run now: its answer when it
    // changed a stored word (it ran in the walk too, as what it reads
    // changed) or when the walk would have run it.
    bool Seen(bool answer, const FrameIo& io, uint32_t place) const { return answer && (io.Moved() || Due(place)); }
};

// A step over the frames of count places side by side, from place first on.
using BatchFn = void (*)(FrameIo& io, const uint64_t* frames, uint32_t first, uint32_t count, const SweepState& sweep);

// The registers whose evaluation a batch can run behind each of its steps
// (followers): a narrow register, an array or a bit one, without
// asynchronous inputs or an enable, that reads its datain as it is. When a
// step is the one node whose change a follower reads, the follower runs
// right after it, with what the step wrote still in the cache, and needs no
// pass of its own.
using FollowerFrame = RegisterSteps::RegisterFrame<PlainIn, NarrowOut, false, false>;
using FollowerFn = bool (*)(FrameIo& io, const FollowerFrame& frame);
constexpr FollowerFn kFollowers[] = {&RegisterSteps::arrayEvaluate<true, FrameIo, FollowerFrame>,
                                     &RegisterSteps::bitEvaluate<FrameIo, FollowerFrame>};
constexpr int kFollowerKinds = sizeof(kFollowers) / sizeof(kFollowers[0]);

// What the scheduler learns of a node's step when it lays out a settle.
struct StepInfo {
    // A step of its own: a function of the node's inputs and state cells that
    // posts nothing and throws nothing; otherwise the node's own calls.
    bool compiled = false;
    // Every port the step reads or writes is narrow: values without unknown
    // bits, so that clocking a register that has nothing pending changes
    // nothing.
    bool narrow = false;
    // Evaluating never changes an output (a register whose asynchronous
    // inputs cannot act).
    bool quiet = false;
    // The step over side-by-side frames; none for a frame with items.
    BatchFn evaluateBatch = nullptr;
    BatchFn clockBatch = nullptr;
    uint32_t frameWords = 0;
    // The step is a follower's: its index in kFollowers, or -1.
    int follower = -1;
    // A step without a clock: its batch with a follower of each kind behind
    // each of its steps (the follower's frame, then its place).
    BatchFn followed[kFollowerKinds] = {};
};

// The items emitted after a frame.
template <class Item, class Frame>
const Item* Tail(const Frame& frame)
{
    return reinterpret_cast<const Item*>(reinterpret_cast<const char*>(&frame) + (sizeof(Frame) + 7) / 8 * 8);
}

// What evaluating and clocking a node does: the head of its frame. A null
// clock does nothing and changes nothing.
struct StepHead {
    StepFn evaluate;
    StepFn clock;
};

// Collects the steps of a scheduler, one per node in evaluation order.
class ProgramBuilder {
    // How a batch runs its steps: every settle, answering what the walk
    // would have seen; only when the walk would run them; at every edge (a
    // narrow register with nothing pending answers no change, as it would
    // not have run in the walk).
    enum class Runs { kAlways, kWhenDue, kEdge };

public:
    ProgramBuilder(CellStore& store, std::vector<uint64_t>& frames) : store_(store), frames_(frames) {}

    // Starts a node: what Info answers is about its step from here on.
    void Begin()
    {
        info_ = StepInfo{};
        wide_ = false;
    }
    // References to a node's ports; false when a step cannot use the port.
    // A PlainIn or NarrowOut that cannot be had leaves the builder as it
    // was, so that a node can try them before the general references.
    bool In(Port_Base* port, IntIn& in);
    bool In(Port_Base* port, WordIn& in);
    bool In(Port_Base* port, PlainIn& in);
    bool Out(Port_Base* port, OutRef& out);
    bool Out(Port_Base* port, NarrowOut& out);
    // True when the input reads, uninverted, a constant whose value bits are
    // all zero: as a control input it never acts.
    bool NeverActive(Port_Base* input) const;
    // True when the input reads the one constant uninverted: all ones of its
    // width.
    bool AlwaysOnes(Port_Base* input) const;

    // The node's step: Evaluate(io, frame) and Clock(io, frame) on a copy of
    // frame; quiet when Evaluate never changes an output.
    template <auto Evaluate, auto Clock = nullptr, class Frame>
    void Emit(const Frame& frame, bool quiet = false)
    {
        static_assert(std::is_trivially_copyable<Frame>::value, "frames are copied as bytes");
        StepHead head{&run<Frame, Evaluate>, nullptr};
        info_ = StepInfo{true, !wide_, quiet, &batch<Frame, Evaluate, Runs::kAlways>, nullptr, kWords<Frame>};
        if constexpr (!std::is_same<decltype(Clock), std::nullptr_t>::value) {
            head.clock = &run<Frame, Clock>;
            // A node with a clock (a register) shows in its state when it
            // ran: it runs when the walk would run it.
            info_.evaluateBatch = &batch<Frame, Evaluate, Runs::kWhenDue>;
            info_.clockBatch = &batch<Frame, Clock, Runs::kEdge>;
            if constexpr (std::is_same<Frame, FollowerFrame>::value) {
                for (int k = 0; k < kFollowerKinds; ++k)
                    if (Evaluate == kFollowers[k])
                        info_.follower = k;
            }
        } else {
            SetFollowed<Frame, Evaluate>(std::make_index_sequence<kFollowerKinds>{});
        }
        step_ = Place(&head, sizeof(head));
        Place(&frame, sizeof(Frame));
    }
    // The same with a list of items that the step finds after its frame
    // (Tail).
    template <auto Evaluate, class Frame, class Item>
    void Emit(const Frame& frame, const std::vector<Item>& items)
    {
        static_assert(std::is_trivially_copyable<Item>::value && alignof(Item) <= 8, "items are copied as bytes");
        Emit<Evaluate>(frame);
        info_.evaluateBatch = nullptr;  // frames of their own lengths
        for (BatchFn& fn : info_.followed)
            fn = nullptr;
        if (!items.empty())
            Place(items.data(), items.size() * sizeof(Item));
    }
    // A step that calls the node's own Evaluate and Clock; given where a step
    // begins, it overwrites that step (every step is at least as large), so
    // that the frames do not move.
    void EmitCalls(Node_Base* node);
    void EmitCalls(Node_Base* node, uint32_t at);

    // Where the step of the last Emit begins (its head).
    uint32_t Take() const { return step_; }
    // What the step of the last Emit is.
    const StepInfo& Info() const { return info_; }

    // The head of a step, and its frame.
    static const StepHead& HeadOf(const uint64_t* step) { return *reinterpret_cast<const StepHead*>(step); }
    static const void* FrameOf(const uint64_t* step) { return step + sizeof(StepHead) / 8; }

private:
    template <class Frame>
    static constexpr uint32_t kWords = (sizeof(Frame) + 7) / 8;
    template <class Frame, auto Fn>
    static bool run(FrameIo& io, const void* frame)
    {
        return Fn(io, *static_cast<const Frame*>(frame));
    }
    template <class Frame, auto Evaluate, size_t... Kind>
    void SetFollowed(std::index_sequence<Kind...>)
    {
        ((info_.followed[Kind] = &followed<Frame, Evaluate, kFollowers[Kind]>), ...);
    }
    // A step of a batch as the walk would have run it, due when told so
    // (kWhenDue); whether the walk would have seen it change.
    template <class Frame, auto Fn, Runs How>
    static bool runStep(FrameIo& io, const SweepState& sweep, const uint64_t* frame, uint32_t place, bool due = false)
    {
        const Frame& f = *reinterpret_cast<const Frame*>(frame);
        // Tracked at every step, so that where no one asks the compiler
        // drops the tracking.
        io.Track();
        bool seen = false;
        if constexpr (How == Runs::kAlways) {
            seen = sweep.Seen(Fn(io, f), io, place);
        } else if constexpr (How == Runs::kWhenDue) {
            seen = (due || sweep.Due(place)) && Fn(io, f);
        } else {
            seen = Fn(io, f);
        }
        if (seen)
            sweep.changed[place] = sweep.tick;
        return seen;
    }
    template <class Frame, auto Fn, Runs How>
    static void batch(FrameIo& shared, const uint64_t* frames, uint32_t first, uint32_t count, const SweepState& state)
    {
        // Copies the compiler can keep in registers: steps in a batch make no
        // cells and change no sweep state but the times of change.
        FrameIo io(shared);
        const SweepState sweep(state);
        io.SetPrimed(sweep.settled != 0);
        for (uint32_t place = first, end = first + count; place < end; ++place, frames += kWords<Frame>)
            runStep<Frame, Fn, How>(io, sweep, frames, place);
    }
    // Flattened, so that the step and its follower's make one loop body
    // rather than a call a step.
    template <class Frame, auto Fn, FollowerFn Follower>
    [[gnu::flatten]] static void followed(FrameIo& shared, const uint64_t* frames, uint32_t first, uint32_t count,
                                          const SweepState& state)
    {
        FrameIo io(shared);
        const SweepState sweep(state);
        io.SetPrimed(sweep.settled != 0);
        constexpr uint32_t words = kWords<Frame> + kWords<FollowerFrame> + 1;
        for (uint32_t place = first, end = first + count; place < end; ++place, frames += words) {
            const bool seen = runStep<Frame, Fn, Runs::kAlways>(io, sweep, frames, place);
            // The follower reads the step alone: it is due when the step's
            // change was seen, or when the walk would run it anyway.
            const auto follower = static_cast<uint32_t>(frames[words - 1]);
            runStep<FollowerFrame, Follower, Runs::kWhenDue>(io, sweep, frames + kWords<Frame>, follower, seen);
        }
    }
    uint32_t Place(const void* data, size_t bytes);
    // The constant an input reads, when it reads one uninverted.
    static Port_Constant* PlainConstant(Port_Base* port);

    CellStore& store_;
    std::vector<uint64_t>& frames_;
    uint32_t step_ = 0;
    StepInfo info_;
    // A reference of the node being compiled reads or writes a wide port.
    bool wide_ = false;
    // Where the next Place writes, or -1 to append.
    int64_t at_ = -1;
};

}  // namespace Sim
