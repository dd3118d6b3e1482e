// The schedule record.
#include <tdmshare/machine/schedule.h>

#include <tdmshare/common/folder_log.h>

#include <fsdk/globals.h>

#include <boost/format.hpp>

#include <algorithm>
#include <vector>

#include "../common/check.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/schedule";

template <class Map>
int lastTime(const Map& map) {
    int last = 0;
    for (const auto& entry : map) last = std::max(last, entry.second);
    return last;
}

}  // namespace

void Schedule::setScheduleTime(const Operation& op, int time) {
    mScheduleMap[&op] = time;
    if (op.getOpType().getBlockTypeRef() == fsdk::A_OUTPUT_BLOCK) mScheduleLatency = time;
}

int Schedule::getScheduleTime(const Operation& op) const {
    const auto it = mScheduleMap.find(&op);
    TDMSHARE_REQUIRE(it != mScheduleMap.end(), "it != m_scheduleMap.end()");
    return it->second;
}

void Schedule::setVariableWriteTime(const Variable& var, int time) { mVariableWriteTimeMap[var] = time; }

int Schedule::getVariableWriteTime(const Variable& var) const {
    const auto it = mVariableWriteTimeMap.find(var);
    TDMSHARE_REQUIRE(it != mVariableWriteTimeMap.end(), "it != m_variableWriteTimeMap.end()");
    return it->second;
}

void Schedule::setVariableReadOpTime(const VariableRead& read, int time) { mVarReadOpTimeMap[read] = time; }

int Schedule::getVariableReadOpTime(const VariableRead& read) const {
    const auto it = mVarReadOpTimeMap.find(read);
    TDMSHARE_REQUIRE(it != mVarReadOpTimeMap.end(), "it != m_varReadOpTimeMap.end()");
    return it->second;
}

std::set<int> Schedule::getVariableReadTimesSet(const Variable& var) const {
    std::set<int> times;
    for (const TerminalSpecification& drivenSpec :
         var.getOperation()->getDrivenList(var.getPortNum(), var.getChannelNum())) {
        TDMSHARE_REQUIRE(drivenSpec.getNumChannels() == 1, "drivenSpec.getNumChannels() == 1");
        times.insert(drivenSpec.getBaseChannelNum() + getScheduleTime(*drivenSpec.getOpPortPair().first));
    }
    return times;
}

int Schedule::getLastScheduleTime() const { return lastTime(mScheduleMap); }
int Schedule::getLastVariableWriteTime() const { return lastTime(mVariableWriteTimeMap); }

int Schedule::getLastEventTimestep() const {
    return std::max(getLastVariableWriteTime(), getLastScheduleTime() + mNumChannels - 1);
}

void Schedule::log() const {
    FolderLog& out = folderLog();
    out.log(FolderLog::LOG_SUMMARY, boost::format("Latency of system: %d\n") % mScheduleLatency);
    out.log(FolderLog::LOG_SUMMARY, boost::format("Unconstrained latency: %d\n") % mUnconstrainedLatency);
    out.log(FolderLog::LOG_SUMMARY, "Schedule times of operations:\n");
    std::map<int, std::vector<const Operation*>> byTime;
    for (const auto& entry : mScheduleMap) byTime[entry.second].push_back(entry.first);
    for (const auto& step : byTime)
        for (const Operation* op : step.second)
            out.log(FolderLog::LOG_SUMMARY, boost::format("\tTimestep %d, Operation: %d:%s \n") % step.first %
                                                op->getUniqueIdentifier() % op->getName());
}

}  // namespace folder
