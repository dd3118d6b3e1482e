// The build phase of the block tree: the unit models attached to the tree
// go to the RTL directory, are made and join the top model's system; then
// the checks on the made models.
#include "sfuncbase/blocks.h"
#include "sfuncbase/control.h"
#include "sfuncbase/tblock.h"

#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <string>

namespace {

// The model of the control's top block, or null.
CModel* topModel(const TBlock& block) {
    const CControl* control = block.getControl();
    const TSubSystemBlock* top = control ? control->getTopBlock() : nullptr;
    return top ? top->getModel() : nullptr;
}

void preBuild(const TBlock& block, CModel* model) {
    const CControl* control = block.getControl();
    if (model && control && !control->getRTLDirectory().empty())
        model->setDestRootDirectory(control->getRTLDirectory());
}

// Makes the model and hands it to the top model.
void build(const TBlock& block, CModel* model) {
    if (!model) return;
    model->Make();
    if (CModel* top = topModel(block)) top->AddSystemModel(model);
}

// Whether `latency` stands in `relation` to `limit`; an unknown relation
// constrains nothing.
bool meets(int latency, const std::string& relation, int limit) {
    if (relation == "<") return latency < limit;
    if (relation == "<=") return latency <= limit;
    if (relation == "=" || relation == "==") return latency == limit;
    if (relation == ">=") return latency >= limit;
    if (relation == ">") return latency > limit;
    return true;
}

}  // namespace

void TModelBlock::PreBuild() {
    if (!isIgnored()) preBuild(*this, mModel);
}

void TModelBlock::Build() {
    if (!isIgnored()) build(*this, mModel);
}

std::uint64_t TDDRMemBlock::sizeInBytes() const {
    return static_cast<std::uint64_t>(mRows > 0 ? mRows : 0) * static_cast<std::uint64_t>(mColumns > 0 ? mColumns : 0) *
           static_cast<std::uint64_t>(mBanks > 0 ? mBanks : 0) *
           static_cast<std::uint64_t>(mMemoryWordBytes > 0 ? mMemoryWordBytes : 0);
}

void TDDRMemBlock::Build() {
    if (CModel* top = topModel(*this)) top->AddExternalMemory(getPath(), sizeInBytes(), mMemoryWordBytes);
}

void TSubSystemBlock::PreBuild() {
    if (isIgnored()) return;
    preBuild(*this, mModel);
    for (const auto& block : mBlocks) block->PreBuild();
}

void TSubSystemBlock::Build() {
    if (isIgnored()) return;
    for (const auto& block : mBlocks) block->Build();
    build(*this, mModel);
}

void TSubSystemBlock::PostBuild() {
    if (isIgnored()) return;
    for (const auto& block : mBlocks) block->PostBuild();
    if (!mModel || !mModel->isMade() || !mLatencyConstrained) return;
    const int latency = mModel->inputToOutputLatency(true);
    if (latency >= 0 && !meets(latency, mConstraintRelation, mConstraintLimit))
        FENBA_showWarningMessage("LATENCY_CONSTRAINT_NOT_MET", {{"subsystem", getPath()},
                                                                {"latency", std::to_string(latency)},
                                                                {"relation", mConstraintRelation},
                                                                {"limit", std::to_string(mConstraintLimit)}});
}
