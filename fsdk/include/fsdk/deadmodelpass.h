// The removal of the models that no synthesis output needs.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

// Keeps the models that carry "synthOutputMode" and those they instantiate,
// directly or not, and deletes the others. A design without such a model
// loses every model, after the warning "NO_SYNTH_OUTPUT_MODEL" ("models":
// how many go). A reference block without a model node is reported as
// "MODEL_BLOCK_WITHOUT_MODEL_NODE" ("block") and keeps nothing.
class DeadModelPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
};

}  // namespace fsdk
