// A schedule of one operation graph within one program period: the start
// cycle of every operation, the write cycle of every variable and the cycle
// of every variable read, with the system latency (the output operation's
// start), the latency found without unit limits and the channel count.
// The schedulers fill it; everything after scheduling only reads it.
#pragma once

#include <tdmshare/graph/operation.h>

#include <boost/iterator/transform_iterator.hpp>

#include <cstdint>
#include <map>
#include <set>

namespace folder {

// Turns an entry of the start-time table into its operation.
struct IteratorTransformFunc {
    const Operation& operator()(const std::pair<const Operation* const, int>& entry) const { return *entry.first; }
};

class Schedule {
public:
    using ScheduleMap = std::map<const Operation*, int, OperationPtrCompare>;
    using const_iterator = boost::transform_iterator<IteratorTransformFunc, ScheduleMap::const_iterator>;

    Schedule() = default;

    // Also sets the schedule latency when the operation is the output.
    void setScheduleTime(const Operation& op, int time);
    int getScheduleTime(const Operation& op) const;
    void setVariableWriteTime(const Variable& var, int time);
    int getVariableWriteTime(const Variable& var) const;
    void setVariableReadOpTime(const VariableRead& read, int time);
    int getVariableReadOpTime(const VariableRead& read) const;
    // For every input channel the variable drives: the reader's start plus
    // the reading channel, each cycle once.
    std::set<int> getVariableReadTimesSet(const Variable& var) const;

    // The largest start (write) time, 0 when there is none or all are below 0.
    int getLastScheduleTime() const;
    int getLastVariableWriteTime() const;
    // The later of the last write and the last start's last channel.
    int getLastEventTimestep() const;
    int getProgramLength() const { return getLastEventTimestep() + 1; }

    int getScheduleLatency() const { return mScheduleLatency; }
    void setUnconstrainedLatency(int latency) { mUnconstrainedLatency = latency; }
    int getUnconstrainedLatency() const { return mUnconstrainedLatency; }
    void setNumChannels(int numChannels) { mNumChannels = numChannels; }
    int getNumChannels() const { return mNumChannels; }

    std::uint64_t size() const { return mScheduleMap.size(); }
    // The scheduled operations in identifier order.
    const_iterator begin() const { return const_iterator(mScheduleMap.begin()); }
    const_iterator end() const { return const_iterator(mScheduleMap.end()); }

    // Writes the latencies and the operations by start cycle to the folder
    // log, at the summary level.
    void log() const;

private:
    ScheduleMap mScheduleMap;
    std::map<Variable, int> mVariableWriteTimeMap;
    std::map<VariableRead, int> mVarReadOpTimeMap;
    int mScheduleLatency = 0;
    int mUnconstrainedLatency = 0;
    int mNumChannels = 1;
};

}  // namespace folder
