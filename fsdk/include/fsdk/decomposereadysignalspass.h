// The decomposition of ready signals: a constant one stands in for every
// "readyBlock" (whose use CheckReadySignalsUsePass has checked).
#pragma once

#include <string>

#include "fsdk/pass.h"
#include "fsdk/value.h"

namespace fsdk {

class Block;
class Model;

// Replaces every ready block of every model by a constant one of type
// unsigned fixed (1, 0), named after it with "_constOne", that takes over
// its consumers.
class DecomposeReadySignalsPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;

private:
    static Block& newConstOneBlock(Model& model, const PureValueRef& readyName);
};

}  // namespace fsdk
