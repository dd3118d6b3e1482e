// A register line of constant length: stages of one type (a fixed-point
// number, a double, a bool, or an address with its valid flag), position 0
// the young end. A taken value enters as a copy of the reset value into which
// it is assigned, so a fixed-point stage keeps the reset value's format and
// the value is quantised to it.
#pragma once

#include "StorageSupport.h"

#include <deque>

namespace storage {

template <class S>
class StageLine {
public:
    StageLine(int depth, S const& reset_) : stages(depth > 0 ? depth : 0, reset_), reset(reset_) {}

    int depth() const { return static_cast<int>(stages.size()); }
    S const& oldest() const { return at(depth() - 1); }
    S const& at(int position) const { return checked_at(stages, static_cast<std::size_t>(position)); }
    void set(int position, S const& value) { checked_at(stages, static_cast<std::size_t>(position)) = value; }

    // One clock: a clear refills every stage with the reset value and wins
    // over take, which pushes the value at the young end and drops the oldest.
    void clock(S const& value, bool take, bool clear)
    {
        if (stages.empty())
            return;
        if (clear) {
            for (S& stage : stages)
                stage = reset;
        } else if (take) {
            stages.pop_back();
            stages.push_front(reset);
            stages.front() = value;
        }
    }

private:
    std::deque<S> stages;
    S reset;
};

} // namespace storage
