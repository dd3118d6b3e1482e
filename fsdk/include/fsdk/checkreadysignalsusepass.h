// The check of ready signals. A "readyBlock" may only be the sole driver of
// one input of a "channelOutBlock". The check finds the first ready block
// used otherwise, so that the caller can refuse the design before
// generation (DecomposeReadySignalsPass then stands a constant one in for
// every ready block).
#pragma once

#include <cstdint>
#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class Block;

// Whole-design check; it reports nothing itself, the caller reads the result.
class CheckReadySignalsUsePass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    // Resets the result, then walks models and blocks in name order and
    // stops at the first ready block whose output does not feed exactly one
    // input of a channel-out block (also when it has no output).
    void apply(PassContext& context) override;

    // True until a run found no wrongly used ready block.
    bool isWronglyUsedReadyBlock() const { return m_readyBlockStatus == 1; }
    // The first wrongly used ready block as the user knows it: its printed
    // "simulinkPath" (quoted unless it is a bare identifier), else its
    // printed name. Only after a run that found one.
    std::string firstWronglyUsedReadyBlockHumanIdentifier() const;

private:
    bool m_passHasBeenRun = false;
    std::int32_t m_readyBlockStatus = 1;
    const Block* m_firstProblematicBlockPtr = nullptr;
};

}  // namespace fsdk
