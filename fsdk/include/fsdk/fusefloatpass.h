// Rewrites of single-precision floating-point arithmetic for hard floating
// point, in models of the device families that have it (A_SYNTH_DEVICE_FAMILY
// of the model itself, compared whole) and with a single chain of
// references. The passes only walk the blocks and offer each to its kind's
// handler of the pass's interface; the patterns are the handlers':
//   FuseFloatSplitPass - run-time chosen add/subtract and fused sum and
//     difference into plain adders, subtractors, negations and multiplexers;
//   FuseFloatNegPass - negations folded into the blocks around them; the
//     blocks its handlers create are offered in the same run;
//   FuseFloatJoinPass - a multiplier or constant multiplier and the adder or
//     subtractor it feeds into one multiply-add or multiply-subtract.
// A handler leaves a block as it is or builds its replacement in the
// block's model, moves the consumers of the block's outputs onto it and
// deletes the block; it deletes no other block.
#pragma once

#include <memory>
#include <string>

#include "fsdk/blockclass.h"
#include "fsdk/pass.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {

namespace internal {
class BlockWorkList;
}

class FuseFloatSplitHandler : public BlockHandler {
public:
    virtual void fusefloatsplit(Block& /*block*/, GlobalTypePass& /*types*/, const RefChain& /*refChain*/) const {}
};

class FuseFloatJoinHandler : public BlockHandler {
public:
    virtual void fusefloatjoin(Block& /*block*/, GlobalTypePass& /*types*/, const RefChain& /*refChain*/) const {}
};

class FuseFloatNegHandler : public BlockHandler {
public:
    virtual void fusefloatneg(Block& /*block*/, GlobalTypePass& /*types*/, const RefChain& /*refChain*/) const {}
};

// What the three passes share: the work list of a model's blocks.
class FuseFloatPassBase : public ModelPass {
public:
    FuseFloatPassBase();
    ~FuseFloatPassBase() override;
    using ModelPass::apply;
    // The type store, then the model tree.
    void declare(PassDeclarations& declarations) override;

protected:
    std::unique_ptr<internal::BlockWorkList> mWork;
};

class FuseFloatSplitPass : public FuseFloatPassBase {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(ModelPassContext& context) override;
};

class FuseFloatJoinPass : public FuseFloatPassBase {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(ModelPassContext& context) override;
};

class FuseFloatNegPass : public FuseFloatPassBase {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(ModelPassContext& context) override;
    // Lists a block the design reports unprocessed while a model is being
    // processed: the blocks the handlers create.
    using ModelPass::invalidate;
    void invalidate(Block& block) override;
};

}  // namespace fsdk
