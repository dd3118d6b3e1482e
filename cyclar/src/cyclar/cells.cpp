/*
 * Moves values between VLIB_UINTEGER and the word form that cells hold, and grows or finds the
 * store those cells live in. wordOf takes the low 64 bits without looking further, so fitsWord
 * tells whether higher words would be lost.
 */
#include "cells.h"

#include "cyclar/sim_manager.h"

namespace Sim {

Word4 wordOf(const VLIB_UINTEGER& a)
{
    return {a.get_word(0) | uint64_t(a.get_word(1)) << 32,
            a.get_unknown_word(0) | uint64_t(a.get_unknown_word(1)) << 32, a.get_flags()};
}

bool fitsWord(const VLIB_UINTEGER& a)
{
    for (int i = 2, n = a.word_count(); i < n; ++i)
        if (a.get_word(i) || a.get_unknown_word(i))
            return false;
    return true;
}

void assignWord(VLIB_UINTEGER& dst, const Word4& w)
{
    // A value of up to 32 bits has one word, which every index writes.
    dst.set_word(0, static_cast<uint32_t>(w.v));
    dst.set_unknown_word(0, static_cast<uint32_t>(w.x));
    if (dst.width() > 32) {
        dst.set_word(1, static_cast<uint32_t>(w.v >> 32));
        dst.set_unknown_word(1, static_cast<uint32_t>(w.x >> 32));
    }
    dst.set_flags(w.f);
}

uint32_t CellStore::Allocate(uint32_t count)
{
    auto first = static_cast<uint32_t>(v_.size());
    // The three arrays grow by the same count, so one index names the same cell in each.
    v_.resize(v_.size() + count, 0);
    x_.resize(x_.size() + count, 0);
    f_.resize(f_.size() + count, 0);
    return first;
}

CellStore& CellStore::Of(const Node_Base* owner)
{
    if (owner && owner->GetOwningManager())
        return owner->GetOwningManager()->Cells();
    // Shared by all callers without a manager.
    static CellStore detached;
    return detached;
}

}  // namespace Sim
