// Flattening after folding.
#include <tdmshare/generate/flatten_folded_pass.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>

namespace folder {

// Supplies the pass's name, its factory, and the predicate that accepts only those models whose
// A_FOLDING_IS_HIER_TOPLEVEL parameter equals A_TRUE.
const std::string FlattenFoldedPass::sName = "FlattenFoldedPass";

fsdk::Pass* FlattenFoldedPass::create() { return new FlattenFoldedPass; }

bool FlattenFoldedPass::dstPredicate(const fsdk::Model& model, fsdk::PassContext& /*context*/) {
    return model.getParam(fsdk::A_FOLDING_IS_HIER_TOPLEVEL.get(model.getContext())) == fsdk::A_TRUE;
}

}  // namespace folder
