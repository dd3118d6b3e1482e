// The folding attributes set before anything else of the preparation runs.
// The control block marks the subsystem to fold with
// "foldingIsTopSubsystemToFold" = "true"; these model passes flag it as the
// folded hierarchy's top level, copy its folding options to every model that
// encloses it, and keep one registered name that does nothing.
#pragma once

#include <fsdk/pass.h>

#include <string>

namespace folder {

// Sets "foldingIsHierToplevel" = "true" on each marked model; never clears it.
class SetFoldingHierToplevelFlagPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

// On the marked model and every model above it: "foldingIsEnabledBelow" =
// "true", and the marked model's "foldingPadInputs" and "foldingFactor"
// (removed where the marked model has none). A marked model that is not
// referenced along one unique chain propagates nothing.
class PropagateFoldingOptionsPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

// Scheduled first in the main preparation schedule; changes nothing.
class RemoveResShareFoldingPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
