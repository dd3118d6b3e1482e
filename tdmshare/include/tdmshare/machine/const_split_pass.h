// The constant split pass: inside the subsystem to fold, every use of a
// constant block gets a constant block of its own, so the folder's graph
// sees one constant operation per use. The first reader, in the model's
// block order and each block's port order, keeps the block; every later
// reader gets a copy with the same parameters and a new output wire.
// Constants that nothing reads stay as they are. Models that are not the
// top subsystem to fold are left untouched.
#pragma once

#include <fsdk/pass.h>

#include <string>

namespace folder {

class ConstSplitPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();

    std::string getName() const override { return sName; }
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
