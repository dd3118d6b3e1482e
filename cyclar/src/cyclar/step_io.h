// The IOs of the primitive models' steps: through a node's ports, or through a
// frame of cell indices.
//
// The primitive models write their logic once, as a template over an IO:
// PortIo goes through the node's ports (Evaluate), FrameIo through a frame
// (the compiled step). An IO offers, for an input reference in:
//   Int(in)    GetIntValue;             Word(in)   GetValue, up to 64 bits;
//   Zero(in)   IsZero;
// for an output reference out: SetInt(out, w) SetIntValue, SetFit(out, w)
// the same of a word without bits above the port's width, and SetWord(out,
// value) SetValue of a value of at most the port's width; and for the node's
// own state cells Load, Store and Report (the pending report of a register).
// Int on a FrameIo reference of a wide input gives its low word, so Zero and
// Word of an IntIn are for narrow inputs only: steps use a WordIn where a
// wide input is read whole.
#pragma once

#include "cells.h"
#include "cyclar/sim_ports.h"

#include <cstddef>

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
    // What a word that fits the port answers and whether it moved the stored
    // word are one.
    bool SetFit(const NarrowOut& out, uint32_t word)
    {
        uint64_t& v = cells_.v[out.cell];
        bool changed = word != v;
        moved_ = moved_ || changed;
        v = word;
        return changed;
    }
    bool SetFit(const OutRef& out, uint32_t word) { return SetInt(out, word); }
    // value fits the port.
    bool SetWord(const NarrowOut& out, const Word4& value) { return SetFit(out, static_cast<uint32_t>(value.v)); }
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
    bool SetFit(Port_Base* out, uint32_t word) const { return out->SetIntValue(word); }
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

}  // namespace Sim
