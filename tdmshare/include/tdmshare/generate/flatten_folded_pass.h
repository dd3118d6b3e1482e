// Flattening after folding: every model marked as the hierarchical top
// level of a folding ("foldingIsHierToplevel" true) receives the whole
// hierarchy below it, the folded machines included, as one flat model.
// Models not so marked are left as they are. The generation driver runs it
// after folding.
#pragma once

#include <fsdk/flattenpass.h>

#include <string>

namespace folder {

class FlattenFoldedPass : public fsdk::FlattenEverythingPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();

    std::string getName() const override { return sName; }

protected:
    bool dstPredicate(const fsdk::Model& model, fsdk::PassContext& context) override;
};

}  // namespace folder
