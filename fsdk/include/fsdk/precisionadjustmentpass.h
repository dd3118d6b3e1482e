// Rewrites every "outputPrecision" setting (a tuple of a mode and a type
// value) into the fraction-specified form with the same type value, so that
// from then on only the fraction width of a requested precision is imposed
// and each type handler derives the rest. Models without a single chain of
// references keep their settings.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class PrecisionAdjustmentPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // The type store, then the model tree.
    void declare(PassDeclarations& declarations) override;
};

}  // namespace fsdk
