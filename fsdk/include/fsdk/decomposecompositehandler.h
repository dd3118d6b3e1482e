// A composite block kind: one that the composite decomposition rebuilds from
// simpler blocks. The pass offers every block of a model whose kind has this
// handler, and every block that a decomposer creates meanwhile, to the
// kind's decomposer.
//
// A decomposer reads types only through the type store and the reference
// chain of the block's model. It either leaves the block as it is or builds
// the network in the block's model, moves the consumers of the block's
// outputs onto the network and, as a rule, deletes the block; it deletes no
// other block, since the pass may still hold them.
#pragma once

#include "fsdk/blockclass.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {

class Block;

class DecomposeCompositeHandler : public BlockHandler {
public:
    virtual void decompose(Block& /*block*/, GlobalTypePass& /*types*/, const RefChain& /*refChain*/) const {}
};

}  // namespace fsdk
