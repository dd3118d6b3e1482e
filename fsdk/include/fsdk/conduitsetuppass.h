// The conduits of a design: for every model, which of its input and output
// names carry a signal that leaves the component outside its memory-mapped
// bus (data, valid, channel and ready signals of channel and signal boundary
// blocks, ports of IP blocks, streaming signals), with the signal's role and
// the name of its interface. Each model's conduits are carried up through
// the model blocks that instantiate it; a climb that comes back to a model
// it passed stops at the closing model block, logged as
// "RECURSIVE_MODEL_REFERENCE" ("block", "model"). The map lives with the pass, in the
// scheduler's results, for the component-description writer.
#pragma once

#include <map>
#include <string>

#include "fsdk/design.h"
#include "fsdk/pass.h"

namespace fsdk {

class ModelTreePass;

struct ConduitInfo {
    // "data", "valid", "channel", "ready", or the streaming role of the
    // signal's name; either may be empty.
    ValueRefBase<StringValue> role;
    ValueRefBase<StringValue> interfaceName;
};

class ConduitSetupPass : public Pass {
public:
    // By the name of a model input (a wire of its input block) or output (a
    // port of its output block).
    using ModelConduits = std::map<PureValueRef, ConduitInfo, DeepValueCmp>;
    using ConduitMap = std::map<const Model*, ModelConduits>;

    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // Needs the model tree.
    void declare(PassDeclarations& declarations) override;

    const ConduitMap& getConduitInfos() const { return mConduitInfos; }
    // The model's conduits; an empty entry is made for a model without any.
    ModelConduits& getConduitInfosForModel(const Model* model) { return mConduitInfos[model]; }

protected:
    // The conduits of one boundary or IP block of the model.
    void setupBlockConduits(const Block& block, const Model& model);
    // The conduits of the model the block instantiates, under the block's
    // model's own names.
    void setupModelConduits(const Block& block, const Model& model);

private:
    ConduitMap mConduitInfos;
};

}  // namespace fsdk
