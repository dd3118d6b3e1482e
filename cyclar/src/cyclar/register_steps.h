// The steps of the registers (nodes_register.h) over an IO (step_io.h): what
// a register computes from its ports and its state cells when it is
// evaluated and at a clock edge. The register nodes run them through their
// ports, their compiled steps through frames, and a batch of the step a
// register reads can run the register's evaluation behind it (sim_program.h).
#pragma once

#include "cells.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Sim::RegisterSteps {

// Offsets of a register's state cells.
constexpr uint32_t kState = 0, kNext = 1, kEnable = 2, kPending = 3;

// What both registers compute from: their ports and state cells. The
// asynchronous inputs are left out of a compiled frame when none of them can
// act (all three read a zero constant), and the enable when it reads the one
// constant (all bits enabled).
struct NoControls {};
template <class In>
struct Controls {
    In preset, clear, aload, adata;
};
struct NoEnable {};
template <class In>
struct Enable {
    In ena;
};

template <class In, class Out, bool Async, bool Enabled = true>
struct RegisterFrame : std::conditional_t<Async, Controls<In>, NoControls>,
                       std::conditional_t<Enabled, Enable<In>, NoEnable> {
    static constexpr bool kAsync = Async;
    static constexpr bool kEnable = Enabled;
    In datain;
    Out dataout;
    uint32_t cells;
    int32_t position;
    uint64_t mask;  // the register's bits
};

// What the enable input reads.
template <class Io, class F>
Word4 enableWord(Io& io, const F& f)
{
    if constexpr (F::kEnable)
        return io.Word(f.ena);
    else
        return {f.mask, 0, 0};
}

// A state cell of a frame's register. The index is widened before the
// offset is added, so that a step reaches the cell in one addressing mode.
template <class F>
size_t stateCell(const F& f, uint32_t offset)
{
    return size_t{f.cells} + offset;
}

// A register of up to 32 bits has narrow ports only: its values are always
// known and it keeps only value words.
template <bool Narrow, class Io>
Word4 loadState(Io& io, size_t cell)
{
    if constexpr (Narrow)
        return {io.LoadValue(cell), 0, 0};
    else
        return io.Load(cell);
}

template <bool Narrow, class Io>
void storeState(Io& io, size_t cell, const Word4& w)
{
    if constexpr (Narrow)
        io.StoreValue(cell, w.v);
    else
        io.Store(cell, w);
}

template <class Io, class F>
void reportPending(Io& io, const F& f, bool pending)
{
    io.StoreValue(stateCell(f, kPending), pending);
    io.Report(f.position, pending);
}

// A frame without an enable stores the same enable every time: once primed,
// the cell already holds it.
template <class Io, class F>
bool enableKept(const Io& io)
{
    return !F::kEnable && io.Primed();
}

// Asynchronous inputs act at once (preset, then clear, then aload); otherwise
// the register only records what it will load at the next edge.
template <bool Narrow, class Io, class F>
bool arrayEvaluate(Io& io, const F& f)
{
    Word4 next = io.Word(f.datain);
    if (!enableKept<Io, F>(io))
        storeState<Narrow>(io, stateCell(f, kEnable), enableWord(io, f));
    bool was = io.LoadValue(stateCell(f, kPending)) != 0;
    Word4 state = loadState<Narrow>(io, stateCell(f, kState));
    bool acted = false;
    if constexpr (F::kAsync) {
        acted = true;
        if (!io.Zero(f.preset))
            state = orAssignWord(state, io.Word(f.preset));  // clear is not looked at while preset is active
        else if (!io.Zero(f.clear))
            state = andAssignWord(state, notWord(io.Word(f.clear), f.mask));
        else if (!io.Zero(f.aload))
            state = io.Word(f.adata);
        else
            acted = false;
    }
    if (!acted) {
        storeState<Narrow>(io, stateCell(f, kNext), next);
        bool pending = !sameWord(state, next);
        if (pending != was)
            reportPending(io, f, pending);
        return false;  // nothing changes before the clock edge
    }
    storeState<Narrow>(io, stateCell(f, kState), state);
    storeState<Narrow>(io, stateCell(f, kNext), state);
    if (was)
        reportPending(io, f, false);
    return io.SetWord(f.dataout, state);
}

// The bits whose enable bit is set take next, bit by bit in four values.
inline Word4 loaded(const Word4& enable, const Word4& next, const Word4& state, uint64_t mask)
{
    return orWord(andWord(enable, next), andWord(notWord(enable, mask), state));
}

template <bool Narrow, class Io, class F>
bool arrayClock(Io& io, const F& f)
{
    // All bits enabled load next whole: a narrow next holds no bit outside
    // the register's, as every step that stores it reads a value of its width.
    Word4 state = Narrow && enableKept<Io, F>(io)
                      ? Word4{io.LoadValue(stateCell(f, kNext)), 0, 0}
                      : loaded(loadState<Narrow>(io, stateCell(f, kEnable)), loadState<Narrow>(io, stateCell(f, kNext)),
                               loadState<Narrow>(io, stateCell(f, kState)), f.mask);
    storeState<Narrow>(io, stateCell(f, kState), state);
    return io.SetWord(f.dataout, state);
}

template <class Io, class F>
bool bitEvaluate(Io& io, const F& f)
{
    uint32_t next = io.Int(f.datain);
    if (!enableKept<Io, F>(io))
        io.StoreValue(stateCell(f, kEnable), enableWord(io, f).v);
    bool was = io.LoadValue(stateCell(f, kPending)) != 0;
    uint32_t state = 0;
    bool acted = false;
    if constexpr (F::kAsync) {
        acted = true;
        if (io.Int(f.preset))
            state = 1;
        else if (io.Int(f.clear))
            state = 0;
        else if (io.Int(f.aload))
            state = io.Int(f.adata);
        else
            acted = false;
    }
    if (!acted) {
        io.StoreValue(stateCell(f, kNext), next);
        bool pending = next != io.LoadValue(stateCell(f, kState));
        if (pending != was)
            reportPending(io, f, pending);
        return false;
    }
    io.StoreValue(stateCell(f, kState), state);
    io.StoreValue(stateCell(f, kNext), state);
    if (was)
        reportPending(io, f, false);
    return io.SetInt(f.dataout, state);
}

template <class Io, class F>
bool bitClock(Io& io, const F& f)
{
    if (!enableKept<Io, F>(io) && io.LoadValue(stateCell(f, kEnable)) == 0)
        return false;
    auto state = static_cast<uint32_t>(io.LoadValue(stateCell(f, kNext)));
    io.StoreValue(stateCell(f, kState), state);
    return io.SetInt(f.dataout, state);
}

}  // namespace Sim::RegisterSteps
