// The slack of flexible sample delays in a scheduled model: a delay in a
// loop grows by the cycles that pipelining the loop's logic would need
// beyond its own length, so that the loop's timing can be met without
// changing what the loop computes once every delay of it has grown.
#include <algorithm>
#include <set>

#include "netlist/owned.h"
#include "schedule/scheduler.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/types.h"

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

void Scheduler::lengthenFlexibleDelays() {
    if (mModel.m_modelKind != 2 || mModel.m_zeroSlack) return;
    for (const CModel::FlexibleDelay& delay : mModel.getFlexibleDelays()) {
        const int slack = mModel.getSchedulerConstraints().getSlackLatencyVariable(delay.group);
        if (slack <= 0) continue;
        // The registers join the netlist behind the delay's last one, so that
        // the hardware and the execution model both run the longer delay.
        CNet* end = delay.last->getOutput();
        const std::vector<CFuncUnitPort*> readers = end->getReaders();
        for (int k = 0; k < slack; ++k) {
            CellParams params;
            params.entries.emplace_back();
            auto* reg = makeOwned<CCell>(
                &mModel, mModel.CreateLocalName(delay.last->GetName() + "_slack" + std::to_string(k + 1), ""),
                CellKind::Register, std::move(params), std::vector<CNet*>{end}, Unsigned(end->getWidth()),
                delay.last->getEnable());
            reg->mTStep = delay.last->mTStep;
            end = reg->getOutput();
        }
        for (CFuncUnitPort* reader : readers) reader->connect(end);
    }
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
