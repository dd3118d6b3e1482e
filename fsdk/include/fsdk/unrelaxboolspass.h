// Boolean unrelaxing. A block marked "primRelaxBools" may have been typed
// with wider fixed-point types on its boolean inputs; the pass puts a cast to
// unsigned fixed (1, 0) in front of each such input that is wider, asking the
// kind's UnrelaxBoolsHandler which inputs are boolean, and clears the mark.
// A marked block whose kind has no handler is warned about
// ("MISSING_UNRELAX_BOOLS_HANDLER") and left as it is. The inferred types
// stay frozen while a model is handled.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class UnrelaxBoolsPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    // The model tree, then the type store.
    void declare(PassDeclarations& declarations) override;
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
