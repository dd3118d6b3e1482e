// Flexible sample delays in the execution model: each grows by its slack
// group's cycles behind the update of its last register, with the engine's
// delay augmenter (the new stages start at zero).
#include "netlist/lowering.h"

#include <simulation/delay_augmenter.h>

#include "unitcore/cells.h"
#include "unitcore/model.h"

namespace unitcore {

void Lowering::augmentFlexibleDelays() {
    if (mModel.m_modelKind != 2 || mModel.m_zeroSlack) return;
    simulation::DelayAugmenter augmenter;
    std::map<std::string, std::vector<int>> widths;  // of each group's delays, in order
    for (const CModel::FlexibleDelay& delay : mModel.getFlexibleDelays()) {
        augmenter.groupLastUpdate(delay.group, mUpdates.at(delay.last));
        widths[delay.group].push_back(delay.last->getOutputWidth());
    }
    for (augmenter.begin(); !augmenter.done(); augmenter.next()) {
        const std::string group = augmenter.currentGroup();
        const int slack = mModel.getSchedulerConstraints().getSlackLatencyVariable(group);
        if (slack <= 0) continue;
        augmenter.augmentGroup(&mEngine, group, slack);
        // The locations the augmenter added, slack + 1 per delay, get room
        // for their values as every other location does.
        for (int width : widths[group])
            mTarget.mReserve.insert(mTarget.mReserve.end(), static_cast<size_t>(slack) + 1, width);
    }
}

}  // namespace unitcore
