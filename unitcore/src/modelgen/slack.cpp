// Scheduled models and their flexible sample delays, as model generation
// reads them from the design.
#include "base/check.h"
#include "fsdk/corevalues.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "modelgen/modelgen.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"

namespace unitcore {
namespace modelgen {

namespace {

// Marks a CModel as scheduled when the model's parameter says so, and records in it the sample
// delays flagged as flexible. configureScheduling has to run before addFlexibleDelay for the same
// CModel, because a delay is ignored unless m_modelKind is already 2.
const fsdk::StaticString A_SYNTH_STYLE("synthStyle");
const fsdk::StaticString A_SYNTH_STYLE_SCHEDULED("scheduled");
const fsdk::StaticString A_FLEXIBLE("flexible");
const fsdk::StaticString A_SLACK_GROUP("slackgroup");

// The register cell of a delay's chain driving the net.
const CCell* registerDriving(const CNet* net) {
    const CCell* cell = driverCell(net);
    UNITCORE_CHECK(cell && cell->getKind() == CellKind::Register, "a sample delay ends in a register");
    return cell;
}

}  // namespace

void configureScheduling(CModel& cmodel, const fsdk::Model& model) {
    if (model.getParam(A_SYNTH_STYLE.get(model.getContext())) == A_SYNTH_STYLE_SCHEDULED.get(model.getContext()))
        cmodel.m_modelKind = 2;
}

void addFlexibleDelay(Instance& instance, const fsdk::Block& block, Signal* delayed, int length) {
    CModel& model = instance.model();
    if (model.m_modelKind != 2 || length == 0 || block.getParam(key(block, A_FLEXIBLE)) != key(block, fsdk::A_TRUE))
        return;
    // A slack group that is absent or no string leaves this null, and the delay is recorded with
    // an empty group name.
    const auto* group = dynamic_cast<const fsdk::StringValue*>(block.getParam(key(block, A_SLACK_GROUP)).get_ptr());
    const CCell* last = registerDriving(delayed->net());
    const CCell* first = last;
    // Walks back from the last register through input 0. A length of 3 takes two steps and spans
    // three registers; with length 1, first and last are the same cell.
    for (int k = 1; k < length; ++k) first = registerDriving(first->getInPort(0).getNet());
    model.addFlexibleDelay({group ? group->getString() : std::string(), first, last, length});
}

}  // namespace modelgen
}  // namespace unitcore
