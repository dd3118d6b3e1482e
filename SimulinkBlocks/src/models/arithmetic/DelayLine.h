// A line of register stages, the newest at the front and the oldest at the
// back. For the fixed-point types the reset value also fixes the format of
// every value the line stores: a value entering the line is quantised and
// overflowed into it. T is sc_ufix, sc_fix, double, bool, or sc_fxval for
// exact, unquantised register lines.
#pragma once

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>

namespace arithmetic {

template <class T>
class DelayLine {
public:
    // depth + 1 stages, each a copy of the reset value; a written value
    // reaches the oldest stage after depth clocks.
    DelayLine(int depth_, T const& reset_) : DelayLine(depth_, reset_, stages_for(depth_) + 1) {}

    // Exactly depth stages, for lines whose oldest stage is read in the step
    // a value enters (at least one stage: an empty line has nothing to read).
    static DelayLine with_depth_stages(int depth, T const& reset)
    {
        if (depth < 1)
            throw std::invalid_argument("Internal error: a delay line of " + std::to_string(depth) +
                                        " stages holds no value");
        return DelayLine(depth, reset, stages_for(depth));
    }

    // One clock edge: a synchronous clear resets every stage (the value and
    // the enable are ignored); otherwise an enabled clock pushes the value,
    // in the reset value's format, and drops the oldest stage.
    template <class V>
    void clock(V const& value, bool enable, bool sync_clear)
    {
        if (depth <= 0)
            return;
        if (sync_clear) {
            for (T& stage : stages)
                stage = reset;
        } else if (enable) {
            T entering(reset);
            entering = value;
            stages.push_front(entering);
            stages.pop_back();
        }
    }

    // For lines whose newest stage is written with set_input: one clock edge
    // with the reset value entering, so a written value reaches the oldest
    // stage after depth edges.
    void advance(bool enable, bool sync_clear) { clock(reset, enable, sync_clear); }

    // The reset value while the asynchronous clear is active, else the oldest stage.
    T const& output(bool async_clear) const { return async_clear ? reset : stages.back(); }

    // As output, but a line of depth 0 is a wire that the clear does not reach.
    T const& register_output(bool async_clear) const { return async_clear && depth > 0 ? reset : stages.back(); }

    T const& reset_value() const { return reset; }

    // Stage i by position, 0 the newest.
    T const& stage(std::size_t i) const { return stages.at(i); }

    // Writes the newest stage in place, in the reset value's format.
    template <class V>
    void set_input(V const& value)
    {
        stages.front() = value;
    }

private:
    DelayLine(int depth_, T const& reset_, std::size_t count) : depth(depth_), reset(reset_), stages(count, reset_) {}

    static std::size_t stages_for(int depth)
    {
        if (depth < 0)
            throw std::invalid_argument("Internal error: a delay line cannot have depth " + std::to_string(depth));
        return static_cast<std::size_t>(depth);
    }

    int depth;
    T reset;
    std::deque<T> stages;
};

} // namespace arithmetic
