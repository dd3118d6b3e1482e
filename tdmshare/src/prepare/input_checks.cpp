// What the folder refuses, and the warnings about mixed-rate designs.
#include <tdmshare/prepare/input_checks.h>

#include <tdmshare/common/tdmshare_exception.h>

#include <fsdk/ipblocks_names.h>
#include <fsdk/primblocks_names.h>

#include <deque>
#include <initializer_list>

#include "common/check.h"
#include "common/folder_support.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/folder_input_checking";

using dataClockRateMixDetectImpl::ModelSet;

bool holdsBlockOf(const fsdk::Model& model, std::initializer_list<const fsdk::StaticString*> types) {
    for (const fsdk::Block& block : model)
        for (const fsdk::StaticString* type : types)
            if (support::isOfType(block, *type)) return true;
    return false;
}

// The marked model and everything it instantiates: what it is once flat.
bool flattenedHoldsBlockOf(const fsdk::Model& model, std::initializer_list<const fsdk::StaticString*> types) {
    for (const fsdk::Model* part : dataClockRateMixDetectImpl::collectAllBelow(model))
        if (holdsBlockOf(*part, types)) return true;
    return false;
}

int countBlocksOf(const fsdk::Model& model, const fsdk::StaticString& type) {
    int count = 0;
    for (const fsdk::Block& block : model) count += support::isOfType(block, type) ? 1 : 0;
    return count;
}

}  // namespace

const std::string FolderInputCheckingPass::sName("FolderInputCheckingPass");

fsdk::Pass* FolderInputCheckingPass::create() { return new FolderInputCheckingPass; }

void FolderInputCheckingPass::apply(fsdk::PassContext& context) {
    const fsdk::Design& design = context.getDesign();
    fsdk::Context* ctx = design.getContext();
    bool padded = false;
    fsdk::ValueRefBase<const fsdk::Value> sampleRate;
    for (const fsdk::Model& model : design) {
        if (!support::isMarkedForFolding(model)) continue;
        if (support::isTrue(model, fsdk::A_FOLDING_PAD_INPUTS)) {
            padded = true;
            sampleRate = model.getParam(fsdk::A_FOLDING_SAMPLE_RATE.get(ctx));
        }
        if (containsGPInOrGPOutBlocks(model))
            throw TdmshareException(&model, "ALU Folding is not supported on systems with GPIn/GPOut blocks.");
        if (!containsCorrectChannelInAndOutBlocks(model))
            throw TdmshareException(&model,
                                    "ALU Folding only supported on systems with exactly one Channel In block and "
                                    "exactly one Channel Out block.");
        if (multiChannelDesignWithoutPacketBegin(model))
            throw TdmshareException(&model,
                                    "When using ALU Folding with multiple channels, the Channel In and Channel Out "
                                    "blocks must have a Start of Packet Signal. This can be enabled in the Mask "
                                    "Parameters dialog for the Channel In and Channel Out blocks.");
        if (containsUnsupportedBlocks(model))
            throw TdmshareException(
                &model, "The Tdmshare does not support the following primitive blocks:\nFIFO\nLoop\nForLoop");
    }
    if (padded) reportIfDataRateSystemConnectedToClockRateKintar(design, sampleRate);
}

bool FolderInputCheckingPass::containsGPInOrGPOutBlocks(const fsdk::Model& model) {
    return flattenedHoldsBlockOf(model, {&fsdk::A_SIGNAL_IN_BLOCK, &fsdk::A_SIGNAL_OUT_BLOCK});
}

bool FolderInputCheckingPass::containsCorrectChannelInAndOutBlocks(const fsdk::Model& model) {
    return countBlocksOf(model, fsdk::A_CHANNEL_IN_BLOCK) == 1 && countBlocksOf(model, fsdk::A_CHANNEL_OUT_BLOCK) == 1;
}

bool FolderInputCheckingPass::containsUnsupportedBlocks(const fsdk::Model& model) {
    return flattenedHoldsBlockOf(model, {&fsdk::A_FIFO_BLOCK, &fsdk::A_LOOP_BLOCK, &fsdk::A_FOR_LOOP_BLOCK});
}

bool FolderInputCheckingPass::multiChannelDesignWithoutPacketBegin(const fsdk::Model& model) {
    fsdk::Context* ctx = model.getContext();
    const auto channels = fsdk::valueAs<const fsdk::NumberValue>(model.getParam(fsdk::A_FOLDING_NUM_CHANNELS.get(ctx)));
    if (!channels.valid() || !channels->isInteger() || channels->toInt() == 1) return false;
    for (const fsdk::Block& block : model) {
        if (!support::isOfType(block, fsdk::A_CHANNEL_IN_BLOCK) && !support::isOfType(block, fsdk::A_CHANNEL_OUT_BLOCK))
            continue;
        if (!block.getWire(fsdk::A_WIRE_PACKET_BEGIN.get(ctx)) && !block.getPort(fsdk::A_PORT_PACKET_BEGIN.get(ctx)))
            return true;
    }
    return false;
}

void FolderInputCheckingPass::reportIfDataRateSystemConnectedToClockRateKintar(
    const fsdk::Design& design, const fsdk::ValueRefBase<const fsdk::Value>& sampleRate) {
    using namespace dataClockRateMixDetectImpl;
    fsdk::Context* ctx = design.getContext();
    const ModelSet clockRate = getClockRateModels(design);
    const ModelSet unfolded = getUnfoldedModels(design);
    bool mix = false, rates = false, systems = false;
    int topLevels = 0;
    for (const fsdk::Model& model : design) {
        const bool topLevel = support::isTrue(model, fsdk::A_FOLDING_IS_HIER_TOPLEVEL);
        if (clockRate.count(&model)) {
            mix = mix || areDangerousNonSchedBlocks(model);
        } else if (unfolded.count(&model) || (topLevel && !support::isTrue(model, fsdk::A_FOLDING_PAD_INPUTS))) {
            mix = true;
        } else if (topLevel && model.getParam(fsdk::A_FOLDING_SAMPLE_RATE.get(ctx)) != sampleRate) {
            rates = true;
        } else if (topLevel && ++topLevels > 1) {
            systems = true;
        }
    }
    if (mix)
        FENBA_showWarningMessage("CLOCK_DATA_RATE_MIX");
    else if (rates)
        FENBA_showWarningMessage("MULTIPLE_DATA_RATES");
    else if (systems)
        FENBA_showWarningMessage("MULTIPLE_DATA_RATE_SYSTEMS");
}

namespace dataClockRateMixDetectImpl {

bool NotTopLevelFoldedPred::accept(const fsdk::Model& model) const {
    return !support::isTrue(model, fsdk::A_FOLDING_IS_HIER_TOPLEVEL);
}

bool hasInterfaceBlocks(const fsdk::Model& model) {
    return holdsBlockOf(model, {&fsdk::A_CHANNEL_IN_BLOCK, &fsdk::A_CHANNEL_OUT_BLOCK, &fsdk::A_SIGNAL_IN_BLOCK,
                                &fsdk::A_SIGNAL_OUT_BLOCK});
}

std::vector<const fsdk::Model*> getChildModels(const fsdk::Model& model) {
    std::vector<const fsdk::Model*> children;
    fsdk::Context* ctx = model.getContext();
    for (const fsdk::Block& block : model) {
        if (!support::isOfType(block, fsdk::A_MODEL_BLOCK)) continue;
        const fsdk::Model* childModel = fsdk::nodeValueToNode<fsdk::Model>(block.getParam(fsdk::A_MODEL_NODE.get(ctx)));
        TDMSHARE_REQUIRE(childModel != NULL, "childModel != NULL");
        children.push_back(childModel);
    }
    return children;
}

ModelSet collectReachableModels(const fsdk::Model& start, const IncludePred& predicate) {
    ModelSet result;
    if (predicate.accept(start)) result.insert(&start);
    std::deque<const fsdk::Model*> queue{&start};
    while (!queue.empty()) {
        const fsdk::Model* model = queue.front();
        queue.pop_front();
        for (const fsdk::Model* child : getChildModels(*model))
            if (!result.count(child) && predicate.accept(*child)) {
                result.insert(child);
                queue.push_back(child);
            }
    }
    return result;
}

ModelSet collectAllBelow(const fsdk::Model& start) { return collectReachableModels(start, TruePred()); }

namespace {

// The models and everything below them.
ModelSet withAllBelow(const ModelSet& models) {
    ModelSet all;
    for (const fsdk::Model* model : models) {
        all.insert(model);
        const ModelSet below = collectAllBelow(*model);
        all.insert(below.begin(), below.end());
    }
    return all;
}

// Every model outside the set, with what the walk from it reaches.
ModelSet reachedFromOutside(const fsdk::Design& design, const ModelSet& excluded, const IncludePred& predicate) {
    ModelSet reachedSet;
    for (const fsdk::Model& model : design) {
        if (excluded.count(&model)) continue;
        reachedSet.insert(&model);
        const ModelSet reached = collectReachableModels(model, predicate);
        reachedSet.insert(reached.begin(), reached.end());
    }
    return reachedSet;
}

}  // namespace

ModelSet getClockRateModels(const fsdk::Design& design) {
    ModelSet dataRate;
    for (const fsdk::Model& model : design)
        if (hasInterfaceBlocks(model)) dataRate.insert(&model);
    return reachedFromOutside(design, withAllBelow(dataRate), OutsideSetPred(dataRate));
}

ModelSet getUnfoldedModels(const fsdk::Design& design) {
    ModelSet folded;
    for (const fsdk::Model& model : design)
        if (support::isTrue(model, fsdk::A_FOLDING_IS_HIER_TOPLEVEL)) folded.insert(&model);
    return reachedFromOutside(design, withAllBelow(folded), NotTopLevelFoldedPred());
}

bool areDangerousNonSchedBlocks(const fsdk::Model& model) {
    fsdk::Context* ctx = model.getContext();
    for (const fsdk::Block& block : model) {
        const fsdk::ValueRefBase<const fsdk::Value> blockTypeRef = block.getParam(fsdk::A_BLOCK_TYPE.get(ctx));
        TDMSHARE_REQUIRE(blockTypeRef.valid(), "blockTypeRef.valid()");
        for (const fsdk::StaticString* type : {&fsdk::A_CIC_BLOCK, &fsdk::A_FIR_BLOCK, &fsdk::A_SCALE_BLOCK,
                                               &fsdk::A_MIXER_BLOCK, &fsdk::A_NCO_BLOCK, &fsdk::A_CHANVIEW_BLOCK})
            if (blockTypeRef == type->get(ctx)) return true;
    }
    return false;
}

}  // namespace dataClockRateMixDetectImpl
}  // namespace folder
