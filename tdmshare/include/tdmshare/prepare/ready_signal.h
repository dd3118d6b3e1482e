// Ready signals of the subsystem to fold. The folded machine drives the
// ready output itself, so its ready blocks go: the model records whether the
// machine needs an idle state ("foldingHasIdleState"), and each output block
// a ready block drove records the input the ready signal left by
// ("outputReadyPortName"). The second pass follows each such output through
// the model hierarchy to the channel-out inputs it reaches and marks them
// ("channelOutReadyPortName").
#pragma once

#include <fsdk/block.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/pass.h>

#include <string>
#include <vector>

namespace folder {

class ElideReadyBlocksPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

class FlagReadyOnChannelOutPass : public fsdk::Pass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    void apply(fsdk::PassContext& context) override;

private:
    // The channel-out inputs the signal entering the block's input reaches,
    // in the order found, each once.
    std::vector<fsdk::Port*> getConnectedChannelOutBlocks(const fsdk::ModelTreePass& modelTree, fsdk::Block& block,
                                                          const fsdk::PureValueRef& key) const;
};

}  // namespace folder
