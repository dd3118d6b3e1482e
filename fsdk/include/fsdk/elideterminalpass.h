// Elision of the terminal blocks, which only pass a signal through: the pass
// deletes every "terminalBlock", first moving the consumers of its outputs
// onto the signal on its input 0, and leaves it without consumers for the
// dead-block passes.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class ElideTerminalPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
