// Gives every model marked as a schedule tier ("synthScheduleTier" true) one
// signal-in block "tierIn" behind its input block and one signal-out block
// "tierOut" in front of its output block, carrying every boundary signal
// that does not already pass through a signal or channel block. Port k and
// wire k of each carry the same signal, numbered in the order the signals
// are met: the input block's wires in order, the output block's ports in
// key order. Only the first consumer of an input is looked at.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class PrepareTierPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
