// Adders of more than two inputs in the subsystem to fold become balanced
// trees of two-input adders ("splitAdder"), with a cast ("adderSplitCast")
// back to the adder's output type where the tree's type differs. The old
// adder keeps its inputs and loses its consumers; dead-block removal takes
// it away later.
//
// The adders' types are read before anything changes (the casts keep them
// as they were), the trees' types in batches: every change of the model
// makes the next type query infer the whole model again, so the adders are
// split one after the other until one reads a tree whose cast is still
// open, and then the open trees are typed together and their casts put in.
// Casts change the types downstream, so the batch is typed again until no
// tree needs another cast.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>

#include <string>
#include <vector>

namespace folder {

class SplitAddersPassImpl {
public:
    // A tree whose type is still to be compared with the adder's.
    struct Tree {
        fsdk::Wire* output;
        fsdk::PureValueRef adderType;
        bool cast;
    };
    // Rebuilds the adder, whose output has the type given, as a tree that
    // its consumers read; the tree's cast is left to castTrees.
    static Tree splitIntoAdderTree(fsdk::Model& model, fsdk::Block& adder, const fsdk::PureValueRef& adderType);
    // Puts a cast after each tree whose type is not its adder's.
    static void castTrees(fsdk::Model& model, const fsdk::RefChain& refChain, std::vector<Tree>& trees,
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
