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

// GetIntValue of an input: (the source's low word ^ invert) & mask.
struct IntIn {
    uint32_t cell;
    uint32_t invert;
    uint32_t mask;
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

class FrameIo {
public:
    FrameIo(CellStore& store, Scheduler* scheduler) : store_(store), cells_(store.View()), scheduler_(scheduler) {}

    uint32_t Int(const IntIn& in) const { return (static_cast<uint32_t>(cells_.v[in.cell]) ^ in.invert) & in.mask; }
    Word4 Word(const IntIn& in) const { return {Int(in), 0, 0}; }
    Word4 Word(const WordIn& in) const
    {
        return readInput(Load(in.cell), in.ones, in.inverted ? &in.invert : nullptr, in.width);
    }
    bool Zero(const IntIn& in) const { return Int(in) == 0; }
    bool Zero(const WordIn& in) const { return Word(in).v == 0; }

    bool SetInt(const OutRef& out, uint32_t word)
    {
        uint64_t& v = cells_.v[out.cell];
        if (out.mask) {
            bool changed = word != v;
            v = word & out.mask;
            return changed;
        }
        bool changed = v != word || cells_.x[out.cell] != 0 || (cells_.f[out.cell] & kStateFlags) != 0;
        v = word;
        cells_.x[out.cell] = 0;
        cells_.f[out.cell] = 0;
        return changed;
    }
    // value fits the port.
    bool SetWord(const OutRef& out, const Word4& value)
    {
        if (out.mask)
            return SetInt(out, static_cast<uint32_t>(value.v));
        bool changed = !sameWord(value, Load(out.cell));
        Store(out.cell, value);
        return changed;
    }

    Word4 Load(uint32_t cell) const { return {cells_.v[cell], cells_.x[cell], cells_.f[cell]}; }
    void Store(uint32_t cell, const Word4& w)
    {
        cells_.v[cell] = w.v;
        cells_.x[cell] = w.x;
        cells_.f[cell] = w.f;
    }
    uint64_t LoadValue(uint32_t cell) const { return cells_.v[cell]; }
    void StoreValue(uint32_t cell, uint64_t v) { cells_.v[cell] = v; }
    void Report(int position, bool pending);

    // After a node ran through its own calls, which may have made cells.
    void Refresh() { cells_ = store_.View(); }

private:
    CellStore& store_;
    CellView cells_;
    Scheduler* scheduler_;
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

    Word4 Load(uint32_t cell) const { return store_.Get(cell); }
    void Store(uint32_t cell, const Word4& w) const { store_.Put(cell, w); }
    uint64_t LoadValue(uint32_t cell) const { return store_.Value(cell); }
    void StoreValue(uint32_t cell, uint64_t v) const { store_.SetValue(cell, v); }
    void Report(int position, bool pending) const;

private:
    CellStore& store_;
    Manager* manager_;
};

using StepFn = bool (*)(FrameIo& io, const void* frame);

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
public:
    ProgramBuilder(CellStore& store, std::vector<uint64_t>& frames) : store_(store), frames_(frames) {}

    // References to a node's ports; false when a step cannot use the port.
    bool In(Port_Base* port, IntIn& in) const;
    bool In(Port_Base* port, WordIn& in) const;
    bool Out(Port_Base* port, OutRef& out) const;
    // True when the input reads, uninverted, a constant whose value bits are
    // all zero: as a control input it never acts.
    bool NeverActive(Port_Base* input) const;

    // The node's step: Evaluate(io, frame) and Clock(io, frame) on a copy of
    // frame.
    template <auto Evaluate, auto Clock = nullptr, class Frame>
    void Emit(const Frame& frame)
    {
        static_assert(std::is_trivially_copyable<Frame>::value, "frames are copied as bytes");
        StepHead head{&run<Frame, Evaluate>, nullptr};
        if constexpr (!std::is_same<decltype(Clock), std::nullptr_t>::value)
            head.clock = &run<Frame, Clock>;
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

    // The head of a step, and its frame.
    static const StepHead& HeadOf(const uint64_t* step) { return *reinterpret_cast<const StepHead*>(step); }
    static const void* FrameOf(const uint64_t* step) { return step + sizeof(StepHead) / 8; }

private:
    template <class Frame, auto Fn>
    static bool run(FrameIo& io, const void* frame)
    {
        return Fn(io, *static_cast<const Frame*>(frame));
    }
    uint32_t Place(const void* data, size_t bytes);

    CellStore& store_;
    std::vector<uint64_t>& frames_;
    uint32_t step_ = 0;
    // Where the next Place writes, or -1 to append.
    int64_t at_ = -1;
};

}  // namespace Sim
