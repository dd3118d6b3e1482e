// The slack of flexible sample delays in a scheduled model: a delay in a
// loop grows by the cycles that pipelining the loop's logic would need
// beyond its own length, so that the loop's timing can be met without
// changing what the loop computes once every delay of it has grown.
#include <algorithm>
#include <set>

#include "schedule/scheduler.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"

namespace unitcore {

void Scheduler::recordSlack() {
    if (mModel.m_modelKind != 2) return;
    std::map<std::string, int> slack;
    bool inLoop = false;
    for (const CModel::FlexibleDelay& delay : mModel.getFlexibleDelays()) {
        int cycles = 0;
        for (const Group& group : mOrder) {
            if (!group.loop || std::find(group.cells.begin(), group.cells.end(), delay.last) == group.cells.end())
                continue;
            inLoop = true;
            cycles = std::max(0, loopLatency(group, delay.first, delay.last) - delay.length);
        }
        int& grows = slack[delay.group];
        grows = std::max(grows, cycles);
    }
    for (const auto& group : slack) mModel.getSchedulerConstraints().setSlackLatencyVariable(group.first, group.second);
    mModel.m_zeroSlack = !inLoop;
}

int Scheduler::loopLatency(const Group& loop, const CCell* first, const CCell* last) const {
    const std::set<const CCell*> members(loop.cells.begin(), loop.cells.end());
    const auto combinational = [&](const CCell* cell) {
        return cell && members.count(cell) && cell->getKind() != CellKind::Register;
    };
    // The timing of what the delay's output reaches inside the loop, the
    // cells taken once all their drivers inside the loop are.
    std::map<const CNet*, Timing> around;
    around[last->getOutput()].base = 0;
    std::set<const CCell*> done;
    for (bool progress = true; progress;) {
        progress = false;
        for (const CCell* cell : loop.cells) {
            if (!combinational(cell) || done.count(cell)) continue;
            bool ready = true;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const CCell* driver = driverCell(cell->getInPort(i).getNet());
                ready = ready && !(combinational(driver) && !done.count(driver));
            }
            if (!ready) continue;
            done.insert(cell);
            progress = true;
            int stage = kFree;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const auto found = around.find(cell->getInPort(i).getNet());
                if (found != around.end()) stage = std::max(stage, found->second.ready());
            }
            if (stage == kFree) continue;  // off the delay's path
            double arrival = 0;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const auto found = around.find(cell->getInPort(i).getNet());
                if (found != around.end() && found->second.ready() == stage)
                    arrival = std::max(arrival, found->second.arrival);
            }
            around[cell->getOutput()] = computed(*cell, stage, arrival);
        }
    }
    // Logic still arriving in the last stage needs the register of one more.
    const auto back = around.find(first->getInPort(0).getNet());
    if (back == around.end()) return 0;
    return back->second.ready() + (back->second.arrival > 0 ? 1 : 0);
}

}  // namespace unitcore
