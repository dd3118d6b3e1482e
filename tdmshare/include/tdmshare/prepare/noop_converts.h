// Removal of casts that do nothing in the subsystem to fold: a cast whose
// input and output types are the same interned type value. Its consumers
// read its input instead, a type pin ("noopConvertTypePin") keeps the cast's
// type on that wire, and a clip output is replaced by a constant 0 of one
// unsigned bit ("zeroConstBlock"), since such a cast never clips.
#pragma once

#include <fsdk/pass.h>

#include <string>

namespace folder {

class RemoveNoOpConvertsPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
