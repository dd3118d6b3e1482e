// The model-reference tree of a design: which "modelBlock" blocks
// instantiate which model. Applying the pass only binds it to the design;
// the tree is built on the first query and kept until the design changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fsdk/pass.h"

namespace fsdk {

namespace internal {
class ModelTreeImpl;
}

class ModelTreePass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    ModelTreePass();
    ~ModelTreePass() override;

    std::string getName() const override { return sName; }
    // Binds the pass to the context's design; rebinding to another design
    // drops the tree.
    void apply(PassContext& context) override;
    // A changed reference block or model: that model alone is scanned
    // again at the next query; a change to the design checks for models
    // it gained.
    void invalidate(Block& block) override;
    void invalidate(Model& model) override;
    void invalidate(Design& design) override;

    // The reference blocks from the root model down to the model, outermost
    // first (empty for a root). False, chain untouched, when the model or a
    // model above it is instantiated more than once, or when the references
    // above it run in a cycle, which has no root (logged once per tree as
    // "RECURSIVE_MODEL_REFERENCE" with the closing "block" and its "model").
    bool getRefChain(const Model& model, std::vector<const Block*>& refChain) const;
    // Every chain of reference blocks from a root model down to the model,
    // outermost first, one for each instance; the empty chain for a root.
    // References running in a cycle lead to no root and give none.
    std::vector<std::vector<const Block*>> getRefChains(const Model& model) const;
    // The root model first, the model itself last; false as above.
    bool getAncestryList(const Model& model, std::vector<const Model*>& ancestry) const;
    // The block that instantiates the model when exactly one does, else null.
    const Block* getSingleRefBlock(const Model& model) const;
    // The model holding that block, else null.
    const Model* getSingleParent(const Model& model) const;
    // Every block that instantiates the model, in scan order.
    std::vector<Block*> getRefBlocks(const Model& model) const;

private:
    std::unique_ptr<internal::ModelTreeImpl> mImpl;
};

}  // namespace fsdk
