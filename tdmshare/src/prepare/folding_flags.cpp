// Flagging the folded top level and propagating its options upwards.
#include <tdmshare/prepare/folding_flags.h>

#include <fsdk/modeltreepass.h>

#include "common/folder_support.h"

namespace folder {

using fsdk::A_TRUE;

const std::string SetFoldingHierToplevelFlagPass::sName("SetFoldingHierToplevelFlagPass");
const std::string PropagateFoldingOptionsPass::sName("PropagateFoldingOptionsPass");
const std::string RemoveResShareFoldingPass::sName("RemoveResShareFoldingPass");

fsdk::Pass* SetFoldingHierToplevelFlagPass::create() { return new SetFoldingHierToplevelFlagPass; }
fsdk::Pass* PropagateFoldingOptionsPass::create() { return new PropagateFoldingOptionsPass; }
fsdk::Pass* RemoveResShareFoldingPass::create() { return new RemoveResShareFoldingPass; }

void SetFoldingHierToplevelFlagPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& model = context.getModel();
    if (support::isMarkedForFolding(model)) model[fsdk::A_FOLDING_IS_HIER_TOPLEVEL] = A_TRUE.get(model.getContext());
}

void PropagateFoldingOptionsPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
}

void PropagateFoldingOptionsPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& marked = context.getModel();
    if (!support::isMarkedForFolding(marked)) return;
    fsdk::ModelTreePass& tree = support::modelTree(context);
    std::vector<const fsdk::Model*> ancestry;
    if (!tree.getAncestryList(marked, ancestry)) return;
    fsdk::Context* ctx = marked.getContext();
    for (const fsdk::Model* constModel : ancestry) {
        // The list names models of this design; the pass may change them.
        auto& model = const_cast<fsdk::Model&>(*constModel);
        model[fsdk::A_FOLDING_IS_ENABLED_BELOW] = A_TRUE.get(ctx);
        model[fsdk::A_FOLDING_PAD_INPUTS] = marked[fsdk::A_FOLDING_PAD_INPUTS];
        model[fsdk::A_FOLDING_FOLDING_FACTOR] = marked[fsdk::A_FOLDING_FOLDING_FACTOR];
    }
}

void RemoveResShareFoldingPass::apply(fsdk::ModelPassContext&) {}

}  // namespace folder
