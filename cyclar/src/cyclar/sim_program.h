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
// The primitive models write their logic once, as a template over an IO:
// PortIo goes through the node's ports (Evaluate), FrameIo through a frame
// (the compiled step). An IO offers, for an input reference in:
//   Int(in)    GetIntValue;             Word(in)   GetValue, up to 64 bits;
//   Zero(in)   IsZero;
// for an output reference out: SetInt(out, w) SetIntValue and SetWord(out,
// value) SetValue of a value of at most the port's width; and for the node's
// own state cells Load, Store and Report (the pending report of a register).
// Int on a FrameIo reference of a wide input gives its low word, so Zero and
// Word of an IntIn are for narrow inputs only: steps use a WordIn where a
// wide input is read whole.
#pragma once

#include "cells.h"
#include "cyclar/sim_ports.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Sim {

class Manager;
class Node_Base;
class Scheduler;

// The pending report of a sequential node, by its position, to a scheduler.
void reportTo(Scheduler* scheduler, int position, bool pending);

// GetIntValue of an input: (the source's low word ^ invert) & mask.
struct IntIn {
    uint32_t cell;
    uint32_t invert;
    uint32_t mask;
};

// GetIntValue of a narrow input that reads its source's word as it is: not
// inverted, from a narrow output or a constant whose bits all lie within the
// input's width (so the mask of an IntIn would change nothing).
struct PlainIn {
    uint32_t cell;
};

// GetValue of an input of 32 to 64 bits: the source fitted to the width (all
// ones for "(one)"), through the inversion mask when there is one.
struct WordIn {
    uint32_t cell;
    int32_t width;
    bool ones;
    bool inverted;
    Word4 invert;
};

// SetIntValue and SetValue of an output of 1 to 64 bits.
struct OutRef {
    uint32_t cell;
    uint32_t mask;  // a narrow port's word mask; 0 for a wide port
};

// The same of an output known to be narrow (below 32 bits).
struct NarrowOut {
    uint32_t cell;
    uint32_t mask;
};

class FrameIo {
public:
    FrameIo(CellStore& store, Scheduler* scheduler) : store_(store), cells_(store.View()), scheduler_(scheduler) {}

    uint32_t Int(const IntIn& in) const { return (static_cast<uint32_t>(cells_.v[in.cell]) ^ in.invert) & in.mask; }
    uint32_t Int(const PlainIn& in) const { return static_cast<uint32_t>(cells_.v[in.cell]); }
    Word4 Word(const IntIn& in) const { return {Int(in), 0, 0}; }
    Word4 Word(const PlainIn& in) const { return {Int(in), 0, 0}; }
    Word4 Word(const WordIn& in) const
    {
        return readInput(Load(in.cell), in.ones, in.inverted ? &in.invert : nullptr, in.width);
    }
    bool Zero(const IntIn& in) const { return Int(in) == 0; }
    bool Zero(const PlainIn& in) const { return Int(in) == 0; }
    bool Zero(const WordIn& in) const { return Word(in).v == 0; }

    bool SetInt(const NarrowOut& out, uint32_t word)
    {
        uint64_t& v = cells_.v[out.cell];
        // As the port has it, bits above the width count as a change.
        bool changed = word != v;
        moved_ = moved_ || (word & out.mask) != v;
        v = word & out.mask;
        return changed;
    }
    bool SetInt(const OutRef& out, uint32_t word)
    {
        if (out.mask)
            return SetInt(NarrowOut{out.cell, out.mask}, word);
        uint64_t& v = cells_.v[out.cell];
        bool changed = v != word || cells_.x[out.cell] != 0 || (cells_.f[out.cell] & kStateFlags) != 0;
        moved_ = moved_ || changed;
        v = word;
        cells_.x[out.cell] = 0;
        cells_.f[out.cell] = 0;
        return changed;
    }
    // value fits the port: what it answers and whether it moved the stored
    // word are one.
    bool SetWord(const NarrowOut& out, const Word4& value)
    {
        uint64_t& v = cells_.v[out.cell];
        bool changed = value.v != v;
        moved_ = moved_ || changed;
        v = value.v;
        return changed;
    }
    bool SetWord(const OutRef& out, const Word4& value)
    {
        if (out.mask)
            return SetInt(out, static_cast<uint32_t>(value.v));
        bool changed = !sameWord(value, Load(out.cell));
        moved_ = moved_ || changed;
        Store(out.cell, value);
        return changed;
    }
    // Whether a narrow output's stored word changed since the last Track:
    // unlike the answers, bits above a port's width do not count.
    void Track() { moved_ = false; }
    bool Moved() const { return moved_; }

    Word4 Load(size_t cell) const { return {cells_.v[cell], cells_.x[cell], cells_.f[cell]}; }
    void Store(size_t cell, const Word4& w)
    {
        cells_.v[cell] = w.v;
        cells_.x[cell] = w.x;
        cells_.f[cell] = w.f;
    }
    uint64_t LoadValue(size_t cell) const { return cells_.v[cell]; }
    void StoreValue(size_t cell, uint64_t v) { cells_.v[cell] = v; }
    // Through a pointer of its own, so that a batch's copy of the IO stays in
    // registers.
    void Report(int position, bool pending) const { reportTo(scheduler_, position, pending); }

    // In a sweep after one of its settles ran to its end: every swept node
    // has run its step since the sweep began, and none has run another way,
    // so a swept register's enable cell holds what its frame reads (all ones
    // for a frame without an enable).
    bool Primed() const { return primed_; }
    void SetPrimed(bool primed) { primed_ = primed; }

    // After a node ran through its own calls, which may have made cells.
    void Refresh() { cells_ = store_.View(); }

private:
    CellStore& store_;
    CellView cells_;
    Scheduler* scheduler_;
    bool moved_ = false;
    bool primed_ = false;
};

// The same operations through a node's ports (and its store, for its state).
class PortIo {
public:
    explicit PortIo(Node_Base& node);

    uint32_t Int(Port_Base* in) const { return in->GetIntValue(); }
    Word4 Word(Port_Base* in) const { return wordOf(in->GetValue()); }
    bool Zero(Port_Base* in) const { return in->IsZero(); }
    bool SetInt(Port_Base* out, uint32_t word) const { return out->SetIntValue(word); }
    bool SetWord(Port_Base* out, const Word4& value) const;

    Word4 Load(size_t cell) const { return store_.Get(static_cast<uint32_t>(cell)); }
    void Store(size_t cell, const Word4& w) const { store_.Put(static_cast<uint32_t>(cell), w); }
    uint64_t LoadValue(size_t cell) const { return store_.Value(static_cast<uint32_t>(cell)); }
    void StoreValue(size_t cell, uint64_t v) const { store_.SetValue(static_cast<uint32_t>(cell), v); }
    void Report(int position, bool pending) const;
    static constexpr bool Primed() { return false; }

private:
    CellStore& store_;
    Manager* manager_;
};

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
    template <class Frame, auto Fn, Runs How>
    static void batch(FrameIo& shared, const uint64_t* frames, uint32_t first, uint32_t count, const SweepState& state)
    {
        // Copies the compiler can keep in registers: steps in a batch make no
        // cells and change no sweep state but the times of change.
        FrameIo io(shared);
        const SweepState sweep(state);
        io.SetPrimed(sweep.settled != 0);
        for (uint32_t place = first, end = first + count; place < end; ++place, frames += kWords<Frame>) {
            const Frame& frame = *reinterpret_cast<const Frame*>(frames);
            bool seen = false;
            if constexpr (How == Runs::kAlways) {
                io.Track();
                seen = sweep.Seen(Fn(io, frame), io, place);
            } else if constexpr (How == Runs::kWhenDue) {
                seen = sweep.Due(place) && Fn(io, frame);
            } else {
                seen = Fn(io, frame);
            }
            if (seen)
                sweep.changed[place] = sweep.tick;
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
