// The values of a manager's output ports and of its nodes' state, side by side
// in one store, and the word arithmetic on values of up to 64 bits that the
// ports and the compiled settle share.
//
// A cell holds a value word, an unknown-bits word and the flags that
// VLIB_UINTEGER copies (undefined, Z, L, H and the reserved bit), with the
// same invariant: no bit at or above the value's width is set. An output
// port of up to 64 bits keeps its value only there; a wider one keeps its
// VLIB_UINTEGER and copies its low 64 bits into the cell, so that every
// reader of up to 64 bits can read any source from the cells. Cells are
// named by their index and never move to another index or go away before the
// store does.
#pragma once

#include "cyclar/vlib_integer.h"

#include <cstdint>
#include <vector>

namespace Sim {

class Node_Base;

constexpr uint32_t kStateFlags = VLIB_UINTEGER::kStateFlags;
// What assignments copy: the state flags and the reserved bit.
constexpr uint32_t kCopiedFlags = VLIB_UINTEGER::kStateFlags | VLIB_UINTEGER::kReserved;

// A value of 1 to 64 bits.
struct Word4 {
    uint64_t v = 0;
    uint64_t x = 0;
    uint32_t f = 0;
};

// The bits a VLIB_UINTEGER of that width keeps among its low 64 (a width
// below 1 counts as 1).
inline uint64_t valueMask(int width)
{
    return width >= 64 ? ~uint64_t(0) : width < 1 ? 1u : (uint64_t(1) << width) - 1;
}

// Equality of VLIB_UINTEGER: value, unknown bits and state flags.
inline bool sameWord(const Word4& a, const Word4& b)
{
    return a.v == b.v && a.x == b.x && ((a.f ^ b.f) & kStateFlags) == 0;
}

// The known ones of a value.
inline uint64_t knownOnes(const Word4& a)
{
    return a.v & ~a.x;
}

// Four-valued a & b and a | b of equal widths: an unknown bit meets a known 0
// (AND) or a known 1 (OR) as known; the result carries no flags.
inline Word4 andWord(const Word4& a, const Word4& b)
{
    uint64_t a1 = knownOnes(a), b1 = knownOnes(b);
    return {a1 & b1, (a.x & b1) | (b.x & a1), 0};
}

inline Word4 orWord(const Word4& a, const Word4& b)
{
    uint64_t a1 = knownOnes(a), b1 = knownOnes(b);
    return {a1 | b1, (a.x & ~b1) | (b.x & ~a1), 0};
}

// ~a within mask: unknown bits and flags kept.
inline Word4 notWord(const Word4& a, uint64_t mask)
{
    return {~a.v & mask, a.x, a.f};
}

// a &= b and a |= b: the bits as above, b's state flags joining a's.
inline Word4 andAssignWord(const Word4& a, const Word4& b)
{
    Word4 r = andWord(a, b);
    r.f = a.f | (b.f & kStateFlags);
    return r;
}

inline Word4 orAssignWord(const Word4& a, const Word4& b)
{
    Word4 r = orWord(a, b);
    r.f = a.f | (b.f & kStateFlags);
    return r;
}

// a ^ b of VLIB_UINTEGER for two values of the same width (b, the right-hand
// one, counts as the wider): an undefined operand gives b made undefined;
// otherwise b's flags, and unknown bits combined up to 32 bits, b's beyond.
inline Word4 xorWord(const Word4& a, const Word4& b, int width)
{
    uint64_t mask = valueMask(width);
    if ((a.f | b.f) & VLIB_UINTEGER::kUndefined)
        return {b.v, mask, b.f | VLIB_UINTEGER::kUndefined};
    return {(a.v ^ b.v) & mask, width <= 32 ? (a.x ^ b.x) & mask : b.x, b.f};
}

// What a wide input of up to 64 bits reads from its source's cell: the
// source fitted to the input's width (all ones from the "(one)" constant),
// then XORed with the inversion mask when there is one.
inline Word4 readInput(const Word4& source, bool ones, const Word4* invert, int width)
{
    uint64_t mask = valueMask(width);
    Word4 w = ones ? Word4{mask, 0, 0} : Word4{source.v & mask, source.x & mask, source.f};
    return invert ? xorWord(w, *invert, width) : w;
}

// The low 64 bits of a VLIB_UINTEGER with its flags.
Word4 wordOf(const VLIB_UINTEGER& a);
// True when a has no value or unknown bit at or above bit 64.
bool fitsWord(const VLIB_UINTEGER& a);
// Sets a value of 1 to 64 bits from w (which must fit its width).
void assignWord(VLIB_UINTEGER& dst, const Word4& w);

// Base addresses of the three cell arrays, for the compiled settle.
struct CellView {
    uint64_t* v;
    uint64_t* x;
    uint32_t* f;
};

class CellStore {
public:
    // count consecutive cells holding known zeros; the first one's index.
    uint32_t Allocate(uint32_t count = 1);

    Word4 Get(uint32_t i) const { return {v_[i], x_[i], f_[i]}; }
    void Put(uint32_t i, const Word4& w)
    {
        v_[i] = w.v;
        x_[i] = w.x;
        f_[i] = w.f;
    }
    uint64_t Value(uint32_t i) const { return v_[i]; }
    void SetValue(uint32_t i, uint64_t v) { v_[i] = v; }
    // Valid until the next Allocate.
    CellView View() { return {v_.data(), x_.data(), f_.data()}; }

    // The store of the manager that owns the node; the process-wide store of
    // nodes that belong to no manager.
    static CellStore& Of(const Node_Base* owner);

private:
    std::vector<uint64_t> v_;
    std::vector<uint64_t> x_;
    std::vector<uint32_t> f_;
};

}  // namespace Sim
