// The checks that refuse a subsystem the folder cannot fold, and the
// warnings about designs that mix clock-rate and data-rate parts.
//
// For every marked model the pass throws a TdmshareException naming the
// model at the first failing check: signal in or out blocks, not exactly one
// Channel In and one Channel Out block, several channels without a start of
// packet signal, FIFO, loop or for-loop blocks. The block checks see what
// the folding will see once the subsystem is flattened: the blocks of the
// marked model and of every model it instantiates, at any depth. The channel
// blocks are counted in the marked model itself, where the core extraction
// looks for them. Nothing in the design is changed.
#pragma once

#include <fsdk/design.h>
#include <fsdk/pass.h>

#include <set>
#include <string>
#include <vector>

namespace folder {

class FolderInputCheckingPass : public fsdk::Pass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void apply(fsdk::PassContext& context) override;

    static bool containsGPInOrGPOutBlocks(const fsdk::Model& model);
    static bool containsCorrectChannelInAndOutBlocks(const fsdk::Model& model);
    static bool containsUnsupportedBlocks(const fsdk::Model& model);
    static bool multiChannelDesignWithoutPacketBegin(const fsdk::Model& model);
    // Warns "CLOCK_DATA_RATE_MIX", "MULTIPLE_DATA_RATES" or
    // "MULTIPLE_DATA_RATE_SYSTEMS" (the first that applies) when folded
    // data-rate systems sit in a design they do not fit.
    static void reportIfDataRateSystemConnectedToClockRateKintar(
        const fsdk::Design& design, const fsdk::ValueRefBase<const fsdk::Value>& sampleRate);
};

namespace dataClockRateMixDetectImpl {

using ModelSet = std::set<const fsdk::Model*>;

class IncludePred {
public:
    virtual bool accept(const fsdk::Model& model) const = 0;
    virtual ~IncludePred() = default;
};

class TruePred : public IncludePred {
public:
    bool accept(const fsdk::Model&) const override { return true; }
};

// Models outside the set.
class OutsideSetPred : public IncludePred {
public:
    explicit OutsideSetPred(const ModelSet& set) : mSet(set) {}
    bool accept(const fsdk::Model& model) const override { return mSet.count(&model) == 0; }

private:
    const ModelSet& mSet;
};

// Models that are not the top level of a folding.
class NotTopLevelFoldedPred : public IncludePred {
public:
    bool accept(const fsdk::Model& model) const override;
};

// A model that directly holds a channel or signal in or out block.
bool hasInterfaceBlocks(const fsdk::Model& model);
// The models that the model's model blocks instantiate, in block order.
std::vector<const fsdk::Model*> getChildModels(const fsdk::Model& model);
// Breadth first from the start model through accepted children; the start
// model is in the result when the predicate accepts it.
ModelSet collectReachableModels(const fsdk::Model& start, const IncludePred& predicate);
ModelSet collectAllBelow(const fsdk::Model& start);
ModelSet getClockRateModels(const fsdk::Design& design);
ModelSet getUnfoldedModels(const fsdk::Design& design);
// A CIC, FIR, scale, mixer, NCO or channel-view block directly in the model.
bool areDangerousNonSchedBlocks(const fsdk::Model& model);

}  // namespace dataClockRateMixDetectImpl
}  // namespace folder
