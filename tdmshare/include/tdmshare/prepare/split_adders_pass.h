// Adders of more than two inputs in the subsystem to fold become balanced
// trees of two-input adders ("splitAdder"), with a cast ("adderSplitCast")
// back to the adder's output type where the tree's type differs. The old
// adder keeps its inputs and loses its consumers; dead-block removal takes
// it away later.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>

#include <string>

namespace folder {

class SplitAddersPassImpl {
public:
    static void splitIntoAdderTree(fsdk::Model& model, const fsdk::RefChain& refChain, fsdk::Block& adder,
                                   fsdk::GlobalTypePass& typePass);
};

class SplitAddersPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
