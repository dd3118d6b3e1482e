// Replaces composite blocks by networks of simpler blocks: every block of a
// model with a single chain of references is offered once to its kind's
// DecomposeCompositeHandler, with the design's types and the model's chain,
// and so is every block a decomposer creates meanwhile, after those already
// listed. A composite whose network holds composites is thus decomposed all
// the way down in one run. The listed blocks are offered in rounds, each
// against one inference of the model's types: a block that reads or feeds
// one made in the round waits for the next, which offers the waiting blocks
// first, then those made.
#pragma once

#include <memory>
#include <string>

#include "fsdk/decomposecompositehandler.h"
#include "fsdk/pass.h"

namespace fsdk {

namespace internal {
class BlockWorkList;
}

class DecomposeCompositePass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    DecomposeCompositePass();
    ~DecomposeCompositePass() override;

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // Lists a block the design reports unprocessed while a model is being
    // decomposed: the blocks the decomposers create.
    void invalidate(Block& block) override;
    using Pass::invalidate;
    // The type store, then the model tree.
    void declare(PassDeclarations& declarations) override;

private:
    std::unique_ptr<internal::BlockWorkList> mWork;
};

}  // namespace fsdk
