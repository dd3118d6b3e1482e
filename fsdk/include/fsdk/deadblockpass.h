// Block liveness. The dead-block passes remove blocks whose outputs feed
// nothing; a block class keeps its blocks alive through a DeadBlockHandler.
#pragma once

#include "fsdk/blockclass.h"

namespace fsdk {

class Block;

class DeadBlockHandler : public BlockHandler {
public:
    DeadBlockHandler() = default;
    DeadBlockHandler(const DeadBlockHandler&) = default;
    DeadBlockHandler& operator=(const DeadBlockHandler&) = default;
    ~DeadBlockHandler() override;

    // Asked by the dead-block passes, `late` set in their late variants. By
    // default a block is mortal in the late passes and otherwise as the
    // single-argument form says.
    virtual bool isImmortal(const Block& block, bool late) const;
    // False by default.
    virtual bool isImmortal(const Block& block) const;
};

}  // namespace fsdk
